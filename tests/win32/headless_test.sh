#!/usr/bin/env bash
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# kestrel4-headless.exe under wine against the Linux program: the same bytes in every file it
# writes (the final picture, the pictures at the waits, the recording at a pace), on standard
# output and standard error, and the same exit codes, also for a refused command line and for a
# recording that cannot be written (a missing folder, a folder at its path).
# Usage: headless_test.sh KESTREL4_HEADLESS_EXE LINUX_HEADLESS   (WINEPREFIX set by the caller)
set -euo pipefail
: "${WINEPREFIX:?the wine prefix to run in}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
windows="$(realpath "$1")" linux="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# Runs one case in work/NAME/{windows,linux}: each side's files, out, err and status.
compare() {
  local name="$1" side
  shift
  for side in windows linux; do
    mkdir -p "$work/$name/$side"
    [ "$name" != folder-in-the-way ] || mkdir "$work/$name/$side/run.gif"
    (
      cd "$work/$name/$side"
      status=0
      if [ "$side" = windows ]; then
        timeout -s KILL 120 wine "$windows" "$@" >out 2>err || status=$?
      else
        "$linux" "$@" >out 2>err || status=$?
      fi
      echo "$status" >status
    )
  done
  # A message that names a file names it absolute: each side's own folder, in its own form.
  local windows_folder
  windows_folder="$(timeout 60 winepath -w "$work/$name/windows")"
  FOLDER="$windows_folder\\" perl -pi -e 's/\Q$ENV{FOLDER}\E/FOLDER\//g' "$work/$name/windows/err"
  FOLDER="$work/$name/linux/" perl -pi -e 's/\Q$ENV{FOLDER}\E/FOLDER\//g' "$work/$name/linux/err"
  if diff -r "$work/$name/windows" "$work/$name/linux" >"$work/$name.diff"; then
    echo "ok: $name ($(ls "$work/$name/linux" | wc -l) files, exit code $(cat "$work/$name/linux/status"))"
  else
    echo "FAILED: $name differs:" >&2
    head -20 "$work/$name.diff" >&2
    failures=$((failures + 1))
  fi
}

compare pictures --picture final.png --wait-pictures .
compare recording --record run.gif --pace 2000
compare help --help
compare refused --pace 2000
compare unwritable --record missing/run.gif
compare folder-in-the-way --record run.gif
compare one-name-twice --record run.gif --picture ./run.gif
[ "$failures" -eq 0 ]
