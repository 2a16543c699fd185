#!/bin/sh
# The game as a user plays it: the real binary in a window (Xvfb, software GL), the left button
# held with the pointer moved between three places of the view, as the pile scenes of the
# benchmark do. Each row is a run of its own, stopped after a number of frames: the balls it holds
# then, and the frames per second its heads-up line shows (the last whole second) with the frame
# time that gives. The headline is the most balls at which the window still showed 60.
# With more than one binary (before and after a change) each row runs them in turn, so that both
# see the same load.
#
#   scripts/bench-window.sh [MOST_FRAMES] [BINARY...]
set -eu
most=${1:-1500}
shift || true
[ $# -gt 0 ] || set -- build/release/quorvale
binaries="$*"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The input script: the button held from the first frame, the pointer 90 frames at each place.
script="$work/held.txt"
echo "0 mouse-move 200 80" > "$script"
echo "0 mouse-down 1" >> "$script"
frame=90
while [ "$frame" -lt "$most" ]; do
  case $(( (frame / 90) % 3 )) in
    0) echo "$frame mouse-move 200 80" ;;
    1) echo "$frame mouse-move 500 100" ;;
    2) echo "$frame mouse-move 800 80" ;;
  esac >> "$script"
  frame=$((frame + 90))
done

printf '%-28s %6s %6s %8s %6s %4s %9s\n' binary frames balls in_level above fps frame_ms
frames=100
while [ "$frames" -le "$most" ]; do
  for binary in $binaries; do
    xvfb-run -a -s "-screen 0 1024x768x24" "$binary" --frames "$frames" --input "$script" --state "$work/state.json" >/dev/null 2>&1
    python3 - "$work/state.json" "$frames" "$binary" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
balls = state["ball_positions"]
above = sum(1 for x, y in balls if y < 0)
inside = sum(1 for x, y in balls if 0 <= y <= 768)
fps = int(state["hud"][2].split(":")[1])
ms = 1000.0 / fps if fps > 0 else 0.0
print(f'{sys.argv[3][-28:]:<28} {sys.argv[2]:>6} {len(balls):>6} {inside:>8} {above:>6} {fps:>4} {ms:>9.1f}')
PY
  done | tee -a "$work/rows"
  frames=$((frames + 100))
done
# The headline of each binary: the most balls of a row that still showed 60 frames per second.
awk '{ if ($6 >= 60 && $3 > best[$1]) best[$1] = $3; seen[$1] = 1 }
     END { for (b in seen) printf "%s: 60 fps held up to %d balls\n", b, best[b] + 0 }' "$work/rows"
