# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash

# Starts and stops the window tests' own X servers on free displays. Sourced.
# DISPLAY gets a bare 1600x1200 Xvfb, where SDL focuses its own window; KESTREL_WM_DISPLAY a second
# one of 1280x1024 with openbox, for fullscreen as a window manager gives it, at the whole scale 2.
# -r: no key repeat; -noreset: no reset when the last client leaves, which between two tests would
# refuse the next connection a moment. Tests that need other screens start their own.

kestrel_xvfb_pids=()

kestrel_free_display() {
  local number=99
  while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do number=$((number + 1)); done
  echo ":${number}"
}

# Waits up to 10 s for the command to succeed.
kestrel_wait_for() {
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Display, screen size.
kestrel_start_server() {
  Xvfb "$1" -screen 0 "$2x24" -r -noreset -nolisten tcp >/dev/null 2>&1 &
  kestrel_xvfb_pids+=($!)
  kestrel_wait_for env DISPLAY="$1" xdpyinfo || { echo "Xvfb did not start on $1" >&2; return 1; }
}

kestrel_window_manager_ready() {
  DISPLAY="$1" xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

kestrel_start_xvfb() {
  local bare managed
  bare="$(kestrel_free_display)"
  kestrel_start_server "$bare" 1600x1200 || return 1
  export DISPLAY="$bare"
  if ! command -v openbox >/dev/null; then
    echo "openbox is missing: the fullscreen tests will be skipped" >&2
    return 0
  fi
  managed="$(kestrel_free_display)"
  kestrel_start_server "$managed" 1280x1024 || return 1
  DISPLAY="$managed" openbox >/dev/null 2>&1 &
  kestrel_xvfb_pids+=($!)
  kestrel_wait_for kestrel_window_manager_ready "$managed" || { echo "openbox did not start on $managed" >&2; return 1; }
  export KESTREL_WM_DISPLAY="$managed"
}

kestrel_stop_xvfb() {
  local index
  for ((index = ${#kestrel_xvfb_pids[@]} - 1; index >= 0; index--)); do
    kill "${kestrel_xvfb_pids[index]}" 2>/dev/null && wait "${kestrel_xvfb_pids[index]}" 2>/dev/null
  done
  kestrel_xvfb_pids=()
  return 0
}
