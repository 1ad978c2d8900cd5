#pragma once

// The inner product both filters are built on, with its rounding pinned down: products added one
// at a time, in order, each as a single-precision fused multiply-add. Audio thread; no allocation.

namespace tavrin
{

/** coefficients[0] x samples[0] + coefficients[1] x samples[step] + ... for n terms, accumulated
    from zero as y = fma (coefficients[m], samples[m x step], y) in increasing m. */
float fusedDot (const float* coefficients, const float* samples, int n, int step) noexcept;

/** count independent sums ("lanes") over the same coefficients. Lane i reads term m from stream
    m % numStreams at index i - m / numStreams:

        out[i x outStride] = chain over m = 0 .. n-1 of fma (coefficients[m], streams[m % numStreams][i - m / numStreams], y)

    accumulated from zero in increasing m, each lane exactly as fusedDot would give it. With one
    stream holding a signal in time order this is a FIR filter's output for count successive
    samples; with `factor` streams holding a signal's polyphase components it is a decimator's.
    Each chain is latency-bound on its own, so many lanes run side by side in vector registers
    (chosen once per process for the processor: AVX-512, AVX2 with FMA, or portable code); the
    lanes never mix, so every path gives the same bits. streams[r] must be readable from index
    -(n - 1) / numStreams up to count - 1. */
void fusedDotLanes (const float* coefficients, int n, const float* const* streams, int numStreams,
                    int count, float* out, int outStride) noexcept;

namespace detail
{
    /** The instruction-set paths of fusedDotLanes, for tests that compare them. */
    enum class LanesPath { portable, avx2, avx512 };

    /** Whether the path exists in this build and runs on this processor. */
    bool lanesPathAvailable (LanesPath path) noexcept;

    /** fusedDotLanes through a given path; returns false (computing nothing) when it is unavailable. */
    bool fusedDotLanesVia (LanesPath path, const float* coefficients, int n, const float* const* streams,
                           int numStreams, int count, float* out, int outStride) noexcept;
} // namespace detail

} // namespace tavrin
