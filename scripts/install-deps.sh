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
#                                   clang's fuzzer runtime, clang-format, Xvfb, Chromium and its
#                                   npm tooling, mmdebstrap (make fresh-check), the ARM64 cross
#                                   compiler and qemu
# With no argument it installs for `test`.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

build_packages=(
  build-essential cmake pkg-config dpkg-dev xz-utils
  libsdl2-dev libpng-dev zlib1g-dev
  nlohmann-json3-dev libpugixml-dev
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libx11-dev
)
web_packages=(emscripten python3)
# openbox and xprop: a window manager for the window tests, and a way to see that it runs; xdotool:
# keys pressed in a live window (a remapped key from settings.ini); tiled:
# the map editor itself, whose command line converts the levels in the interop tests; mmdebstrap:
# the new Debian system that `make fresh-check` builds the program in; the ARM64 cross compiler and
# qemu's user-mode emulator: the world program built for ARM64 and run on this machine (the cross
# label, scripts/cross-check.sh); clang-format: the layout of the sources, which a quick test checks
# (scripts/format.sh), and git, in which the format script's own test lays out a small repository;
# xdotool: keys pressed into a live window (the settings tests).
test_packages=(libgtest-dev clang clang-format git chromium xvfb xauth x11-utils xdotool openbox tiled python3 mmdebstrap
               g++-aarch64-linux-gnu qemu-user-static)

updated=no

# Where apt reads its sources (apt's own settings: /etc/apt/sources.list and sources.list.d/ unless
# Dir::Etc says otherwise).
eval "$(apt-config shell source_list Dir::Etc::sourcelist/f source_parts Dir::Etc::sourceparts/d)"
source_parts=${source_parts%/}

# `apt-get source` needs deb-src entries: the same archives as the deb entries, for sources. Every
# file counts, whatever its name: sources.list, debian.sources, or the file a bootstrap tool
# wrote (both the one-line and the deb822 formats).
source_files() {
  local f
  for f in "$source_list" "$source_parts"/*.list "$source_parts"/*.sources; do
    if [ -f "$f" ]; then printf '%s\n' "$f"; fi
  done
}

# Whether apt has an enabled deb-src entry already, as apt itself reads the sources (a stanza
# with Enabled: no is none). The list is taken whole before it is searched: grep -q would stop
# reading early and fail apt-get's write under pipefail.
has_source_entries() {
  local kinds
  kinds=$(apt-get indextargets --no-release-info --format '$(TARGET_OF)')
  grep -qx deb-src <<<"$kinds"
}

# The deb-src twin of one file's deb entries on standard output (nothing for a file without any).
source_twin() {
  case "$1" in
    *.sources)
      # deb822: each enabled stanza whose Types has deb is repeated with Types: deb-src. Field
      # names are read as apt reads them, in any case; Enabled takes apt's words for false.
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           {
             n = split($0, lines, "\n"); out = ""; keep = 0
             for (i = 1; i <= n; i++) {
               line = lines[i]; field = tolower(line)
               if (field ~ /^enabled:[[:space:]]*(no|false|without|off|disable)[[:space:]]*$/) { keep = 0; break }
               if (field ~ /^types:/) { if (field ~ /[[:space:]]deb([[:space:]]|$)/) keep = 1; line = "Types: deb-src" }
               out = out line "\n"
             }
             if (keep) printf "%s\n", out
           }' "$1"
      ;;
    *) sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$1" ;;
  esac
}

# Writes quorvale-src.sources or .list beside the entries it copies (whichever formats they are
# in). Fails with one line when there is no deb entry to copy.
write_source_entries() {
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
    echo "install-deps: no enabled deb entry in $source_list or $source_parts/ to derive a deb-src entry from" >&2
    exit 1
  fi
  if [ -n "$deb822" ]; then
    printf '%s' "$deb822" | $sudo tee "$source_parts/quorvale-src.sources" >/dev/null
  fi
  if [ -n "$list" ]; then
    printf '%s' "$list" | $sudo tee "$source_parts/quorvale-src.list" >/dev/null
  fi
}

# Adds the deb-src entries unless apt has some, and reads them. Called as a plain command (not in a
# condition), so that a failing step ends the script under set -e.
add_source_entries() {
  if has_source_entries; then return 0; fi
  write_source_entries
  echo "Added deb-src entries for the sources the builds compile (Chipmunk; the page's libraries)"
  $sudo apt-get update -qq
  updated=yes
}

# deb-src entries that apt has never read (added by hand, or the lists cleaned since) give apt no
# sources to fetch: read them once.
read_source_lists() {
  local known
  known=$(apt-cache showsrc --only-source chipmunk 2>/dev/null || true)
  if [ -z "$known" ] && [ $updated = no ]; then
    $sudo apt-get update -qq
    updated=yes
  fi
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
  local p status
  for p in "$@"; do
    # dpkg-query fails for a package it has never seen: that is an answer here, not an error.
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ]; then missing+=("$p"); fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ $updated = no ]; then
    $sudo apt-get update -qq
    updated=yes
  fi
  echo "Installing: ${missing[*]}"
  # Through env: sudo would not pass DEBIAN_FRONTEND on, and a package's questions would wait.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

main() {
  local what=${1:-test} packages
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
  read_source_lists
  if [ "$what" = build ]; then
    "$here/scripts/web-sources.sh" "$here/build/web-src" chipmunk
  else
    "$here/scripts/web-sources.sh" "$here/build/web-src"
  fi
}

# Sourced (the tests read its functions), it only defines them.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
