#!/usr/bin/env bash
# Sets up, builds and starts the server. Its default project folder is ~/sorvel_project (given to it with
# -project unless the arguments name one), its cluster stays on the loopback (-subnet 127.0.0.0, the loopback's
# network id, unless the arguments choose another) and, without an X display, it runs on a private Xvfb.
# A project folder inside examples/ that has no saved project yet is made first (scripts/make_example.sh).
# Exit codes: 0 quit or -help, 2 command line or start-up error, 3 another instance runs, 4 fatal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_BUILD_TESTS=OFF >/dev/null

arguments=("$@")
has() {
  local wanted=$1 argument
  for argument in "${arguments[@]}"; do [ "$argument" = "$wanted" ] && return 0; done
  return 1
}
# The folder given with -project, absolute ("" when none).
project=""
for ((i = 0; i + 1 < ${#arguments[@]}; ++i)); do
  if [ "${arguments[$i]}" = -project ]; then
    project=$(realpath -m -- "${arguments[$((i + 1))]}")
  fi
done
example=""
case "$project" in
  "$root"/examples/?*) [ -f "${project%/}/config/default_save.sdx" ] || example=${project%/} ;;
esac

targets=(sorvel)
[ -n "$example" ] && targets+=(make_example_show)
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
if [ -n "$example" ]; then
  MAKE_EXAMPLE_SHOW="$build/tools/make_example_show/make_example_show" "$root/scripts/make_example.sh" "$example"
fi
has -project || arguments+=(-project "$HOME/sorvel_project")
has -subnet || arguments+=(-subnet 127.0.0.0)

if [ -z "${DISPLAY:-}" ]; then
  . "$root/scripts/private_display.sh"
  if [ -n "${DISPLAY:-}" ]; then
    echo "No X display: the server runs on a private Xvfb, $DISPLAY (see it with: DISPLAY=$DISPLAY xwininfo -root -tree)."
  else
    echo "No X display and no free display number for a private Xvfb: the server starts without windows." >&2
  fi
fi
# Not exec: the private Xvfb is stopped when the server has ended (private_display.sh's exit trap). A stop
# asked of this script goes to the server, which shuts down in order.
"$build/products/sorvel/sorvel" "${arguments[@]}" &
server=$!
trap 'kill -TERM $server 2>/dev/null || true' TERM HUP
trap 'kill -INT $server 2>/dev/null || true' INT
status=0
while :; do
  wait "$server" && status=0 || status=$?
  kill -0 "$server" 2>/dev/null || break
done
exit "$status"
