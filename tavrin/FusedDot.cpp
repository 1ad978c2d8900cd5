#include "tavrin/FusedDot.h"

#include <cmath>
#include <cstddef>

// Where the baseline instruction set has no FMA (plain x86-64), std::fma is a library call per
// term. Building a second copy of the loop for FMA processors, picked once at load time, makes it
// a single instruction there. The result is the same either way: a fused multiply-add is exactly
// rounded wherever it is computed.
#if defined(__linux__) && defined(__x86_64__) && ! defined(__FMA__)
 #define TAVRIN_FMA_CLONES __attribute__ ((target_clones ("fma", "default")))
#else
 #define TAVRIN_FMA_CLONES
#endif

// fusedDotLanes is built three times on x86-64 with GCC or Clang: AVX-512, AVX2 with FMA, and the
// portable code, picked at run time from what the processor supports. Elsewhere only the portable
// code exists (the compiler's own vectorisation applies to it).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define TAVRIN_LANES_DISPATCH 1
 #include <immintrin.h>
#else
 #define TAVRIN_LANES_DISPATCH 0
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

namespace
{
namespace portable
{
    using Vec = float;
    constexpr int kWidth = 1;
    inline Vec zero() noexcept { return 0.0f; }
    inline Vec broadcast (const float* p) noexcept { return *p; }
    inline Vec load (const float* p) noexcept { return *p; }
    inline Vec fused (Vec c, Vec s, Vec acc) noexcept { return std::fma (c, s, acc); }
    inline void store (float* p, Vec v) noexcept { *p = v; }

    #include "tavrin/FusedDotLanes.inl"
} // namespace portable
} // namespace

#if TAVRIN_LANES_DISPATCH

#if defined(__clang__)
 #pragma clang attribute push (__attribute__ ((target ("avx2,fma"))), apply_to = function)
#else
 #pragma GCC push_options
 #pragma GCC target ("avx2,fma")
#endif
namespace
{
namespace avx2
{
    using Vec = __m256;
    constexpr int kWidth = 8;
    inline Vec zero() noexcept { return _mm256_setzero_ps(); }
    inline Vec broadcast (const float* p) noexcept { return _mm256_broadcast_ss (p); }
    inline Vec load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    inline Vec fused (Vec c, Vec s, Vec acc) noexcept { return _mm256_fmadd_ps (c, s, acc); }
    inline void store (float* p, Vec v) noexcept { _mm256_storeu_ps (p, v); }

    #include "tavrin/FusedDotLanes.inl"
} // namespace avx2
} // namespace
#if defined(__clang__)
 #pragma clang attribute pop
#else
 #pragma GCC pop_options
#endif

#if defined(__clang__)
 #pragma clang attribute push (__attribute__ ((target ("avx512f,avx2,fma"))), apply_to = function)
#else
 #pragma GCC push_options
 #pragma GCC target ("avx512f,avx2,fma")
#endif
namespace
{
namespace avx512
{
    using Vec = __m512;
    constexpr int kWidth = 16;
    inline Vec zero() noexcept { return _mm512_setzero_ps(); }
    inline Vec broadcast (const float* p) noexcept { return _mm512_set1_ps (*p); }
    inline Vec load (const float* p) noexcept { return _mm512_loadu_ps (p); }
    inline Vec fused (Vec c, Vec s, Vec acc) noexcept { return _mm512_fmadd_ps (c, s, acc); }
    inline void store (float* p, Vec v) noexcept { _mm512_storeu_ps (p, v); }

    #include "tavrin/FusedDotLanes.inl"
} // namespace avx512
} // namespace
#if defined(__clang__)
 #pragma clang attribute pop
#else
 #pragma GCC pop_options
#endif

#endif // TAVRIN_LANES_DISPATCH

namespace detail
{
    bool lanesPathAvailable (LanesPath path) noexcept
    {
        switch (path)
        {
            case LanesPath::portable:
                return true;
            case LanesPath::avx2:
#if TAVRIN_LANES_DISPATCH
                __builtin_cpu_init();
                return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
                return false;
#endif
            case LanesPath::avx512:
#if TAVRIN_LANES_DISPATCH
                __builtin_cpu_init();
                return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx2")
                    && __builtin_cpu_supports ("fma");
#else
                return false;
#endif
        }
        return false;
    }

    bool fusedDotLanesVia (LanesPath path, const float* coefficients, int n, const float* const* streams,
                           int numStreams, int count, float* out, int outStride) noexcept
    {
        if (! lanesPathAvailable (path) || numStreams < 1)
            return false;

        switch (path)
        {
            case LanesPath::portable:
                portable::lanes (coefficients, n, streams, numStreams, count, out, outStride);
                return true;
#if TAVRIN_LANES_DISPATCH
            case LanesPath::avx2:
                avx2::lanes (coefficients, n, streams, numStreams, count, out, outStride);
                return true;
            case LanesPath::avx512:
                avx512::lanes (coefficients, n, streams, numStreams, count, out, outStride);
                return true;
#else
            case LanesPath::avx2:
            case LanesPath::avx512:
                break;
#endif
        }
        return false;
    }
} // namespace detail

namespace
{
    using LanesFunction = void (*) (const float*, int, const float* const*, int, int, float*, int) noexcept;

    LanesFunction chooseLanes() noexcept
    {
#if TAVRIN_LANES_DISPATCH
        if (detail::lanesPathAvailable (detail::LanesPath::avx512))
            return avx512::lanes;
        if (detail::lanesPathAvailable (detail::LanesPath::avx2))
            return avx2::lanes;
#endif
        return portable::lanes;
    }

    // Chosen once at load time, so the audio thread never meets a first-call guard.
    const LanesFunction chosenLanes = chooseLanes();
} // namespace

void fusedDotLanes (const float* coefficients, int n, const float* const* streams, int numStreams,
                    int count, float* out, int outStride) noexcept
{
    if (numStreams >= 1)
        chosenLanes (coefficients, n, streams, numStreams, count, out, outStride);
}

} // namespace tavrin
