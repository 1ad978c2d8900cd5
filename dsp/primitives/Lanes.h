#pragma once

// Two channels side by side. The stereo block passes run a model's steps on a Pair, lane 0 for the
// left channel's state and lane 1 for the right's, with the same IEEE operations the one-channel
// form (T = double) runs, so each lane gives exactly the bits the double code gives: one
// transcription of every formula serves mono, stereo and the per-sample calls alike.
//
// The helpers below work for T = double and T = Pair with the semantics of their <algorithm>
// namesakes (NaN handling included); comparisons of Pairs give lane masks and `mask ? a : b`
// selects per lane (a GCC and Clang vector extension).

#include <cstdint>

namespace halvane
{

using Pair = double __attribute__ ((vector_size (16)));

namespace lanes
{
    /** Number of channels a lane type carries. */
    template <typename T> inline constexpr int kCount = 1;
    template <> inline constexpr int kCount<Pair> = 2;

    /** v in every lane. */
    template <typename T> inline T broadcast (double v) noexcept
    {
        if constexpr (kCount<T> == 1)
            return v;
        else
            return T { v, v };
    }

    /** Lane i of v (0 for a plain double). */
    template <typename T> inline double get (const T& v, int i) noexcept
    {
        if constexpr (kCount<T> == 1)
        {
            static_cast<void> (i);
            return v;
        }
        else
        {
            return v[i];
        }
    }

    template <typename T> inline void set (T& v, int i, double x) noexcept
    {
        if constexpr (kCount<T> == 1)
        {
            static_cast<void> (i);
            v = x;
        }
        else
        {
            v[i] = x;
        }
    }

    /** v into lanes consecutive doubles, and back. */
    template <typename T> inline void store (double* destination, const T& v) noexcept
    {
        __builtin_memcpy (destination, &v, sizeof v);
    }

    template <typename T> inline T load (const double* source) noexcept
    {
        T v;
        __builtin_memcpy (&v, source, sizeof v);
        return v;
    }

    /** Two one-channel records of a model as one two-lane record, and back. Record<T> lists its
        fields once, in a static fields (f, records...) that calls f with each field of every record. */
    template <template <typename> class Record>
    inline Record<Pair> join (const Record<double>& a, const Record<double>& b) noexcept
    {
        Record<Pair> joined {};
        Record<Pair>::fields ([] (Pair& p, const double& x, const double& y) { p = Pair { x, y }; }, joined, a, b);
        return joined;
    }

    template <template <typename> class Record>
    inline void split (const Record<Pair>& joined, Record<double>& a, Record<double>& b) noexcept
    {
        Record<Pair>::fields ([] (const Pair& p, double& x, double& y) { x = p[0]; y = p[1]; }, joined, a, b);
    }

    /** The record a pass of lanes T runs on: the first channel's own (T = double), or the first's and
        the second's joined (T = Pair); scatter() puts it back after the pass. */
    template <typename T, template <typename> class Record>
    inline Record<T> gather (const Record<double>& first, const Record<double>& second) noexcept
    {
        if constexpr (kCount<T> == 1)
        {
            static_cast<void> (second);
            return first;
        }
        else
        {
            return join<Record> (first, second);
        }
    }

    template <typename T, template <typename> class Record>
    inline void scatter (const Record<T>& record, Record<double>& first, Record<double>& second) noexcept
    {
        if constexpr (kCount<T> == 1)
        {
            static_cast<void> (second);
            first = record;
        }
        else
        {
            split<Record> (record, first, second);
        }
    }

    /** Every lane rounded to single precision (kept in a double lane, where it is exact). */
    template <typename T> inline T toFloat (T v) noexcept
    {
        if constexpr (kCount<T> == 1)
        {
            return static_cast<double> (static_cast<float> (v));
        }
        else
        {
            using Floats = float __attribute__ ((vector_size (8)));
            return __builtin_convertvector (__builtin_convertvector (v, Floats), T);
        }
    }

    /** fmaf (a, b, c) for single-precision values held in double lanes: a b + c rounded once to
        single precision. The product is exact in double; the sum is rounded to odd (the exact
        error of the double sum, by Knuth's two-sum, decides the last bit), which makes the final
        rounding to single precision the correctly rounded one (Boldo and Melquiond). */
    template <typename T> inline T fmaFloat (T a, T b, T c) noexcept
    {
        const T p = a * b;
        const T s = p + c;
        const T bb = s - p;
        const T error = (p - (s - bb)) + (c - bb);
        if constexpr (kCount<T> == 1)
        {
            std::uint64_t bits = __builtin_bit_cast (std::uint64_t, s);
            if ((error > 0.0 || error < 0.0) && (bits & 1u) == 0)   // inexact and even: to the odd neighbour towards the exact sum
                bits += (error > 0.0) == (s > 0.0) ? 1u : static_cast<std::uint64_t> (-1);
            return toFloat (__builtin_bit_cast (double, bits));
        }
        else
        {
            using Wide = std::uint64_t __attribute__ ((vector_size (16)));
            Wide bits = __builtin_bit_cast (Wide, s);
            const Wide step = (error > 0.0) == (s > 0.0) ? Wide { 1u, 1u } : Wide { ~0ull, ~0ull };
            bits = (((error > 0.0) | (error < 0.0)) & ((bits & 1u) == 0)) ? bits + step : bits;
            return toFloat (__builtin_bit_cast (T, bits));
        }
    }

    /** std::min, std::max and std::clamp per lane (same results, NaN cases included). */
    template <typename T> inline T min (T a, T b) noexcept { return b < a ? b : a; }
    template <typename T> inline T max (T a, T b) noexcept { return a < b ? b : a; }
    template <typename T> inline T clamp (T v, T lo, T hi) noexcept { return v < lo ? lo : (hi < v ? hi : v); }

    /** |v| per lane (the sign bit cleared, as std::abs). */
    template <typename T> inline T abs (T v) noexcept
    {
        if constexpr (kCount<T> == 1)
            return __builtin_fabs (v);
        else
            return __builtin_bit_cast (T, __builtin_bit_cast (std::uint64_t __attribute__ ((vector_size (16))), v)
                                              & 0x7fffffffffffffffull);
    }

    /** The square root per lane (correctly rounded, as std::sqrt). */
    template <typename T> inline T sqrt (T v) noexcept
    {
        if constexpr (kCount<T> == 1)
            return __builtin_sqrt (v);
#if defined(__SSE2__)
        else
            return __builtin_ia32_sqrtpd (v);
#else
        else
            return T { __builtin_sqrt (v[0]), __builtin_sqrt (v[1]) };
#endif
    }

    /** 1 in the lanes holding -0, else 0. */
    template <typename T> inline T negativeZero (T v) noexcept
    {
        constexpr std::uint64_t kMinusZero = 0x8000000000000000ull;
        if constexpr (kCount<T> == 1)
        {
            return __builtin_bit_cast (std::uint64_t, v) == kMinusZero ? 1.0 : 0.0;
        }
        else
        {
            using Bits = std::uint64_t __attribute__ ((vector_size (16)));
            return __builtin_bit_cast (Bits, v) == kMinusZero ? T { 1.0, 1.0 } : T {};
        }
    }

    /** Whether any lane of a comparison holds. */
    template <typename M> inline bool any (M mask) noexcept
    {
        if constexpr (sizeof (M) == sizeof (bool))
            return mask;
#if defined(__SSE2__)
        else
            return __builtin_ia32_movmskpd (__builtin_bit_cast (Pair, mask)) != 0;
#else
        else
            return (mask[0] | mask[1]) != 0;
#endif
    }
} // namespace lanes

} // namespace halvane
