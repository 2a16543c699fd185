#!/usr/bin/env bash
# chipmunk_maths_check.sh LIBRARY: the compiled Chipmunk calls maths/'s sin, cos, pow and exp (its
# build renames them, cmake/chipmunk.cmake) and none of the system's inexact maths functions.
set -euo pipefail
undefined=$(nm -u "${1:?Chipmunk library}" | awk '{print $2}' | sort -u)
system=$(grep -xE 'sinf?|cosf?|acosf?|atan2f?|expf?|powf?|sincos' <<<"$undefined" || true)
if [ -n "$system" ]; then
  echo "Chipmunk calls the system's maths: $system" >&2
  exit 1
fi
for f in quorvale_sin quorvale_cos quorvale_pow quorvale_exp; do
  grep -qx "$f" <<<"$undefined" || { echo "Chipmunk does not call $f" >&2; exit 1; }
done
echo "Chipmunk calls maths/: $(grep -c '^quorvale_' <<<"$undefined") functions"
