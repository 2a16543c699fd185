#!/usr/bin/env bash
# scripts/install-deps.sh's deb-src entries, on a table of apt source layouts: deb822 files with
# several stanzas and disabled ones, one-line files with [options] and comments, the file a
# bootstrap tool writes, both formats at once. Each layout is a folder apt is pointed at
# (APT_CONFIG); the script's entries are written beside its files, and apt itself then reads the
# result: the deb-src entries it finds must be exactly its deb entries (archive, suite, component),
# the disabled ones left out, and apt must read the written files without a warning. A layout with
# an enabled deb-src entry gets nothing; one without any enabled deb entry is refused in one line.
#   install_deps_sources.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?source folder}
failures=0
fail() { echo "FAIL [$case_name]: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# layout NAME FILE CONTENT [FILE CONTENT...]: a folder of apt settings holding the given files
# (paths under etc/apt), and APT_CONFIG pointing apt at it alone.
layout() {
  case_name=$1
  shift
  local base="$work/$case_name"
  mkdir -p "$base/etc/apt/sources.list.d" "$base/etc/apt/apt.conf.d" "$base/etc/apt/preferences.d" "$base/lists/partial"
  while [ $# -gt 0 ]; do
    printf '%s' "$2" >"$base/etc/apt/$1"
    shift 2
  done
  printf 'Dir::Etc "%s/etc/apt";\nDir::State::Lists "%s/lists";\nDir::Etc::Trusted "/dev/null";\n' "$base" "$base" >"$base/apt.conf"
  export APT_CONFIG="$base/apt.conf"
}

# apt's own reading of the layout: "KIND URI SUITE COMPONENT" for each entry, sorted, and its
# warnings in $base/warnings.
targets() {
  apt-get indextargets --no-release-info --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' \
    2>"$work/$case_name/warnings" | sort -u
}

# The script's functions, on the layout that APT_CONFIG names (sourced in a subshell, as root
# needs no sudo): prints what it writes, and its status.
derive() {
  (
    source "$source_dir/scripts/install-deps.sh"
    sudo=""
    if has_source_entries; then echo "has deb-src entries"; exit 0; fi
    write_source_entries
  )
}

# check_derived COUNT: after the script has written its entries, apt's deb-src entries are its deb
# entries, and there are as many of them as expected.
check_derived() {
  local expected=$1 out before after deb src
  before=$(targets)
  out=$(derive 2>&1) || { fail "the script failed: $out"; return; }
  after=$(targets)
  deb=$(awk '$1 == "deb" { print $2, $3, $4 }' <<<"$after")
  src=$(awk '$1 == "deb-src" { print $2, $3, $4 }' <<<"$after")
  [ "$(awk '$1 == "deb-src"' <<<"$before")" = "" ] || fail "the layout had deb-src entries already"
  [ "$deb" = "$src" ] || fail "deb-src entries are not the deb entries: $(diff <(echo "$deb") <(echo "$src") | tr '\n' ' ')"
  [ "$(grep -c . <<<"$src" || true)" -eq "$expected" ] || fail "$(grep -c . <<<"$src" || true) deb-src entries, not $expected: $src"
  [ ! -s "$work/$case_name/warnings" ] || fail "apt warns about the result: $(head -n 3 "$work/$case_name/warnings")"
}

key=/usr/share/keyrings/debian-archive-keyring.gpg

layout deb822-stanzas sources.list.d/debian.sources "Types: deb
# a snapshot of the archive
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: $key

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: $key
"
check_derived 5

layout deb822-disabled sources.list.d/debian.sources "Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://deb.example.org/off
Suites: bookworm
Components: main
Enabled: no

Enabled: false
Types: deb
URIs: http://deb.example.org/also-off
Suites: bookworm
Components: main
"
check_derived 1

# Field names in any case, as apt reads them.
layout deb822-lower-case sources.list.d/debian.sources "types: deb
uris: http://deb.debian.org/debian
suites: bookworm
components: main

types: deb
uris: http://deb.example.org/off
suites: bookworm
components: main
enabled: No
"
check_derived 1

# A disabled deb-src stanza is no deb-src entry: the script must still add its own.
layout deb822-disabled-source sources.list.d/debian.sources "Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Enabled: no
"
check_derived 1

layout one-line-options sources.list "# deb http://deb.example.org/commented bookworm main
deb [arch=amd64 signed-by=$key] http://deb.debian.org/debian bookworm main contrib
	deb	http://deb.debian.org/debian-security bookworm-security main
"
check_derived 3

# What mmdebstrap writes (one line, no options), and a list of the name another tool chose.
layout bootstrap-named sources.list "deb http://deb.debian.org/debian/ bookworm main
" sources.list.d/0000bootstrap.list "deb http://deb.debian.org/debian bookworm-updates main
"
check_derived 2

layout both-formats sources.list "deb http://deb.debian.org/debian bookworm main
" sources.list.d/extra.sources "Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
"
check_derived 2

# Files apt does not read (another extension) give nothing either.
layout has-source-entries sources.list "deb http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm main
" sources.list.d/old.list.disabled "deb http://deb.example.org/old bookworm main
"
out=$(derive 2>&1) || fail "the script failed: $out"
[ "$out" = "has deb-src entries" ] || fail "wrote entries beside existing ones: $out"
[ -z "$(find "$work/$case_name/etc/apt/sources.list.d" -name 'quorvale-src*')" ] || fail "wrote a file"

# No enabled deb entry anywhere: one line, status 1, nothing written.
for refused in commented disabled-only; do
  case "$refused" in
    commented) layout "$refused" sources.list "# deb http://deb.debian.org/debian bookworm main
" ;;
    disabled-only) layout "$refused" sources.list.d/debian.sources "Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Enabled: no
" ;;
  esac
  status=0
  out=$(derive 2>&1) || status=$?
  [ "$status" -eq 1 ] || fail "status $status, not 1: $out"
  [ "$(grep -c . <<<"$out")" -eq 1 ] || fail "not one line: $out"
  [[ "$out" == *"no enabled deb entry"* ]] || fail "says: $out"
  [ -z "$(find "$work/$case_name/etc/apt/sources.list.d" -name 'quorvale-src*')" ] || fail "wrote a file"
done

[ "$failures" -eq 0 ] || { echo "install-deps sources: $failures failures" >&2; exit 1; }
echo "install-deps sources: ok"
