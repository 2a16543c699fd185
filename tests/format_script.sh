#!/usr/bin/env bash
# scripts/format.sh on a small repository of its own (the script and .clang-format copied in):
# --check names exactly the sources laid out otherwise, tracked or new, and fails; what git
# ignores (build/) and a tracked file since deleted are passed over; after scripts/format.sh the
# check passes and the ignored file is as it was.
#   format_script.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?source folder}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
mkdir -p "$repo/scripts" "$repo/lib" "$repo/build"
cp "$source_dir/scripts/format.sh" "$repo/scripts/"
cp "$source_dir/.clang-format" "$repo/"
cd "$repo"
git init -q .
printf '/build/\n' >.gitignore
printf 'int Good() { return 1; }\n' >lib/good.cpp
printf 'int  Bad( ) {return 2;}\n' >lib/bad.hpp
printf 'int Gone() { return 3; }\n' >lib/gone.cpp
printf 'int  Fetched( ) {return 4;}\n' >build/fetched.c
git add .gitignore scripts .clang-format lib
git -c user.name=t -c user.email=t@t commit -q -m start
rm lib/gone.cpp
printf 'int  New( ) {return 5;}\n' >lib/new.cc

status=0
out=$(scripts/format.sh --check 2>"$work/err") || status=$?
[ "$status" -eq 1 ] || fail "--check on two misplaced files exited $status, not 1"
[ "$out" = $'lib/bad.hpp\nlib/new.cc' ] || fail "--check named '$out', not lib/bad.hpp and lib/new.cc"
grep -q '2 of 3 C++ files' "$work/err" || fail "--check said '$(cat "$work/err")'"

scripts/format.sh || fail "scripts/format.sh exited $?"
[ "$(cat lib/bad.hpp)" = 'int Bad() { return 2; }' ] || fail "lib/bad.hpp reads '$(cat lib/bad.hpp)'"
[ "$(cat build/fetched.c)" = 'int  Fetched( ) {return 4;}' ] || fail "the ignored build/fetched.c was rewritten"
status=0
out=$(scripts/format.sh --check 2>&1) || status=$?
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "--check after formatting exited $status: $out"

status=0
scripts/format.sh --what 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "an unknown option exited $status, not 2"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "scripts/format.sh: every case as expected"
