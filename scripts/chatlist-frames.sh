#!/usr/bin/env bash
# Frame costs of the chat list: a 2,000-chat list scrolled by scripted flicks (p99 frame time, goal 16.7 ms)
# and the time from a new message to the frame that shows its chat moved to the top. Xvfb with software GL,
# an optimised build in its own folder (build-rel; BUILD_DIR and BUILD_TYPE choose another).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build-rel}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
cmake --build "$dir" --target chatlist_frames
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 3840x2160x24' dbus-run-session -- \
  "./$dir/bench/features/sidebar/chatlist_frames"
