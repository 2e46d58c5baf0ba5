#!/usr/bin/env bash
# The profile dialog over 2,000 photos (first frame, scroll frame times), from a release build under Xvfb with
# software GL: ./scripts/bench-profile.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel --target bench_profile -j3
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- \
  ./build-rel/bench/features/profile/bench_profile "$@"
