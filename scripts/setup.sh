# Shared by scripts/run, scripts/test and scripts/bench: installs what is missing, then builds.
# Sourced, not run: the caller sets KESTREL_PACKAGES and calls kestrel_install, kestrel_build.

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

kestrel_build_packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev libpng-dev unifont)

# Configures and builds into the given directory with the given extra CMake arguments.
kestrel_build() {
  local dir="$1"; shift
  cmake -S "$kestrel_root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
