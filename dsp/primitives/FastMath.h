#pragma once

// Fast, accurate replacements for the transcendental functions on the audio path: tanh (every
// transformer, the limiter's detector, the saturating curves) and the natural logarithm (the normal
// draws of the noise sources). Plain IEEE additions, multiplications and one division, no table,
// no library call, so a lane type computes them side by side: the scalar form (T = double), the
// stereo form (T = Pair) and the array forms below, which run on AVX-512 or AVX2 where the
// processor has them, give the same bits for the same input. Results differ from the C library's
// in the last bits only; the largest errors, measured over the whole input range by
// tests/dsp/FastMathTest.cpp, are stated with each function.

#include "dsp/primitives/Lanes.h"

namespace halvane::fast
{

#include "dsp/primitives/FastMathSteps.inl"

/** tanh (x) in place for n doubles: the form the block passes use for a chunk of samples (any
    number of lanes laid out one after the other). */
void tanhInPlace (double* values, int n) noexcept;

/** log (x) in place for n doubles. */
void logInPlace (double* values, int n) noexcept;

namespace detail
{
    /** The instruction-set paths of the array forms, for tests that compare them. */
    enum class Path { portable, avx2, avx512 };

    bool pathAvailable (Path path) noexcept;

    /** The array forms through a given path; false (nothing computed) when it is unavailable. */
    bool tanhInPlaceVia (Path path, double* values, int n) noexcept;
    bool logInPlaceVia (Path path, double* values, int n) noexcept;
} // namespace detail

} // namespace halvane::fast
