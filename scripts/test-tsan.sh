#!/usr/bin/env bash
# The concurrency stress test (tests/plugin/ConcurrencyStressTest.cpp) and a batch of halvane-render
# on three worker threads (a processor per file, side by side), built with clang under
# ThreadSanitizer, in their own build directory (default build-tsan/), only the targets they need.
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
cmake --build "$BUILD_DIR" -j "$JOBS" --target halvane_stress_tests halvane-render

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan-suppressions.txt}"
"$(find "$BUILD_DIR" -type f -name halvane_stress_tests -perm -u+x | head -n 1)"

batch=$(mktemp -d)
trap 'rm -rf "$batch"' EXIT
python3 - "$batch" <<'EOF'
import math, struct, sys, wave
for i in range(6):
    with wave.open("%s/in%d.wav" % (sys.argv[1], i), "wb") as w:
        w.setnchannels(1 + i % 2); w.setsampwidth(2); w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<h", int(9000 * math.sin(0.05 * (i + 1) * n)))
                               for n in range(22050 * (1 + i % 2))))
EOF
"$BUILD_DIR/tools/halvane-render" "$batch"/in*.wav -o "$batch/out" -j 3 -q --bits 16 --match
echo "ThreadSanitizer: the concurrency stress test and the renderer's batch passed."
