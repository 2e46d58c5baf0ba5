#!/usr/bin/env bash
# Frame times of the message rows in a 10,000-message chat under Xvfb with software GL.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build --target bench_message_rows
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/bench/features/chat/bench_message_rows
