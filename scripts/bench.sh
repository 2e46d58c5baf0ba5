#!/usr/bin/env bash
# Runs every benchmark. --smoke runs each one once, very briefly, just to prove it works.
set -euo pipefail
cd "$(dirname "$0")/.."
args=()
if [ "${1:-}" = "--smoke" ]; then
  args=(--benchmark_min_time=0.001)
fi
shopt -s nullglob
for bin in $(find build/bench -maxdepth 2 -type f -executable -name 'bench_*' | sort); do
  echo "bench: $(basename "$bin")"
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bin" "${args[@]}"
done
