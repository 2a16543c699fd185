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
shift || true
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

installed_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

# fetch NAME SOURCE-PACKAGE BINARY-PACKAGE
fetch() {
  local name=$1 source=$2 binary=$3
  [ -f "$dest/$name/.unpacked" ] && return 0
  local version work
  version=$(installed_version "$binary")
  work=$(mktemp -d "$dest/.fetch-$name.XXXXXX")
  # The installed version first, then any version the archive has, newest first (a security
  # archive may list a source it does not serve).
  local candidates=("$version")
  mapfile -t -O 1 candidates < <(apt-cache showsrc "$source" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV)
  candidates[0]=$version
  local fetched=no candidate
  for candidate in "${candidates[@]}"; do
    [ -n "$candidate" ] || continue
    rm -rf "${work:?}"/*
    if (cd "$work" && apt-get source -qq "$source=$candidate" >/dev/null 2>"$work/../.fetch-$name.log"); then
      fetched=yes
      break
    fi
  done
  if [ "$fetched" = no ]; then
    echo "web-sources: cannot fetch the source of $source (wanted ${version:-any version}; is there a deb-src entry? scripts/install-deps.sh adds one)" >&2
    sed -n '1,5p' "$dest/.fetch-$name.log" >&2
    rm -rf "$work"
    exit 1
  fi
  rm -f "$dest/.fetch-$name.log"
  local unpacked
  unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  rm -rf "${dest:?}/$name"
  mv "$unpacked" "$dest/$name"
  ls "$work"/*.dsc | xargs -n1 basename > "$dest/$name/.unpacked"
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
for entry in "${packages[@]}"; do
  read -r name source binary <<<"$entry"
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  fetch "$name" "$source" "$binary"
done
