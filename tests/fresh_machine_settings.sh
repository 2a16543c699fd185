#!/usr/bin/env bash
# What scripts/fresh-machine.sh gives the new system, without making one: the deb lines it makes
# from this machine's sources as apt reads them (a table of layouts: deb822 stanzas after a
# paragraph of comments, disabled ones, one-line entries with [signed-by=...], deb-src entries left
# out, keyrings named by each), the npm settings and the certificate files and variables they name,
# and its refusal to run as anyone but root (one line, status 1).
#   fresh_machine_settings.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?source folder}
failures=0
fail() { echo "FAIL [$case_name]: $*" >&2; failures=$((failures + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# layout NAME FILE CONTENT [FILE CONTENT...]: apt pointed at a folder holding the files alone.
layout() {
  case_name=$1
  shift
  local base="$scratch/$case_name"
  mkdir -p "$base/etc/apt/sources.list.d" "$base/etc/apt/apt.conf.d" "$base/etc/apt/preferences.d" "$base/lists/partial"
  while [ $# -gt 0 ]; do
    printf '%s' "$2" >"$base/etc/apt/$1"
    shift 2
  done
  printf 'Dir::Etc "%s/etc/apt";\nDir::State::Lists "%s/lists";\n' "$base" "$base" >"$base/apt.conf"
  export APT_CONFIG="$base/apt.conf"
}

# expect_mirrors LINE...: the script's deb lines for the layout, in order, and then its keyrings
# (after a line "keyrings:").
expect_mirrors() {
  local got want
  got=$(
    source "$source_dir/scripts/fresh-machine.sh"
    read_mirrors
    printf '%s\n' "${mirrors[@]}" keyrings: "${keyrings[@]}"
  ) || { fail "read_mirrors failed: $got"; return; }
  want=$(printf '%s\n' "$@")
  [ "$got" = "$want" ] || fail "got: $(tr '\n' '|' <<<"$got") wanted: $(tr '\n' '|' <<<"$want")"
}

key=/usr/share/keyrings/debian-archive-keyring.gpg
other=/etc/apt/keyrings/example.gpg

layout deb822 sources.list.d/debian.sources "# A paragraph of comments is no stanza.
# (apt counts stanzas without it)

Types: deb
URIs: http://deb.example.org/off
Suites: bookworm
Components: main
Signed-By: /nowhere.gpg
Enabled: no

Types: deb deb-src
# the main archive
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: $key

Types: deb-src
URIs: http://deb.example.org/sources-only
Suites: bookworm
Components: main

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
signed-by: $other
"
expect_mirrors \
  "deb [signed-by=$key] http://deb.debian.org/debian/ bookworm main contrib" \
  "deb [signed-by=$key] http://deb.debian.org/debian/ bookworm-updates main contrib" \
  "deb [signed-by=$other] http://deb.debian.org/debian-security/ bookworm-security main" \
  keyrings: "$key" "$other"

layout one-line sources.list "# deb http://deb.example.org/commented bookworm main
deb-src http://deb.debian.org/debian bookworm main
deb [arch=amd64 signed-by=$key] http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian-security bookworm-security main
"
expect_mirrors \
  "deb [signed-by=$key] http://deb.debian.org/debian/ bookworm main" \
  "deb http://deb.debian.org/debian-security/ bookworm-security main" \
  keyrings: "$key"

layout nothing-enabled sources.list "# deb http://deb.debian.org/debian bookworm main
"
out=$(source "$source_dir/scripts/fresh-machine.sh"; read_mirrors 2>&1) && fail "no refusal: $out"
[[ "$out" == *"no enabled deb entry"* ]] || fail "says: $out"

# npm's settings: ~/.npmrc (moved to the new system's root user), /etc/npmrc when there, the
# certificate files that cafile= and the environment name, and the variables themselves.
case_name=npm-settings
home="$scratch/home/someone"
mkdir -p "$home" "$scratch/certs"
echo "certificate" >"$scratch/certs/npm-ca.pem"
echo "extra certificate" >"$scratch/certs/node-extra.pem"
printf 'fund=false\ncafile = %s\n' "$scratch/certs/npm-ca.pem" >"$home/.npmrc"
out=$(
  export HOME="$home" NODE_EXTRA_CA_CERTS="$scratch/certs/node-extra.pem" https_proxy=http://proxy.example:3128
  source "$source_dir/scripts/fresh-machine.sh"
  work="$scratch/work"
  mkdir -p "$work"
  stage_npm_settings
  printf '%s\n' "${passed_env[@]}"
) || fail "stage_npm_settings failed: $out"
stage="$scratch/work/npm-settings"
cmp -s "$home/.npmrc" "$stage/root/.npmrc" || fail "~/.npmrc is not the new system's /root/.npmrc"
[ ! -e "$stage$home/.npmrc" ] || fail "~/.npmrc also left at $home"
cmp -s "$scratch/certs/npm-ca.pem" "$stage$scratch/certs/npm-ca.pem" || fail "the cafile is not copied to its path"
cmp -s "$scratch/certs/node-extra.pem" "$stage$scratch/certs/node-extra.pem" || fail "NODE_EXTRA_CA_CERTS's file is not copied"
grep -qx "NODE_EXTRA_CA_CERTS=$scratch/certs/node-extra.pem" <<<"$out" || fail "NODE_EXTRA_CA_CERTS not handed on: $out"
grep -qx "https_proxy=http://proxy.example:3128" <<<"$out" || fail "https_proxy not handed on: $out"

# Anyone but root is told in one line, and the check fails.
case_name=not-root
copy="$scratch/copy"
mkdir -p "$copy/scripts"
cp "$source_dir/scripts/fresh-machine.sh" "$copy/scripts/"
chmod -R a+rX "$scratch"
status=0
if [ "$(id -u)" -eq 0 ]; then
  out=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$copy/scripts/fresh-machine.sh" 2>&1) || status=$?
else
  out=$("$copy/scripts/fresh-machine.sh" 2>&1) || status=$?
fi
[ "$status" -eq 1 ] || fail "status $status, not 1: $out"
[ "$(grep -c . <<<"$out")" -eq 1 ] || fail "not one line: $out"
[[ "$out" == *"needs root"* ]] || fail "says: $out"

[ "$failures" -eq 0 ] || { echo "fresh-machine settings: $failures failures" >&2; exit 1; }
echo "fresh-machine settings: ok"
