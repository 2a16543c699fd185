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
source "$(dirname "$0")/fuzz-common.sh"
fuzz_build fuzz_input_script \
  "$root/tests/fuzz/fuzz_input_script.cpp" "$root/script/input_script.cpp" "$root/output/whole_file.cpp"

options=(-max_len=16384 -print_final_stats=1 -artifact_prefix="$out/")
fuzz_corpus ""
fuzz_seed "$root"/tests/fuzz/corpus/*
fuzz_run fuzz_input_script
