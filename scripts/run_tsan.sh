#!/usr/bin/env bash
# Builds the threaded components and their tests (the socket layer's, the scene's, blending's and the show's
# rendering included) with ThreadSanitizer in build/tsan and runs them.
# Kept apart from the test command: ThreadSanitizer cannot share a build with AddressSanitizer.
# Arguments go to ctest (for example -R timer).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build="$root/build/tsan"
labels=(threading core monitoring timing show socket vglui gl_sorvel_app sg blending gl_show_render gl_video audio gl_media_fx)
targets=()
for label in "${labels[@]}"; do targets+=("test_${label#gl_}"); done
# The UI tests start the toolkit's demo programs.
targets+=(vglui_demo vglui_widgets_demo vglui_dialogs_demo)
# The application's tests (the model's 5 ms synchronisation timer against its frame) carry the GL label.
labels+=(gl_sorvel_app)
targets+=(test_sorvel_app)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=thread -DVESK_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

# Any report fails the test that produced it.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$root/tests/tsan.supp"
# The UI tests draw with Mesa's software rasteriser on an X display: a private Xvfb when none is set.
. "$root/scripts/private_display.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -L "^($(IFS='|'; echo "${labels[*]}"))\$" "$@"
