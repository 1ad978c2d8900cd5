/*
 * Keeps the help sentence for each parameter in kHelp and looks one up with helpFor. Each row
 * pairs an Index with a string literal, and helpFor finds a row by its parameter field, not by its
 * position. So a row in the wrong place still resolves, but a parameter with no row gets an empty
 * text. The array has exactly Index::count slots: an extra row fails to compile. A missing one
 * leaves a value-initialised row at the end, with parameter inputTrim and a null sentence.
 */
#include "plugin/ParameterHelp.h"

namespace halvane::params
{

// These sentences state ranges as the user sees them, such as compThreshold at -40 to 0 dB.
// kParameters stores that parameter as 0 to 1, so nothing ties the two together. A changed range
// or mapping needs its sentence edited by hand.
const std::array<HelpRow, Index::count> kHelp {{
    { inputTrim, "Level out of the input tube into the rest of the strip; the tube itself is driven by Tube Drive." },
    { tubeDrive, "How hard the input tube is driven: more warmth and harmonics, then audible distortion." },
    { tubeBias, "The input tube's operating point: away from the middle its distortion turns lopsided and richer in even harmonics." },
    { tubeAge, "Wear of the input tube: an older tube gives less gain." },
    { tubeVoltage, "Supply voltage of the input tube: lower voltages saturate earlier, higher ones leave more headroom." },
    { tubeType, "Voicing of the input tube, from clean to aggressive." },
    { sagDepth, "How far the rectifier supply sags under the load of loud passages, squeezing their peaks." },
    { supplyRipple, "Mains ripple (50 Hz) on the input tube's power supply." },
    { hpfEnabled, "A 60 Hz high-pass after the input stage that removes rumble." },
    { optLevelerEnabled, "Switches the optical leveler in or out." },
    { optLevelerAmount, "How much the optical leveler evens out the level, with its slow, programme-dependent response." },
    { eqLowFreq, "Corner frequency of the low shelf." },
    { eqLowGain, "Boost or cut of the low shelf." },
    { eqLmFreq, "Centre frequency of the low-mid bell." },
    { eqLmGain, "Boost or cut of the low-mid bell." },
    { eqLmQ, "Width of the low-mid bell: higher values make it narrower." },
    { eqHmFreq, "Centre frequency of the high-mid bell." },
    { eqHmGain, "Boost or cut of the high-mid bell." },
    { eqHmQ, "Width of the high-mid bell: higher values make it narrower." },
    { eqHighFreq, "Corner frequency of the high shelf." },
    { eqHighGain, "Boost or cut of the high shelf." },
    { eqCompOrder, "On: the equaliser feeds the compressor; off: the compressor feeds the equaliser." },
    { compEnabled, "Switches the compressor in or out." },
    { compType, "Compressor character: Vari-Mu (tube, soft knee) or VCA (fast, precise, with its own ratio, attack and release)." },
    { compInput, "Level driven into the compressor, 0 to +24 dB: more input, more gain reduction." },
    { compThreshold, "Level above which the compressor acts, -40 to 0 dB." },
    { compOutput, "Make-up gain after the compressor, from off to +12 dB." },
    { compTimeConst, "Attack and release timing of the Vari-Mu compressor: fast, medium or slow." },
    { compMix, "Blend of compressed and dry signal: 100 % is fully compressed, less mixes the dry signal back in (parallel compression)." },
    { compRatio, "VCA compression ratio, 1.5:1 to 50:1." },
    { compAttack, "VCA attack time, 0.1 to 80 ms." },
    { compRelease, "VCA release time, 50 ms to 1.2 s." },
    { compScHpf, "High-pass in the compressor's detector, so that bass drives the compression less." },
    { compStereoLink, "Both channels get the same gain reduction, keeping the stereo image steady." },
    { tubeSatEnabled, "Switches the tube saturation stage in or out." },
    { tubeSatDrive, "How hard the saturation tube is driven." },
    { tubeSatBias, "Operating point of the saturation tube: away from the middle its harmonics turn lopsided." },
    { tubeSatAge, "Wear of the saturation tube: an older tube gives less gain." },
    { limiterEnabled, "Switches the brickwall limiter in or out." },
    { limiterCeiling, "The highest level the limiter lets through, -20 to 0 dB." },
    { limiterRelease, "How fast the limiter lets go after a peak, 10 to 500 ms." },
    { outputTrim, "Level out of the strip, after the output transformer." },
    { outTransformer, "Character of the output transformer: punchy, fat or transparent." },
    { oversample, "Runs the whole chain at two or four times the host rate for cleaner distortion, at the cost of CPU and a little latency." },
    { msEnabled, "Switches the mid/side matrix in or out." },
    { msMode, "Mid/side circuit: Iron (transformers, with their colour) or Precision (clean op-amps)." },
    { msMidGain, "Level of the mid (centre) signal." },
    { msSideGain, "Level of the side signal: more widens the stereo image, less narrows it." },
    { temperature, "Operating temperature of the circuit, 0 to 80 C: the components drift away from their values at 25 C." },
    { eqEnabled, "Switches the equaliser in or out." },
}};

// A linear scan of fifty rows in which the first match wins. If a parameter appeared twice, only
// its earlier sentence would ever be shown.
const char* helpFor (Index parameter) noexcept
{
    for (const auto& row : kHelp)
        if (row.parameter == parameter)
            return row.sentence;
    // Reached for any Index with no row, such as Index::count. Unlike panelButtonHelpFor, this
    // gives an empty text rather than nullptr, so the result can be appended to a tooltip
    // directly.
    return "";
}

} // namespace halvane::params
