#!/usr/bin/env bash
# `make install PREFIX=$tmp` then `make uninstall PREFIX=$tmp` leaves $tmp as it was: into an
# empty prefix and into one that already has some of the directories (and files of its own).
#   install_round_trip.sh SOURCE_DIR BINARY
set -euo pipefail
source_dir=$1
binary=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

round_trip() {
  local prefix=$1
  local before after
  before=$(cd "$prefix" && find . -printf '%p %y %m\n' | sort)
  make -s -C "$source_dir" install PREFIX="$prefix" BIN="$binary"
  for f in bin/quorvale share/icons/hicolor/32x32/apps/quorvale.png share/applications/quorvale.desktop; do
    [ -f "$prefix/$f" ] || fail "$f not installed under $prefix"
  done
  [ -x "$prefix/bin/quorvale" ] || fail "the program is not executable"
  "$prefix/bin/quorvale" --version | grep -q '^quorvale ' || fail "the installed program does not run"
  grep -qx "Exec=$prefix/bin/quorvale" "$prefix/share/applications/quorvale.desktop" || fail "Exec line"
  grep -qx "Icon=quorvale" "$prefix/share/applications/quorvale.desktop" || fail "Icon line"
  cmp -s "$source_dir/assets/blueBall.png" "$prefix/share/icons/hicolor/32x32/apps/quorvale.png" || fail "icon"
  make -s -C "$source_dir" uninstall PREFIX="$prefix"
  after=$(cd "$prefix" && find . -printf '%p %y %m\n' | sort)
  [ "$before" == "$after" ] || fail "$prefix differs after uninstall: $(diff <(echo "$before") <(echo "$after"))"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty" "$work/lived-in"
mkdir -p "$work/lived-in/bin" "$work/lived-in/share/applications" "$work/lived-in/share/icons"
echo mine > "$work/lived-in/bin/other-program"
echo mine > "$work/lived-in/share/applications/other.desktop"
round_trip "$work/empty"
round_trip "$work/lived-in"
echo "install round trip: ok"
