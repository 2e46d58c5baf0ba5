#!/usr/bin/env bash
# The message menu's first frame on a 10,000-message chat (p99 over 50 openings) and the state's work for
# 500 selected messages deleted at once, under Xvfb with software GL, from an optimised build in its own
# folder (build-rel): ./scripts/bench-message-menu.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel --target bench_message_menu -j3
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- \
  ./build-rel/bench/features/chat/bench_message_menu "$@"
