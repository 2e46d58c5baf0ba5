#!/usr/bin/env bash
# 5 MB of text pasted into the composer and into the bio of the signed-in main window under Xvfb with software
# GL, against the local service, from an optimised build (BUILD_DIR, default build-rel): the resident memory each
# paste adds (<= +50 MiB) and the longest frame and event-loop stall (<= 100 ms), then select-all and Backspace.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build-rel}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target long_paste_frames talvik-localservice -- -j2 -l 12
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb ZELMOR_BENCH_PRIVATE_BUS=1 xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./scripts/private-bus.sh "./$dir/bench/app/long_paste_frames" "$@"
