#!/bin/bash
# Starts the app twice on one data folder: the second start hands over to the running window and
# says so in one line; the hand-over socket sits in the user's runtime folder, owner-only; a lock file
# nobody holds (a killed owner, damaged bytes) never blocks the next start.
set -u
app="$1"
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -20 "$f"; done; exit 1; }

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

wait_socket() {
  for _ in $(seq 1 300); do
    sock=$(ls "$XDG_RUNTIME_DIR"/zelmor/handover-* 2>/dev/null | head -1)
    [ -n "$sock" ] && [ -S "$sock" ] && return 0
    sleep 0.1
  done
  return 1
}

"$app" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_socket || fail "no hand-over socket in the runtime folder"
[ "$(stat -c %a "$XDG_RUNTIME_DIR/zelmor")" = 700 ] || fail "the socket's folder is not owner-only"
[ -O "$sock" ] || fail "the socket is not the user's"
[ $(( 0$(stat -c %a "$sock") & 077 )) -eq 0 ] || fail "others may use the socket: $(stat -c %a "$sock")"

out=$(timeout 60 "$app" 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "the second start ended with $rc: $out"
ours=$(printf '%s\n' "$out" | grep -c "already running")
[ "$ours" -eq 1 ] || fail "expected one line about the running window, got: $out"
printf '%s\n' "$out" | grep -q "brought to the front" || fail "the line does not say it handed over: $out"
kill -0 "$first" 2>/dev/null || fail "the first window ended"

# The owner is killed: its lock file (damaged on purpose) and socket stay behind, and block nothing.
kill -9 "$first"
wait "$first" 2>/dev/null
lockfile=$(find "$XDG_DATA_HOME" -name .lock | head -1)
[ -n "$lockfile" ] || fail "no lock file in the data folder"
printf '\x9f\x00garbage' >"$lockfile"
"$app" >"$work/third.log" 2>&1 &
third=$!
pids+=("$third")
sleep 0.5
for _ in $(seq 1 100); do
  grep -q "already running" "$work/third.log" && fail "a lock file nobody holds blocked the start"
  kill -0 "$third" 2>/dev/null || fail "the start after a killed owner ended"
  out=$(timeout 60 "$app" 2>&1) && printf '%s\n' "$out" | grep -q "brought to the front" && break
  sleep 0.2
done
printf '%s\n' "$out" | grep -q "brought to the front" || fail "the start after a killed owner never took hand-overs: $out"

# SIGTERM closes the window as the user would: the app ends well and leaves no socket behind.
wait_socket || fail "no hand-over socket of the third start"
kill -TERM "$third"
for _ in $(seq 1 150); do kill -0 "$third" 2>/dev/null || break; sleep 0.2; done
kill -0 "$third" 2>/dev/null && fail "SIGTERM did not end the app"
wait "$third"
rc=$?
[ "$rc" -eq 0 ] || fail "the app ended with $rc on SIGTERM"
[ -e "$sock" ] && fail "the hand-over socket stayed behind after SIGTERM: $sock"
echo "ok"
