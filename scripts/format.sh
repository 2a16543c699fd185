#!/usr/bin/env bash
# Lays out the repository's C++ sources as its .clang-format says, with Debian's clang-format
# (scripts/install-deps.sh test installs it).
#
#   scripts/format.sh           rewrites every source that is laid out otherwise
#   scripts/format.sh --check   changes nothing: names each source laid out otherwise, and fails
#                               if there is any
#
# The sources are the repository's own: the files git tracks and the new ones it does not ignore
# (build/, where the fetched sources go, and node_modules/ are ignored), or, outside a git
# checkout, every C++ file but those under build/ and node_modules/. CLANG_FORMAT names another
# clang-format binary.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
clang_format=${CLANG_FORMAT:-clang-format}

check=no
case "${1:-}" in
  "") ;;
  --check) check=yes ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

if ! command -v "$clang_format" >/dev/null; then
  echo "scripts/format.sh: no $clang_format (scripts/install-deps.sh test installs it)" >&2
  exit 2
fi

# Tracked files still present, and new ones git does not ignore.
sources() {
  local patterns=('*.cpp' '*.hpp' '*.h' '*.c' '*.cc')
  if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$here" ls-files -z --cached --others --exclude-standard -- "${patterns[@]}" |
      while IFS= read -r -d '' f; do if [ -f "$f" ]; then printf '%s\0' "$f"; fi; done
  else
    find . \( -path ./build -o -name node_modules -o -name .git \) -prune -o -type f \
      \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' -o -name '*.cc' \) -printf '%P\0'
  fi
}

if [ "$check" = no ]; then
  sources | xargs -0 -r -n 32 "$clang_format" -i --style=file
  exit 0
fi

# Each file against its formatted text; the names of those that differ, sorted, then the count.
differ=$(sources | xargs -0 -r -n 1 -P 4 sh -c '"$0" --style=file "$1" | cmp -s - "$1" || printf "%s\n" "$1"' \
  "$clang_format" | sort)
if [ -n "$differ" ]; then
  printf '%s\n' "$differ"
  echo "scripts/format.sh: $(printf '%s\n' "$differ" | wc -l) of $(sources | tr -cd '\0' | wc -c) C++ files are not laid out as .clang-format says (scripts/format.sh rewrites them)" >&2
  exit 1
fi
