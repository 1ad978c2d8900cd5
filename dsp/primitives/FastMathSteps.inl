// The approximations, written once for any lane type T: double, Pair, or the wider vectors of the
// array forms. FastMath.h includes this file in namespace halvane::fast; FastMath.cpp includes it
// again once per instruction set. The including namespace defines BitsOf<T>::type, an unsigned
// 64-bit integer per lane of T, for every T it uses (double and Pair are defined here).

template <typename T> struct BitsOf;
template <> struct BitsOf<double> { using type = unsigned long long; };
template <> struct BitsOf<Pair> { using type = unsigned long long __attribute__ ((vector_size (16))); };

template <typename T> using BitsType = typename BitsOf<T>::type;
template <typename T> inline BitsType<T> bitsOf (T v) noexcept { return __builtin_bit_cast (BitsType<T>, v); }
template <typename T> inline T fromBits (BitsType<T> b) noexcept { return __builtin_bit_cast (T, b); }
template <typename T> inline T splat (double v) noexcept { return T {} + v; }

namespace constants
{
    constexpr double kRoundingShift = 6755399441055744.0;      // 1.5 x 2^52: adding it rounds to an integer
    constexpr double kExponentShift = 4503599627370496.0;      // 2^52
    constexpr double kInvLn2 = 1.4426950408889634;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;      // ln 2 split so that n x kLn2Hi is exact for |n| < 2^11
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kSqrt2 = 1.4142135623730951;
    constexpr unsigned long long kSignBit = 0x8000000000000000ull;
    constexpr unsigned long long kMantissaBits = 0x000fffffffffffffull;
    constexpr unsigned long long kExponentOfOne = 0x3ff0000000000000ull;
} // namespace constants

/** tanh (x). Largest error over all doubles: 3e-16 absolute, 1e-15 (4.5 ulp) relative; exact at
    0 and for |x| >= 20 (where tanh rounds to +-1); tanh (+-inf) = +-1, tanh (NaN) = NaN, and the
    sign of zero is kept, as std::tanh. Method: tanh |x| = -m / (2 + m) with m = expm1 (-2 |x|), the
    argument reduced by n ln 2 to |r| <= ln 2 / 2 and expm1 (r) summed as its Taylor series to r^12
    (the first term left out is below 2e-16 relative). */
template <typename T>
inline T tanh (T x) noexcept
{
    using namespace constants;
    const T magnitude = fromBits<T> (bitsOf (x) & ~kSignBit);
    const T a = magnitude > 20.0 ? splat<T> (20.0) : magnitude;   // NaN passes (the comparison fails)
    const T z = -2.0 * a;
    const T k = z * kInvLn2 + kRoundingShift;
    const T n = k - kRoundingShift;                                // round (z / ln 2), -58 .. 0
    const T r = (z - n * kLn2Hi) - n * kLn2Lo;
    T q = splat<T> (1.0 / 479001600.0);
    q = q * r + 1.0 / 39916800.0;
    q = q * r + 1.0 / 3628800.0;
    q = q * r + 1.0 / 362880.0;
    q = q * r + 1.0 / 40320.0;
    q = q * r + 1.0 / 5040.0;
    q = q * r + 1.0 / 720.0;
    q = q * r + 1.0 / 120.0;
    q = q * r + 1.0 / 24.0;
    q = q * r + 1.0 / 6.0;
    q = q * r + 0.5;
    const T expm1r = r + (r * r) * q;
    const T scale = fromBits<T> ((bitsOf (k) - bitsOf (splat<T> (kRoundingShift)) + 1023u) << 52);   // 2^n
    const T m = scale * expm1r + (scale - 1.0);
    const T t = (0.0 - m) / (2.0 + m);
    return fromBits<T> (bitsOf (t) | (bitsOf (x) & kSignBit));
}

/** log (x) for positive normal x (the polar method's s in (0, 1]). Largest error: 5e-16 relative
    to max (|log x|, 1). Method: x = 2^e m with m in [sqrt(1/2), sqrt(2)), log m = 2 atanh f with
    f = (m - 1)/(m + 1), |f| < 0.172, summed as its series to f^17 (the first term left out is below
    3e-16). Zero, negative, subnormal and non-finite arguments are outside its domain. */
template <typename T>
inline T log (T x) noexcept
{
    using namespace constants;
    const BitsType<T> bits = bitsOf (x);
    const T mantissa = fromBits<T> ((bits & kMantissaBits) | kExponentOfOne);          // [1, 2)
    const T biased = fromBits<T> ((bits >> 52) | bitsOf (splat<T> (kExponentShift))) - kExponentShift;
    const auto high = mantissa > kSqrt2;
    const T m = high ? mantissa * 0.5 : mantissa;
    const T e = (high ? biased + 1.0 : biased) - 1023.0;
    const T f = (m - 1.0) / (m + 1.0);
    const T f2 = f * f;
    T q = splat<T> (1.0 / 17.0);
    q = q * f2 + 1.0 / 15.0;
    q = q * f2 + 1.0 / 13.0;
    q = q * f2 + 1.0 / 11.0;
    q = q * f2 + 1.0 / 9.0;
    q = q * f2 + 1.0 / 7.0;
    q = q * f2 + 1.0 / 5.0;
    q = q * f2 + 1.0 / 3.0;
    const T twoF = 2.0 * f;
    return (e * kLn2Hi + (twoF + twoF * (f2 * q))) + e * kLn2Lo;
}

/** An approximation over an array: whole vectors of V (a lane type of this instruction set), the
    rest with the scalar form; every value gets the bits the scalar form gives it. */
template <typename V, bool logarithm>
inline void overArray (double* values, int n) noexcept
{
    constexpr int width = static_cast<int> (sizeof (V) / sizeof (double));
    int i = 0;
    for (; i + width <= n; i += width)
    {
        V v;
        __builtin_memcpy (&v, values + i, sizeof v);
        v = logarithm ? log (v) : tanh (v);
        __builtin_memcpy (values + i, &v, sizeof v);
    }
    for (; i < n; ++i)
        values[i] = logarithm ? log (values[i]) : tanh (values[i]);
}
