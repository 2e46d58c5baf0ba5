#!/usr/bin/env bash
# The media viewer's figures under Xvfb with software GL: opening on a 12 MP photo (goal <= 100 ms), paging
# through 200 photos (p99 frame <= 16.7 ms, memory <= +150 MiB) and, given a 1080p file, a video's CPU use.
#   ./scripts/bench-viewer.sh [video.mp4]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVIK_BUILD_BENCH=ON >/dev/null
cmake --build build --target bench_viewer -- -j3 -l 12
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/bench/features/viewer/bench_viewer "$@"
