#!/usr/bin/env bash
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# The source release: scripts/package --source gives the same bytes twice, holds the commit's
# tracked files and nothing else, and builds with the README's commands once unpacked, its unit
# tests passing.
# Usage: tests/install/source_test.sh (in a git checkout; DISPLAY set)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

tarball="$("$root/scripts/package" --source "$work/first" | tail -n 1)"
again="$("$root/scripts/package" --source "$work/again" | tail -n 1)"
cmp -s "$tarball" "$again" || fail "two source releases of the same commit differ"
echo "ok: $(basename "$tarball") twice, the same bytes"

name="$(basename "$tarball" .tar.gz)"
tar -tzf "$tarball" | grep -v '/$' | sed "s|^$name/||" | sort > "$work/released"
git -C "$root" ls-files | sort > "$work/tracked"
diff "$work/tracked" "$work/released" > "$work/difference" ||
  fail "the source release is not the commit's tracked files: $(cat "$work/difference")"
echo "ok: $(basename "$tarball") holds the $(wc -l < "$work/released") tracked files alone"

# The README's "Building by hand", with the job count given.
tar -xzf "$tarball" -C "$work"
cd "$work/$name"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$(nproc)" > /dev/null
ctest --test-dir build -L unit -j "$(nproc)" > "$work/ctest" 2>&1 || fail "unit tests of the unpacked release: $(tail -20 "$work/ctest")"
printf 'x' | timeout 30 build/kestrel4 > "$work/output" || fail "build/kestrel4 of the unpacked release failed"
grep -q 'First, just a triangle' "$work/output" || fail "build/kestrel4 of the unpacked release printed no first prompt"
echo "ok: the unpacked release builds with the README's commands; $(grep -o '[0-9]*% tests passed.*' "$work/ctest" || tail -1 "$work/ctest")"
