# Sourced by scripts/fuzz*.sh: what every fuzzer's script does alike. It sets `seconds` (the
# script's first argument, default 300), `root` and `out` (FUZZ_BUILD_DIR or build/fuzz), and
# gives the steps below; the script says what to build, which options and which seeds.
set -euo pipefail
seconds=${1:-300}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build/fuzz}
mkdir -p "$out"

# fuzz_build NAME SOURCES-AND-LIBRARIES...: NAME built with libFuzzer, ASan and UBSan into $out.
fuzz_build() {
  local name=$1
  shift
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" "$@" -o "$out/$name"
}

# fuzz_corpus PREFIX: sets `corpus` to $out/PREFIXcorpus, or with FUZZ_SEED=N to a fresh
# $out/PREFIXcorpus-seed-N (only the repository's seeds, so a run replays exactly) and adds -seed
# to `options`.
fuzz_corpus() {
  if [ -n "${FUZZ_SEED:-}" ]; then
    corpus="$out/${1}corpus-seed-$FUZZ_SEED"
    rm -rf "$corpus"
    options+=(-seed="$FUZZ_SEED")
  else
    corpus="$out/${1}corpus"
  fi
  mkdir -p "$corpus"
}

# fuzz_seed FILE...: each file into `corpus` unless one of its name is there already (a corpus
# kept between runs keeps what it has). Not `cp -n`, whose status for a skipped file is 0 or 1
# depending on coreutils' version.
fuzz_seed() {
  local f
  for f in "$@"; do
    if [ ! -e "$corpus/$(basename -- "$f")" ]; then cp -- "$f" "$corpus/"; fi
  done
}

# fuzz_run NAME: FUZZ_RUNS inputs, or `seconds` seconds, of $out/NAME on `corpus`.
fuzz_run() {
  if [ -n "${FUZZ_RUNS:-}" ]; then
    options+=(-runs="$FUZZ_RUNS")
  else
    options+=(-max_total_time="$seconds")
  fi
  echo "fuzz: ${options[*]} $corpus"
  "$out/$1" "${options[@]}" "$corpus"
}
