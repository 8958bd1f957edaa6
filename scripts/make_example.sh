#!/usr/bin/env bash
# Makes the example project "four_layers": four 640x360 pictures (ImageMagick and ffmpeg) in its content
# folder, then a show of four picture layers over them, built and saved by tools/make_example_show with the
# server's own project writer. Usage: scripts/make_example.sh [--scene] [PROJECT_FOLDER] (default
# examples/four_layers).
#
# With --scene, or for a folder named two_projectors (default folder examples/two_projectors), the show is two smooth layers (dusk and glow) and it
# is projected: a screen mesh, two overlapping projectors calibrated from points of a chosen projection,
# real-time blending, two outputs side by side (tools/make_example_show --scene; the chosen projections go to
# PROJECT_FOLDER/example_scene.txt).
# The tool comes from build/release (built here when needed) unless MAKE_EXAMPLE_SHOW names one.
#
# The layers, first drawn first, are also written to PROJECT_FOLDER/example_layers.txt (picture, blend mode,
# opacity, one layer a line), which the end-to-end test composes its reference from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scene=()
if [ "${1:-}" = "--scene" ]; then
  scene=(--scene)
  shift
  project=${1:-$root/examples/two_projectors}
else
  project=${1:-$root/examples/four_layers}
  # The projected example by its folder's name too, so that run_server.sh makes it on its first run.
  [ "$(basename "$project")" = two_projectors ] && scene=(--scene)
fi
width=640
height=360

tool=${MAKE_EXAMPLE_SHOW:-}
if [ -z "$tool" ]; then
  "$root/scripts/setup.sh"
  build="$root/build/release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target make_example_show
  tool="$build/tools/make_example_show/make_example_show"
fi

content="$project/content"
mkdir -p "$content"
size="${width}x${height}"
# Smooth pictures (a few levels per pixel at most), each oriented so that a flipped or shifted layer shows.
# ImageMagick writes no gamma or colour chunks, so every reader takes the stored values as they are.
png() { convert "$@" -depth 8 -define png:exclude-chunk=all "PNG24:$out"; }
out="$content/dusk.png" png -size "$size" gradient:'#1e3c78-#e08040'
out="$content/glow.png" png -size "$size" radial-gradient:'#70b040-#000000'
convert -size "${height}x${width}" gradient:'#502070-#20c0b0' -rotate 90 -alpha off -type TrueColor -depth 8 \
  -compress none "$content/sweep.tiff"
ffmpeg -loglevel error -y -f lavfi \
  -i "nullsrc=s=$size,format=gbrp,geq=r='128+100*sin(X/60)*cos(Y/45)':g='128+90*cos(X/75)':b='128+100*sin((X+Y)/70)'" \
  -frames:v 1 -pix_fmt rgb24 "$content/ripple.png"

layers=(
  "dusk.png:Mix:1"
  "glow.png:Add:0.5"
  "sweep.tiff:Screen:0.75"
  "ripple.png:Overlay:0.8"
)
name="Four layers"
if [ ${#scene[@]} -gt 0 ]; then
  layers=("dusk.png:Mix:1" "glow.png:Add:0.5")
  name="Two projectors"
fi
arguments=()
: >"$project/example_layers.txt.tmp"
for layer in "${layers[@]}"; do
  arguments+=(--layer "$layer")
  echo "$layer" | tr ':' ' ' >>"$project/example_layers.txt.tmp"
done
"$tool" --project "$project" --size "$size" --name "$name" "${scene[@]}" "${arguments[@]}"
mv "$project/example_layers.txt.tmp" "$project/example_layers.txt"
echo "Example project ready: $project (run it with ./scripts/run_server.sh -project ${project#"$root"/})"
