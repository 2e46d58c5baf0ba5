#!/usr/bin/env bash
# Draws the galleries with Qt Quick's software renderer (what a machine without a GPU gets) and with OpenGL
# (Mesa's llvmpipe), each under its own Xvfb, and lists every screen whose two pictures differ by more than
# glyph edges, with the place (tools/gallery/RendererDiff.cpp); the marked pictures go to FOLDER/diff.
# ./scripts/renderer-diff.sh [folder] [gallery...], default /tmp/zelmor-renderers and every gallery.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-/tmp/zelmor-renderers}"
shift || true
galleries=("$@")
if [[ ${#galleries[@]} -eq 0 ]]; then
  galleries=(screen_gallery notes_gallery viewer_gallery admin_gallery settings_gallery profile_gallery calls_gallery
             mobile_gallery guilds_gallery)
fi
cmake --build build -j 4 --target renderer_diff "${galleries[@]}" >/dev/null
status=0
for gallery in "${galleries[@]}"; do
  rm -rf "$out/$gallery"
  mkdir -p "$out/$gallery/software" "$out/$gallery/opengl"
  QT_QUICK_BACKEND=software QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
    "./build/tools/gallery/$gallery" "$out/$gallery/software" >"$out/$gallery/software.log" 2>&1 || true
  QSG_RHI_BACKEND=opengl QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
    "./build/tools/gallery/$gallery" "$out/$gallery/opengl" >"$out/$gallery/opengl.log" 2>&1 || true
  echo "== $gallery"
  ./build/tools/gallery/renderer_diff "$out/$gallery/software" "$out/$gallery/opengl" "$out/$gallery/diff" || status=1
done
exit $status
