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
source "$(dirname "$0")/fuzz-common.sh"
fuzz_build fuzz_map_reader \
  "$root/tests/fuzz/fuzz_map_reader.cpp" \
  "$root"/maps/tiled_map.cpp "$root"/maps/reading.cpp "$root"/maps/read_json.cpp "$root"/maps/read_tmx.cpp "$root"/maps/object_classes.cpp \
  "$root"/maps/write_json.cpp -lpugixml -lz

options=(-max_len=65536 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/map-")
fuzz_corpus "map-"
mapfile -d '' fixtures < <(find "$root/tests/data/maps" -type f \( -name '*.tmj' -o -name '*.tsj' -o -name '*.tmx' -o -name '*.tsx' \) -print0)
fuzz_seed "${fixtures[@]}"
fuzz_run fuzz_map_reader
