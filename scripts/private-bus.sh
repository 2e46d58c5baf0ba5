#!/usr/bin/env bash
# Runs a program on a private session bus with a fresh, unlocked keyring in a throwaway home, as a desktop
# session would give it; what it stores never reaches the keyring of whoever runs it.
#   ./scripts/private-bus.sh <program> [args...]
# The daemon takes the Secret Service's name a moment after it returns. A program that called before then
# would have the bus start a second, locked daemon from its service file (on a loaded machine that one can
# win), so the program starts only once the name has its owner.
set -euo pipefail
exec dbus-run-session -- bash -c 'export HOME=$(mktemp -d); unset XDG_RUNTIME_DIR
  trap "rm -rf \"\$HOME\"" EXIT
  if ! echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
    echo "private-bus.sh: gnome-keyring-daemon did not start" >&2
    exit 1
  fi
  owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
  }
  for _ in $(seq 100); do owned && break; sleep 0.1; done
  if ! owned; then
    echo "private-bus.sh: the keyring did not take the Secret Service name within 10 s" >&2
    exit 1
  fi
  "$0" "$@"
  rc=$?
  exit $rc' "$@"
