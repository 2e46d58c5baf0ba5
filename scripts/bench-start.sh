#!/usr/bin/env bash
# Cold start of the app showing the sign-in card against a bare Qt Quick window (1180x760, one line of text),
# under Xvfb with software GL, from an optimised build in its own folder (build-rel), measured by
# /work/shared/tools/startup-probe (fresh HOME and no network each run): exec -> mapped, exec -> first paint,
# RSS/PSS at 5 s, CPU 0-5 s and CPU 5-10 s (idle). Beside them the bare window with a 20 px square changing
# 10 times a second (--tick), the floor of a window one small animation keeps drawing, as the card's wave does.
# They alternate, 5 cold starts each, twice; the medians of the 10 starts of each and the app's ratio to the
# bare window are printed, with /proc/loadavg.
# Beside them two other desktop messengers Debian ships, Nheko and Telegram Desktop, started the same way on their
# sign-in screens (fresh HOME, no network) in the same rounds; the setup script installs them when missing
# (./scripts/setup.sh --bench-peers, for this benchmark only). The medians of each and the app's ratios to each.
# Then the goals against the bare window, each "goal met: ..." or "goal missed: ...": first paint <= 1.5x, resident
# memory at most 30 MiB above it, CPU 0-5 s <= 3x; the script ends non-zero when one was missed.
#   ./scripts/bench-start.sh [--rounds N] [--runs N] [--no-peers]    (default 2 rounds of 5 starts)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=2
runs=5
peers=1
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --no-peers) peers=0; shift ;;
    *) echo "usage: $0 [--rounds N] [--runs N] [--no-peers]" >&2; exit 2 ;;
  esac
done
# name, Debian package, command
peer_list=("nheko nheko nheko" "telegram telegram-desktop telegram-desktop")
if [ "$peers" = 1 ]; then
  for entry in "${peer_list[@]}"; do
    read -r _ _ command <<<"$entry"
    command -v "$command" >/dev/null || { ./scripts/setup.sh --bench-peers; break; }
  done
  for entry in "${peer_list[@]}"; do
    read -r _ package command <<<"$entry"
    command -v "$command" >/dev/null ||
      { echo "bench-start: $package could not be installed (--no-peers measures without it)" >&2; exit 1; }
  done
fi
probe="${STARTUP_PROBE:-/work/shared/tools/startup-probe}"
dir="${BUILD_DIR:-build-rel}"
# BENCH_NO_BUILD=1: the build in BUILD_DIR as it is (its build type is printed with the figures).
if [ "${BENCH_NO_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$dir" --target talvik bare_window -- -j"${BENCH_JOBS:-4}" -l 12
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$dir/CMakeCache.txt")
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
  if [ "$peers" = 1 ]; then
    for entry in "${peer_list[@]}"; do
      read -r name _ command <<<"$entry"
      measure "$name" "$(command -v "$command")"
    done
  fi
done
load_after=$(cat /proc/loadavg)

versions=()
if [ "$peers" = 1 ]; then
  for entry in "${peer_list[@]}"; do
    read -r name package _ <<<"$entry"
    versions+=("$name=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo '?')")
  done
fi

python3 - "$out" "$load_before" "$load_after" "$dir ($build_type)" "${versions[@]}" <<'EOF'
import json, os, statistics, sys

out, load_before, load_after, build = sys.argv[1:5]
versions = dict(v.split("=", 1) for v in sys.argv[5:])
keys = ["map_s", "paint_s", "rss5_MiB", "pss5_MiB", "cpu0_5_s", "cpu5_10_s"]

def medians(name):
    runs = [json.loads(line) for line in open(os.path.join(out, name + ".jsonl"))]
    return len(runs), {k: statistics.median([r[k] for r in runs if r.get(k) is not None] or [float("nan")])
                       for k in keys}

columns = [("app", "app"), ("bare", "bare"), ("tick", "bare 10 Hz")]
if "nheko" in versions:
    columns.append(("nheko", "Nheko"))
if "telegram" in versions:
    columns.append(("telegram", "Telegram"))
figures = {name: medians(name) for name, _ in columns}
rows = [("exec -> mapped", "map_s", "s"), ("exec -> first paint", "paint_s", "s"), ("RSS at 5 s", "rss5_MiB", "MiB"),
        ("PSS at 5 s", "pss5_MiB", "MiB"), ("CPU 0-5 s", "cpu0_5_s", "s"), ("CPU 5-10 s (idle)", "cpu5_10_s", "s")]

def ratio(a, b):
    return "-" if not b or b != b or a != a else "%.2fx" % (a / b)

print("app and bare window from %s" % build)
print("load before: %s" % load_before)
print("load after:  %s" % load_after)
print("medians of the starts of each, alternating in the same run: " +
      ", ".join("%s %d" % (label, figures[name][0]) for name, label in columns))
for name, label in columns:
    if name in versions:
        print("  %s: Debian package %s, its sign-in screen, fresh HOME, no network" % (label, versions[name]))
print("%-20s" % "" + "".join("%13s" % label for _, label in columns))
for label, key, unit in rows:
    print("%-20s" % label + "".join("%13s" % ("%.3f %s" % (figures[name][1][key], unit)) for name, _ in columns))
others = [(name, label) for name, label in columns if name != "app"]
print("the app's ratio to each")
print("%-20s" % "" + "".join("%13s" % ("app/" + label.replace(" ", "")) for _, label in others))
for label, key, unit in rows:
    print("%-20s" % label + "".join("%13s" % ratio(figures["app"][1][key], figures[name][1][key])
                                    for name, _ in others))

# The goals, against the bare window drawn by the same renderer in the same run.
app, bare = figures["app"][1], figures["bare"][1]
goals = [("first paint against the bare window's", app["paint_s"] / bare["paint_s"] if bare["paint_s"] else float("nan"),
          1.5, "x"),
         ("resident memory at 5 s above the bare window's", app["rss5_MiB"] - bare["rss5_MiB"], 30, "MiB"),
         ("CPU 0-5 s against the bare window's", app["cpu0_5_s"] / bare["cpu0_5_s"] if bare["cpu0_5_s"] else float("nan"),
          3, "x")]
missed = 0
for what, figure, limit, unit in goals:
    met = figure == figure and figure <= limit
    missed += not met
    print("goal %s: %s %.2f %s (goal <= %g %s)" % ("met" if met else "missed", what, figure, unit, limit, unit))
sys.exit(1 if missed else 0)
EOF
