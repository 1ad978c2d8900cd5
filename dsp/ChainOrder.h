#pragma once

// The order in which the chain runs its stages. ChannelStrip::runDSP walks this table for every
// block, and the manual's signal-flow picture is drawn from it (tools/halvane_manual.cpp), so the
// picture shows the order the audio really takes.

#include <array>
#include <cstddef>

namespace halvane::chain
{

/** One stage of the chain, as runDSP runs it over a block. */
enum class Stage : unsigned char
{
    tubeInput,     // input transformer, rectifier sag, triode preamp, input trim, 60 Hz high-pass
    optLeveler,    // optical leveler
    equaliser,     // four-band equaliser
    compressor,    // Vari-Mu or VCA compressor
    tubeSat,       // tube saturation
    dcBlocker,     // 20 Hz DC blocker
    msMatrix,      // mid/side matrix (stereo only)
    limiter,       // brickwall limiter
    outputStage    // output transformer and output trim
};

inline constexpr std::size_t kNumStages = 9;

using StageOrder = std::array<Stage, kNumStages>;

/** The chain with eqCompOrder on (its default): the equaliser feeds the compressor. */
inline constexpr StageOrder kEqFirstOrder { Stage::tubeInput, Stage::optLeveler, Stage::equaliser, Stage::compressor,
                                            Stage::tubeSat, Stage::dcBlocker, Stage::msMatrix, Stage::limiter, Stage::outputStage };

/** The order of a block: with eqCompOrder off the equaliser and the compressor trade places. */
constexpr StageOrder stageOrder (bool eqBeforeComp) noexcept
{
    auto order = kEqFirstOrder;
    if (! eqBeforeComp)
        for (auto& stage : order)
            stage = stage == Stage::equaliser ? Stage::compressor : stage == Stage::compressor ? Stage::equaliser : stage;
    return order;
}

} // namespace halvane::chain
