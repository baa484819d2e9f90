# Starts and stops an Xvfb server of the tests' own on a free display. Sourced.

kestrel_start_xvfb() {
  local number=99
  while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do number=$((number + 1)); done
  Xvfb ":${number}" -screen 0 1600x1200x24 -r -nolisten tcp >/dev/null 2>&1 &
  kestrel_xvfb_pid=$!
  export DISPLAY=":${number}"
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start on $DISPLAY" >&2
  return 1
}

kestrel_stop_xvfb() {
  [ -n "${kestrel_xvfb_pid:-}" ] && kill "$kestrel_xvfb_pid" 2>/dev/null && wait "$kestrel_xvfb_pid" 2>/dev/null
  kestrel_xvfb_pid=""
}
