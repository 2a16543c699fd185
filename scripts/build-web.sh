#!/usr/bin/env bash
# Builds the browser page with Emscripten: build-web.sh BUILD_DIR OUT_DIR [SOURCES_DIR]
# SOURCES_DIR (default build/web-src) holds Debian's sources of Chipmunk, libpng and zlib
# (scripts/web-sources.sh fetches them once); BUILD_DIR keeps their compiled libraries, so a
# rebuild compiles only what changed. OUT_DIR receives index.html, quorvale.js and quorvale.wasm.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}
out=${2:?output folder}
sources=${3:-$here/build/web-src}
mkdir -p "$out"
out=$(cd "$out" && pwd)

"$here/scripts/web-sources.sh" "$sources"
sources=$(cd "$sources" && pwd)
# Emscripten's tools need Debian's node modules when the node on PATH is not Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DQUORVALE_WEB_SOURCES="$sources" -DQUORVALE_WEB_OUT="$out" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target quorvale
