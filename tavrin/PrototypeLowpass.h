#pragma once

// The lowpass shared by every oversampling stage: a 247-tap Kaiser-windowed sinc, linear phase,
// centred on tap 123. Relative to the stage's high rate it is flat to about 0.23 (-0.03 dB),
// -6 dB at 0.24 and more than 100 dB down from 0.26, so whatever the chain creates above the
// host band is removed before decimation folds it back.

#include <vector>

namespace tavrin::prototype
{

inline constexpr int kNumTaps = 247;
inline constexpr int kCentreTap = 123;          // also the filter's delay in samples of its rate
inline constexpr double kSincScale = 0.48;      // sin(pi 0.48 u) / (pi 0.48 u): cutoff at 0.24 of the rate
inline constexpr double kKaiserBeta = 9.62046;
inline constexpr double kWindowNorm = 1965.1668588576072;   // close to I0(kKaiserBeta); cancels in the normalisation

/** Modified Bessel function of the first kind, order zero, by the Abramowitz & Stegun polynomial
    approximations 9.8.1 (|x| < 3.75, absolute error < 1.6e-7) and 9.8.2 (from 3.75 up, error of
    sqrt(x) e^-x I0(x) < 1.9e-7). */
double besselI0 (double x) noexcept;

/** The kNumTaps taps, normalised to sum 1 (unity gain at DC). Allocates: preparation only. */
std::vector<double> design();

} // namespace tavrin::prototype
