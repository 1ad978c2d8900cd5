#!/usr/bin/env bash
# The test suite built with clang under AddressSanitizer + UndefinedBehaviorSanitizer, in its own
# build directory (default build-asan/, shared with the fuzzers). Any report fails the run.
#
#   scripts/test-asan.sh [ctest arguments, e.g. -R UserPresets]
#
# Environment: HALVANE_ASAN_BUILD_DIR (default build-asan), HALVANE_JOBS (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/sanitized-build.sh

./scripts/install-deps.sh
BUILD_DIR="${HALVANE_ASAN_BUILD_DIR:-build-asan}"
JOBS="${HALVANE_JOBS:-$(nproc)}"

configure_asan_build "$BUILD_DIR"
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@"
echo "AddressSanitizer + UndefinedBehaviorSanitizer: all tests passed."
