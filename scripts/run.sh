#!/usr/bin/env bash
# Installs what is needed, builds the app for the local service (build-local/), starts the local
# service seeded when it is not running, prints the accounts to sign in with and starts the app.
#   --second             also start a second app with its own data folder (sign in as another account)
#   TALVIK_LOCAL_PORT    port of the local service (default 50443)
#   TALVIK_REAL_SERVICE=1  build for the real service host instead (build/, port 443, system roots)
set -euo pipefail
cd "$(dirname "$0")/.."

second=0
args=()
for arg in "$@"; do
  case "$arg" in
    --second) second=1 ;;
    *) args+=("$arg") ;;
  esac
done

./scripts/setup.sh

if [ "${TALVIK_REAL_SERVICE:-0}" = "1" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
  cmake --build build --target talvik
  exec ./build/src/runner/talvik "${args[@]}"
fi

BUILD=build-local
DATA="$PWD/$BUILD/localservice-data"
PORT="${TALVIK_LOCAL_PORT:-50443}"
LOG="$DATA/service.log"
PIDFILE="$DATA/service.pid"
mkdir -p "$DATA"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVIK_BUILD_TESTS=OFF -DTALVIK_BUILD_BENCH=OFF \
  -DTALVIK_LOCAL_SERVICE=ON -DTALVIK_LOCAL_SERVICE_PORT="$PORT" -DTALVIK_LOCAL_SERVICE_CERT="$DATA/cert.pem"
cmake --build "$BUILD" --target talvik talvik-localservice

# The local room service for calls runs beside the local service, which mints its access tokens: both
# get a random API secret of this run through the environment only, so they start and stop together.
ROOM_PORT="${TALVIK_ROOM_PORT:-7880}"
ROOM_PIDFILE="$DATA/room.pid"
ROOM_LOG="$DATA/room.log"
# The process a pid file names, if it is still the program that wrote it: a pid left from an earlier run may
# belong to any process by now, which must be neither taken for the service nor killed.
running() {
  local pid command
  pid=$(cat "$1" 2>/dev/null) || return 1
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || return 1
  [[ "$command" == *"$2"* ]]
}
if ! running "$ROOM_PIDFILE" room/server.js || ! running "$PIDFILE" talvik-localservice; then
  if running "$ROOM_PIDFILE" room/server.js; then kill "$(cat "$ROOM_PIDFILE")"; sleep 0.5; fi
  if running "$PIDFILE" talvik-localservice; then kill "$(cat "$PIDFILE")"; sleep 0.5; fi
  if command -v node >/dev/null && [ -d localservice/room/node_modules ]; then
    export TALVIK_ROOM_PORT="$ROOM_PORT" TALVIK_ROOM_URL="ws://127.0.0.1:$ROOM_PORT" TALVIK_ROOM_API_KEY="local"
    TALVIK_ROOM_API_SECRET="$(openssl rand -hex 32)"
    export TALVIK_ROOM_API_SECRET
    nohup node localservice/room/server.js </dev/null >"$ROOM_LOG" 2>&1 &
    echo $! >"$ROOM_PIDFILE"
    for _ in $(seq 1 100); do
      grep -q "listening on" "$ROOM_LOG" && break
      sleep 0.1
    done
    echo "run: local room service started on port $ROOM_PORT (pid $(cat "$ROOM_PIDFILE"), log $ROOM_LOG)"
  else
    echo "run: Node.js or the room service packages missing; calls cannot connect" >&2
  fi
else
  echo "run: local room service already running (pid $(cat "$ROOM_PIDFILE"))"
fi
if running "$PIDFILE" talvik-localservice; then
  echo "run: local service already running (pid $(cat "$PIDFILE"), log $LOG)"
else
  : >"$LOG"
  nohup "$BUILD/localservice/talvik-localservice" --data "$DATA" --port "$PORT" --seed </dev/null >>"$LOG" 2>&1 &
  echo $! >"$PIDFILE"
  for _ in $(seq 1 600); do
    grep -q "^listening on " "$LOG" && break
    if ! kill -0 "$(cat "$PIDFILE")" 2>/dev/null; then
      echo "run: the local service did not start:" >&2
      cat "$LOG" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "run: local service started (pid $(cat "$PIDFILE"), log $LOG; stop it with: kill $(cat "$PIDFILE"))"
fi
unset TALVIK_ROOM_API_SECRET # the services have it; the app never needs it
echo "Sign in with one of these accounts:"
sed -n '/^accounts:/,/^certificate /p' "$LOG" | sed '1d;$d'
echo "E-mail codes of new accounts appear in $LOG"

if [ "$second" = "1" ]; then
  # Its own preferences, caches and (on a D-Bus session of its own) its own keyring entries.
  SECOND="$DATA/second-app"
  mkdir -p "$SECOND/data" "$SECOND/config" "$SECOND/cache"
  launcher=()
  command -v dbus-run-session >/dev/null && launcher=(dbus-run-session --)
  XDG_DATA_HOME="$SECOND/data" XDG_CONFIG_HOME="$SECOND/config" XDG_CACHE_HOME="$SECOND/cache" \
    "${launcher[@]}" "./$BUILD/src/runner/talvik" "${args[@]}" &
  echo "run: second app started (data folder $SECOND)"
fi
exec "./$BUILD/src/runner/talvik" "${args[@]}"
