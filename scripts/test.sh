#!/usr/bin/env bash
# One command for the whole test suite on a fresh Debian 12 machine: installs the dependencies,
# builds everything, runs every CTest suite (DSP, plug-in, real-time safety, golden outputs,
# renderer, the built LV2/VST3 in JUCE's host, the LV2 description, the Standalone), then the
# suite again under AddressSanitizer + UndefinedBehaviorSanitizer, the concurrency stress test under
# ThreadSanitizer, then the bounded fuzzers.
# Each step's wall-clock time is printed at the end (CI must stay under 45 minutes on 2 cores).
set -euo pipefail
cd "$(dirname "$0")/.."

timings=()
timed() {
    local start=$SECONDS
    "$@"
    timings+=("$(printf '%5d s  %s' $((SECONDS - start)) "$*")")
}

BUILD_DIR="${HALVANE_BUILD_DIR:-build}"
timed ./scripts/build.sh
timed ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
timed ./scripts/test-asan.sh
timed ./scripts/test-tsan.sh
timed ./scripts/run-fuzzers.sh

printf '%s\n' "Time per step (load average now: $(cut -d' ' -f1-3 /proc/loadavg)):" "${timings[@]}"
echo "All tests passed."
