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
source "$(dirname "$0")/fuzz-common.sh"
fuzz_build fuzz_run_link \
  "$root/tests/fuzz/fuzz_run_link.cpp" "$root/share/run_link.cpp" "$root/share/packed_script.cpp" \
  "$root/script/input_script.cpp" "$root/output/whole_file.cpp" -lz

options=(-max_len=16384 -print_final_stats=1 -artifact_prefix="$out/link-")
fuzz_corpus "link-"
fuzz_seed "$root"/tests/fuzz/corpus/* "$root"/tests/fuzz/link-corpus/*
fuzz_run fuzz_run_link
