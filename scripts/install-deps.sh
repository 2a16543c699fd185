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
#                                   clang's fuzzer runtime, Xvfb, Chromium and its npm tooling, the
#                                   ARM64 cross compiler and qemu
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
# the map editor itself, whose command line converts the levels in the interop tests; the ARM64
# cross compiler and qemu's user-mode emulator: the world program built for ARM64 and run on this
# machine (the cross label, scripts/cross-check.sh).
test_packages=(libgtest-dev clang chromium xvfb xauth x11-utils openbox tiled python3
               g++-aarch64-linux-gnu qemu-user-static)

updated=no

# `apt-get source` needs deb-src entries: the same archives as the deb entries, for sources. Every
# enabled file counts, whatever its name: sources.list, debian.sources, or the file a bootstrap tool
# wrote (both the one-line and the deb822 formats).
source_files() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && printf '%s\n' "$f"
  done
  return 0
}

has_source_entries() {
  local f
  while IFS= read -r f; do
    grep -qs -e '^Types:.*deb-src' -e '^[[:space:]]*deb-src[[:space:]]' "$f" && return 0
  done < <(source_files)
  return 1
}

# The deb-src twin of one file's deb entries on standard output (nothing for a file without any).
source_twin() {
  case "$1" in
    *.sources)
      # deb822: each stanza whose Types has deb is repeated with Types: deb-src.
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           {
             n = split($0, lines, "\n"); out = ""; keep = 0
             for (i = 1; i <= n; i++) {
               line = lines[i]
               if (line ~ /^[Ee]nabled:[[:space:]]*no/) { keep = 0; out = ""; break }
               if (line ~ /^Types:/) { if (line ~ /[[:space:]]deb([[:space:]]|$)/) keep = 1; line = "Types: deb-src" }
               out = out line "\n"
             }
             if (keep) printf "%s\n", out
           }' "$1"
      ;;
    *) sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$1" ;;
  esac
}

# Writes quorvale-src.sources or .list beside the entries it copies, unless deb-src entries are
# there already. Called as a plain command (not in a condition), so that a failing step ends the
# script under set -e.
add_source_entries() {
  if has_source_entries; then return 0; fi
  local f twin list="" deb822=""
  while IFS= read -r f; do
    twin=$(source_twin "$f")
    [ -n "$twin" ] || continue
    case "$f" in
      *.sources) deb822+="$twin"$'\n' ;;
      *) list+="$twin"$'\n' ;;
    esac
  done < <(source_files)
  if [ -z "$list$deb822" ]; then
    echo "install-deps: no enabled deb entry in /etc/apt/sources.list or /etc/apt/sources.list.d/ to derive a deb-src entry from" >&2
    exit 1
  fi
  if [ -n "$deb822" ]; then
    printf '%s' "$deb822" | $sudo tee /etc/apt/sources.list.d/quorvale-src.sources >/dev/null
  fi
  if [ -n "$list" ]; then
    printf '%s' "$list" | $sudo tee /etc/apt/sources.list.d/quorvale-src.list >/dev/null
  fi
  echo "Added deb-src entries for the sources the builds compile (Chipmunk; the page's libraries)"
  $sudo apt-get update -qq
  updated=yes
}

# The browser tests' npm packages (puppeteer-core, no browser download), as locked.
install_test_tooling() {
  local dir=$here/tests/web
  if [ ! -d "$dir/node_modules/puppeteer-core" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing the browser tests' npm packages"
    (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}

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
add_source_entries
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
# The sources every build compiles, fetched now so that configuring a build never downloads:
# Chipmunk for every build, libpng's, zlib's and pugixml's for the page, into the folder CMake reads.
if [ "$what" = build ]; then
  "$here/scripts/web-sources.sh" "$here/build/web-src" chipmunk
else
  "$here/scripts/web-sources.sh" "$here/build/web-src"
fi
