#!/usr/bin/env bash
# Builds the map-reader fuzzers (clang's libFuzzer with ASan/UBSan; one for Tiled JSON, one for
# TMX) and runs each on its corpus, seeded with the fixtures in tests/data/maps.
#
#   scripts/fuzz-maps.sh [SECONDS]        SECONDS (default 300) each, libFuzzer's own seed
#   FUZZ_SEED=N FUZZ_RUNS=M scripts/fuzz-maps.sh
#                                         exactly M inputs each from seed N, from the
#                                         repository's files alone: a failure replays with the
#                                         same two numbers
#
# A failing input is written to the build folder as crash-*, leak-* or timeout-*.
set -euo pipefail
seconds=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build/fuzz}
mkdir -p "$out"
maps=("$root"/maps/tiled_map.cpp "$root"/maps/reading.cpp "$root"/maps/read_json.cpp "$root"/maps/read_tmx.cpp
      "$root"/maps/write_json.cpp)

for format in tmj tmx; do
  binary="$out/fuzz_map_$format"
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DMAP_NAME="\"fuzz.$format\"" -I"$root" "$root/tests/fuzz/fuzz_map_reader.cpp" "${maps[@]}" \
    -lpugixml -lz -o "$binary"

  options=(-max_len=65536 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/map-$format-")
  if [ -n "${FUZZ_SEED:-}" ]; then
    corpus="$out/map-$format-corpus-seed-$FUZZ_SEED"
    rm -rf "$corpus"
    options+=(-seed="$FUZZ_SEED")
  else
    corpus="$out/map-$format-corpus"
  fi
  mkdir -p "$corpus"
  # The fixtures of both formats seed both fuzzers: each reader also meets the other's files.
  find "$root/tests/data/maps" -type f \
    \( -name '*.tmj' -o -name '*.tsj' -o -name '*.tmx' -o -name '*.tsx' \) -exec cp -n {} "$corpus/" \;
  if [ -n "${FUZZ_RUNS:-}" ]; then
    options+=(-runs="$FUZZ_RUNS")
  else
    options+=(-max_total_time="$seconds")
  fi
  echo "fuzz $format: ${options[*]} $corpus"
  "$binary" "${options[@]}" "$corpus"
done
