#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly. Skipped when clang's fuzzer runtime is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${FUZZ_SECONDS:-10}"
# Long enough for the deeply nested seeds (tens of thousands of brackets) and long mark-up.
MAX_LEN="${FUZZ_MAX_LEN:-262144}"
# No decode of a few hundred KiB needs one allocation this large: a claimed size taken on trust does.
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz: clang or its fuzzer runtime is missing; skipped"
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTALVIK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz
shopt -s nullglob
for bin in $(find build-fuzz/fuzz -maxdepth 2 -type f -executable -name 'fuzz_*' | sort); do
  name=$(basename "$bin")
  corpus=$(mktemp -d)
  seeds=(fuzz/*/corpus/"$name")
  echo "fuzz: $name for ${SECONDS_PER_TARGET}s"
  log=$(mktemp)
  run() {
    "$bin" -max_total_time="$SECONDS_PER_TARGET" -max_len="$MAX_LEN" -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=0 \
      -artifact_prefix="$corpus/" "$corpus" "${seeds[@]}" >"$log" 2>&1
  }
  if ! run; then
    tail -n 60 "$log"
    # A report with an empty input happened outside any input's run (start-up or exit of the process), not
    # in the code under test: say so and run once more; a second failure fails.
    if [ -e "$corpus/crash-da39a3ee5e6b4b0d3255bfef95601890afd80709" ]; then
      echo "fuzz: $name failed outside any input; running it once more"
      rm -f "$corpus"/crash-*
      if ! run; then tail -n 60 "$log"; exit 1; fi
    else
      cp "$corpus"/crash-* "$corpus"/leak-* "$corpus"/timeout-* "$corpus"/oom-* . 2>/dev/null || true
      exit 1
    fi
  fi
  tail -n 3 "$log"
  rm -rf "$corpus" "$log"
done
