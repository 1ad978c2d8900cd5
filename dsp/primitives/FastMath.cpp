#include "dsp/primitives/FastMath.h"

// The array forms are built three times on x86-64 with GCC or Clang: AVX-512, AVX2 and the portable
// code (two lanes, SSE2), picked once at load time from what the processor supports. Elsewhere only
// the portable code exists. Every path runs the same steps (FastMathSteps.inl) lane by lane, with
// no fused multiply-add, so all of them give the bits of the scalar form.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define HALVANE_FAST_DISPATCH 1
#else
 #define HALVANE_FAST_DISPATCH 0
#endif

namespace halvane::fast
{

namespace
{
    void tanhPortable (double* values, int n) noexcept { overArray<Pair, false> (values, n); }
    void logPortable (double* values, int n) noexcept { overArray<Pair, true> (values, n); }
} // namespace

#if HALVANE_FAST_DISPATCH

#if defined(__clang__)
 #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
#else
 #pragma GCC push_options
 #pragma GCC target ("avx2")
#endif
namespace avx2
{
    using Quad = double __attribute__ ((vector_size (32)));
    #include "dsp/primitives/FastMathSteps.inl"
    template <> struct BitsOf<Quad> { using type = unsigned long long __attribute__ ((vector_size (32))); };

    static void tanhInPlace (double* values, int n) noexcept { overArray<Quad, false> (values, n); }
    static void logInPlace (double* values, int n) noexcept { overArray<Quad, true> (values, n); }
} // namespace avx2
#if defined(__clang__)
 #pragma clang attribute pop
#else
 #pragma GCC pop_options
#endif

#if defined(__clang__)
 #pragma clang attribute push (__attribute__ ((target ("avx512f,avx2"))), apply_to = function)
#else
 #pragma GCC push_options
 #pragma GCC target ("avx512f,avx2")
#endif
namespace avx512
{
    using Oct = double __attribute__ ((vector_size (64)));
    #include "dsp/primitives/FastMathSteps.inl"
    template <> struct BitsOf<Oct> { using type = unsigned long long __attribute__ ((vector_size (64))); };

    static void tanhInPlace (double* values, int n) noexcept { overArray<Oct, false> (values, n); }
    static void logInPlace (double* values, int n) noexcept { overArray<Oct, true> (values, n); }
} // namespace avx512
#if defined(__clang__)
 #pragma clang attribute pop
#else
 #pragma GCC pop_options
#endif

#endif // HALVANE_FAST_DISPATCH

namespace detail
{
    bool pathAvailable (Path path) noexcept
    {
        switch (path)
        {
            case Path::portable:
                return true;
            case Path::avx2:
#if HALVANE_FAST_DISPATCH
                __builtin_cpu_init();
                return __builtin_cpu_supports ("avx2");
#else
                return false;
#endif
            case Path::avx512:
#if HALVANE_FAST_DISPATCH
                __builtin_cpu_init();
                return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx2");
#else
                return false;
#endif
        }
        return false;
    }

    using ArrayForm = void (*) (double*, int) noexcept;

    static ArrayForm formFor (Path path, bool logarithm) noexcept
    {
        switch (path)
        {
            case Path::portable:
                return logarithm ? logPortable : tanhPortable;
#if HALVANE_FAST_DISPATCH
            case Path::avx2:
                return logarithm ? avx2::logInPlace : avx2::tanhInPlace;
            case Path::avx512:
                return logarithm ? avx512::logInPlace : avx512::tanhInPlace;
#else
            case Path::avx2:
            case Path::avx512:
                break;
#endif
        }
        return nullptr;
    }

    bool tanhInPlaceVia (Path path, double* values, int n) noexcept
    {
        if (! pathAvailable (path))
            return false;
        formFor (path, false) (values, n);
        return true;
    }

    bool logInPlaceVia (Path path, double* values, int n) noexcept
    {
        if (! pathAvailable (path))
            return false;
        formFor (path, true) (values, n);
        return true;
    }
} // namespace detail

namespace
{
    detail::Path bestPath() noexcept
    {
        if (detail::pathAvailable (detail::Path::avx512))
            return detail::Path::avx512;
        if (detail::pathAvailable (detail::Path::avx2))
            return detail::Path::avx2;
        return detail::Path::portable;
    }

    // Chosen once at load time, so the audio thread never meets a first-call guard.
    const detail::ArrayForm chosenTanh = detail::formFor (bestPath(), false);
    const detail::ArrayForm chosenLog = detail::formFor (bestPath(), true);
} // namespace

void tanhInPlace (double* values, int n) noexcept
{
    chosenTanh (values, n);
}

void logInPlace (double* values, int n) noexcept
{
    chosenLog (values, n);
}

} // namespace halvane::fast
