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

if [ -f "$PIDFILE" ] && kill -0 "$(cat "$PIDFILE")" 2>/dev/null; then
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
