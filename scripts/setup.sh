#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent and non-interactive.
#   ./scripts/setup.sh                the project's packages (what the build and the test command need)
#   ./scripts/setup.sh --bench-peers  only the two other desktop messengers the start benchmark measures beside
#                                     the app (bench-start.sh asks for them); never part of the test command
set -euo pipefail
# Two other Qt messengers Debian ships, started beside the app by bench-start.sh on their sign-in screens.
PEER_PKGS=(nheko telegram-desktop)
PKGS=(
  g++ cmake ninja-build pkg-config ccache git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev
  # The software scene graph's texture pixels, which the painted effects read (widgets/PaintedEffect).
  qt6-declarative-private-dev
  qt6-multimedia-dev qt6-shadertools-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-controls
  qml6-module-qtquick-layouts
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc
  qcoro-qt6-dev libssl-dev zlib1g-dev openssl gnome-keyring dbus
  libmpv-dev libmd4c-dev libmd4c-html0-dev libgif-dev libqrencode-dev librlottie-dev nlohmann-json3-dev
  libgl1-mesa-dri xvfb xauth x11-apps imagemagick ffmpeg
  fonts-dejavu-core fonts-noto-color-emoji fonts-inter
  clang libclang-rt-14-dev python3
  unicode-cldr-core
  libheif-dev qt6-image-formats-plugins
  # The note encoder (AAC, H.264 in MP4) of the capture layer.
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev libswscale-dev
  # The call room client: WebRTC on GStreamer's webrtcbin (bad), ICE (nice), Opus/VP8/RTP and sources
  # (base, good), their headers, and the tools that list plugins and devices.
  gstreamer1.0-plugins-bad gstreamer1.0-nice gstreamer1.0-plugins-good gstreamer1.0-plugins-base
  gstreamer1.0-tools libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  qt6-websockets-dev nodejs
  # Screen sharing: X11 screens and windows listed and thumbnailed through xcb; Xlib for the error handler that
  # keeps a shared window's closing from ending the app.
  libxcb1-dev libx11-dev
)
# The line-icon font of the auth screens (family "lucide", ISC licence) comes from the npm package
# lucide-static, pinned and checked by hash, into .cache/ where the build takes it from.
install_icon_font() {
  local version=1.87.0
  local sha=d10c0ec2b534d2541e558620f3221daf0fcba0bc4e10202fe22b0dc41ac59f72
  local dest=.cache/lucide-static
  if [ -f "$dest/lucide.ttf" ] && echo "$sha  $dest/lucide.ttf" | sha256sum -c --status; then
    return 0
  fi
  if ! command -v npm >/dev/null; then
    echo "setup: npm missing; the icon font is left out (configuring stops until it is in place)" >&2
    return 0
  fi
  local tmp
  tmp=$(mktemp -d)
  # In a condition: under set -e a failing fetch would end the script without a word.
  if ! (cd "$tmp" && npm pack --silent "lucide-static@$version" >/dev/null && tar xzf "lucide-static-$version.tgz"); then
    echo "setup: lucide-static $version could not be fetched; the icon font is left out (configuring stops until it is in place)" >&2
    rm -rf "$tmp"
    return 0
  fi
  if ! echo "$sha  $tmp/package/font/lucide.ttf" | sha256sum -c --status; then
    echo "setup: lucide-static $version font does not match its pinned hash; left out" >&2
    rm -rf "$tmp"
    return 0
  fi
  mkdir -p "$dest"
  cp "$tmp/package/font/lucide.ttf" "$tmp/package/LICENSE" "$dest/"
  rm -rf "$tmp"
  echo "setup: icon font lucide-static $version installed"
}
# The room service's protocol definitions (npm @livekit/protocol, Apache-2.0) with the protobuf runtime
# they load, pinned and checked by hash, into .cache/ where the build derives the signalling messages.
install_room_protocol() {
  local dest=.cache/livekit-protocol/node_modules
  local -a pkgs=(
    "@livekit/protocol 1.54.1 d2196b5a275c333ddc7987e3861b1cbcab3498d8b455a45624cac36c6e8c5e29"
    "@bufbuild/protobuf 1.10.1 fb3994714b44282407a1317b084949921d881df03393bacff2c799e474d85007"
  )
  command -v npm >/dev/null || { echo "setup: npm missing; the room protocol is left out" >&2; return 0; }
  local entry name version sha tmp file
  for entry in "${pkgs[@]}"; do
    read -r name version sha <<<"$entry"
    [ -f "$dest/$name/.sha256" ] && [ "$(cat "$dest/$name/.sha256")" = "$sha" ] && continue
    tmp=$(mktemp -d)
    if ! (cd "$tmp" && npm pack --silent "$name@$version" >/dev/null); then
      echo "setup: $name $version could not be fetched; the room protocol is left out" >&2
      rm -rf "$tmp"
      return 0
    fi
    file=$(ls "$tmp"/*.tgz)
    if ! echo "$sha  $file" | sha256sum -c --status; then
      echo "setup: $name $version does not match its pinned hash; left out" >&2
      rm -rf "$tmp"
      return 0
    fi
    rm -rf "${dest:?}/$name"
    mkdir -p "$dest/$name"
    tar xzf "$file" -C "$dest/$name" --strip-components=1
    echo "$sha" >"$dest/$name/.sha256"
    rm -rf "$tmp"
    echo "setup: $name $version installed"
  done
}
# The local room service's packages, as its lock file pins them (with their integrity hashes).
install_room_service() {
  command -v npm >/dev/null || { echo "setup: npm missing; the local room service is left out" >&2; return 0; }
  if [ -f localservice/room/node_modules/.package-lock.json ] &&
    cmp -s localservice/room/package-lock.json localservice/room/.installed-lock 2>/dev/null; then
    return 0
  fi
  if ! (cd localservice/room && npm ci --no-audit --no-fund --silent); then
    echo "setup: the local room service's packages could not be installed; the local room service is left out" >&2
    return 0
  fi
  cp localservice/room/package-lock.json localservice/room/.installed-lock
  echo "setup: local room service packages installed"
}
cd "$(dirname "$0")/.."

install_missing() {
  local -a missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local -a sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo -E)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update </dev/null
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
}
if [ "${1:-}" = "--bench-peers" ]; then
  install_missing "${PEER_PKGS[@]}"
  echo "setup: benchmark peers present (${PEER_PKGS[*]})"
  exit 0
fi
[ $# -eq 0 ] || { echo "usage: $0 [--bench-peers]" >&2; exit 2; }

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The npm client fetches the pinned icon font; a machine with its own Node.js keeps its npm.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  SUDO=()
  [ "$(id -u)" -eq 0 ] || SUDO=(sudo -E)
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update </dev/null
  "${SUDO[@]}" apt-get install -y "${missing[@]}" </dev/null
fi
# npm comes with the packages above, so the font is fetched after them.
install_icon_font
install_room_protocol
install_room_service
# The plain and the sanitized Debug trees together outgrow ccache's default 5 GB, and a tree evicted from the
# cache rebuilds cold; a limit the user set is kept.
if command -v ccache >/dev/null && [ -z "${CCACHE_MAXSIZE:-}" ] &&
  ! grep -qs '^max_size' "${CCACHE_CONFIGPATH:-$HOME/.config/ccache/ccache.conf}"; then
  ccache -M 30G >/dev/null && echo "setup: ccache may keep 30 GB"
fi
