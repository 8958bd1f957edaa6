#!/usr/bin/env bash
# Sets up, builds and starts the server with its default project folder (~/sorvel_project).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target sorvel
exec "$build/products/sorvel/sorvel" "$@"
