#!/usr/bin/env bash
# The settings figures under Xvfb with software GL: the settings search per keystroke (goal <= 2 ms) and the
# one-second theme switch with the chat list and a 10,000-message chat on screen (goal p99 <= 16.7 ms), from an
# optimised build in its own folder (build-rel).   ./scripts/bench-settings.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel --target bench_settings -- -j2
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 3840x2160x24' dbus-run-session -- \
  ./build-rel/bench/features/settings/bench_settings "$@"
