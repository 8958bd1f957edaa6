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

# intercept_tls_get_addr=0: the leak check does not walk the dynamic TLS records the sanitizer keeps from
# __tls_get_addr. In some GL test programs one of them was stale by the time of the check ("DTLS 25 at
# 0x000000001822-…"), and the check's thread tracer crashed reading it ("Tracer caught signal 11") after the
# tests had passed. Without the records a block held only by dynamic TLS would be reported, not missed; the
# suite reports none.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
# GL tests need an X display: start a private Xvfb when none is set.
. "$root/scripts/private_display.sh"

cd "$build"
# A test that fails is run up to two more times before it counts (a loaded machine can refuse a GL context);
# every run is in the output.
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
