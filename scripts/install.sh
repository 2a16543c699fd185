#!/usr/bin/env bash
# Installs or removes the program, its icon and its desktop entry under a prefix:
#   scripts/install.sh install PREFIX BINARY
#   scripts/install.sh uninstall PREFIX
# Uninstalling removes exactly the three files, and the directories the install had to create
# (the desktop entry remembers them), so a prefix goes back to what it was. DESTDIR is honoured.
set -euo pipefail

action=${1:?install or uninstall}
prefix=${2:?prefix}
root="${DESTDIR:-}${prefix}"
source_dir=$(cd "$(dirname "$0")/.." && pwd)

bin_file=bin/quorvale
icon_file=share/icons/hicolor/32x32/apps/quorvale.png
desktop_file=share/applications/quorvale.desktop

case "$action" in
  install)
    binary=${3:?binary}
    [ -x "$binary" ] || { echo "install.sh: no program at '$binary'" >&2; exit 2; }
    created=()
    for f in "$bin_file" "$icon_file" "$desktop_file"; do
      d=$(dirname "$f")
      missing=()
      while [ "$d" != "." ] && [ ! -d "$root/$d" ]; do missing+=("$d"); d=$(dirname "$d"); done
      created+=("${missing[@]}")
      mkdir -p "$root/$(dirname "$f")"
    done
    install -m 755 "$binary" "$root/$bin_file"
    install -m 644 "$source_dir/assets/blueBall.png" "$root/$icon_file"
    { sed "s|@BINDIR@|$prefix/bin|" "$source_dir/packaging/quorvale.desktop.in"
      echo "X-Quorvale-Created-Directories=${created[*]}"; } > "$root/$desktop_file"
    chmod 644 "$root/$desktop_file"
    ;;
  uninstall)
    created=""
    if [ -f "$root/$desktop_file" ]; then
      created=$(sed -n 's/^X-Quorvale-Created-Directories=//p' "$root/$desktop_file")
    fi
    rm -f "$root/$bin_file" "$root/$icon_file" "$root/$desktop_file"
    # Deepest first; a directory something else has since moved into stays.
    for d in $(printf '%s\n' $created | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2-); do
      case "$d" in /* | *..*) continue ;; esac
      rmdir "$root/$d" 2>/dev/null || true
    done
    ;;
  *) echo "install.sh: install or uninstall, not '$action'" >&2; exit 2 ;;
esac
