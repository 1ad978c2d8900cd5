#!/usr/bin/env bash
# Sets everything up and shows Halvane working: installs the dependencies, builds the plug-ins,
# installs the LV2 and VST3 into your plug-in folders, makes a short demo recording and renders
# it through the strip with halvane-render.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what the demo uses; the test command builds the rest in the same configuration.
./scripts/build.sh --target Halvane_LV2 Halvane_VST3 Halvane_Standalone halvane-render halvane-demo-signal

BUILD_DIR="${HALVANE_BUILD_DIR:-build}"
ARTEFACTS="$BUILD_DIR/plugin/Halvane_artefacts/Release"

mkdir -p "$HOME/.lv2" "$HOME/.vst3"
rm -rf "$HOME/.lv2/Halvane.lv2" "$HOME/.vst3/Halvane.vst3"
cp -r "$ARTEFACTS/LV2/Halvane.lv2" "$HOME/.lv2/"
cp -r "$ARTEFACTS/VST3/Halvane.vst3" "$HOME/.vst3/"
echo "Installed: $HOME/.lv2/Halvane.lv2"
echo "Installed: $HOME/.vst3/Halvane.vst3"
echo "Standalone: $ARTEFACTS/Standalone/Halvane"

DEMO_DIR="$BUILD_DIR/demo"
mkdir -p "$DEMO_DIR"
"$BUILD_DIR/tools/halvane-demo-signal" "$DEMO_DIR/demo-input.wav" 8
"$BUILD_DIR/tools/halvane-render" "$DEMO_DIR/demo-input.wav" "$DEMO_DIR/demo-halvane.wav" "$@"
echo "Demo input:  $(realpath "$DEMO_DIR/demo-input.wav")"
echo "Demo output: $(realpath "$DEMO_DIR/demo-halvane.wav")"
