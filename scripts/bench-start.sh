#!/usr/bin/env bash
# Cold start of the app showing the sign-in card against a bare Qt Quick window (1180x760, one line of text),
# under Xvfb with software GL, from an optimised build in its own folder (build-rel), measured by
# /work/shared/tools/startup-probe (fresh HOME and no network each run): exec -> mapped, exec -> first paint,
# RSS/PSS at 5 s, CPU 0-5 s and CPU 5-10 s (idle). Beside them the bare window with a 20 px square changing
# 10 times a second (--tick), the floor of a window one small animation keeps drawing, as the card's wave does.
# They alternate, 5 cold starts each, twice; the medians of the 10 starts of each and the app's ratio to the
# bare window are printed, with /proc/loadavg.
# The figures of two other desktop messengers are fixed reference lines, measured earlier on this machine: we do
# not install or run other messenger clients, so they stay recorded numbers and are not measured here.
#   ./scripts/bench-start.sh [--rounds N] [--runs N]    (default 2 rounds of 5 starts)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=2
runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--runs N]" >&2; exit 2 ;;
  esac
done
probe="${STARTUP_PROBE:-/work/shared/tools/startup-probe}"
dir="${BUILD_DIR:-build-rel}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target talvik bare_window -- -j"${BENCH_JOBS:-4}" -l 12
app="$PWD/$dir/src/runner/talvik"
bare="$PWD/$dir/bench/app/bare_window"

out=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT
# One server for every start, on a display number it picks itself (other runs may hold the usual ones).
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$out/display" ] && break
  sleep 0.1
done
display=$(cat "$out/display")
[ -n "$display" ] || { echo "bench-start: Xvfb did not start" >&2; exit 1; }

# The app's start is the user's: the launcher runs the runner with nothing more than the desktop's variables.
measure() {
  local name="$1"
  shift
  echo "bench-start: $name, $runs cold starts (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
  "$probe" --runs "$runs" --display ":$display" -- env LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb "$@" \
    | grep '^{' | tee -a "$out/$name.jsonl" >&2
}
load_before=$(cat /proc/loadavg)
for _ in $(seq 1 "$rounds"); do
  measure app "$app"
  measure bare "$bare"
  measure tick "$bare" --tick
done
load_after=$(cat /proc/loadavg)

python3 - "$out/app.jsonl" "$out/bare.jsonl" "$out/tick.jsonl" "$load_before" "$load_after" <<'EOF'
import json, statistics, sys

def medians(path):
    runs = [json.loads(line) for line in open(path)]
    keys = ["map_s", "paint_s", "rss5_MiB", "pss5_MiB", "cpu0_5_s", "cpu5_10_s"]
    return len(runs), {k: statistics.median([r[k] for r in runs if r.get(k) is not None] or [float("nan")])
                       for k in keys}

n_app, app = medians(sys.argv[1])
n_bare, bare = medians(sys.argv[2])
n_tick, tick = medians(sys.argv[3])
# Measured earlier on this machine (Release builds, same probe); (low, high) where a range was recorded.
others = {
    "Nheko 0.11.3": {"map_s": (1.37, 1.62), "paint_s": (1.67, 1.96), "rss5_MiB": (197, 197),
                     "cpu0_5_s": (1.0, 1.2), "cpu5_10_s": (0.0, 0.0)},
    "Telegram Desktop 4.6.5": {"map_s": (1.86, 2.16), "paint_s": (2.24, 2.52), "rss5_MiB": (297, 297),
                               "cpu0_5_s": (4.3, 4.7), "cpu5_10_s": (0.31, 0.31)},
}
rows = [("exec -> mapped", "map_s", "s"), ("exec -> first paint", "paint_s", "s"), ("RSS at 5 s", "rss5_MiB", "MiB"),
        ("PSS at 5 s", "pss5_MiB", "MiB"), ("CPU 0-5 s", "cpu0_5_s", "s"), ("CPU 5-10 s (idle)", "cpu5_10_s", "s")]

def ratio(a, b):
    return "-" if not b else "%.2fx" % (a / b)

print("load before: %s" % sys.argv[4])
print("load after:  %s" % sys.argv[5])
print("medians of %d starts (app, sign-in card), %d (bare window) and %d (bare window at 10 Hz)" % (n_app, n_bare, n_tick))
print("%-20s %12s %12s %9s %12s" % ("", "app", "bare", "app/bare", "bare 10 Hz"))
for label, key, unit in rows:
    shown = lambda v: "%.3f %s" % (v, unit)
    print("%-20s %12s %12s %9s %12s" % (label, shown(app[key]), shown(bare[key]), ratio(app[key], bare[key]),
                                        shown(tick[key])))
print("recorded figures of other messengers (not measured here), and the app's ratio to the range:")
for name, figures in others.items():
    print("  %s" % name)
    for label, key, unit in rows:
        if key not in figures:
            continue
        low, high = figures[key]
        shown = ("%g" % low) if low == high else ("%g-%g" % (low, high))
        spread = ratio(app[key], high) if low == high else "%s-%s" % (ratio(app[key], high), ratio(app[key], low))
        print("    %-20s %12s %-3s  app %s" % (label, shown, unit, spread))
EOF
