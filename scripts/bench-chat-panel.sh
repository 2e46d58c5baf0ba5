#!/usr/bin/env bash
# The conversation panel's figures (first frame of a 10,000-message chat, flick frame times, resident memory)
# under Xvfb with software GL.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build --target bench_chat_panel
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/bench/chat/bench_chat_panel "$@"
