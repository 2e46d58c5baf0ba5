#!/usr/bin/env bash
# The sticker panel opened, switched to 500 stickers (100 Lottie) and scrolled under Xvfb with software GL, from an
# optimised build in its own folder (build-rel): first frames, scroll frame times, memory.
# ./scripts/bench-sticker-panel.sh [frames]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel --target bench_sticker_panel -j2
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- \
  ./build-rel/bench/features/stickers/bench_sticker_panel "$@"
