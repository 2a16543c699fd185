#!/usr/bin/env bash
# `make install PREFIX=...` then `make uninstall PREFIX=...` leaves the disk as it was, for a table
# of prefixes: empty, every folder there already (installed twice), lived in, not yet there
# (folders above it made and removed again), installed twice, with characters the desktop entry's
# Exec key must quote, relative, under DESTDIR. The Exec line is read back by the desktop-entry
# rules and must name the installed program; prefixes that cannot be written are refused with one
# line and change nothing; a file install did not put there is neither replaced nor removed; an
# install that fails part way takes back what it made.
#   install_round_trip.sh SOURCE_DIR BINARY
set -euo pipefail
source_dir=$1
binary=$2
failures=0
fail() { echo "FAIL [$case_name]: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Everything under a folder, names, kinds and modes, one entry per NUL-ended record.
snapshot() { (cd "$1" && find . -printf '%p %y %m\0' | LC_ALL=C sort -z | tr '\0' '\n'); }

# The program an Exec value starts, read by the desktop-entry rules: the string escapes (\s \n \t
# \r \\) first, then arguments split at spaces with "..." quoting (inside, \ escapes " ` $ \ only;
# outside, a reserved character is an error), then %% is a literal % and any other field code an
# error. Prints the first argument.
exec_program() {
  python3 - "$1" <<'EOF'
import sys
value = sys.argv[1]
text, i = "", 0
while i < len(value):
    if value[i] == "\\":
        escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
        if i + 1 >= len(value) or value[i + 1] not in escapes:
            sys.exit("bad string escape in %r" % value)
        text += escapes[value[i + 1]]
        i += 2
    else:
        text += value[i]
        i += 1
reserved = set(" \t\n\"'\\><~|&;$*?#()`")
args, current, i = [], None, 0
while i < len(text):
    c = text[i]
    if c == " ":
        if current is not None:
            args.append(current)
        current, i = None, i + 1
    elif c == '"':
        current, i = current or "", i + 1
        while True:
            if i >= len(text):
                sys.exit("unterminated quote in %r" % text)
            if text[i] == "\\":
                if i + 1 >= len(text) or text[i + 1] not in '"`$\\':
                    sys.exit("bad escape inside quotes in %r" % text)
                current, i = current + text[i + 1], i + 2
            elif text[i] == '"':
                i += 1
                break
            else:
                current, i = current + text[i], i + 1
    elif c in reserved:
        sys.exit("reserved character %r outside quotes in %r" % (c, text))
    else:
        current, i = (current or "") + c, i + 1
if current is not None:
    args.append(current)
def literal(arg):
    out, i = "", 0
    while i < len(arg):
        if arg[i] == "%":
            if arg[i + 1 : i + 2] != "%":
                sys.exit("field code in %r" % arg)
            out, i = out + "%", i + 2
        else:
            out, i = out + arg[i], i + 1
    return out
if len(args) != 1:
    sys.exit("expected one argument, got %r" % args)
sys.stdout.write(literal(args[0]))
EOF
}

run_make() { make -s -C "$source_dir" "$@" 2>&1; }

# Checks an install at the absolute prefix `abs` (on disk under `root`).
check_installed() {
  local abs=$1 root=$2 entry exec_line program
  for f in bin/quorvale share/icons/hicolor/32x32/apps/quorvale.png share/applications/quorvale.desktop \
    share/quorvale/install-manifest; do
    [ -f "$root$abs/$f" ] || { fail "$f not installed under $root$abs"; return; }
  done
  "$root$abs/bin/quorvale" --version | grep -q '^quorvale ' || fail "the installed program does not run"
  cmp -s "$source_dir/assets/blueBall.png" "$root$abs/share/icons/hicolor/32x32/apps/quorvale.png" || fail "icon"
  entry="$root$abs/share/applications/quorvale.desktop"
  grep -qx "Icon=quorvale" "$entry" || fail "Icon line"
  exec_line=$(grep '^Exec=' "$entry") || { fail "no Exec line"; return; }
  program=$(exec_program "${exec_line#Exec=}") || { fail "Exec line unreadable: $exec_line"; return; }
  [ "$program" = "$abs/bin/quorvale" ] || fail "Exec names '$program', not '$abs/bin/quorvale' ($exec_line)"
  [ -z "$root" ] && { "$program" --version | grep -q '^quorvale ' || fail "the Exec program does not run"; }
  return 0
}

# case NAME PREFIX [TIMES]: a round trip through make, installed TIMES times (default 1); the
# prefix is made absolute against $work/NAME, whose tree must come back as it was.
round_trip() {
  case_name=$1
  local given=$2 times=${3:-1} base="$work/$1" abs before after out
  mkdir -p "$base"
  abs=$given
  [[ "$abs" == /* ]] || abs="$base/$given"
  before=$(snapshot "$base")
  for ((n = 0; n < times; n++)); do
    out=$(cd "$base" && make -s -C "$source_dir" install PREFIX="$abs" BIN="$binary" 2>&1) ||
      { fail "install $n failed: $out"; return; }
  done
  check_installed "$abs" ""
  out=$(run_make uninstall PREFIX="$abs") || fail "uninstall failed: $out"
  after=$(snapshot "$base")
  [ "$before" == "$after" ] || fail "differs after uninstall: $(diff <(echo "$before") <(echo "$after"))"
}

# --- Round trips ---------------------------------------------------------------------------------
mkdir -p "$work/lived-in/p/bin" "$work/lived-in/p/share/applications" "$work/lived-in/p/share/icons"
echo mine > "$work/lived-in/p/bin/other-program"
echo mine > "$work/lived-in/p/share/applications/other.desktop"
mkdir -p "$work/empty/p"

round_trip empty "$work/empty/p"
# Every folder there already: the manifest records files alone, and a second install reads it.
mkdir -p "$work/folders-there/p/bin" "$work/folders-there/p/share/applications" \
  "$work/folders-there/p/share/icons/hicolor/32x32/apps" "$work/folders-there/p/share/quorvale"
round_trip folders-there "$work/folders-there/p" 2
round_trip lived-in "$work/lived-in/p"
round_trip not-there "$work/not-there/new/a/b"
round_trip twice-empty "$work/twice-empty/p" 2
round_trip twice-not-there "$work/twice-not-there/x/y" 2
round_trip space "$work/space/with space"
round_trip ampersand "$work/ampersand/a&b"
round_trip bar "$work/bar/a|b"
round_trip percent "$work/percent/100%f %%"
round_trip quotes "$work/quotes/it's \"q\""
round_trip shell "$work/shell/\$HOME \$(echo x) \`echo y\` ;#*?(z)<>~"
round_trip backslash "$work/backslash/a\\b\\\\c\\s"
round_trip unicode "$work/unicode/café ☂"

# --- A relative prefix, through the script from another folder -----------------------------------
case_name=relative
mkdir -p "$work/relative"
before=$(snapshot "$work/relative")
(cd "$work/relative" && "$source_dir/scripts/install.sh" install rel/./p/../p "$binary") || fail "install"
check_installed "$work/relative/rel/p" ""
(cd "$work/relative" && "$source_dir/scripts/install.sh" uninstall rel/p) || fail "uninstall"
[ "$before" == "$(snapshot "$work/relative")" ] || fail "differs after uninstall"

# --- DESTDIR: a staging root in front of the prefix ---------------------------------------------
case_name=destdir
mkdir -p "$work/destdir/stage"
before=$(snapshot "$work/destdir")
out=$(DESTDIR="$work/destdir/stage" run_make install PREFIX=/opt/quorvale BIN="$binary") || fail "install: $out"
check_installed /opt/quorvale "$work/destdir/stage"
out=$(DESTDIR="$work/destdir/stage" run_make uninstall PREFIX=/opt/quorvale) || fail "uninstall: $out"
[ "$before" == "$(snapshot "$work/destdir")" ] || fail "differs after uninstall"

# --- Refused before anything is made: status 2, one line, nothing changed ------------------------
refused() {
  case_name=$1
  local prefix=$2 expect=$3 base="$work/$1" before out status=0
  mkdir -p "$base"
  before=$(snapshot "$base")
  out=$("$source_dir/scripts/install.sh" install "$prefix" "$binary" 2>&1) || status=$?
  [ "$status" -eq 2 ] || fail "status $status, not 2: $out"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "not one line: $out"
  [[ "$out" == *"$expect"* ]] || fail "'$expect' not in: $out"
  [ "$before" == "$(snapshot "$base")" ] || fail "changed: $(diff <(echo "$before") <(snapshot "$base"))"
}
refused newline "$work/newline/a
b" "control character"
refused tab "$work/tab/a	b" "control character"
refused not-utf8 "$work/not-utf8/$(printf 'a\xffb')" "not UTF-8"
mkdir -p "$work/theirs/p/bin"
echo theirs > "$work/theirs/p/bin/quorvale"
chmod 755 "$work/theirs/p/bin/quorvale"
refused theirs "$work/theirs/p" "was not installed here"
mkdir -p "$work/in-the-way/p/share"
echo file > "$work/in-the-way/p/share/applications"
refused in-the-way "$work/in-the-way/p" "not a folder"

# --- Uninstall removes only what an install recorded ---------------------------------------------
case_name=uninstall-theirs
out=$(run_make uninstall PREFIX="$work/theirs/p") || fail "uninstall without a manifest failed: $out"
[ "$(cat "$work/theirs/p/bin/quorvale")" = theirs ] || fail "a bin/quorvale install never put there was removed"

# --- An uninstall that cannot remove a file keeps the manifest for another try ---------------------
case_name=uninstall-blocked
p="$work/uninstall-blocked/p"
"$source_dir/scripts/install.sh" install "$p" "$binary" || fail "install"
rm "$p/bin/quorvale" && mkdir -p "$p/bin/quorvale/inside"
status=0
out=$("$source_dir/scripts/install.sh" uninstall "$p" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "status $status, not 1: $out"
[ -f "$p/share/quorvale/install-manifest" ] || fail "the manifest is gone"
[ ! -e "$p/share/applications/quorvale.desktop" ] || fail "the desktop entry stayed"
rmdir "$p/bin/quorvale/inside" "$p/bin/quorvale"
"$source_dir/scripts/install.sh" uninstall "$p" || fail "the second try failed"
[ ! -e "$work/uninstall-blocked/p" ] || fail "the second try left $(find "$p")"

# --- A failure part way takes back what the install made -----------------------------------------
case_name=part-way
mkdir -p "$work/part-way/p/share/applications/quorvale.desktop.new"
before=$(snapshot "$work/part-way")
status=0
out=$("$source_dir/scripts/install.sh" install "$work/part-way/p" "$binary" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "reported success"
[[ "$out" == *"failed part way"* ]] || fail "no word of the failure: $out"
[ "$before" == "$(snapshot "$work/part-way")" ] || fail "left behind: $(diff <(echo "$before") <(snapshot "$work/part-way"))"

[ "$failures" -eq 0 ] || { echo "install round trip: $failures failures" >&2; exit 1; }
echo "install round trip: ok"
