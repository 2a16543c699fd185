#!/usr/bin/env bash
# Builds the optimised native program into BUILD_DIR (kept between runs, so a rebuild compiles only
# what changed): build-release.sh BUILD_DIR. The tests compare it with the sanitizer build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVALE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target quorvale
