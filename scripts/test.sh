#!/usr/bin/env bash
# One command for the whole test suite on a fresh Debian 12 machine: installs the dependencies,
# builds everything, runs every CTest suite (DSP, plug-in, real-time safety, golden outputs,
# renderer, the built LV2/VST3 in JUCE's host, the LV2 description, the Standalone), then the
# suite again under AddressSanitizer + UndefinedBehaviorSanitizer, then the bounded fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/build.sh

BUILD_DIR="${HALVANE_BUILD_DIR:-build}"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"

./scripts/test-asan.sh
./scripts/run-fuzzers.sh

echo "All tests passed."
