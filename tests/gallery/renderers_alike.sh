#!/usr/bin/env bash
# A gallery's screens drawn by the software renderer and through OpenGL (Mesa's llvmpipe), each under an Xvfb of
# its own, must not differ beyond glyph edges: renderer_diff lists every other place and fails the test.
#   renderers_alike.sh RENDERER_DIFF GALLERY PREFIX [FOLDER]   (FOLDER keeps the pictures and the marked ones)
set -euo pipefail
diff_tool="$1" gallery="$2" prefix="$3"
if [[ $# -gt 3 ]]; then
  out="$4"
  rm -rf "$out"
else
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out/software" "$out/opengl"
unset QT_QPA_PLATFORM QT_QUICK_BACKEND QSG_RHI_BACKEND
for renderer in software opengl; do
  if [[ $renderer == software ]]; then env=(QT_QUICK_BACKEND=software); else env=(QSG_RHI_BACKEND=opengl); fi
  env "${env[@]}" QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' \
    "$gallery" "$out/$renderer" "$prefix" >"$out/$renderer.log" 2>&1 || { cat "$out/$renderer.log"; exit 2; }
done
"$diff_tool" "$out/software" "$out/opengl" "$out/diff"
