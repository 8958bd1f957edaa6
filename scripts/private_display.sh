# Sourced by the scripts that run GL programs: when no X display is set, starts a private Xvfb on the first
# free display from :90 on, exports DISPLAY and stops the server when the calling script exits. The Xvfb runs in
# a session of its own: a Ctrl-C at the terminal reaches the program that draws on it, not the display under it.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    setsid Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  done
fi
