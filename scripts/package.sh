#!/usr/bin/env bash
# Builds Halvane's Debian package and .tar.gz archive, and checks the package with lintian.
#
#   scripts/package.sh          in the usual build folder (build/, Release, as scripts/build.sh
#                               configures it): only the binaries the packages hold are built, so
#                               after scripts/build.sh or scripts/test.sh nothing is built again
#   scripts/package.sh --lto    a release build with link-time optimisation, in build-release/
#                               (a separate, slower build without tests; never used in CI)
#
# Writes <build folder>/package/halvane_<version>-<release>_<arch>.deb and
# halvane-<version>-linux-<arch>.tar.gz. Install the first with `sudo apt install ./<file>.deb`;
# unpack the second and run its install.sh (into ~/.lv2, ~/.vst3 and ~/.local; --uninstall removes).
# Environment: HALVANE_BUILD_DIR (default build), HALVANE_JOBS (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

LTO=0
for arg in "$@"; do
  case "$arg" in
    --lto) LTO=1 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package: unknown option '$arg' (see --help)" >&2; exit 2 ;;
  esac
done

TARGETS=(Halvane_LV2 Halvane_VST3 Halvane_Standalone halvane-render halvane_packaging_files)
if [ "$LTO" -eq 1 ]; then
  ./scripts/install-deps.sh
  BUILD_DIR="${HALVANE_BUILD_DIR:-build-release}"
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DHALVANE_WERROR=ON -DHALVANE_ENABLE_LTO=ON \
        -DHALVANE_BUILD_TESTS=OFF -DHALVANE_BUILD_BENCHMARKS=OFF
  cmake --build "$BUILD_DIR" -j "${HALVANE_JOBS:-$(nproc)}" --target "${TARGETS[@]}"
else
  BUILD_DIR="${HALVANE_BUILD_DIR:-build}"
  ./scripts/build.sh --target "${TARGETS[@]}"
fi

rm -rf "$BUILD_DIR/package"
(cd "$BUILD_DIR" && cpack)

deb=$(ls "$BUILD_DIR"/package/halvane_*.deb)
archive=$(ls "$BUILD_DIR"/package/halvane-*.tar.gz)
echo "lintian $(basename "$deb"):"
lintian --fail-on error --info "$deb" || { echo "package: lintian found errors" >&2; exit 1; }
echo "Debian package: $deb"
echo "Archive:        $archive"
