#!/usr/bin/env bash
# Builds the standalone program and starts it on this computer's audio and MIDI devices.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake --build "$build_dir" --target KOVA_Standalone
exec "$build_dir/targets/KOVA_artefacts/Release/Standalone/KOVA" "$@"
