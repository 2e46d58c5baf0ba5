#!/usr/bin/env bash
# The pop-out chat window under Xvfb with software GL, against the local service, from an optimised build
# (BUILD_DIR, default build-rel; it needs the local service's test support, so the tests stay configured on):
# the request to the new window's first frame (<= 300 ms) and to the frame showing the chat, and the memory the
# window adds (<= +40 MiB).
#   ./scripts/bench-popout.sh [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build-rel}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target bench_popout talvik-localservice -- -j2 -l 12
# A private session bus with a fresh keyring: the pop-out reads the token the main window saved.
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb ZELMOR_BENCH_PRIVATE_BUS=1 xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./scripts/private-bus.sh "./$dir/bench/app/bench_popout" "$@"
