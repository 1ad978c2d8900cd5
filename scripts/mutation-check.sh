#!/usr/bin/env bash
# Mutation check of the signal chain's tests (not run in CI: it rebuilds once per mutant).
#
# Applies each plausible one-line fault of the list below to the sources, one at a time, rebuilds
# the DSP and plug-in test programs and runs them; a fault that no test notices "survives". Every
# fault must be caught: a survivor means a behaviour that no test checks. The sources are restored
# after every mutant and on exit, whatever happens.
#
#   scripts/mutation-check.sh [FILTER]       FILTER: run only the mutants whose id matches this extended
#                                            regular expression (a plain word: ids containing it)
#
# Environment:
#   HALVANE_BUILD_DIR   an already configured build folder (default: build)
#   HALVANE_JOBS        parallel build jobs (default 2)
#
# Prints one line per mutant (caught / SURVIVED / STALE when its text is no longer in the file,
# BUILD-FAILED when it does not compile, which counts as caught) and the survivors at the end.
# Exit status 0 when every mutant was caught.
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${HALVANE_BUILD_DIR:-build}"
JOBS="${HALVANE_JOBS:-2}"
FILTER="${1:-}"
BACKUP="$(mktemp -d "${TMPDIR:-/tmp}/halvane-mutation.XXXXXX")"
LOG="$BACKUP/log"

restore_all() {
    if [ -d "$BACKUP/src" ]; then
        (cd "$BACKUP/src" && find . -type f -print0) | while IFS= read -r -d '' f; do
            cp "$BACKUP/src/$f" "$f"   # a new time stamp: the next build recompiles it
        done
        rm -rf "$BACKUP/src"
    fi
}
cleanup() {
    restore_all
    rm -rf "$BACKUP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The faults: id | file | text | replacement. The text must occur exactly once in the file;
# "\n" in text and replacement stands for a line break (a stage moved spans two lines).
MUTANTS=$(cat <<'EOF'
chain-order-swapped | dsp/ChainOrder.h | if (! eqBeforeComp) | if (eqBeforeComp)
chain-limiter-after-output | dsp/ChainOrder.h | Stage::limiter, Stage::outputStage | Stage::outputStage, Stage::limiter
chain-dc-blocker-sign | dsp/ChannelStrip.h | const T y = r * ((x + previousOut) - previousIn); | const T y = r * ((x - previousOut) - previousIn);
chain-dc-blocker-corner | dsp/ChannelStrip.h | kTimeConstant = 0.007957747154594767 | kTimeConstant = 0.0007957747154594767
chain-smoothing-time | dsp/ChainConventions.h | const double samples = 0.02 * fs; | const double samples = 0.01 * fs;
tube-transformer-drive | dsp/TubeInputDSP.cpp | p.transformerDrive = 0.15 * static_cast<double> (p.drive); | p.transformerDrive = 0.25 * static_cast<double> (p.drive);
tube-load-attack-release-swapped | dsp/TubeInputDSP.h | (a > r.loadEnvelope ? lanes::broadcast<T> (s.attack) : lanes::broadcast<T> (s.release)) | (a > r.loadEnvelope ? lanes::broadcast<T> (s.release) : lanes::broadcast<T> (s.attack))
tube-sag-load-current | dsp/TubeInputDSP.h | (0.030 + 0.090 * load) | (0.030 + 0.009 * load)
tube-drive-law | dsp/TubeInputDSP.cpp | p.preampDriveBase = 0.06f * driveSquared * driveSquared; | p.preampDriveBase = 0.06f * driveSquared;
tube-warm-bias-sign | dsp/TubeInputDSP.cpp | biasOffset = 0.025f; | biasOffset = -0.025f;
tube-voltage-scale | dsp/TubeInputDSP.cpp | params.tubeVoltage == 1 ? 0.75f : 0.55f | params.tubeVoltage == 1 ? 0.57f : 0.55f
tube-indicator-steps-swapped | dsp/TubeInputDSP.cpp | tubeCompression < target ? 0.05f : 0.002f | tubeCompression < target ? 0.002f : 0.05f
tube-trim-dropped | dsp/TubeInputDSP.cpp | x[c][i] = period[i].trimGain * x3; | x[c][i] = x3;
preamp-age-gain-lost | dsp/primitives/TubePreamp.cpp | + c.ageGain * (1.0 + 15.0 * call.drive) | + (1.0 + 15.0 * call.drive)
preamp-grid-current-sign | dsp/primitives/TubePreamp.cpp | t -= 0.3 * s.gridCharge; | t += 0.3 * s.gridCharge;
preamp-coupling-corner | dsp/primitives/TubePreamp.cpp | 125.66370614359172 | 12.566370614359172
preamp-plate-mix-swapped | dsp/primitives/TubePreamp.cpp | 0.95 * w + 0.05 * s.plateLowpass | 0.05 * w + 0.95 * s.plateLowpass
preamp-ripple-harmonic | dsp/primitives/TubePreamp.cpp | 0.3 * std::sin (kFourPi * ripplePhase) | 0.3 * std::sin (kTwoPi * ripplePhase)
leveler-gain-law | dsp/primitives/PhotoCompressor.cpp | return 1.0 / (1.0 + 5.0 * light); | return 1.0 / (1.0 + 4.0 * light);
leveler-make-up-share | dsp/primitives/PhotoCompressor.cpp | -0.85f * 20.0f | -0.75f * 20.0f
leveler-attack-release-swapped | dsp/primitives/PhotoCompressor.cpp | detectorInput > r.envelope ? coeffs.envelopeAttack : coeffs.envelopeRelease | detectorInput > r.envelope ? coeffs.envelopeRelease : coeffs.envelopeAttack
leveler-memory-threshold | dsp/primitives/PhotoCompressor.h | kMemoryThreshold = 0.1; | kMemoryThreshold = 0.2;
eq-temperature-slope | dsp/ChainConventions.h | 1.0f - 0.003f * (celsius - 25.0f) | 1.0f - 0.0003f * (celsius - 25.0f)
eq-lowmid-range | dsp/EqDSP.cpp | { 200.0f, 2000.0f, 500.0f, 0.5 } | { 200.0f, 1500.0f, 500.0f, 0.5 }
eq-peaking-resonance | dsp/EqDSP.cpp | (static_cast<double> (q) - 0.5) / 19.5 | (static_cast<double> (q) - 0.5) / 9.5
eq-lowmid-q-swapped | dsp/EqDSP.cpp | const double qLm = qLowMid, qHm = qHighMid; | const double qLm = qHighMid, qHm = qLowMid;
opamp-slew-step | dsp/primitives/OpAmpModel.cpp | maxStep = preset.slewRate * samplePeriod * 0.125; | maxStep = preset.slewRate * samplePeriod * 0.0125;
opamp-negative-scale-lost | dsp/primitives/OpAmpModel.h | const T clipped = limited >= 0.0 ? m : -m * s.negativeScale; | const T clipped = limited >= 0.0 ? m : -m;
svf-damping-sign | dsp/primitives/StateVariableFilter.cpp | coefficients.a1 = 1.0 / (1.0 + g * (g + coefficients.k)); | coefficients.a1 = 1.0 / (1.0 + g * (g - coefficients.k));
svf-saturation-depth | dsp/primitives/StateVariableFilter.h | return lanes::abs (v) <= 0.1 ? v : v + 0.08 * (target - v); | return lanes::abs (v) <= 0.1 ? v : v + 0.8 * (target - v);
svf-output-trim | dsp/primitives/StateVariableFilter.h | kOutputTrim = 0.9995; | kOutputTrim = 0.995;
svf-noise-level | dsp/primitives/StateVariableFilter.h | kNoiseLevel = 3e-6; | kNoiseLevel = 3e-5;
svf-highpass-sign | dsp/primitives/StateVariableFilter.h | ((u - coefficients.k * sb) - sl) | ((u + coefficients.k * sb) - sl)
varimu-knee-width | dsp/CompressorDSP.h | const double knee = over < 6.0 ? over * over / 12.0 : over - 3.0; | const double knee = over < 6.0 ? over * over / 6.0 : over - 3.0;
varimu-gain-exponent | dsp/CompressorDSP.h | kGainExponent = 3.0; | kGainExponent = 2.0;
varimu-fast-attack-release-swapped | dsp/CompressorDSP.h | { 0.2, 300.0 }, { 0.2, 800.0 } | { 300.0, 0.2 }, { 0.2, 800.0 }
varimu-medium-position | dsp/CompressorDSP.h | kVariMuTcMap { { 0, 2, 4 } } | kVariMuTcMap { { 0, 1, 4 } }
varimu-wet-ceiling | dsp/CompressorDSP.h | kWetCeiling = 0.3; | kWetCeiling = 0.5;
comp-mix-weights-swapped | dsp/primitives/VcaCompressor.h | return lanes::toFloat (((1.0 - mix) * x) * outputGain + lv * outputGain * mix); | return lanes::toFloat ((mix * x) * outputGain + lv * outputGain * (1.0 - mix));
comp-input-gain-law | dsp/CompressorDSP.cpp | s.inputGain = 1.0 + 15.0 * input * input; | s.inputGain = 1.0 + 15.0 * input;
comp-link-one-channel | dsp/CompressorDSP.cpp | linkedDetector = std::max (std::abs (lastSidechain[0]), std::abs (lastSidechain[1])); | linkedDetector = std::abs (lastSidechain[0]);
vca-attack-release-swapped | dsp/primitives/VcaCompressor.h | const T alpha = d > r.previousDetector ? lanes::broadcast<T> (c.attackAlpha) : lanes::broadcast<T> (c.releaseAlpha); | const T alpha = d > r.previousDetector ? lanes::broadcast<T> (c.releaseAlpha) : lanes::broadcast<T> (c.attackAlpha);
vca-ratio-law | dsp/primitives/VcaCompressor.cpp | c.slope = 1.0 - 1.0 / (1.5 + 48.5 * ratio * ratio); | c.slope = 1.0 - 1.0 / (1.5 + 48.5 * ratio);
vca-gain-step | dsp/primitives/VcaCompressor.h | kGainStep = 0.01; | kGainStep = 0.02;
vca-cube-colour | dsp/primitives/VcaCompressor.h | kCubeCoefficient = 8e-4; | kCubeCoefficient = 8e-3;
vca-soft-knee-width | dsp/primitives/VcaCompressor.cpp | return over < 6.0 ? -c.slope * over * over / 12.0 : -c.slope * (over - 3.0); | return over < 6.0 ? -c.slope * over * over / 24.0 : -c.slope * (over - 3.0);
vca-detector-scale | dsp/primitives/VcaCompressor.h | kDetectorScale = 0.65; | kDetectorScale = 0.5;
vca-mode-bypass-level | dsp/CompressorDSP.h | kVcaBypassLevel = static_cast<double> (1e-6f); | kVcaBypassLevel = static_cast<double> (1e-3f);
limiter-ceiling-span | dsp/LimiterDSP.cpp | (20.0 * static_cast<double> (limiterCeiling) - 20.0) / 20.0 | (40.0 * static_cast<double> (limiterCeiling) - 40.0) / 20.0
limiter-attack | dsp/LimiterDSP.h | kAttack = 0.02f; | kAttack = 0.2f;
limiter-lamp-threshold | dsp/LimiterDSP.h | kActiveThresholdDb = -0.1f; | kActiveThresholdDb = -1.0f;
limiter-clamp-upper | dsp/LimiterDSP.cpp | -ceilingGain, ceilingGain) | -ceilingGain, 2.0 * ceilingGain)
output-transformer-drive | dsp/LimiterDSP.h | kTransformerDrive = 0.08; | kTransformerDrive = 0.8;
output-gain-squared | dsp/LimiterDSP.cpp | const float gain = outputGain.current; | const float gain = outputGain.current * outputGain.current;
ms-encoder-sign | dsp/MsMatrixDSP.cpp | Pair { static_cast<double> (l[i] + r[i]), static_cast<double> (l[i] - r[i]) } | Pair { static_cast<double> (l[i] - r[i]), static_cast<double> (l[i] - r[i]) }
ms-decoders-swapped | dsp/MsMatrixDSP.cpp | Pair { scaled[0] + scaled[1], scaled[0] - scaled[1] } | Pair { scaled[0] - scaled[1], scaled[0] + scaled[1] }
ms-iron-drive | dsp/MsMatrixDSP.h | kIronDrive = 0.15; | kIronDrive = 0.3;
sat-tone-corner | dsp/TubeSatDSP.cpp | kToneTimeConstant = 3.978873577297384e-5; | kToneTimeConstant = 3.978873577297384e-4;
sat-darkening-drive-lost | dsp/TubeSatDSP.cpp | wet + 0.3f * drive * (toned - wet) | wet + 0.3f * (toned - wet)
sat-input-scale | dsp/TubeSatDSP.cpp | 1.5f * *x, 0.25f * drive | *x, 0.25f * drive
transformer-rise-fall-swapped | dsp/primitives/TransformerPrimitive.h | s.core = drivenInput > s.core ? rising : falling; | s.core = drivenInput > s.core ? falling : rising;
transformer-eddy-smoothing | dsp/primitives/TransformerPrimitive.h | s.lossState = 0.999 * s.lossState + 0.001 * lanes::min | s.lossState = 0.99 * s.lossState + 0.01 * lanes::min
transformer-insertion-loss | dsp/primitives/TransformerPrimitive.cpp | 1.0 / (1.0 + 1e-4 * copperLoss) | 1.0 / (1.0 + 1e-3 * copperLoss)
transformer-resonance-mix-sign | dsp/primitives/TransformerPrimitive.cpp | coefficients.resonanceMix = 0.15 / std::max (config.resonanceQ, 0.5) + 0.05; | coefficients.resonanceMix = 0.15 / std::max (config.resonanceQ, 0.5) - 0.05;
gaussian-multiplier | dsp/primitives/GaussianSource.h | kMultiplier = 48271; | kMultiplier = 16807;
oversampler-sinc-cutoff | tavrin/PrototypeLowpass.h | kSincScale = 0.48; | kSincScale = 0.45;
oversampler-decimation-phase | tavrin/MultistageOversampler.cpp | const int phase = highRateDelay % 2; | const int phase = (highRateDelay + 1) % 2;
processor-rms-time | plugin/LevelMeters.cpp | std::exp (-1.0f / (0.3f * fs)) | std::exp (-1.0f / (0.03f * fs))
processor-peak-attack-release-swapped | plugin/LevelMeters.cpp | (magnitude > p ? peakAttackCoefficient : peakReleaseCoefficient) | (magnitude > p ? peakReleaseCoefficient : peakAttackCoefficient)
stale-comp-release-key | dsp/CompressorDSP.cpp | && p.compRelease == cachedParams.compRelease; | ;
stale-comp-time-constant-key | dsp/CompressorDSP.cpp | && p.compTimeConst == cachedParams.compTimeConst && p.compMix == cachedParams.compMix | && p.compMix == cachedParams.compMix
stale-preamp-age-key | dsp/primitives/TubePreamp.cpp | if (! (p.temperature == conditions.temperature && p.age == conditions.age)) | if (! (p.temperature == conditions.temperature))
stale-comp-settings-after-rate-switch | dsp/CompressorDSP.cpp | prepareSidechainFilter();\n    cacheValid = false;\n    for | prepareSidechainFilter();\n    for
stale-transformer-drive-after-rebuild | dsp/primitives/TransformerPrimitive.cpp | coefficients.outputLpCoeff);\n    drivenAt = drivenOffset = std::numeric_limits<double>::quiet_NaN(); | coefficients.outputLpCoeff);
glide-ms-step-kept-after-rate-switch | dsp/MsMatrixDSP.cpp | glide->setCoefficient (smoothingCoefficient (sampleRate)); | glide->setCoefficient (glide->coeff);
glide-ceiling-step-kept-after-rate-switch | dsp/LimiterDSP.cpp | ceilingGlide.setCoefficient (smoothingCoefficient (sampleRate)); | ceilingGlide.setCoefficient (ceilingGlide.coeff);
glide-saturation-drive-per-period | dsp/TubeSatDSP.cpp | const float drive = driveSmoother.step(); | const float drive = c == 0 ? driveSmoother.step() : driveSmoother.current;
glide-eq-gains-per-period | dsp/EqDSP.cpp | lanes::set (gains[b][i], c, static_cast<double> (linearGains[b].from (gainSmoothers[b].step()))); | lanes::set (gains[b][i], c, static_cast<double> (linearGains[b].from (c == 0 ? gainSmoothers[b].step() : gainSmoothers[b].current)));
indicator-rest-decay-once-per-period | dsp/TubeInputDSP.cpp | for (int k = 0; k < count * length && tubeCompression > 0.0f; ++k) | for (int k = 0; k < length && tubeCompression > 0.0f; ++k)
indicator-block-pass-first-channel-only | dsp/TubeInputDSP.cpp | indicatorStep (x2, x3, period[i].indicatorScale); | if (c == 0) indicatorStep (x2, x3, period[i].indicatorScale);
lamp-tests-the-ceiling-not-the-switch | dsp/LimiterDSP.cpp | if (params.limiterEnabled && compressor.getNumChannels() > 0) | if (params.limiterCeiling < 1.0f && compressor.getNumChannels() > 0)
meter-type-not-kept-by-block-pass | dsp/CompressorDSP.cpp | lastType = p.compType;\n    const Settings& s = settingsFor (p);   // the record holds still for the block | const Settings& s = settingsFor (p);   // the record holds still for the block
meter-rms-fall-time | plugin/LevelMeters.cpp | rmsCoefficient = { rms, rms }; | rmsCoefficient = { rms, 1.0f - std::exp (-1.0f / (0.03f * fs)) };
EOF
)

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    echo "mutation-check: $BUILD_DIR is not a configured build folder (configure it first, see the README)" >&2
    exit 2
fi

mkdir -p "$BACKUP/src"

# Applies one mutant with python (exact text, exactly once); prints STALE and fails otherwise.
apply_mutant() {
    python3 - "$1" "$2" "$3" <<'PY'
import sys
path, old, new = sys.argv[1], sys.argv[2].replace('\\n', '\n'), sys.argv[3].replace('\\n', '\n')
text = open(path, encoding='utf-8').read()
if text.count(old) != 1:
    sys.exit(3)
open(path, 'w', encoding='utf-8').write(text.replace(old, new, 1))
PY
}

# The DSP tests first (quick to rebuild); the plug-in tests (golden outputs, processor) only for a
# mutant that the DSP tests let through, then the chain digest's record (as CTest runs it, where
# the build has the benchmark programs). Returns 0 survived, 1 caught, 2 build failed.
HAS_DIGEST=0
[ -d "$BUILD_DIR/benchmarks" ] && HAS_DIGEST=1
build_and_test() {
    cmake --build "$BUILD_DIR" -j "$JOBS" --target halvane_dsp_tests >>"$LOG" 2>&1 || return 2
    "$BUILD_DIR/tests/halvane_dsp_tests" --gtest_brief=1 --gtest_fail_fast >>"$LOG" 2>&1 || return 1
    cmake --build "$BUILD_DIR" -j "$JOBS" --target halvane_plugin_tests >>"$LOG" 2>&1 || return 2
    "$BUILD_DIR/tests/plugin/halvane_plugin_tests" --gtest_brief=1 --gtest_fail_fast >>"$LOG" 2>&1 || return 1
    if [ "$HAS_DIGEST" = 1 ]; then
        cmake --build "$BUILD_DIR" -j "$JOBS" --target halvane_chain_digest >>"$LOG" 2>&1 || return 2
        "$BUILD_DIR/benchmarks/halvane_chain_digest" --check tests/golden/chain_digest.bin >>"$LOG" 2>&1 || return 1
    fi
    return 0
}

survivors=()
stale=()
total=0
while IFS= read -r line; do
    [ -z "$line" ] && continue
    id=$(printf '%s' "$line" | awk -F' \\| ' '{print $1}')
    file=$(printf '%s' "$line" | awk -F' \\| ' '{print $2}')
    old=$(printf '%s' "$line" | awk -F' \\| ' '{print $3}')
    new=$(printf '%s' "$line" | awk -F' \\| ' '{print $4}')
    if [ -n "$FILTER" ] && ! [[ "$id" =~ $FILTER ]]; then
        continue
    fi
    total=$((total + 1))

    mkdir -p "$BACKUP/src/$(dirname "$file")"
    cp -p "$file" "$BACKUP/src/$file"
    if ! apply_mutant "$file" "$old" "$new"; then
        printf '%-40s STALE (text not found exactly once in %s)\n' "$id" "$file"
        stale+=("$id")
        restore_all
        continue
    fi

    echo "=== $id" >>"$LOG"
    build_and_test
    status=$?
    restore_all
    case $status in
        0) printf '%-40s SURVIVED\n' "$id"; survivors+=("$id") ;;
        1) printf '%-40s caught\n' "$id" ;;
        2) printf '%-40s BUILD-FAILED (counts as caught)\n' "$id" ;;
    esac
done <<<"$MUTANTS"

# Leave the build matching the restored sources.
cmake --build "$BUILD_DIR" -j "$JOBS" --target halvane_dsp_tests halvane_plugin_tests >>"$LOG" 2>&1
[ "$HAS_DIGEST" = 1 ] && cmake --build "$BUILD_DIR" -j "$JOBS" --target halvane_chain_digest >>"$LOG" 2>&1

echo
echo "mutants: $total, survived: ${#survivors[@]}, stale: ${#stale[@]}"
for s in "${survivors[@]}"; do echo "  survived: $s"; done
for s in "${stale[@]}"; do echo "  stale: $s"; done
[ ${#survivors[@]} -eq 0 ] && [ ${#stale[@]} -eq 0 ]
