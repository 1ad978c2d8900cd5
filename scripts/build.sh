#!/usr/bin/env bash
# Installs the dependencies, configures build/ (Release, warnings as errors) and builds.
#   scripts/build.sh                       everything: plug-ins, tools, tests, benchmarks
#   scripts/build.sh --target halvane-render ...   only the named targets
# The demo and the test command use this same configuration, so running one after the other only
# builds what the first did not.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

BUILD_DIR="${HALVANE_BUILD_DIR:-build}"
JOBS="${HALVANE_JOBS:-$(nproc)}"

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DHALVANE_WERROR=ON
cmake --build "$BUILD_DIR" -j "$JOBS" "$@"
