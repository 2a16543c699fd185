#!/usr/bin/env bash
# Builds the map-reader fuzzer (clang's libFuzzer with ASan/UBSan; text starting with '<' goes to
# the TMX reader, the rest to the JSON reader) and runs it seeded with the fixtures in
# tests/data/maps.
#
#   scripts/fuzz-maps.sh [SECONDS]        SECONDS (default 300) with a seed libFuzzer picks (it
#                                         prints "Seed: N"); new corpus entries stay in the build
#                                         folder and grow from run to run
#   FUZZ_SEED=N FUZZ_RUNS=M scripts/fuzz-maps.sh
#                                         exactly M inputs from seed N, starting from the
#                                         repository's fixtures alone: a failure replays with the
#                                         same two numbers
#
# A failing input is written to the build folder as map-crash-*, map-leak-* or map-timeout-*.
set -euo pipefail
seconds=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build/fuzz}
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/tests/fuzz/fuzz_map_reader.cpp" \
  "$root"/maps/tiled_map.cpp "$root"/maps/reading.cpp "$root"/maps/read_json.cpp "$root"/maps/read_tmx.cpp \
  "$root"/maps/write_json.cpp -lpugixml -lz -o "$out/fuzz_map_reader"

options=(-max_len=65536 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/map-")
if [ -n "${FUZZ_SEED:-}" ]; then
  corpus="$out/map-corpus-seed-$FUZZ_SEED"
  rm -rf "$corpus"
  options+=(-seed="$FUZZ_SEED")
else
  corpus="$out/map-corpus"
fi
mkdir -p "$corpus"
find "$root/tests/data/maps" -type f \( -name '*.tmj' -o -name '*.tsj' -o -name '*.tmx' -o -name '*.tsx' \) \
  -exec cp -n {} "$corpus/" \;
if [ -n "${FUZZ_RUNS:-}" ]; then
  options+=(-runs="$FUZZ_RUNS")
else
  options+=(-max_total_time="$seconds")
fi
echo "fuzz: ${options[*]} $corpus"
"$out/fuzz_map_reader" "${options[@]}" "$corpus"
