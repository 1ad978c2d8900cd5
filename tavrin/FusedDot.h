#pragma once

// The inner product both filters are built on, with its rounding pinned down: products added one
// at a time, in order, each as a single-precision fused multiply-add. Audio thread; no allocation.

namespace tavrin
{

/** coefficients[0] x samples[0] + coefficients[1] x samples[step] + ... for n terms, accumulated
    from zero as y = fma (coefficients[m], samples[m x step], y) in increasing m. */
float fusedDot (const float* coefficients, const float* samples, int n, int step) noexcept;

/** Two such sums over the same samples (step 1), each with its own coefficients and rounding
    exactly as fusedDot gives them; running both chains together hides the fused multiply-add latency. */
void fusedDotPair (const float* coefficientsA, const float* coefficientsB, const float* samples, int n,
                   float& resultA, float& resultB) noexcept;

} // namespace tavrin
