#include "tavrin/FusedDot.h"

#include <cmath>

// Where the baseline instruction set has no FMA (plain x86-64), std::fma is a library call per
// term. Building a second copy of the loop for FMA processors, picked once at load time, makes it
// a single instruction there. The result is the same either way: a fused multiply-add is exactly
// rounded wherever it is computed.
#if defined(__linux__) && defined(__x86_64__) && ! defined(__FMA__)
 #define TAVRIN_FMA_CLONES __attribute__ ((target_clones ("fma", "default")))
#else
 #define TAVRIN_FMA_CLONES
#endif

namespace tavrin
{

TAVRIN_FMA_CLONES
float fusedDot (const float* coefficients, const float* samples, int n, int step) noexcept
{
    float y = 0.0f;
    for (int m = 0; m < n; ++m)
        y = std::fma (coefficients[m], samples[m * step], y);
    return y;
}

TAVRIN_FMA_CLONES
void fusedDotPair (const float* coefficientsA, const float* coefficientsB, const float* samples, int n,
                   float& resultA, float& resultB) noexcept
{
    float a = 0.0f, b = 0.0f;
    for (int m = 0; m < n; ++m)
    {
        a = std::fma (coefficientsA[m], samples[m], a);
        b = std::fma (coefficientsB[m], samples[m], b);
    }
    resultA = a;
    resultB = b;
}

} // namespace tavrin
