#!/usr/bin/env bash
# Runs every benchmark from an optimised build in its own folder (build-rel): the Google Benchmark programs,
# the memory figures each in a process of its own (memory an earlier benchmark freed would hide what a later
# one takes), and the window programs (message rows, chat-list frames) under Xvfb with software GL.
# A benchmark that stops before its end does not stop the others: each one's verdict is printed at the end with
# the goals it met and missed (each program prints "goal met: ..." or "goal missed: ..." lines; the Google
# Benchmark programs' goals are in bench/goals.tsv, judged by scripts/bench-goals.py), and the script ends
# non-zero when any did not run to its end or missed a goal. The smoke run judges no goal: its figures are
# too brief to mean anything. The frame programs that take a window size run again at 1920x1080 (judged) and
# 3840x2160 (reported) on an Xvfb screen that holds them; each step prints the load it started under.
#   ./scripts/bench.sh           all of them, optimised
#   ./scripts/bench.sh --smoke   each once and briefly, from the test build (BUILD_DIR, default build), just to
#                                prove they run; the window programs are left to the full run
#   ./scripts/bench.sh --only 'NAME...'   (with either of the above) only the programs named
#   ./scripts/bench.sh --no-build         the full run over the build in BUILD_DIR as it is (no configure or build)
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=0
only=
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1; shift ;;
    --only) only="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    *) echo "usage: $0 [--smoke] [--only 'NAME...'] [--no-build]" >&2; exit 2 ;;
  esac
done
wanted() { [ -z "$only" ] || case " $only " in *" $1 "*) true ;; *) false ;; esac; }
if [ "$smoke" = 1 ]; then
  dir="${BUILD_DIR:-build}"
  args=(--benchmark_min_time=0.001)
else
  dir="${BUILD_DIR:-build-rel}"
  args=()
fi
# The scripts it runs (bench-screens.sh) leave the build alone too.
[ "$build" = 1 ] || export BENCH_NO_BUILD=1
if [ "$smoke" = 0 ] && [ "$build" = 1 ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  mapfile -t targets < <(ninja -C "$dir" -t targets all | sed -n 's/^\(bench_[a-z_]*\|chatlist_frames\): .*/\1/p' | sort -u)
  if [ -n "$only" ]; then
    mapfile -t targets < <(printf '%s\n' "${targets[@]}" | while read -r t; do wanted "$t" && echo "$t"; done)
  fi
  cmake --build "$dir" --target "${targets[@]}" -- -j"${BENCH_JOBS:-4}" -l 12
fi
[ -d "$dir/bench" ] || { echo "bench: no benchmarks in $dir (build it first)" >&2; exit 1; }

# The programs that draw frames in a window run under Xvfb with software GL; the plain ones (no Google
# Benchmark flags) are left to the full run, bench_chat_panel is a Google Benchmark program and takes the same
# treatment as the others.
plain_window_programs="bench_message_rows chatlist_frames bench_sticker_panel bench_viewer bench_message_menu bench_settings bench_desk bench_members bench_profile bench_guilds bench_account bench_media_album bench_call_grid bench_mobile bench_popout bench_screens"
window_programs="bench_chat_panel"
# The frame programs that take a window size: each runs again at full HD, where its frame goal is judged, and at
# 4K, whose figures are reported beside the bare window's ("reported: ..." lines, listed with the verdicts).
sized_programs="chatlist_frames bench_message_rows bench_settings"
large_sizes="1920x1080 3840x2160"
memory_filter='Memory'

# Line-buffered through the pipe that keeps a copy of the output, so a program that aborts leaves its last lines.
run() { QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" stdbuf -oL "$@"; }
# Each on a private session bus with a fresh keyring, as a desktop session gives the app: without a bus, Qt's
# first bus call forks an autolaunch helper, and every page the process writes after that fork pays a
# copy-on-write fault, which the figures would then hold.
run_window() {
  LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb ZELMOR_BENCH_PRIVATE_BUS=1 xvfb-run -a -s '-screen 0 3840x2160x24' \
    stdbuf -oL ./scripts/private-bus.sh "$@"
}

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
verdicts=()
broken=0
missed_total=0
# step [--judge PROGRAM] LABEL COMMAND...: runs one benchmark (or one part of one) and keeps its verdict: ran to
# its end, ran to its end but printed a FAILED line (a scene that did not come about), or stopped (non-zero exit,
# a crash or an abort); then the goals it met and the ones it missed, each missed one with its figure. --judge
# names a Google Benchmark program, whose JSON result is judged against bench/goals.tsv.
step() {
  local judge=
  if [ "$1" = --judge ]; then
    judge="$2"
    shift 2
  fi
  local label="$1"
  shift
  echo "bench: $label (load $(cut -d' ' -f1-3 /proc/loadavg))"
  local log="$logs/${#verdicts[@]}" rc=0
  if [ -n "$judge" ] && [ "$smoke" = 0 ]; then
    "$@" --benchmark_out="$log.json" --benchmark_out_format=json 2>&1 | tee "$log" || rc=${PIPESTATUS[0]}
    ./scripts/bench-goals.py "$judge" "$log.json" | tee -a "$log" ||
      echo "goal missed: $judge: its goals could not be judged" | tee -a "$log"
  else
    "$@" 2>&1 | tee "$log" || rc=${PIPESTATUS[0]}
  fi
  local failed verdict met=0 missed=0
  failed=$(grep -c '^FAILED' "$log" || true)
  if [ "$rc" -ne 0 ]; then
    verdict="did not run to its end (exit $rc)"
    broken=$((broken + 1))
  elif [ "$failed" -gt 0 ]; then
    verdict="ran to its end; $failed FAILED line(s)"
  else
    verdict="ran to its end"
  fi
  if [ "$smoke" = 0 ]; then
    met=$(grep -c '^goal met: ' "$log" || true)
    missed=$(grep -c '^goal missed: ' "$log" || true)
    if [ $((met + missed)) -gt 0 ]; then
      verdict="$verdict; goals: $met met, $missed missed"
    fi
    missed_total=$((missed_total + missed))
    while IFS= read -r line; do
      verdict="$verdict|    missed: ${line#goal missed: }"
    done < <(grep '^goal missed: ' "$log" || true)
    while IFS= read -r line; do
      verdict="$verdict|    met: ${line#goal met: }"
    done < <(grep '^goal met: ' "$log" || true)
    while IFS= read -r line; do
      verdict="$verdict|    $line"
    done < <(grep '^reported: ' "$log" || true)
  fi
  verdicts+=("$label|$verdict")
}

while IFS= read -r bin; do
  name=$(basename "$bin")
  case " $plain_window_programs " in *" $name "*) continue ;; esac
  wanted "$name" || continue
  runner=run
  case " $window_programs " in *" $name "*) runner=run_window ;; esac
  # Listed without a display: a program that needs one, or takes no Google Benchmark flags, lists nothing here
  # and gets its verdict from its run.
  memory=$("$bin" --benchmark_list_tests=true 2>/dev/null | grep "$memory_filter" || true)
  # Only a program that lists its benchmarks takes Google Benchmark's output flags.
  judge=()
  if "$bin" --benchmark_list_tests=true >/dev/null 2>&1 && [ -n "$("$bin" --benchmark_list_tests=true 2>/dev/null)" ]; then
    judge=(--judge "$name")
  fi
  if [ -z "$memory" ]; then
    step "${judge[@]}" "$name" $runner "$bin" "${args[@]}"
    continue
  fi
  if "$bin" --benchmark_list_tests=true 2>/dev/null | grep -qv "$memory_filter"; then
    step "${judge[@]}" "$name" $runner "$bin" "${args[@]}" --benchmark_filter="-$memory_filter"
  fi
  for one in $memory; do
    step "${judge[@]}" "$name $one" $runner "$bin" "${args[@]}" --benchmark_filter="^${one}\$"
  done
done < <(find "$dir/bench" -type f -executable -name 'bench_*' | sort)

if [ "$smoke" = 0 ]; then
  for name in $plain_window_programs; do
    wanted "$name" || continue
    bin=$(find "$dir/bench" -type f -executable -name "$name" | head -1)
    if [ -z "$bin" ]; then
      echo "bench: $name is missing from $dir" >&2
      verdicts+=("$name|missing from $dir")
      broken=$((broken + 1))
      continue
    fi
    step "$name" run_window "$bin"
    case " $sized_programs " in
      *" $name "*) for size in $large_sizes; do step "$name --size $size" run_window "$bin" --size "$size"; done ;;
    esac
  done
  # The long chat once more on a start that finds the session stored (and an earlier run's shader caches),
  # the card never shown.
  if wanted bench_screens; then
    step "bench_screens --stored-session --chat-only" env BUILD_DIR="$dir" stdbuf -oL ./scripts/bench-screens.sh \
      --stored-session --chat-only
  fi
fi

echo
echo "bench: verdicts (load $(cut -d' ' -f1-3 /proc/loadavg))"
for v in "${verdicts[@]}"; do
  rest="${v#*|}"
  printf '  %-58s %s\n' "${v%%|*}" "${rest%%|*}"
  # The goals, each on a line of its own under its benchmark: the missed ones first.
  while [ "$rest" != "${rest#*|}" ]; do
    rest="${rest#*|}"
    printf '  %s\n' "${rest%%|*}"
  done
done
rc=0
if [ "$broken" -gt 0 ]; then
  echo "bench: $broken of ${#verdicts[@]} did not run to their end" >&2
  rc=1
else
  echo "bench: all ${#verdicts[@]} ran to their end"
fi
if [ "$missed_total" -gt 0 ]; then
  echo "bench: $missed_total goal(s) missed" >&2
  rc=1
elif [ "$smoke" = 0 ]; then
  echo "bench: every goal met"
fi
exit "$rc"
