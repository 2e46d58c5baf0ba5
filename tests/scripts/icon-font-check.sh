#!/bin/bash
# The configure step's check of the icon font: a missing or empty font stops it with a word on how to get the
# font, unless a build without icons is asked for, which then warns; a font in place passes without a word.
set -u
module="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/driver.cmake" <<'END'
include(${MODULE})
talvik_check_icon_font("${FONT}" ${OPTIONAL} found)
message(STATUS "found=${found}")
END
: >"$work/empty.ttf"
printf 'font' >"$work/lucide.ttf"
failed=0
# font, optional, expected exit (0 or not), expected text
check() {
  local out rc
  out=$(cmake -DMODULE="$module" -DFONT="$1" -DOPTIONAL="$2" -P "$work/driver.cmake" 2>&1)
  rc=$?
  if { [ "$3" = 0 ] && [ "$rc" -ne 0 ]; } || { [ "$3" != 0 ] && [ "$rc" -eq 0 ]; } ||
    ! printf '%s\n' "$out" | tr '\n' ' ' | tr -s ' ' | grep -q -- "$4"; then
    echo "FAIL: font $1, optional $2: exit $rc, expected ${3/1/non-zero} and \"$4\""
    printf '%s\n' "$out"
    failed=1
  fi
}
check "$work/missing.ttf" OFF 1 "Icon font missing: $work/missing.ttf .*scripts/setup.sh"
check "$work/empty.ttf" OFF 1 "Icon font empty"
check "$work" OFF 1 "Icon font missing"
check "$work/missing.ttf" ON 0 "CMake Warning.*Icon font missing.*found=FALSE"
check "$work/lucide.ttf" OFF 0 "^-- found=TRUE $"
[ "$failed" = 0 ] && echo "ok"
exit "$failed"
