#!/usr/bin/env bash
# Installs every Debian package the build, the server and the tests need; only what is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format ccache mold pkg-config
  # engine libraries
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev libopenexr-dev libboost-dev libsodium-dev libcurl4-openssl-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libeigen3-dev libmuparser-dev
  # FBX and 3DS model import
  libassimp-dev
  # OpenGL on Mesa, windows through GLFW on X11, fonts
  libglfw3-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils libfreetype-dev fonts-dejavu-core
  fonts-liberation
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev libpugixml-dev
  # fixtures and real peers used by the tests, with the optional parts they rely on that
  # --no-install-recommends leaves out: ImageMagick's EXR coder (-extra), tkinter as the clipboard's other
  # application, unzip as a second archive reader, the time zones the clock tests switch to
  imagemagick libmagickcore-6.q16-6-extra ffmpeg python3 python3-tk xvfb iproute2 python3-opencv
  python3-scipy python3-numpy librsvg2-bin xdotool xclip x11-utils unzip tzdata
  # audio clips checked against sox's decode; EXR stills made by oiiotool and read by exrheader
  sox openimageio-tools openexr
  # the reference GLSL compiler every shader text of the engine also passes
  glslang-tools
  # the model importer's independent check (assimp info); the scene's XML checked by xmllint; Blender
  # writes the .blend and FBX fixtures and reports what it reads in them
  assimp-utils libxml2-utils blender
  # show control's controllers and the wire: socat and nc speak to the server, tshark reads its replies
  socat netcat-openbsd tshark
)
# The benchmarks' C++ peers, only for scripts/run_benchmarks.sh (the test build does not build the benchmarks).
if [ "${VESK_SETUP_BENCH:-}" = 1 ]; then packages+=(libopencv-dev liblbfgspp-dev); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  # tshark asks whether non-root users may capture; the tests capture as root, so the answer is no.
  echo "wireshark-common wireshark-common/install-setuid boolean false" | $sudo_cmd debconf-set-selections
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
