#!/bin/bash
# scripts/setup.sh installs the two messengers the start benchmark runs beside the app only when asked with
# --bench-peers, and then only those; its plain run (the test command's) never installs them. Runs a copy of
# the script in a tree of its own, with stand-ins for dpkg-query, apt-get, sudo and npm.
set -u
setup="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/tree/localservice/room" "$work/bin"
cp "$setup" "$work/tree/scripts/setup.sh"
echo '{}' >"$work/tree/localservice/room/package-lock.json"
# Every package is missing unless PRESENT is set.
cat >"$work/bin/dpkg-query" <<'END'
#!/bin/sh
[ -n "${PRESENT:-}" ] && printf 'install ok installed'
exit 0
END
cat >"$work/bin/apt-get" <<'END'
#!/bin/sh
echo "$*" >>"$APT_LOG"
END
cat >"$work/bin/sudo" <<'END'
#!/bin/sh
[ "$1" = "-E" ] && shift
exec "$@"
END
cat >"$work/bin/npm" <<'END'
#!/bin/sh
exit 1
END
chmod +x "$work/bin/"*
failed=0
fail() { echo "FAIL: $*"; [ -f "$APT_LOG" ] && sed 's/^/  apt-get /' "$APT_LOG"; failed=1; }
run() { PATH="$work/bin:$PATH" CCACHE_MAXSIZE=1 bash "$work/tree/scripts/setup.sh" "$@" >"$work/out" 2>&1; }
export APT_LOG="$work/apt.log"

rm -f "$APT_LOG"
run || fail "the plain run ended with $?"
install=$(grep '^install' "$APT_LOG" 2>/dev/null)
printf '%s\n' "$install" | grep -qw cmake || fail "the plain run did not install the project's packages"
printf '%s\n' "$install" | grep -qw 'nheko\|telegram-desktop' && fail "the plain run installs a benchmark peer"

rm -f "$APT_LOG"
run --bench-peers || fail "--bench-peers ended with $?"
install=$(grep '^install' "$APT_LOG" 2>/dev/null)
[ "$(printf '%s\n' "$install" | grep -o 'nheko\|telegram-desktop\|cmake' | sort | tr '\n' ' ')" = "nheko telegram-desktop " ] ||
  fail "--bench-peers installs other than nheko and telegram-desktop"

rm -f "$APT_LOG"
PRESENT=1 run --bench-peers || fail "--bench-peers with the peers present ended with $?"
[ -s "$APT_LOG" ] && fail "--bench-peers with the peers present runs apt-get"

rm -f "$APT_LOG"
run --peers && fail "an unknown option is taken"
[ -s "$APT_LOG" ] && fail "an unknown option runs apt-get"

[ "$failed" = 0 ] && echo "ok"
exit "$failed"
