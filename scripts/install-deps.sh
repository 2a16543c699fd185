#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Quorvale need, only those that
# are missing. Quiet when everything is present; uses sudo when not run as root.
# The browser build adds: Emscripten, the source-package entry (deb-src) that lets it fetch the
# sources of Chipmunk, libpng and zlib, Chromium for its tests, and their npm tooling.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

packages=(
  build-essential cmake pkg-config
  libgtest-dev
  libchipmunk-dev libsdl2-dev libpng-dev zlib1g-dev
  nlohmann-json3-dev libpugixml-dev
  tiled
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  clang
  emscripten dpkg-dev xz-utils chromium xvfb xauth python3
)
# Node and npm drive the browser tests; a node that is already there (Debian's or not) is kept.
if ! command -v node >/dev/null; then packages+=(nodejs); fi
if ! command -v npm >/dev/null; then packages+=(npm); fi

# `apt-get source` needs deb-src entries: the same archives as the deb entries, for sources.
add_source_entries() {
  if grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 1
  fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee /etc/apt/sources.list.d/quorvale-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/quorvale-src.list >/dev/null
  else
    echo "install-deps: no Debian archive entry to derive a deb-src entry from" >&2
    exit 1
  fi
  echo "Added deb-src entries for the browser build's sources"
}

# The browser tests' npm packages (puppeteer-core, no browser download), as locked.
install_test_tooling() {
  local dir=$here/tests/web
  if [ ! -d "$dir/node_modules/puppeteer-core" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing the browser tests' npm packages"
    (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}

updated=no
# Installs whichever of the given packages are not installed yet.
install_missing() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ $updated = no ]; then
    $sudo apt-get update -qq
    updated=yes
  fi
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

if add_source_entries; then
  $sudo apt-get update -qq
  updated=yes
fi
install_missing "${packages[@]}"
# The fuzzer links clang's own runtime (libFuzzer and the sanitizers), which comes in a package
# named after the major version of the clang that is installed.
install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
install_test_tooling
