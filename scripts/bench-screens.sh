#!/usr/bin/env bash
# The resident memory of the signed-in main window after each main screen is opened once (the chats, the
# 10,000-message chat scrolled, a guild, the settings, a call window), one line a step, from an optimised build
# (BUILD_DIR, default build-rel; it needs the local service's test support, so the tests stay configured on),
# under Xvfb with software GL against the local service. With --stored-session the session is stored before the
# window opens, as on a usual start after an earlier sign-in: the window goes from its splash to the shell, and
# the sign-in card is neither shown nor measured.
#   ./scripts/bench-screens.sh [--sign-in-card-only | --signed-in-only | --chat-only] [--stored-session]
#                              [--mappings] [--types] [--files]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build-rel}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target bench_screens talvik-localservice -- -j4 -l 12
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb ZELMOR_BENCH_PRIVATE_BUS=1 xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./scripts/private-bus.sh "./$dir/bench/app/bench_screens" "$@"
