# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash

# Shared by the scripts: installs what is missing, then builds. Sourced, not run.

kestrel_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

kestrel_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages named in the arguments that are not installed yet.
kestrel_install() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  kestrel_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  kestrel_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

kestrel_build_packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev zlib1g-dev unifont)
# The tests, the benchmarks and the fuzz targets compare pictures and read PNGs back with libpng.
kestrel_picture_check_packages=(libpng-dev)
# What else build/'s tests need to build, and the unit tests to run (the window tests' X tools
# are scripts/test's).
kestrel_test_build_packages=(libgtest-dev libgmock-dev libgif-dev libxtst-dev libxfixes-dev python3-pil)

# Configures and builds into the given directory with the given extra CMake arguments.
kestrel_build() {
  local dir="$1"; shift
  cmake -S "$kestrel_root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# build/, shared by scripts/run, scripts/test, scripts/picture and the commands that CONTRIBUTING
# runs in it: one configuration, whichever made it last, and every option set, so that one made
# by hand before keeps none of its own. It is the build that is packaged: Release with Debian's
# hardening flags, with the tests.
kestrel_build_main() {
  local flags hardened
  kestrel_install "${kestrel_build_packages[@]}" "${kestrel_picture_check_packages[@]}" "${kestrel_test_build_packages[@]}"
  flags="$(kestrel_hardened_flags "$kestrel_root/build")"
  mapfile -t hardened <<<"$flags"
  kestrel_build "$kestrel_root/build" -DCMAKE_BUILD_TYPE=Release "${hardened[@]}" -DKESTREL_BUILD_SDL=ON \
    -DKESTREL_BUILD_TESTS=ON -DKESTREL_BUILD_BENCH=OFF -DKESTREL_BUILD_FUZZ=OFF -DKESTREL_SANITIZE=OFF
}

# The CMake arguments of a hardened build into the given directory, as Debian builds its packages:
# dpkg-buildflags with every hardening feature (stack protector, fortify, format checks, relro,
# bindnow; PIE is the compiler's default). Its -g -O2 are left out (the build type sets the
# optimisation and the package is stripped), and its prefix map, which names the current
# directory, gives way to maps of the source and the build tree, so that no build path reaches
# the binary. The flags are one string to CMake: a path with white space in it is refused.
kestrel_hardened_flags() {
  local dir flags=() word maps
  dir="$(realpath -m "$1")"
  maps="$(kestrel_prefix_maps "$dir")" || return 1
  for word in $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS) \
    $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS); do
    case "$word" in -g | -O2 | -ffile-prefix-map=*) ;; *) flags+=("$word") ;; esac
  done
  echo "-DCMAKE_CXX_FLAGS=${flags[*]} $maps"
  echo "-DCMAKE_EXE_LINKER_FLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"
}

# The compiler's maps of the source tree and the given build tree (an absolute path) to relative
# names, so that no build path (__FILE__ included) reaches a binary; refused for a path with white
# space in it, as CMake takes the flags as one string.
kestrel_prefix_maps() {
  case "$kestrel_root$1" in
    *[[:space:]]*) echo "kestrel_prefix_maps: white space in '$kestrel_root' or '$1'" >&2; return 1 ;;
  esac
  echo "-ffile-prefix-map=$kestrel_root=. -ffile-prefix-map=$1=build"
}

# The web build: emscripten for the page, Node for its server, its tests and its figures (npm is
# part of some Node packages and a package of its own in Debian's).
kestrel_install_web() {
  kestrel_install emscripten nodejs
  command -v npm >/dev/null || kestrel_install npm
}

# Builds the page into build-web/: make_font and make_icon natively (they run at build time), then
# the rest with emscripten into build-web-cmake/, which gathers the site, and once more without
# Asyncify into build-web-jspi/ (kestrel4-jspi.js and .wasm); then publishes it with
# its source release into build-web/, the service worker last (platform/web/publish_site.cmake).
kestrel_build_web() {
  local host="$kestrel_root/build-web-host" cross="$kestrel_root/build-web-cmake" site="$kestrel_root/build-web"
  local suspending="$kestrel_root/build-web-jspi"
  local maps
  maps="$(kestrel_prefix_maps "$cross")" || return 1
  cmake -S "$kestrel_root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DKESTREL_BUILD_SDL=OFF -DKESTREL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$host" --target make_font make_icon -j "$(nproc)" >/dev/null
  # Emscripten's optimiser finds Debian's acorn only through NODE_PATH. Its cache of built system
  # libraries must be writable: without root, a copy of the installed one in the build tree.
  export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
  local system_cache=/usr/share/emscripten/cache
  if [ ! -w "$system_cache" ] && [ -z "${EM_CACHE:-}" ]; then
    export EM_CACHE="$cross/emscripten-cache"
    [ -d "$EM_CACHE" ] || { mkdir -p "$cross"; cp -r "$system_cache" "$EM_CACHE"; }
  fi
  emcmake cmake -S "$kestrel_root" -B "$cross" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=$maps" \
    -DKESTREL_HOST_MAKE_FONT="$host/tools/make_font" -DKESTREL_HOST_MAKE_ICON="$host/tools/make_icon" >/dev/null
  cmake --build "$cross" -j "$(nproc)"
  # The same program for browsers with JSPI, a tree of its own: every room compiles again with
  # wasm's exceptions. The page picks one of the two when it loads.
  maps="$(kestrel_prefix_maps "$suspending")" || return 1
  emcmake cmake -S "$kestrel_root" -B "$suspending" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=$maps" \
    -DKESTREL_WEB_SUSPENDING=ON -DKESTREL_HOST_MAKE_FONT="$host/tools/make_font" \
    -DKESTREL_HOST_MAKE_ICON="$host/tools/make_icon" >/dev/null
  cmake --build "$suspending" --target kestrel4 -j "$(nproc)"
  # Staged beside build-web/, on its file system, so that publishing moves each file in whole.
  local staged="$cross/publishing"
  rm -rf "$staged"
  cp -r "$cross/site" "$staged"
  cp "$suspending/startup/kestrel4-jspi.js" "$suspending/startup/kestrel4-jspi.wasm" "$staged"
  # The page is a binary too: its licence (gathered by the build) and its source go with it, and
  # its footer links to both.
  "$kestrel_root/scripts/package" --source "$staged" >/dev/null ||
    echo "kestrel_build_web: build-web/ has no source release (not a git checkout)" >&2
  cmake -DSTAGED="$staged" -DSITE="$site" -DTEMPLATE="$kestrel_root/platform/web/page/service-worker.js.in" \
    -P "$kestrel_root/platform/web/publish_site.cmake"
}

# The Windows build: Debian's mingw-w64 with its zlib, and wine to run what it makes.
kestrel_win32_packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine wine64)

# Its own wine prefix, quiet, with no Mono or Gecko to offer: set before the cross build, whose
# test discovery runs the test programs under wine.
kestrel_wine_environment() {
  export WINEPREFIX="${WINEPREFIX:-$kestrel_root/build-win32-wine}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  [ -e "$WINEPREFIX/system.reg" ] || timeout 120 wineboot -i >/dev/null 2>&1
  # One server for all the programs that follow: one that ends as its last client goes raced the
  # next test's start under ctest -j ("wine client error: recvmsg: Connection reset by peer").
  # 2: a server runs already. tests/win32/window_test.sh ends it. Its helpers (services.exe and
  # the rest) start here, on /dev/null: started by a test, they would hold its output pipe open,
  # and ctest would wait for them as long as the server lives.
  timeout 60 wineserver -p || [ $? -eq 2 ]
  timeout 120 wine cmd.exe /c exit </dev/null >/dev/null 2>&1
}

# Builds the Windows programs into the given directory (default build-win32/) with the given
# extra CMake arguments: make_font and make_icon natively first (they run at build time), into
# build-win32-host/. Source and build paths are mapped away, as in the hardened build.
kestrel_build_win32() {
  local cross="${1:-$kestrel_root/build-win32}" host="$kestrel_root/build-win32-host"
  shift || true
  cmake -S "$kestrel_root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DKESTREL_BUILD_SDL=OFF -DKESTREL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$host" --target make_font make_icon -j "$(nproc)" >/dev/null
  cross="$(realpath -m "$cross")"
  cmake -S "$kestrel_root" -B "$cross" -DCMAKE_TOOLCHAIN_FILE="$kestrel_root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKESTREL_HOST_MAKE_FONT="$host/tools/make_font" \
    -DKESTREL_HOST_MAKE_ICON="$host/tools/make_icon" \
    "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$kestrel_root=. -ffile-prefix-map=$cross=build" "$@" >/dev/null
  cmake --build "$cross" -j "$(nproc)"
}
