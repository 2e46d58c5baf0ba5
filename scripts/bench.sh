#!/usr/bin/env bash
# Runs every benchmark from an optimised build in its own folder (build-rel): the Google Benchmark programs,
# the memory figures each in a process of its own (memory an earlier benchmark freed would hide what a later
# one takes), and the window programs (message rows, chat-list frames) under Xvfb with software GL.
#   ./scripts/bench.sh           all of them, optimised
#   ./scripts/bench.sh --smoke   each once and briefly, from the test build (BUILD_DIR, default build), just to
#                                prove they run; the window programs are left to the full run
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=0
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
fi
if [ "$smoke" = 1 ]; then
  dir="${BUILD_DIR:-build}"
  args=(--benchmark_min_time=0.001)
else
  dir="${BUILD_DIR:-build-rel}"
  args=()
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  mapfile -t targets < <(ninja -C "$dir" -t targets all | sed -n 's/^\(bench_[a-z_]*\|chatlist_frames\): .*/\1/p' | sort -u)
  cmake --build "$dir" --target "${targets[@]}" -- -j"${BENCH_JOBS:-4}" -l 12
fi
[ -d "$dir/bench" ] || { echo "bench: no benchmarks in $dir (build it first)" >&2; exit 1; }

# The programs that draw frames in a window run under Xvfb with software GL; the plain ones (no Google
# Benchmark flags) are left to the full run, bench_chat_panel is a Google Benchmark program and takes the same
# treatment as the others.
plain_window_programs="bench_message_rows chatlist_frames bench_sticker_panel bench_viewer bench_message_menu bench_settings bench_desk bench_members bench_profile bench_guilds bench_account bench_media_album bench_call_grid bench_mobile bench_popout bench_screens"
window_programs="bench_chat_panel"
memory_filter='Memory'

run() { QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$@"; }
# Each on a private session bus with a fresh keyring, as a desktop session gives the app: without a bus, Qt's
# first bus call forks an autolaunch helper, and every page the process writes after that fork pays a
# copy-on-write fault, which the figures would then hold.
run_window() {
  LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb ZELMOR_BENCH_PRIVATE_BUS=1 xvfb-run -a -s '-screen 0 1280x1024x24' \
    ./scripts/private-bus.sh "$@"
}

while IFS= read -r bin; do
  name=$(basename "$bin")
  case " $plain_window_programs " in *" $name "*) continue ;; esac
  runner=run
  case " $window_programs " in *" $name "*) runner=run_window ;; esac
  echo "bench: $name"
  memory=$("$bin" --benchmark_list_tests=true | grep "$memory_filter" || true)
  if [ -z "$memory" ]; then
    $runner "$bin" "${args[@]}"
    continue
  fi
  if "$bin" --benchmark_list_tests=true | grep -qv "$memory_filter"; then
    $runner "$bin" "${args[@]}" --benchmark_filter="-$memory_filter"
  fi
  for one in $memory; do
    $runner "$bin" "${args[@]}" --benchmark_filter="^${one}\$"
  done
done < <(find "$dir/bench" -type f -executable -name 'bench_*' | sort)

if [ "$smoke" = 0 ]; then
  for name in $plain_window_programs; do
    bin=$(find "$dir/bench" -type f -executable -name "$name" | head -1)
    [ -n "$bin" ] || { echo "bench: $name is missing from $dir" >&2; exit 1; }
    echo "bench: $name"
    run_window "$bin"
  done
  # The long chat once more on a start that finds the session stored (and an earlier run's shader caches),
  # the card never shown.
  echo "bench: bench_screens --stored-session --chat-only"
  BUILD_DIR="$dir" ./scripts/bench-screens.sh --stored-session --chat-only
fi
