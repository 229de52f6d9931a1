#!/usr/bin/env bash
# Builds everything and runs every test; the GUI tests get a virtual X display.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake --build "$build_dir"
jobs=$(nproc)
exec xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -j "$jobs"
