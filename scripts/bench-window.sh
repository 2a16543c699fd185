#!/usr/bin/env bash
# The game as a user plays it: the real binary in a window (Xvfb, software GL), the left button
# held with the pointer moved between three places of the view, as the pile scenes of the
# benchmark did until they swept the heap. Each row is a run of its own, stopped after a number of frames: the balls it holds
# then, and the frames per second its heads-up line shows (the last whole second) with the frame
# time that gives. A second is a short sample, so each row is run RUNS times (default 2) and every
# reading is printed; the headline (at the end) says up to how many balls every reading held.
# With more than one binary (before and after a change) each row runs them in turn, so that all
# see the same load.
#
#   [RUNS=n] [FIRST=frames] [STEP=frames] scripts/bench-window.sh [MOST_FRAMES] [BINARY...]
#
# Rows run from FIRST frames (default 100) to MOST_FRAMES in steps of STEP (default 100): a later
# first row measures the larger piles alone, in less time.
set -euo pipefail
most=${1:-2000}
if [ $# -gt 0 ]; then shift; fi
[ $# -gt 0 ] || set -- build/release/quorvale
binaries=("$@")
runs=${RUNS:-2}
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

printf '%-28s %6s %6s %8s %6s %s\n' binary frames balls in_level above "fps (frame ms) of each run"
first=${FIRST:-100}
step=${STEP:-100}
frames=$first
while [ "$frames" -le "$most" ]; do
  for binary in "${binaries[@]}"; do
    run=1
    : > "$work/fps"
    while [ "$run" -le "$runs" ]; do
      if ! xvfb-run -a -s "-screen 0 1024x768x24" "$binary" --frames "$frames" --input "$script" \
        --state "$work/state.json" >"$work/run.log" 2>&1; then
        echo "bench-window: $binary failed at $frames frames: $(tail -n 1 "$work/run.log")" >&2
        exit 1
      fi
      python3 - "$work/state.json" >> "$work/fps" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
fps = int(state["hud"][2].split(":")[1])
balls = state["ball_positions"]
print(len(balls), sum(1 for x, y in balls if 0 <= y <= 768), sum(1 for x, y in balls if y < 0), fps)
PY
      run=$((run + 1))
    done
    # The ball counts are the same in every run (the script is the clock); the rates are not.
    awk -v name="$binary" -v frames="$frames" '
      { balls = $1; inside = $2; above = $3; readings = readings sprintf(" %3d (%4.1f)", $4, $4 > 0 ? 1000 / $4 : 0)
        if (min == "" || $4 < min) min = $4 }
      END { printf "%-28s %6d %6d %8d %6d %s  min %d\n", substr(name, length(name) > 28 ? length(name) - 27 : 1),
                   frames, balls, inside, above, readings, min }' "$work/fps"
  done | tee -a "$work/rows"
  frames=$((frames + step))
done
# The headline of each binary: the most balls up to which every row (after the first when it is
# the 100th frame, whose second holds the start-up) showed 60 in every run, and the same for 58 or more (the line counts
# the whole frames of one second, so a late wake-up of the pacer costs one or two).
awk -v skipFirst="$([ "$first" -le 100 ] && echo 1 || echo 0)" '{ rows[$1]++; if (skipFirst && rows[$1] == 1) next
       if ($NF < 60) broke[$1] = 1; else if (!broke[$1]) best[$1] = $3
       if ($NF < 58) brokeNear[$1] = 1; else if (!brokeNear[$1]) near[$1] = $3 }
     function upTo(balls) { return balls > 0 ? sprintf("up to %d balls", balls) : "in no row (not even the first)" }
     END { for (b in rows) printf "%s: 60 fps in every run %s; 58 or more %s\n", b, upTo(best[b] + 0), upTo(near[b] + 0) }' "$work/rows"
