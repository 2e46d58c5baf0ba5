#!/usr/bin/env bash
# The call benchmark (bench/services/rtc/CallBench.cpp) from the test build: call set-up time, mouth-to-ear
# latency of the test tone, CPU of an audio-only call and the memory of a five-participant room, against the
# local room service on loopback. Left out of bench.sh (it runs for minutes).
#   ./scripts/bench-call.sh [--minutes N] [--calls N]    (default 5 minutes for the five-participant room)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
cmake --build "$dir" --target callbench -- -j3 -l 12
run=()
command -v xvfb-run >/dev/null && run=(xvfb-run -a)
"${run[@]}" "$dir/bench/services/rtc/callbench" "$@" 2> >(grep -v '^\[room\]' >&2)
