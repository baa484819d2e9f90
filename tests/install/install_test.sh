#!/usr/bin/env bash
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# The installed program, checked by the tools made for each of its files: cmake --install into a
# temporary prefix, then the Debian package that scripts/package makes from the same build, each
# program run with its standard input and output redirected.
# Usage: tests/install/install_test.sh BUILD_DIR (a Release build of kestrel4; DISPLAY set)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# One byte of input passes the first prompt; the triangle stage's first poll then meets the end of
# the input. The prompts and the spaces that erase them go out as bytes, each line ended by CR LF.
printf 'First, just a triangle\r\nHit any key to start\r\n%22s\r\n%20s\r\n' '' '' > "$work/expected"

check_redirected_run() {
  local program="$1" status=0
  printf 'x' | timeout 30 "$program" > "$work/output" 2> "$work/errors" || status=$?
  [ "$status" -eq 0 ] || fail "$program with redirected input and output: exit status $status: $(cat "$work/errors")"
  cmp -s "$work/expected" "$work/output" ||
    fail "$program wrote $(od -c "$work/output" | head -20), not $(od -c "$work/expected")"
  echo "ok: $program, redirected console byte for byte"
}

# The options as --help lists them: the names at the start of its indented option lines.
help_options() {
  "$1" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' | grep -oE -- '--?[[:alnum:]][[:alnum:]-]*' | sort -u
}

# The options that the page's OPTIONS section names in its item tags.
page_options() {
  MANWIDTH=80 man -l "$1" 2>/dev/null | awk '/^OPTIONS$/ { inside = 1; next } /^[A-Z][A-Z ]*$/ { inside = 0 } inside' |
    grep -E '^       -' | grep -oE -- '--?[[:alnum:]][[:alnum:]-]*' | sort -u
}

check_manual_page() {
  local page="$1" program="$2" warnings missing
  warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man --warnings on $page: $warnings"
  help_options "$program" > "$work/help-options"
  grep -qx -- '--help' "$work/help-options" || fail "no options read from $program --help"
  page_options "$page" > "$work/page-options"
  missing="$(comm -23 "$work/help-options" "$work/page-options")"
  [ -z "$missing" ] || fail "$page has no entry for these options of --help: $missing"
  echo "ok: $page, no warnings, an entry for each of $(tr '\n' ' ' < "$work/help-options")"
}

# The installed tree as a software centre reads it: the metainfo file named after its id, the
# desktop entry it launches.
check_tree() {
  local report
  report="$(appstreamcli validate-tree --no-net "$1" 2>&1)" || fail "appstreamcli validate-tree $1: $report"
  echo "ok: appstreamcli validate-tree $1: $(tail -n 1 <<<"$report")"
}

check_icons() {
  local icons="$1" size found colours
  for size in 32 64 128 256; do
    found="$(identify -format '%m %wx%h' "$icons/${size}x${size}/apps/kestrel4.png")"
    [ "$found" = "PNG ${size}x${size}" ] || fail "icon ${size}x${size} reads back as '$found'"
    colours="$(identify -format '%k' "$icons/${size}x${size}/apps/kestrel4.png")"
    [ "$colours" -ge 8 ] || fail "icon ${size}x${size} has $colours colours: no triangle in it"
  done
  echo "ok: icons 32, 64, 128 and 256 read back as PNGs of their sizes"
}

version="$("$build/kestrel4" --version | sed -n 's/^kestrel4 //p')"
[ -n "$version" ] || fail "kestrel4 --version names no version"

echo "== cmake --install into a temporary prefix"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
(cd "$prefix" && find . -type f | sort)
check_redirected_run "$prefix/bin/kestrel4"

desktop="$prefix/share/applications/kestrel4.desktop"
report="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Exec=kestrel4 --window-console' "$desktop" || fail "$desktop does not run kestrel4 --window-console"
echo "ok: $desktop, desktop-file-validate silent"

metainfo=("$prefix"/share/metainfo/*)
[ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] || fail "not one file in share/metainfo: ${metainfo[*]}"
report="$(appstreamcli validate --no-net "${metainfo[0]}" 2>&1)" || fail "appstreamcli validate: $report"
grep -q "<release version=\"$version\"" "${metainfo[0]}" || fail "${metainfo[0]} does not release version $version"
echo "ok: ${metainfo[0]}, $report"
check_tree "$prefix"

check_manual_page "$prefix/share/man/man6/kestrel4.6" "$prefix/bin/kestrel4"
check_icons "$prefix/share/icons/hicolor"
[ -f "$prefix/share/doc/kestrel4/README.md" ] || fail "no README in share/doc/kestrel4"

echo "== the Debian package"
deb="$("$root/scripts/package" "$build" 2>/dev/null | tail -n 1)"
[ "$(basename "$deb")" = "kestrel4_${version}_$(dpkg --print-architecture).deb" ] || fail "package named '$deb'"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || fail "the package's dependencies name no SDL: $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Recommends)" = libdecor-0-plugin-1-cairo ] || fail "the package does not recommend libdecor's plugin"
lintian --fail-on error,warning --display-info "$deb" > "$work/lintian" 2>/dev/null ||
  fail "lintian found errors or warnings in $deb: $(cat "$work/lintian")"
# The hardened build leaves none of the infos that an unhardened or half-stripped binary gets.
! grep -E 'hardening-no-|binary-has-unneeded-section' "$work/lintian" || fail "lintian: $deb is not hardened"
echo "ok: $deb, lintian without errors or warnings; its infos: $(sed -n 's/^I: kestrel4: //p' "$work/lintian" | tr '\n' ';')"
dpkg-deb -x "$deb" "$work/deb"
# Debian 12's C start files carry no control-flow (CET) property, so no program linked on it
# has one: that one check is left out.
hardening-check --nocfprotection "$work/deb/usr/bin/kestrel4" > "$work/hardening" ||
  fail "hardening-check: $(cat "$work/hardening")"
echo "ok: the packaged kestrel4 passes hardening-check"
[ -f "$work/deb/usr/share/applications/kestrel4.desktop" ] || fail "the package has no /usr/share/applications/kestrel4.desktop"
check_tree "$work/deb/usr"
check_redirected_run "$work/deb/usr/bin/kestrel4"
check_manual_page "$work/deb/usr/share/man/man6/kestrel4.6.gz" "$work/deb/usr/bin/kestrel4"
