#!/usr/bin/env bash
# Installs what is needed, checks the layers, builds everything and runs every test, then the library tests
# under the sanitizers (then the fuzzers and benchmarks briefly).
set -euo pipefail
cd "$(dirname "$0")/.."
df -h . | tail -n 1
./scripts/setup.sh
./scripts/format.sh --check
./scripts/check-layers.py
./scripts/check-target-graph.py --check
./scripts/check-coawait.py
./scripts/check-views.py
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build
# A test that fails once under load runs once more; a second failure fails the run.
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300 --repeat until-pass:2
./scripts/bench.sh --smoke
# A CI machine may have little disk: there each build tree goes once its tests have run (ccache keeps the
# objects for the next run).
prune() { if [ "${TALVIK_PRUNE_BUILDS:-0}" = 1 ]; then rm -rf "$1"; df -h . | tail -n 1; fi; }
prune build
./scripts/sanitize.sh
prune build-asan
./scripts/fuzz.sh
