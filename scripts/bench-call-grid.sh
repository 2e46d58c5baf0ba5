#!/usr/bin/env bash
# The call screen under Xvfb with software GL: six 640×360 video tiles at 30 fps each (frame p99, goal
# <= 16.7 ms, and the process's CPU) and the layout switched grid ↔ focus (goal <= 100 ms to the settled frame),
# from an optimised build in its own folder (build-rel).   ./scripts/bench-call-grid.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel --target bench_call_grid -- -j3 -l 12
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- \
  ./build-rel/bench/features/calls/bench_call_grid "$@"
