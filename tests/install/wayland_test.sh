#!/usr/bin/env bash
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# kestrel4 under Wayland: a weston of its own, kestrel4 with SDL_VIDEODRIVER=wayland and no X
# server, its standard input a pipe that stays open and its standard output a file. Its window is
# open and its first prompt reached when the prompt's bytes reach the file (without a display it
# reports "Illegal function call" instead); SIGTERM then ends it with exit code 0.
# Weston runs on its X11 backend, in the X server that DISPLAY names: Debian 12's SDL 2.26.5 ends
# with a segmentation fault in SDL_Init against weston 10's headless backend, which has no seat.
# Usage: tests/install/wayland_test.sh PROGRAM (DISPLAY set)
set -euo pipefail
program="$(realpath "$1")"
work="$(mktemp -d)"
chmod 700 "$work"
compositor=""
kestrel=""
stop() {
  [ -z "$kestrel" ] || kill -KILL "$kestrel" 2>/dev/null || true
  [ -z "$compositor" ] || kill -TERM "$compositor" 2>/dev/null || true
  exec 3>&- || true
  rm -rf "$work"
}
trap stop EXIT

fail() {
  echo "FAILED: $*" >&2
  [ ! -s "$work/errors" ] || sed 's/^/  kestrel4: /' "$work/errors" >&2
  exit 1
}

# Waits up to ten seconds for the command to succeed.
wait_for() {
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

export XDG_RUNTIME_DIR="$work"
[ -n "${DISPLAY:-}" ] || fail "weston needs an X server: DISPLAY is not set"
weston --backend=x11-backend.so --socket=kestrel-wayland --idle-time=0 > "$work/weston.log" 2>&1 &
compositor=$!
wait_for test -S "$work/kestrel-wayland" || fail "weston did not start: $(tail -5 "$work/weston.log")"

mkfifo "$work/input"
env -u DISPLAY SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=kestrel-wayland \
  "$program" < "$work/input" > "$work/output" 2> "$work/errors" &
kestrel=$!
exec 3> "$work/input"  # held open and never written: the first prompt waits for its byte
wait_for grep -q 'Hit any key to start' "$work/output" ||
  fail "no first prompt from kestrel4 under Wayland: $(od -c "$work/output" | head -5)"
grep -q 'Illegal function call' "$work/output" && fail "kestrel4 found no display under Wayland"

kill -TERM "$kestrel"
status=0
wait "$kestrel" || status=$?
kestrel=""
[ "$status" -eq 0 ] || fail "kestrel4 under Wayland ended on SIGTERM with exit code $status"
echo "ok: kestrel4 under weston's Wayland, no X server, showed its first prompt and ended on SIGTERM with 0"
