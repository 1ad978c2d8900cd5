#!/usr/bin/env bash
# The concurrency stress test (tests/plugin/ConcurrencyStressTest.cpp) built with clang under
# ThreadSanitizer, in its own build directory (default build-tsan/), only the targets it needs.
# The first report stops the run and fails it.
#
#   scripts/test-tsan.sh
#
# Environment: HALVANE_TSAN_BUILD_DIR (default build-tsan), HALVANE_JOBS (default: all cores),
# HALVANE_STRESS_SECONDS (how long the test runs; default 20).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
BUILD_DIR="${HALVANE_TSAN_BUILD_DIR:-build-tsan}"
JOBS="${HALVANE_JOBS:-$(nproc)}"

cmake -S . -B "$BUILD_DIR" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DHALVANE_SANITIZE=thread \
    -DHALVANE_BUILD_TESTS=ON -DHALVANE_BUILD_BENCHMARKS=OFF
cmake --build "$BUILD_DIR" -j "$JOBS" --target halvane_stress_tests

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan-suppressions.txt}"
"$(find "$BUILD_DIR" -type f -name halvane_stress_tests -perm -u+x | head -n 1)"
echo "ThreadSanitizer: the concurrency stress test passed."
