#!/usr/bin/env bash
# Recording cost with generated sources: CPU while recording a voice note (goal <= 5% of a core) and a round
# note at 640x640 (<= 60%), start to first level (<= 150 ms), memory flat over the run.
#   ./scripts/bench-capture.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build-rel}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target bench_capture -- -j3 -l 12
QT_QPA_PLATFORM=offscreen "./$dir/bench/services/capture/bench_capture" "${1:-60}"
