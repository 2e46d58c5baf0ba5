#!/usr/bin/env bash
# Media in chats under Xvfb with software GL, against the local service: an album of ten 12 MP photos prepared
# and uploaded (wall time <= 2x ImageMagick's resizing alone, peak memory <= +200 MiB) and a chat of 200 albums
# scrolled (p99 frame <= 16.7 ms).
#   ./scripts/bench-media.sh
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build-rel}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target bench_media_album -- -j3 -l 12
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- \
  "./$dir/bench/app/bench_media_album" "$@"
