#!/usr/bin/env bash
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# The window tests of kestrel4.exe: an Xvfb of their own at 1600x1024 with openbox (a window
# manager, as on a desktop; 2x fits with its frame, and fullscreen is a whole 2x), wine in the
# prefix that the caller gives in WINEPREFIX, then window_test.py.
# Usage: window_test.sh KESTREL4_EXE LINUX_HEADLESS LINUX_KESTREL4
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/xvfb.sh"
: "${WINEPREFIX:?the wine prefix to run in}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work="$(mktemp -d)"
cleanup() {
  # The wine server of the prefix goes with the test: nothing of the run lingers.
  timeout 20 wineserver -k 2>/dev/null || true
  kestrel_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

display="$(kestrel_free_display)"
kestrel_start_server "$display" 1600x1024
DISPLAY="$display" openbox >/dev/null 2>&1 &
kestrel_xvfb_pids+=($!)
kestrel_wait_for kestrel_window_manager_ready "$display" || { echo "openbox did not start on $display" >&2; exit 1; }
export DISPLAY="$display"
# One wine server for every case, started here on this display: one that the unit tests left
# running has its desktop without any display, where every window fails (CreateWindowEx: 1400).
timeout 20 wineserver -k 2>/dev/null || true
timeout 20 wineserver -w
timeout 60 wineserver -p
timeout 120 wineboot -u >/dev/null 2>&1 || true
/usr/bin/python3 "$here/window_test.py" "$1" "$2" "$3" "$work" "${@:4}"
