#!/usr/bin/env bash
# The members page of a 10,000-member group under Xvfb with software GL, against the local service seeding
# the group: first frame after the answer (goal <= 50 ms) and scrolling p99 (goal <= 16.7 ms).
#   ./scripts/bench-members.sh
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build-rel}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target bench_members -- -j3 -l 12
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- \
  "./$dir/bench/app/bench_members" "$@"
