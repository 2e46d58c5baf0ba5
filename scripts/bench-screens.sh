#!/usr/bin/env bash
# The resident memory of the signed-in main window after each main screen is opened once (the chats, the
# 10,000-message chat scrolled, a guild, the settings, a call window), one line a step with how often the windows
# released their garbage at rest before it was read, from an optimised build (BUILD_DIR, default build-rel; it
# needs the local service's test support, so the tests stay configured on), under Xvfb with software GL against
# the local service. With --stored-session the session is stored before the
# window opens, as on a usual start after an earlier sign-in: the window goes from its splash to the shell, and
# the sign-in card is neither shown nor measured, and the shader caches are those of an earlier run.
#   ./scripts/bench-screens.sh [--sign-in-card-only | --signed-in-only | --chat-only] [--stored-session]
#                              [--mappings] [--types] [--files] [--revisit]
# --revisit scrolls the long chat down to its newest message and up to its first again, twice, after its first
# scroll (its memory levels off).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build-rel}"
# BENCH_NO_BUILD=1 (bench.sh --no-build): the build in BUILD_DIR as it is.
if [ "${BENCH_NO_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$dir" --target bench_screens talvik-localservice -- -j4 -l 12
fi
# The caches (Mesa's and Qt's compiled shaders, the app's own) live under XDG_CACHE_HOME, here outside the
# throwaway home: a start after an earlier sign-in finds what the earlier run left, so the stored-session
# figures come from a second run over the first one's caches. The first run's lines are printed too: a first
# start on a new machine, where every shader is compiled (about 8 MiB more on the long chat).
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
run() {
  XDG_CACHE_HOME="$cache" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb ZELMOR_BENCH_PRIVATE_BUS=1 \
    xvfb-run -a -s '-screen 0 1280x1024x24' ./scripts/private-bus.sh "./$dir/bench/app/bench_screens" "$@"
}
case " $* " in
  *" --stored-session "*)
    echo "first start on this machine (empty shader caches):"
    run "$@"
    echo "a later start (the shader caches the first start left):"
    ;;
esac
run "$@"
