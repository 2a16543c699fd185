#!/usr/bin/env bash
# Builds the link-reader fuzzer with clang's libFuzzer (and ASan/UBSan) and runs it from the input-script
# fuzzer's seeds and a few links.
#
#   scripts/fuzz-links.sh [SECONDS]        SECONDS (default 300) with a seed libFuzzer picks
#   FUZZ_SEED=N FUZZ_RUNS=M scripts/fuzz-links.sh
#                                          exactly M inputs from seed N, from the repository's seeds
#                                          alone: the same inputs every time
#
# A failing input is written to the build folder as crash-*, leak-* or timeout-*.
set -euo pipefail
seconds=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build/fuzz}
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/tests/fuzz/fuzz_run_link.cpp" "$root/share/run_link.cpp" "$root/share/packed_script.cpp" "$root/platform/input_script.cpp" \
  "$root/output/whole_file.cpp" -lz \
  -o "$out/fuzz_run_link"

options=(-max_len=16384 -print_final_stats=1 -artifact_prefix="$out/link-")
if [ -n "${FUZZ_SEED:-}" ]; then
  corpus="$out/link-corpus-seed-$FUZZ_SEED"
  rm -rf "$corpus"
  options+=(-seed="$FUZZ_SEED")
else
  corpus="$out/link-corpus"
fi
mkdir -p "$corpus"
cp -n "$root"/tests/fuzz/corpus/* "$root"/tests/fuzz/link-corpus/* "$corpus/"
if [ -n "${FUZZ_RUNS:-}" ]; then
  options+=(-runs="$FUZZ_RUNS")
else
  options+=(-max_total_time="$seconds")
fi
echo "fuzz: ${options[*]} $corpus"
"$out/fuzz_run_link" "${options[@]}" "$corpus"
