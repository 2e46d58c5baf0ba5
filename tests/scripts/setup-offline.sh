#!/bin/bash
# scripts/setup.sh on a machine whose npm cannot reach its registry: each npm part is named as left out and
# the script ends well. Runs a copy of the script in a tree of its own, with stand-ins for dpkg-query (every
# package present) and npm (every fetch fails).
set -u
setup="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/tree/localservice/room" "$work/bin"
cp "$setup" "$work/tree/scripts/setup.sh"
echo '{}' >"$work/tree/localservice/room/package-lock.json"
cat >"$work/bin/dpkg-query" <<'END'
#!/bin/sh
printf 'install ok installed'
END
cat >"$work/bin/npm" <<'END'
#!/bin/sh
echo "npm ERR! network request failed: getaddrinfo EAI_AGAIN registry.npmjs.org" >&2
exit 1
END
chmod +x "$work/bin/dpkg-query" "$work/bin/npm"
out=$(PATH="$work/bin:$PATH" bash "$work/tree/scripts/setup.sh" 2>&1)
rc=$?
fail() { echo "FAIL: $*"; echo "--- output:"; echo "$out"; exit 1; }
[ "$rc" -eq 0 ] || fail "setup.sh ended with $rc"
for part in "icon font" "room protocol" "local room service"; do
  printf '%s\n' "$out" | grep -q "$part.*left out\|left out.*$part" || fail "no line says the $part is left out"
done
echo "ok"
