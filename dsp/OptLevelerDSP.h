#pragma once

// Optical leveler: one photo-cell compressor with programme-dependent release, a gentle output
// limiter, 85 % automatic make-up and a dry/wet blend by the amount control.
// Audio thread: process, updateSampleRateInPlace. Message thread (processing suspended): prepare, reset.

#include "dsp/primitives/PhotoCompressor.h"

namespace halvane
{

class OptLevelerDSP
{
public:
    struct Params
    {
        bool optLevelerEnabled = true;
        float optLevelerAmount = 0.0f;
    };

    /** Amount at or below which the leveler is bypassed with its state frozen. */
    static constexpr float kMinAmount = 0.001f;

    /** Prepared through its photo cell: 1 record for mono, 2 otherwise; keeps existing cell memory. */
    void prepare (double sampleRate, int numChannels);

    /** In-place rate change on the audio thread (same channel count: no allocation). */
    void updateSampleRateInPlace (double sampleRate) noexcept;

    /** Clears envelope, cell and memory; gains back to 1. */
    void reset() noexcept;

    /** Whether process() does anything with these settings: on, with an amount above 0.001. */
    static bool isActive (const Params& params) noexcept
    {
        return params.optLevelerEnabled && params.optLevelerAmount > kMinAmount;
    }

    /** One sample of one channel; passes x unchanged (and moves no state) when not active. */
    float process (int channel, float x, const Params& params) noexcept;

    const PhotoCompressor& getPhotoCell() const noexcept { return photoCell; }

private:
    PhotoCompressor photoCell;
};

} // namespace halvane
