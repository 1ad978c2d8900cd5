#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in the AddressSanitizer build directory (shared with
# scripts/test-asan.sh) and runs each one for a bounded time, starting from the seed corpus in
# tests/fuzz/corpus/<target>/.
#
#   scripts/run-fuzzers.sh [seconds per target]          (default 60)
#
# Environment:
#   HALVANE_ASAN_BUILD_DIR  build directory (default: build-asan beside the sources)
#   HALVANE_FUZZ_JOBS       parallel build jobs (default 2)
#
# New inputs found go to <build>/fuzz-corpus/<target>/ (the seed corpus in the sources is only
# read); a crash leaves its input in <build>/fuzz-artifacts/ and makes this script fail.
set -euo pipefail

SECONDS_PER_TARGET="${1:-60}"
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "${SOURCE_DIR}/scripts/lib/sanitized-build.sh"
BUILD_DIR="${HALVANE_ASAN_BUILD_DIR:-${SOURCE_DIR}/build-asan}"
JOBS="${HALVANE_FUZZ_JOBS:-2}"
TARGETS=(state preset_file preset_name)

configure_asan_build "${BUILD_DIR}"

build_targets=()
for t in "${TARGETS[@]}"; do build_targets+=(--target "halvane_fuzz_${t}"); done
cmake --build "${BUILD_DIR}" -j"${JOBS}" "${build_targets[@]}"

mkdir -p "${BUILD_DIR}/fuzz-artifacts"
failed=0
passed=0
for t in "${TARGETS[@]}"; do
    exe="$(find "${BUILD_DIR}" -type f -name "halvane_fuzz_${t}" -perm -u+x | head -n 1)"
    corpus="${BUILD_DIR}/fuzz-corpus/${t}"
    mkdir -p "${corpus}"
    echo "== fuzzing ${t} for ${SECONDS_PER_TARGET} s"
    if "${exe}" "${corpus}" "${SOURCE_DIR}/tests/fuzz/corpus/${t}" \
        -dict="${SOURCE_DIR}/tests/fuzz/xml.dict" \
        -max_total_time="${SECONDS_PER_TARGET}" -timeout=10 -rss_limit_mb=4096 -max_len=8192 \
        -artifact_prefix="${BUILD_DIR}/fuzz-artifacts/${t}-" -print_final_stats=1; then
        passed=$((passed + 1))
    else
        echo "== ${t}: FAILED (inputs in ${BUILD_DIR}/fuzz-artifacts/)"
        failed=$((failed + 1))
    fi
done

echo "fuzzers: ${passed} passed, ${failed} failed"
[ "${failed}" -eq 0 ]
