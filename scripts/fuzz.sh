#!/usr/bin/env bash
# Builds the input-script fuzzer with clang's libFuzzer (and ASan/UBSan) and runs it for the given
# number of seconds (default 300). New corpus entries go to the build folder, not the repository.
set -euo pipefail
seconds=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build/fuzz}
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/tests/fuzz/fuzz_input_script.cpp" "$root/platform/input_script.cpp" \
  "$root/output/whole_file.cpp" \
  -o "$out/fuzz_input_script"
cp -n "$root"/tests/fuzz/corpus/* "$out/corpus/"
"$out/fuzz_input_script" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 "$out/corpus"
