#!/usr/bin/env bash
# Installs or removes the program, its icon and its desktop entry under a prefix:
#   scripts/install.sh install PREFIX BINARY
#   scripts/install.sh uninstall PREFIX
# DESTDIR is honoured (a staging root in front of PREFIX; the staging root itself is the caller's).
#
# Install writes a manifest, PREFIX/share/quorvale/install-manifest, of exactly what it created:
# its files and every folder it had to make, the prefix and the folders above it included. Uninstall
# removes exactly those (folders only while empty, deepest first), so a prefix goes back to what it
# was; without a manifest it removes nothing, and when a file cannot be removed the manifest stays
# for another try. Installing again over an install keeps the first install's folders in the
# record. A file this script did not install is never replaced or removed.
#
# A relative PREFIX is taken from the current folder and made absolute. Any path is written into the
# desktop entry's Exec key by the desktop-entry quoting rules, or refused with one line; nothing is
# created before every check has passed, and a failure part way removes what was created.
set -euo pipefail

program=install.sh
fail() { echo "$program: $*" >&2; exit 2; }

action=${1:-}
case "$action" in
  install) [ $# -eq 3 ] || fail "usage: install.sh install PREFIX BINARY" ;;
  uninstall) [ $# -eq 2 ] || fail "usage: install.sh uninstall PREFIX" ;;
  *) fail "install or uninstall, not '$action'" ;;
esac
prefix=$2
[ -n "$prefix" ] || fail "PREFIX is empty"
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# Paths are shown on one line whatever they hold.
shown() { printf '%q' "$1"; }

# A path with a control character (a newline, a tab) cannot be written on one line of a desktop
# entry or of the manifest; a path that is not UTF-8 cannot be in a desktop entry at all.
check_path() {
  local what=$1 path=$2
  if [[ "$path" == *[[:cntrl:]]* ]] || [[ "$path" == *$'\x7f'* ]]; then
    fail "$what $(shown "$path") holds a control character: choose another"
  fi
  if ! printf '%s' "$path" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    fail "$what $(shown "$path") is not UTF-8: choose another"
  fi
}
check_path PREFIX "$prefix"
check_path DESTDIR "${DESTDIR:-}"

# Absolute and without . or .. parts (links are kept as named).
case "$prefix" in
  /*) ;;
  *) prefix="$PWD/$prefix" ;;
esac
prefix=$(realpath -m -s -- "$prefix")
root="${DESTDIR:-}"
root=${root%/}
[ -z "$root" ] || root=$(realpath -m -s -- "$root")

bin_file=bin/quorvale
icon_file=share/icons/hicolor/32x32/apps/quorvale.png
desktop_file=share/applications/quorvale.desktop
manifest_file=share/quorvale/install-manifest
our_files=("$bin_file" "$icon_file" "$desktop_file" "$manifest_file")

# The installed place of a path under the prefix, and where it is on this machine (DESTDIR).
installed() { if [ "$prefix" = / ]; then printf '/%s' "$1"; else printf '%s/%s' "$prefix" "$1"; fi; }
on_disk() { printf '%s%s' "$root" "$1"; }

# The Exec value for `path` by the desktop-entry rules: an argument holding a reserved character is
# put in double quotes, with ", `, $ and \ escaped by a backslash inside them; a literal % is %%
# (field codes); then the value is escaped as any string value is, \ becoming \\.
desktop_exec() {
  local path=$1 arg
  arg=${path//%/%%}
  if [[ "$arg" == *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]* ]]; then
    arg=${arg//\\/\\\\}
    arg=${arg//\"/\\\"}
    arg=${arg//\`/\\\`}
    arg=${arg//\$/\\\$}
    arg="\"$arg\""
  fi
  printf '%s' "${arg//\\/\\\\}"
}

# The manifest: one line each, "file PATH" or "dir PATH", PATH as installed (without DESTDIR).
read_manifest() {
  local manifest=$1 kind path
  manifest_dirs=()
  [ -f "$manifest" ] || return 0
  while IFS= read -r line || [ -n "$line" ]; do
    kind=${line%% *}
    path=${line#* }
    # An if, not `&&`: a last line that is not a folder would end the loop, and so the function,
    # with a failure, and set -e the install with it.
    if [ "$kind" = dir ]; then manifest_dirs+=("$path"); fi
  done < "$manifest"
}

# A folder the manifest may name: the prefix, a folder above it, or one of the folders of our files.
allowed_dir() {
  local dir=$1 p f d
  p=$prefix
  while :; do
    [ "$dir" = "$p" ] && return 0
    [ "$p" = / ] && break
    p=$(dirname -- "$p")
  done
  for f in "${our_files[@]}"; do
    d=$(dirname -- "$f")
    while [ "$d" != . ]; do
      [ "$dir" = "$(installed "$d")" ] && return 0
      d=$(dirname -- "$d")
    done
  done
  return 1
}

# What this install has made so far (global: the EXIT trap reads them after the function is gone).
created_files=()
created_dirs=()
manifest=

# Takes back what the install made, when it fails part way.
rollback() {
  local status=$? i
  [ $status -eq 0 ] && return
  set +e  # take back all that can be taken back
  rm -f -- "$(on_disk "$(installed "$desktop_file")").new" "$manifest.new"
  for ((i = ${#created_files[@]} - 1; i >= 0; i--)); do rm -f -- "$(on_disk "${created_files[i]}")"; done
  for ((i = ${#created_dirs[@]} - 1; i >= 0; i--)); do rmdir -- "$(on_disk "${created_dirs[i]}")" 2>/dev/null; done
  echo "$program: the install failed part way; what it had created is removed" >&2
  exit $status
}

do_install() {
  local binary=$1 exec_value f d missing_dirs=()
  [ -f "$binary" ] && [ -x "$binary" ] || fail "no program at $(shown "$binary")"
  exec_value=$(desktop_exec "$(installed "$bin_file")")
  manifest=$(on_disk "$(installed "$manifest_file")")
  read_manifest "$manifest"
  local previous=("${manifest_dirs[@]}")
  # The staging root is the caller's: made if missing, never recorded.
  [ -z "$root" ] || mkdir -p -- "$root"
  # Our files are replaced only when a manifest says they are ours; anything else in their place
  # is someone else's and stays.
  for f in "${our_files[@]}"; do
    local target
    target=$(on_disk "$(installed "$f")")
    if [ -e "$target" ] || [ -L "$target" ]; then
      [ -f "$manifest" ] && [ ! -L "$target" ] && [ -f "$target" ] ||
        fail "$(shown "$target") is already there and was not installed here: remove it or choose another PREFIX"
    fi
  done
  # Every folder to make, shallowest first: those above the prefix too.
  for f in "${our_files[@]}"; do
    d=$(dirname -- "$(installed "$f")")
    local chain=()
    while [ ! -d "$(on_disk "$d")" ]; do
      [ -e "$(on_disk "$d")" ] && fail "$(shown "$(on_disk "$d")") is in the way: it is not a folder"
      chain=("$d" "${chain[@]}")
      [ "$d" = / ] && break
      d=$(dirname -- "$d")
    done
    for d in "${chain[@]}"; do
      [[ " ${missing_dirs[*]-} " == *" $d "* ]] || missing_dirs+=("$d")
    done
  done

  # From here on a failure takes back what this run created.
  trap rollback EXIT
  for d in "${missing_dirs[@]}"; do
    mkdir -- "$(on_disk "$d")"
    created_dirs+=("$d")
  done
  local new_files=()
  for f in "$bin_file" "$icon_file" "$desktop_file"; do
    [ -e "$(on_disk "$(installed "$f")")" ] || new_files+=("$(installed "$f")")
  done
  created_files+=("${new_files[@]}")
  install -m 755 -- "$binary" "$(on_disk "$(installed "$bin_file")")"
  install -m 644 -- "$source_dir/assets/blueBall.png" "$(on_disk "$(installed "$icon_file")")"
  # Exec= goes in by plain string operations: no sed, whose pattern syntax a path could break.
  local entry line
  entry=$(on_disk "$(installed "$desktop_file")")
  {
    while IFS= read -r line || [ -n "$line" ]; do
      if [ "$line" = "Exec=@BINDIR@/quorvale" ]; then printf 'Exec=%s\n' "$exec_value"; else printf '%s\n' "$line"; fi
    done < "$source_dir/packaging/quorvale.desktop.in"
  } > "$entry.new"
  chmod 644 -- "$entry.new"
  mv -f -- "$entry.new" "$entry"
  # The record: the first install's folders, then this one's.
  [ -e "$manifest" ] || created_files+=("$(installed "$manifest_file")")
  {
    for f in "${our_files[@]}"; do printf 'file %s\n' "$(installed "$f")"; done
    for d in "${previous[@]}" "${created_dirs[@]}"; do printf 'dir %s\n' "$d"; done
  } > "$manifest.new"
  chmod 644 -- "$manifest.new"
  mv -f -- "$manifest.new" "$manifest"
  trap - EXIT
}

do_uninstall() {
  local manifest kind path line dirs=() f known kept=0
  manifest=$(on_disk "$(installed "$manifest_file")")
  if [ ! -f "$manifest" ]; then
    echo "$program: nothing to remove: no manifest at $(shown "$manifest")" >&2
    return 0
  fi
  while IFS= read -r line || [ -n "$line" ]; do
    kind=${line%% *}
    path=${line#* }
    case "$kind" in
      file)
        known=0
        for f in "${our_files[@]}"; do [ "$path" = "$(installed "$f")" ] && known=1; done
        [ $known -eq 1 ] || { echo "$program: the manifest names a file that is not ours, kept: $(shown "$path")" >&2; continue; }
        [ "$path" = "$(installed "$manifest_file")" ] && continue  # last, once the rest is gone
        rm -f -- "$(on_disk "$path")" || kept=1
        ;;
      dir)
        if allowed_dir "$path"; then dirs+=("$path"); else
          echo "$program: the manifest names a folder that is not ours, kept: $(shown "$path")" >&2
        fi
        ;;
    esac
  done < "$manifest"
  if [ $kept -ne 0 ]; then
    echo "$program: not everything could be removed; the manifest stays for another try" >&2
    exit 1
  fi
  rm -f -- "$manifest"
  # Deepest first; a folder something else has since moved into stays.
  while IFS= read -r -d '' path; do
    rmdir -- "$(on_disk "$path")" 2>/dev/null || true
  done < <(for path in "${dirs[@]}"; do printf '%s\0' "$path"; done | LC_ALL=C sort -z -r)
}

case "$action" in
  install) do_install "$3" ;;
  uninstall) do_uninstall ;;
esac
