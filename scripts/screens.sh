#!/usr/bin/env bash
# Writes a PNG of every named screen (light and dark, at 1180x760 and at the minimum 940x620; the narrow layout at
# 420x800 and 360x640) into a folder outside the tree:
# ./scripts/screens.sh [folder] [name prefix], default /tmp/zelmor-screens, every screen. Xvfb with software GL.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-/tmp/zelmor-screens}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build --target screen_gallery notes_gallery viewer_gallery admin_gallery settings_gallery profile_gallery
cmake --build build --target mobile_gallery guilds_gallery
cmake --build build --target calls_gallery
mkdir -p "$out"
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/tools/gallery/screen_gallery "$out" "${2:-}"
# The recording views and note tiles, with the generated camera and microphone.
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/tools/gallery/notes_gallery "$out" "${2:-}"
# The media viewer: a photo with its filmstrip, the menu, the equaliser and the picture-in-picture window.
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/tools/gallery/viewer_gallery "$out" "${2:-}"
# The administration pages and the new chat and join dialogs.
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/tools/gallery/admin_gallery "$out" "${2:-}"
# The settings screen at desktop and minimum size, the sub-window pages, and accent variants.
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/tools/gallery/settings_gallery "$out" "${2:-}"
# The moderation screens: real windows signed in to the local service, on a private bus with a throw-away keyring.
if [[ -z "${2:-}" || "moderation" == "${2:-}"* || "${2:-}" == moderation* ]]; then
  cmake --build build --target app_local_tests talvik-localservice
  ZELMOR_SCREENS="$out" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    ./scripts/private-bus.sh ./build/tests/app/app_local_tests --gtest_also_run_disabled_tests --gtest_filter=ModerationGallery.*
fi
# The guild screens: the rail, channel sidebar, member list, menu, settings pages and dialogs.
if [[ -z "${2:-}" || "guilds" == "${2:-}"* || "${2:-}" == guilds* ]]; then
  cmake --build build --target app_local_tests talvik-localservice
  ZELMOR_SCREENS="$out" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    ./scripts/private-bus.sh ./build/tests/app/app_local_tests --gtest_also_run_disabled_tests --gtest_filter=GuildsGallery.*
fi
# The profile views, the chat info card, the pop-out window and the public preview.
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/tools/gallery/profile_gallery "$out" "${2:-}"
# The call window (connecting, two tiles, error) and the incoming-call window over a scripted room.
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/tools/gallery/calls_gallery "$out" "${2:-}"
# The narrow layout at 420x800 and 360x640: home, rows, drawer, tabs, search, chat screen, composer, recording,
# sheets, folder views and pages (mobile-*.png).
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/tools/gallery/mobile_gallery "$out" "${2:-}"
# The desktop guild screens: rail, text channel, menus, dialogs, voice stage and plate, settings (guilds-*.png).
LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
  ./build/tools/gallery/guilds_gallery "$out" "${2:-}"
echo "screens: $out"
