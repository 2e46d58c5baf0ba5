#!/usr/bin/env bash
# The staff desk's queue list under Xvfb with software GL: first frame after an answer of 5,000 open cases
# (goal <= 50 ms) and scrolling through them (p99 frame <= 16.7 ms).
#   ./scripts/bench-desk.sh
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build-rel}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target bench_desk -- -j3 -l 12
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- \
  "./$dir/bench/features/moderation/bench_desk" "$@"
