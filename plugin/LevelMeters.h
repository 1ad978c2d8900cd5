#pragma once

// The input and output level meters of the block callback: one-pole mean-square (RMS) and peak
// followers per channel at the host rate, in single precision, and their publication in dB for
// the editor. Audio thread: measure, publish, clear; prepare on the thread that prepares the
// processor. The published values are relaxed atomics the editor reads on the message thread.

#include <array>
#include <atomic>

namespace halvane
{

/** A left/right pair of meter values, written by the audio thread and read by the editor. */
struct MeterPair
{
    std::atomic<float> left, right;

    MeterPair (float initial) : left (initial), right (initial) {}

    float get (int channel) const noexcept { return (channel == 0 ? left : right).load (std::memory_order_relaxed); }
    void set (int channel, float value) noexcept { (channel == 0 ? left : right).store (value, std::memory_order_relaxed); }
};

class LevelMeters
{
public:
    /** The follower coefficients for the host rate (300 ms RMS, 1 ms peak attack, 400 ms peak
        release); the followers start from zero. */
    void prepare (double hostSampleRate) noexcept;

    /** Follows the input times gain (the input trim): left = channel 0, right = channel 1, or
        channel 0 again for one channel. */
    void measureInput (const float* const* channels, int numChannels, int numSamples, float gain) noexcept;

    /** Follows the output, channels as measureInput. */
    void measureOutput (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** Whether every follower holds a finite value. */
    bool isFinite() const noexcept;

    /** Zeroes the followers (after a non-finite sample reached them). */
    void clear() noexcept;

    /** The followers in dBFS (-100 at and below 1e-7) into the published values. */
    void publish (MeterPair& inputRms, MeterPair& outputRms, MeterPair& inputPeak, MeterPair& outputPeak) const noexcept;

private:
    /** One sample into follower pair index (0, 1 input L, R; 2, 3 output L, R). */
    void follow (std::size_t index, float x) noexcept;

    void measure (std::size_t first, const float* const* channels, int numChannels, int numSamples, float gain) noexcept;

    std::array<float, 4> meanSquare {};     // in L, in R, out L, out R
    std::array<float, 2> rmsCoefficient {}; // rise, fall (equal)
    std::array<float, 4> peakEnvelope {};   // in L, in R, out L, out R
    float peakAttackCoefficient = 0.0f;
    float peakReleaseCoefficient = 0.0f;
};

} // namespace halvane
