#!/usr/bin/env bash
# Fetches the C and C++ sources the builds compile themselves: Debian's source packages of Chipmunk
# (every build, cmake/chipmunk.cmake), libpng, zlib and pugixml (the WebAssembly build), unpacked
# with the packages' own patches applied, into DEST (default build/web-src).
#   scripts/web-sources.sh [DEST [NAME...]]   NAME: chipmunk, libpng, zlib, pugixml (default: all)
# Each is the installed version when the archive still has it, else the archive's newest of the
# same release. A package already unpacked is kept, so the fetch happens once per folder, and the
# native program and the page compile the same Chipmunk from it.
set -euo pipefail

dest=${1:-build/web-src}
if [ $# -gt 0 ]; then shift; fi
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

# The installed version of a binary package, or nothing when it is not installed.
installed_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }

# The versions of a source package apt knows, newest first.
archive_versions() { apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV -u || true; }

# fetch NAME SOURCE-PACKAGE BINARY-PACKAGE
fetch() {
  local name=$1 source=$2 binary=$3
  [ -f "$dest/$name/.unpacked" ] && return 0
  if ! command -v dpkg-source >/dev/null; then
    echo "web-sources: dpkg-source is missing to unpack $source's source: run scripts/install-deps.sh build" >&2
    exit 1
  fi
  # The installed version first (the build then matches the library on this machine), then every
  # version the archive has, newest first (a security archive may list a source it does not serve).
  local candidates=() version
  version=$(installed_version "$binary")
  [ -n "$version" ] && candidates+=("$version")
  mapfile -t -O ${#candidates[@]} candidates < <(archive_versions "$source")
  if [ ${#candidates[@]} -eq 0 ]; then
    echo "web-sources: apt knows no source package $source (no deb-src entry, or no 'apt-get update' since): run scripts/install-deps.sh build" >&2
    exit 1
  fi
  echo "web-sources: fetching Debian's source of $source into $dest/$name"
  local work log fetched=no candidate
  work=$(mktemp -d "$dest/.fetch-$name.XXXXXX")
  log="$dest/.fetch-$name.log"
  for candidate in "${candidates[@]}"; do
    rm -rf "${work:?}"/*
    if (cd "$work" && apt-get source -qq "$source=$candidate" >/dev/null 2>"$log"); then
      fetched=yes
      break
    fi
  done
  if [ "$fetched" = no ]; then
    echo "web-sources: cannot fetch the source of $source (tried ${candidates[*]}): $(grep -m1 . "$log" || echo 'apt-get source failed')" >&2
    rm -rf "$work" "$log"
    exit 1
  fi
  rm -f "$log"
  local unpacked dsc
  # find stops at the first (-quit): a `| head` would end it early and fail the pipe.
  unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d -print -quit)
  dsc=$(find "$work" -maxdepth 1 -name '*.dsc' -printf '%f\n' -quit)
  if [ -z "$unpacked" ] || [ -z "$dsc" ]; then
    echo "web-sources: apt-get source of $source unpacked nothing in $work" >&2
    exit 1
  fi
  rm -rf "${dest:?}/$name"
  mv "$unpacked" "$dest/$name"
  printf '%s\n' "$dsc" >"$dest/$name/.unpacked"
  rm -rf "$work"
}

# NAME SOURCE-PACKAGE BINARY-PACKAGE (whose installed version is tried first)
packages=(
  "chipmunk chipmunk libchipmunk-dev"
  "libpng libpng1.6 libpng-dev"
  "zlib zlib zlib1g-dev"
  "pugixml pugixml libpugixml-dev"
)
wanted=("$@")
# A name that is none of the packages' would otherwise fetch nothing and succeed.
for name in "${wanted[@]}"; do
  [[ " ${packages[*]%% *} " == *" $name "* ]] ||
    { echo "web-sources: no source named '$name' (chipmunk, libpng, zlib or pugixml)" >&2; exit 2; }
done
for entry in "${packages[@]}"; do
  read -r name source binary <<<"$entry"
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  fetch "$name" "$source" "$binary"
done
