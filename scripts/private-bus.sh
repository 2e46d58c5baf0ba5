#!/usr/bin/env bash
# Runs a program on a private session bus with a fresh, unlocked keyring in a throwaway home, as a desktop
# session would give it; what it stores never reaches the keyring of whoever runs it.
#   ./scripts/private-bus.sh <program> [args...]
set -euo pipefail
exec dbus-run-session -- bash -c 'export HOME=$(mktemp -d); unset XDG_RUNTIME_DIR
  echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  "$0" "$@"; rc=$?; rm -rf "$HOME"; exit $rc' "$@"
