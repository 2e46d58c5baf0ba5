#!/usr/bin/env bash
# Frame times of the message rows in a 10,000-message chat under Xvfb with software GL, from an optimised
# build in its own folder (build-rel): ./scripts/bench-message-rows.sh [plain|reuse] [flick frames]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel --target bench_message_rows -j3
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 3840x2160x24' dbus-run-session -- \
  ./build-rel/bench/features/conversation/bench_message_rows "$@"
