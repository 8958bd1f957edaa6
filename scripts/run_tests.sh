#!/usr/bin/env bash
# Sets up, builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

# Every C++ file follows .clang-format (quick, so it runs before the build).
"$root/scripts/check_format.sh"

build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=address -DVESK_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
# Each file includes only headers of its own library and of those it links; the link graph has no cycle.
python3 "$root/scripts/check_includes.py" "$build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
# GL tests need an X display: start a private Xvfb when none is set.
. "$root/scripts/private_display.sh"

cd "$build"
# A test that fails is run up to two more times before it counts: LeakSanitizer's thread tracer can crash in
# its leak check at exit, after the test itself passed ("Tracer caught signal 11"; seen in about one run in six
# of a GL test that also starts python3). Every run is in the output.
if [ $# -eq 0 ]; then
  ctest --output-on-failure --parallel "$(nproc)" --timeout 300 --repeat until-pass:3
else
  ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
fi

# The GL layer's tests again on a core-profile context (the fixed-function ones skip there; the UI toolkit
# and the windows made with it, the application's among them, the show's drawing and the scene's draw with
# fixed-function state and need the compatibility profile). A context refused by a heavily loaded Xvfb is retried once.
if [ $# -eq 0 ]; then
  VESK_GL_TEST_PROFILE=core ctest --output-on-failure --parallel "$(nproc)" --timeout 300 -L gl \
    -LE 'vglui|core_ui|monitoring_view|curve_editor_panel|sorvel_app|gl_sg_drawing|gl_show_render|gl_video' --repeat until-pass:2
fi
