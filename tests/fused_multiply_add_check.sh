#!/usr/bin/env bash
# fused_multiply_add_check.sh OBJDUMP BINARY: an ARM64 build fuses a multiply and an add into one
# rounding only where the code asks for it. GCC contracts a * b + c into one instruction by default
# on aarch64 (not on x86-64 without -mfma), which changes the last bits; every build compiles with
# -ffp-contract=off, Chipmunk included. The only fused instructions left are maths/'s explicit
# std::fma in sin and cos, which the check also finds (so that it sees such instructions at all).
set -euo pipefail
objdump=${1:?objdump}
binary=${2:?binary}
fused=$("$objdump" -d --no-show-raw-insn "$binary" |
  awk '/^[0-9a-f]+ <.*>:$/ { name = $2 }
       $2 ~ /^(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)$/ { count[name]++ }
       END { for (n in count) print n, count[n] }' | sort)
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
