#!/bin/bash
# scripts/bench.sh runs every benchmark although one stops half way, prints each one's verdict, and ends
# non-zero when any did not run to its end. Runs a copy of the script in a tree of its own over stand-in
# benchmark programs: one that aborts, one after it that runs well, one that prints a FAILED line.
set -u
bench="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/tree/build/bench/a" "$work/tree/build/bench/b"
cp "$bench" "$work/tree/scripts/bench.sh"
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
printf '%s\n' "$out" | grep -q "1 of 3 did not run to their end" || fail "no count of those that did not run"
if [ "$failed" = 0 ]; then
  echo "ok"
else
  echo "--- output:"
  printf '%s\n' "$out"
fi
exit "$failed"
