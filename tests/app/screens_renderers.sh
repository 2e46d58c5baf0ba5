#!/usr/bin/env bash
# The full-window screens no gallery draws (the staff desk, the appointments, the reports and notices) as
# ScreensLocal opens them, once under the software renderer and once through OpenGL (Mesa), each under an Xvfb of
# its own: renderer_diff fails the test on any place where the two differ beyond glyph edges.
#   screens_renderers.sh RENDERER_DIFF APP_LOCAL_TESTS PRIVATE_BUS
set -euo pipefail
diff_tool="$1" tests="$2" bus="$3"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
unset QT_QPA_PLATFORM QT_QUICK_BACKEND QSG_RHI_BACKEND
for renderer in software opengl; do
  mkdir -p "$out/$renderer"
  if [[ $renderer == software ]]; then env=(QT_QUICK_BACKEND=software); else env=(QSG_RHI_BACKEND=opengl); fi
  env "${env[@]}" SCREENS_OPEN="$out/$renderer" QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
    "$bus" "$tests" --gtest_filter=ScreensLocal.* >"$out/$renderer.log" 2>&1 || { cat "$out/$renderer.log"; exit 2; }
done
"$diff_tool" "$out/software" "$out/opengl"
