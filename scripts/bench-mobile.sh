#!/usr/bin/env bash
# The narrow layout of the real main window under Xvfb with software GL, against the local service and its
# seeded 10,000-message group, from an optimised build (BUILD_DIR, default build-rel): the chat-open flight and
# back (Escape, edge drag) at 420x800 (p99 frame <= 16.7 ms), the switch 1180x760 <-> 420x800 with that chat
# open (<= 100 ms to the settled frame) and the memory of the narrow views (<= +40 MiB).
#   ./scripts/bench-mobile.sh
#   ./scripts/bench-mobile.sh --rounds 3 --trace   what each frame of the layout switches changed
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build-rel}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target bench_mobile talvik-localservice -- -j2 -l 12
# A private session bus with a fresh keyring, as the user's desktop gives one: the app's sign-in stays off the
# runner's keyring, and no bus autolaunch forks the process mid-run.
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb ZELMOR_BENCH_PRIVATE_BUS=1 xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./scripts/private-bus.sh "./$dir/bench/app/bench_mobile" "$@"
