#!/usr/bin/env bash
# Installs every Debian package that building, testing, fuzzing and benchmarking Halvane needs.
# Idempotent: packages already present are skipped by apt. Run as root or with sudo available.
#
#   scripts/install-deps.sh               # what the build, the tests and CI need
#   scripts/install-deps.sh --host-tools  # also Ardour and the tools that drive it under a virtual
#                                         # display (../shared/tools/hostgui); large, never in CI
set -euo pipefail

HOST_TOOLS=0
for arg in "$@"; do
  case "$arg" in
    --host-tools) HOST_TOOLS=1 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-deps: unknown option '$arg' (see --help)" >&2; exit 2 ;;
  esac
done

PACKAGES=(
  # toolchain and build
  cmake g++ make pkg-config clang libclang-rt-dev
  # JUCE 7 from Debian, with the system libraries its modules link against
  juce-modules-source
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
  libxcursor-dev libxrender-dev libpng-dev libjpeg-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev
  fontconfig-config fonts-dejavu-core
  # tests and benchmarks; a virtual display for the plug-in editors in the validator
  libgtest-dev libbenchmark-dev xvfb xauth
  # our LV2 wrapper's C headers; inspecting the LV2 bundle; a real LV2 host (console and GTK jalv)
  # under a JACK dummy server for the host tests
  lv2-dev liblilv-dev lilv-utils jalv jackd2 xdotool x11-utils python3 coreutils
  # lv2_validate (lv2-dev) checks the bundle's description with sord_validate
  sordi
  # the Standalone's real-window test: a virtual X server and a screen capture
  xvfb xauth imagemagick
  # packaging (scripts/package.sh, the package test): CPack's Debian generator computes the
  # dependencies with dpkg-shlibdeps (dpkg-dev); lintian checks the package; the test reads the
  # installed man page with man-db
  dpkg-dev lintian man-db
)

if [ "$HOST_TOOLS" -eq 1 ]; then
  PACKAGES+=(
    # a real DAW, a window manager, JACK, and the tools that click, inspect and time its windows
    ardour openbox jackd2 xdotool x11-utils wmctrl bc
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
# sudo would drop DEBIAN_FRONTEND from the environment: pass it on the command line instead.
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
    echo "install-deps: installing them needs root, and sudo is not installed. As root, run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "install-deps: (or install sudo and give this user the right to use it), then run this again." >&2
    exit 1
  fi
  SUDO=(sudo DEBIAN_FRONTEND=noninteractive)
fi

echo "install-deps: installing ${missing[*]}"
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
