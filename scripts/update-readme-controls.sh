#!/usr/bin/env bash
# Rewrites the README's controls table, between <!-- controls:begin --> and <!-- controls:end -->,
# with what quorvale-controls prints (the table of bindings, input/bindings.cpp, rendered).
#   update-readme-controls.sh QUORVALE_CONTROLS [README]
set -euo pipefail
tool=${1:?the quorvale-controls program}
readme=${2:-$(dirname "$0")/../README.md}
grep -q '^<!-- controls:begin -->$' "$readme" && grep -q '^<!-- controls:end -->$' "$readme" ||
  { echo "update-readme-controls: $readme has no <!-- controls:begin --> and <!-- controls:end --> lines" >&2; exit 1; }
table=$(mktemp)
updated=$(mktemp)
trap 'rm -f "$table" "$updated"' EXIT
"$tool" >"$table"
awk -v table="$table" '
  /^<!-- controls:begin -->$/ { print; while ((getline line < table) > 0) print line; skipping = 1; next }
  /^<!-- controls:end -->$/ { skipping = 0 }
  !skipping { print }
' "$readme" >"$updated"
cat "$updated" >"$readme"
