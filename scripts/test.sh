#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (then the fuzzers and benchmarks briefly).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/format.sh --check
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300
./scripts/fuzz.sh
./scripts/bench.sh --smoke
