#!/usr/bin/env bash
# What full screen costs beside the 1024 x 768 window, on the same scene (16 balls rained in the
# first 16 frames, then 600 frames in all): the CPU time of the game's process (its own thread and
# the GL driver's, which draws in software here) and, in a real window, of the X server, per frame.
# CPU time is counted rather than wall time because the machine is shared: wall time there says
# more about the other developers than about this program.
#   headless   --headless at 1024 x 768 against --window 1920x1080 (the same scaling pass as a
#              real window, into a kept target)
#   window     Xvfb at 1920 x 1080 with openbox: a 1024 x 768 window against --fullscreen; the
#              X server's time is where the swap's copy of the window to the screen shows
# With more than one binary (before and after a change) each repeat runs them in turn, so that all
# see the same load.
#
#   [RUNS=n] [FRAMES=n] scripts/bench-fullscreen.sh [BINARY...]
set -euo pipefail
[ $# -gt 0 ] || set -- build/release/quorvale
runs=${RUNS:-3}
frames=${FRAMES:-600}
work=$(mktemp -d)
cleanup() {
  [ -z "${wm:-}" ] || kill "$wm" 2>/dev/null || true
  [ -z "${xserver:-}" ] || kill "$xserver" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
printf '0 mouse-move 500 100\n0 mouse-down 1\n16 mouse-up 1\n' > "$work/script.txt"

ticks=$(getconf CLK_TCK)
# user + system time of a process so far, in ms
process_ms() { awk -v t="$ticks" '{ printf "%.0f", ($14 + $15) * 1000 / t }' "/proc/$1/stat"; }

# one run: prints "cpu_ms_per_frame xserver_ms_per_frame fps"
run() {
  binary=$1; shift
  x0=0; [ -z "${xserver:-}" ] || x0=$(process_ms "$xserver")
  # bash's own time: the user and system seconds of the run, with no package needed for it.
  local TIMEFORMAT='%3U %3S'
  if ! { time "$binary" --frames "$frames" --input "$work/script.txt" --state "$work/state.json" "$@" \
    >"$work/run.log" 2>&1; } 2>"$work/time"; then
    echo "bench-fullscreen: $binary $* failed: $(tail -n 1 "$work/run.log")" >&2
    exit 1
  fi
  x1=0; [ -z "${xserver:-}" ] || x1=$(process_ms "$xserver")
  fps=$(python3 -c "import json, sys; print(json.load(open(sys.argv[1]))['hud'][2].split(':')[1].strip())" "$work/state.json")
  awk -v f="$frames" -v x="$((x1 - x0))" -v fps="$fps" '{ printf "%.2f %.2f %s\n", ($1 + $2) * 1000 / f, x / f, fps }' "$work/time"
}

# median and range of column $1 of a file
summary() { sort -n -k"$1" "$2" | awk -v c="$1" '{ v[NR] = $c } END { printf "%.2f (%.2f-%.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

printf '%-34s %-9s %-10s %-24s %-22s %s\n' binary place size "game ms/frame median (range)" "X server ms/frame" "fps readings"
report() {
  printf '%-34s %-9s %-10s %-24s %-22s %s\n' "$(echo "$1" | tail -c 34)" "$2" "$3" "$(summary 1 "$4")" \
    "$( [ "$2" = window ] && summary 2 "$4" || echo -)" \
    "$( [ "$2" = window ] && awk '{ printf "%s ", $3 }' "$4" || echo "- (virtual clock)")"
}

i=0
for binary in "$@"; do
  i=$((i + 1))
  : > "$work/h1-$i"; : > "$work/hf-$i"
done
r=1
while [ "$r" -le "$runs" ]; do
  i=0
  for binary in "$@"; do
    i=$((i + 1))
    run "$binary" --headless >> "$work/h1-$i"
    run "$binary" --headless --window 1920x1080 >> "$work/hf-$i"
  done
  r=$((r + 1))
done

export DISPLAY=:${XDISPLAY:-97}
Xvfb "$DISPLAY" -screen 0 1920x1080x24 >/dev/null 2>&1 &
xserver=$!
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
i=0
for binary in "$@"; do
  i=$((i + 1))
  : > "$work/w1-$i"; : > "$work/wf-$i"
done
r=1
while [ "$r" -le "$runs" ]; do
  i=0
  for binary in "$@"; do
    i=$((i + 1))
    run "$binary" >> "$work/w1-$i"
    run "$binary" --fullscreen >> "$work/wf-$i"
  done
  r=$((r + 1))
done

i=0
for binary in "$@"; do
  i=$((i + 1))
  report "$binary" headless 1024x768 "$work/h1-$i"
  report "$binary" headless 1920x1080 "$work/hf-$i"
  report "$binary" window 1024x768 "$work/w1-$i"
  report "$binary" window full "$work/wf-$i"
done
