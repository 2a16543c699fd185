#!/usr/bin/env bash
# arm64_float_check.sh OBJDUMP BINARY: an ARM64 build computes floating point as the code is written,
# as the x86-64 build does, read from its disassembly:
# - a multiply and an add are fused into one rounding only where the code asks for it. GCC
#   contracts a * b + c into one instruction by default on aarch64 (not on x86-64 without -mfma),
#   which changes the last bits; every build compiles with -ffp-contract=off, Chipmunk included.
#   The only fused instructions left are maths/'s explicit std::fma in sin and cos, which the check
#   also finds (so that it sees such instructions at all);
# - no fmin, fmax, fminnm or fmaxnm (std::fmin and std::fmax become them): they order -0 below +0,
#   where glibc's fmin on x86-64 answers its second operand, so the sign of a zero would differ;
# - no reciprocal or square-root estimates (frecpe, frsqrte, frecpx), which fast-math brings and
#   which no two processors need compute alike.
set -euo pipefail
objdump=${1:?objdump}
binary=${2:?binary}
listing=$("$objdump" -d --no-show-raw-insn "$binary")
# "function count" for every function holding an instruction matching the pattern.
functions_with() {
  awk -v pattern="$1" '/^[0-9a-f]+ <.*>:$/ { name = $2 }
       $2 ~ pattern { count[name]++ }
       END { for (n in count) print n, count[n] }' <<<"$listing" | sort
}
fused=$(functions_with '^(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)$')
echo "fused multiply-adds by function:"
echo "${fused:-  none}"
for f in quorvale_sin quorvale_cos; do
  grep -q "^<$f>: " <<<"$fused" || { echo "no fused multiply-add in $f: its std::fma is not the instruction, or the check misses them" >&2; exit 1; }
done
others=$(grep -v -e '^<quorvale_sin>: ' -e '^<quorvale_cos>: ' <<<"$fused" || true)
if [ -n "$others" ]; then
  echo "contracted multiply-adds outside maths/'s sin and cos (a build without -ffp-contract=off?):" >&2
  echo "$others" >&2
  exit 1
fi
unlike=$(functions_with '^(fmin|fmax|fminnm|fmaxnm|frecpe|frsqrte|frecpx)$')
if [ -n "$unlike" ]; then
  echo "fmin/fmax or estimate instructions, which x86-64 does not compute alike:" >&2
  echo "$unlike" >&2
  exit 1
fi
