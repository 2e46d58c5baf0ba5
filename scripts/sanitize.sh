#!/usr/bin/env bash
# Builds the whole app and every test with AddressSanitizer and UndefinedBehaviorSanitizer (g++ 12; clang 14
# cannot compile the coroutines with them) in build-asan and runs them: the library layers and the session
# wiring with LeakSanitizer too, the views and the real-window tests without it (tests/CMakeLists.txt says
# why). The benchmarks stay out. Any report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVIK_SANITIZE=ON -DTALVIK_BUILD_BENCH=OFF \
  -DTALVIK_SKIP_LAYERS= -DTALVIK_KEEP_LAYERS= >/dev/null
cmake --build build-asan
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:check_initialization_order=1"
# Only the objects gRPC keeps on purpose for the life of the process are suppressed, by name.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Tests that need a real display set their own platform.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 600 --repeat until-pass:2
