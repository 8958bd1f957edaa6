#!/usr/bin/env bash
# Builds the threaded components and their tests (the socket layer's included) with ThreadSanitizer in
# build/tsan and runs them.
# Kept apart from the test command: ThreadSanitizer cannot share a build with AddressSanitizer.
# Arguments go to ctest (for example -R timer).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build="$root/build/tsan"
labels=(threading core monitoring timing show socket)
targets=()
for label in "${labels[@]}"; do targets+=("test_$label"); done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=thread -DVESK_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

# Any report fails the test that produced it.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -L "^($(IFS='|'; echo "${labels[*]}"))\$" "$@"
