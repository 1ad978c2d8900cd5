#include "dsp/primitives/OpAmpModel.h"

#include <cmath>

namespace halvane
{

const OpAmpModel::Preset OpAmpModel::kLM4562 {
    "LM4562", 2e7, 1e6, 5.5e7, 0.97, 0.5,
    { 0.9, 0.7, 2.7, 1.8, 0.08, 1.0, 0.01 },
    0.97
};

const OpAmpModel::Preset OpAmpModel::kTL072CP {
    "TL072CP", 1.3e7, 2e5, 3e6, 0.88, 2.2,
    { 0.75, 3.2, 8.0, 0.065, 0.65, 10.0, 0.03 },
    0.92
};

void OpAmpModel::load (const Preset& p, double rate) noexcept
{
    preset = p;
    setSampleRate (rate);
    resetState();
}

void OpAmpModel::setSampleRate (double rate) noexcept
{
    sampleRate = rate > 1.0 ? rate : 44100.0;
    samplePeriod = 1.0 / sampleRate;
    maxStep = preset.slewRate * samplePeriod * 0.125;
}

void OpAmpModel::resetState() noexcept
{
    lastOutput = 0.0;
    secondState = 0.0;
}

double OpAmpModel::process (double v) noexcept
{
    // Slew limit: the output moves at most maxStep per sample.
    const double delta = v - lastOutput;
    if (std::abs (delta) > maxStep)
        v = delta > 0.0 ? lastOutput + maxStep : lastOutput - maxStep;
    lastOutput = v;

    const double threshold = preset.clipThreshold;
    if (std::abs (v) <= threshold)
        return v;

    // Soft clip above the threshold; the negative rail sits lower, and only once clipping.
    const double t = std::tanh (preset.clipKnee * (std::abs (v) - threshold));
    const double m = threshold + t * (1.0 - threshold);
    return v >= 0.0 ? m : -m * preset.negativeScale;
}

} // namespace halvane
