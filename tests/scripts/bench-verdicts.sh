#!/bin/bash
# scripts/bench.sh runs every benchmark although one stops half way, prints each one's verdict, and ends
# non-zero when any did not run to its end; a full run also judges each one's goals, lists the missed ones with
# their figures and ends non-zero on one. Runs a copy of the script in a tree of its own over stand-in
# benchmark programs: one that aborts, one after it that runs well, one that prints a FAILED line, one that
# prints its goals, and a Google Benchmark stand-in whose goal is in the goals table.
set -u
bench="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/tree/bench" "$work/tree/build/bench/a" "$work/tree/build/bench/b"
cp "$bench" "$work/tree/scripts/bench.sh"
cp "$(dirname "$bench")/bench-goals.py" "$work/tree/scripts/bench-goals.py"
printf 'bench_gb\tBM_Fast\treal_time\t<=\t5\tms\nbench_gb\tBM_Slow/.*\tx_raw\t<=\t3\tx\n' >"$work/tree/bench/goals.tsv"
program() {
  cat >"$1" <<END
#!/bin/sh
case "\$1" in --benchmark_list_tests=true) echo "Case/1"; exit 0 ;; esac
$2
END
  chmod +x "$1"
}
program "$work/tree/build/bench/a/bench_aborts" 'echo "qrc:/bench/View.qml:4 Sidebar is not a type"; kill -ABRT $$'
program "$work/tree/build/bench/b/bench_after" 'echo "after: ran"'
program "$work/tree/build/bench/b/bench_scene" 'echo "FAILED: the window did not come to rest"'
program "$work/tree/build/bench/b/bench_goals" 'echo "goal met: first frame 12.00 ms (goal <= 50 ms)"
echo "goal missed: scroll frame p99 21.50 ms (goal <= 16.7 ms)"
echo "reported: scroll frame p99 at 3840x2160 40.00 ms (no goal past 1920x1080)"'
# Writes its JSON result where --benchmark_out says: one goal met (4 ms <= 5), one missed (x_raw 3.4 > 3).
program "$work/tree/build/bench/b/bench_gb" 'for a in "$@"; do case "$a" in --benchmark_out=*) out="${a#--benchmark_out=}" ;; esac; done
[ -n "${out:-}" ] && echo "{\"benchmarks\": [{\"name\": \"BM_Fast\", \"run_type\": \"iteration\", \"real_time\": 4000, \"time_unit\": \"us\"}, {\"name\": \"BM_Slow/2000\", \"run_type\": \"iteration\", \"real_time\": 9, \"time_unit\": \"ms\", \"x_raw\": 3.4}]}" >"$out"
echo "gb: ran"'
out=$(cd "$work/tree" && bash scripts/bench.sh --smoke 2>&1)
rc=$?
failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$rc" -ne 0 ] || fail "bench.sh ended with 0 although a benchmark aborted"
printf '%s\n' "$out" | grep -q "^after: ran" || fail "the benchmark after the aborted one did not run"
printf '%s\n' "$out" | grep -q "Sidebar is not a type" || fail "the aborted benchmark's last line is lost"
printf '%s\n' "$out" | grep -q "bench_aborts .*did not run to its end (exit 134)" || fail "no verdict for the aborted one"
printf '%s\n' "$out" | grep -q "bench_after  *ran to its end$" || fail "no verdict for the one that ran"
printf '%s\n' "$out" | grep -q "bench_scene  *ran to its end; 1 FAILED line" || fail "no verdict for the FAILED line"
printf '%s\n' "$out" | grep -q "1 of 5 did not run to their end" || fail "no count of those that did not run"
printf '%s\n' "$out" | grep -q "bench_goals  *ran to its end$" || fail "the smoke run judged a goal"
# A full run over the tree as it is: every goal judged.
full=$(cd "$work/tree" && BUILD_DIR=build bash scripts/bench.sh --no-build --only 'bench_after bench_goals bench_gb' 2>&1)
full_rc=$?
[ "$full_rc" -ne 0 ] || fail "the full run ended with 0 although goals were missed"
printf '%s\n' "$full" | grep -q "bench_after  *ran to its end$" || fail "a benchmark without goals got goals"
printf '%s\n' "$full" | grep -q "bench_goals  *ran to its end; goals: 1 met, 1 missed" || fail "no goal count"
printf '%s\n' "$full" | grep -q "^ *missed: scroll frame p99 21.50 ms (goal <= 16.7 ms)" || fail "the missed goal is not listed"
printf '%s\n' "$full" | grep -q "^ *met: first frame 12.00 ms (goal <= 50 ms)" || fail "the met goal is not listed"
printf '%s\n' "$full" | grep -q "^ *reported: scroll frame p99 at 3840x2160 40.00 ms" || fail "a reported figure is not listed"
printf '%s\n' "$full" | grep -q "bench_gb  *ran to its end; goals: 1 met, 1 missed" || fail "the table's goals were not judged"
printf '%s\n' "$full" | grep -q "^ *missed: BM_Slow/2000 x_raw 3.40 x (goal <= 3 x)" || fail "no figure for the table's missed goal"
printf '%s\n' "$full" | grep -q "^ *met: BM_Fast real_time 4.00 ms (goal <= 5 ms)" || fail "a time goal was not read in its unit"
printf '%s\n' "$full" | grep -q "2 goal(s) missed" || fail "no count of the missed goals"
if [ "$failed" = 0 ]; then
  echo "ok"
else
  echo "--- output:"
  printf '%s\n' "$out"
  echo "--- full run:"
  printf '%s\n' "${full:-}"
fi
exit "$failed"
