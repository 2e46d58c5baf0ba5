#!/usr/bin/env bash
# The media viewer's figures from an optimised build in its own folder (build-rel), under Xvfb with software GL:
# opening on a 12 MP photo (goal <= 100 ms), paging through 200 photos (p99 frame <= 16.7 ms, memory <= +150 MiB)
# and a 1080p video's CPU use and mpv's dropped frames over 10 s (a 12 s H.264 test clip made with ffmpeg unless
# a file of at least 11 s is given).
#   ./scripts/bench-viewer.sh [video.mp4]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel --target bench_viewer -- -j2
if [ $# -eq 0 ]; then
  clip_dir=$(mktemp -d)
  trap 'rm -rf "$clip_dir"' EXIT
  ffmpeg -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 12 -c:v libx264 -preset veryfast \
    -pix_fmt yuv420p "$clip_dir/clip1080.mp4"
  set -- "$clip_dir/clip1080.mp4"
fi
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- \
  ./build-rel/bench/features/viewer/bench_viewer "$@"
