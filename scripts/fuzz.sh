#!/usr/bin/env bash
# Builds the input-script fuzzer with clang's libFuzzer (and ASan/UBSan) and runs it.
#
#   scripts/fuzz.sh [SECONDS]              SECONDS (default 300) with a seed libFuzzer picks (it
#                                          prints "Seed: N"); new corpus entries stay in the build
#                                          folder and grow from run to run
#   FUZZ_SEED=N FUZZ_RUNS=M scripts/fuzz.sh
#                                          exactly M inputs from seed N, starting from the
#                                          repository's corpus alone: the same inputs every time,
#                                          so a failure replays with the same two numbers
#
# A failing input is written to the build folder as crash-*, leak-* or timeout-*.
set -euo pipefail
seconds=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build/fuzz}
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/tests/fuzz/fuzz_input_script.cpp" "$root/platform/input_script.cpp" \
  "$root/output/whole_file.cpp" \
  -o "$out/fuzz_input_script"

options=(-max_len=16384 -print_final_stats=1 -artifact_prefix="$out/")
if [ -n "${FUZZ_SEED:-}" ]; then
  corpus="$out/corpus-seed-$FUZZ_SEED"
  rm -rf "$corpus"
  options+=(-seed="$FUZZ_SEED")
else
  corpus="$out/corpus"
fi
mkdir -p "$corpus"
cp -n "$root"/tests/fuzz/corpus/* "$corpus/"
if [ -n "${FUZZ_RUNS:-}" ]; then
  options+=(-runs="$FUZZ_RUNS")
else
  options+=(-max_total_time="$seconds")
fi
echo "fuzz: ${options[*]} $corpus"
"$out/fuzz_input_script" "${options[@]}" "$corpus"
