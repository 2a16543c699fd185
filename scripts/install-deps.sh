#!/usr/bin/env bash
# Installs the Debian packages that one kind of work needs, only those that are missing. Quiet when
# everything is present; uses sudo when not run as root.
#
#   scripts/install-deps.sh build   the desktop program: compiler, CMake, the libraries it links and
#                                   what fetches Chipmunk's Debian source, which every build compiles
#                                   (dpkg-dev, and a deb-src entry so that apt can fetch sources)
#   scripts/install-deps.sh web     the page as well: Emscripten and the other sources it compiles
#                                   (libpng's, zlib's and pugixml's)
#   scripts/install-deps.sh test    everything the whole test suite runs: the above, GoogleTest,
#                                   clang's fuzzer runtime, Xvfb, Chromium and its npm tooling
# With no argument it installs for `test`.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

build_packages=(
  build-essential cmake pkg-config dpkg-dev xz-utils
  libsdl2-dev libpng-dev zlib1g-dev
  nlohmann-json3-dev libpugixml-dev
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libx11-dev
)
web_packages=(emscripten python3)
# openbox and xprop: a window manager for the window tests, and a way to see that it runs; tiled:
# the map editor itself, whose command line converts the levels in the interop tests.
test_packages=(libgtest-dev clang chromium xvfb xauth x11-utils openbox tiled python3)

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
  echo "Added deb-src entries for the sources the builds compile (Chipmunk; the page's libraries)"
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

what=${1:-test}
case "$what" in
  build) packages=("${build_packages[@]}") ;;
  web) packages=("${build_packages[@]}" "${web_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${web_packages[@]}" "${test_packages[@]}") ;;
  *) echo "install-deps: unknown kind '$what' (build, web or test)" >&2; exit 2 ;;
esac
if add_source_entries; then
  $sudo apt-get update -qq
  updated=yes
fi
if [ "$what" != build ]; then
  # Node and npm drive the browser tests and the page's build scripts; a node that is already
  # there (Debian's or not) is kept.
  if ! command -v node >/dev/null; then packages+=(nodejs); fi
  if ! command -v npm >/dev/null; then packages+=(npm); fi
fi
install_missing "${packages[@]}"
if [ "$what" = test ]; then
  # The fuzzer links clang's own runtime (libFuzzer and the sanitizers), which comes in a package
  # named after the major version of the clang that is installed.
  install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
  install_test_tooling
fi
