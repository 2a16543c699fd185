#!/usr/bin/env bash
# Writes maths/sin_cos_table.inc: the table of sin and cos at k/128 (k = 0..109), each as a double
# and the rest, that glibc's double sin and cos (sysdeps/ieee754/dbl-64/sincostab.c) look up.
# maths/sin_cos.cpp follows glibc's algorithm operation for operation, and to give its bits it needs
# its table exactly: the rests in it are not all the correctly rounded ones, so the table is taken
# from Debian's glibc source rather than worked out again. Needs deb-src (scripts/install-deps.sh
# build sets it up). The table is written whole or not at all.
set -euo pipefail
cd "$(dirname "$0")/.."
out=maths/sin_cos_table.inc
work=$(mktemp -d)
trap 'rm -rf "$work" "$out.new"' EXIT
if ! (cd "$work" && apt-get source --download-only glibc >/dev/null 2>"$work/apt.log"); then
  echo "sin-cos-table: cannot fetch glibc's source: $(grep -m1 . "$work/apt.log" || echo 'apt-get source failed')" >&2
  exit 1
fi
tarballs=("$work"/glibc_*.orig.tar.xz)
tarball=${tarballs[0]}
[ -f "$tarball" ] || { echo "sin-cos-table: apt-get source brought no glibc_*.orig.tar.xz" >&2; exit 1; }
tar -xJf "$tarball" -C "$work" --wildcards '*/sysdeps/ieee754/dbl-64/sincostab.c'
version=$(basename "$tarball" .orig.tar.xz)
python3 - "$work"/*/sysdeps/ieee754/dbl-64/sincostab.c "$version" > "$out.new" <<'PY'
import re, struct, sys
# The file holds the table twice, for big- and little-endian machines; the first is the big-endian
# one, each double as its high word and then its low word.
source = open(sys.argv[1]).read()
big_endian = source[source.index('BIG_ENDI'):source.index('LITTLE_ENDI')]
words = re.findall(r'0x([0-9A-Fa-f]{8}),\s*0x([0-9A-Fa-f]{8})', big_endian)
assert len(words) == 440, len(words)
print('// sin(k/128), its rest, cos(k/128), its rest, for k = 0..109: glibc\'s table, from %s' % sys.argv[2])
print('// (sysdeps/ieee754/dbl-64/sincostab.c, LGPL-2.1-or-later), written by scripts/sin-cos-table.sh.')
for i in range(0, 440, 4):
    values = [struct.unpack('>d', bytes.fromhex(h + l))[0].hex() for h, l in words[i:i + 4]]
    print('    ' + ', '.join(values) + ',')
PY
mv "$out.new" "$out"
echo "wrote $out"
