#!/usr/bin/env bash
# Installs the dependencies and builds everything (plug-ins, tools, tests, benchmarks) in build/.
# Usage: scripts/build.sh [extra cmake configure arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

BUILD_DIR="${HALVANE_BUILD_DIR:-build}"
JOBS="${HALVANE_JOBS:-$(nproc)}"

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$BUILD_DIR" -j "$JOBS"
