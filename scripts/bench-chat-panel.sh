#!/usr/bin/env bash
# The conversation panel's figures (first frame of a 10,000-message chat, flick frame times, resident memory,
# and apart from them the window's start-up frames) from a release build under Xvfb with software GL:
# ./scripts/bench-chat-panel.sh [benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel --target bench_chat_panel -j3
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- \
  ./build-rel/bench/chat/bench_chat_panel "$@"
