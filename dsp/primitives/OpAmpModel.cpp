/*
 * Holds the two presets and the rate-dependent setup; load() stores the preset before
 * setSampleRate(), which reads its slewRate into maxStep.
 */
#include "dsp/primitives/OpAmpModel.h"

namespace halvane
{

//                                      slewRate clipThreshold clipKnee negativeScale
const OpAmpModel::Preset OpAmpModel::kLM4562  { 2e7,     0.97,         0.5,     0.97 };
const OpAmpModel::Preset OpAmpModel::kTL072CP { 1.3e7,   0.88,         2.2,     0.92 };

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
    // TL072CP at 48 kHz: 1.3e7 / 48000 x 0.125 gives about 33.85.
    maxStep = preset.slewRate * samplePeriod * 0.125;
}

} // namespace halvane
