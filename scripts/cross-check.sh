#!/usr/bin/env bash
# The same world on x86-64 and ARM64: the world program (cmake/world.cmake) built for both, and an
# input script's state at every Nth frame compared byte for byte.
#
#   scripts/cross-check.sh build DIR          builds DIR/world-x86_64 (the machine's g++) and
#                                             DIR/world-aarch64 (g++-aarch64-linux-gnu), Release,
#                                             kept between runs so a rebuild compiles what changed
#   scripts/cross-check.sh storm DIR [SCRIPT [EVERY [LEVEL [FRAMES]]]]
#                                             runs SCRIPT (the 10,000-frame storm by default) on
#                                             both, the ARM64 one under qemu-aarch64-static, and
#                                             compares their states at every EVERY-th (1,000th)
#                                             frame; fails naming the first frame and key that part.
#                                             LEVEL plays another level (--level), FRAMES stops
#                                             there (--frames)
#   scripts/cross-check.sh links DIR          a link made of the storm's first 1,200 frames on each
#                                             is the same text (its hashes, zlib, base64), and the
#                                             x86-64 one replays on ARM64 without a difference
#
# The page is compared with the x86-64 program by the web label's storm test (the same script,
# the same states), so the three agree when both checks pass.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
what=${1:?build, storm or links}
dir=${2:?work folder}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
sysroot=/usr/aarch64-linux-gnu

need() {
  command -v "$1" >/dev/null || { echo "cross-check: $1 is missing (scripts/install-deps.sh test installs $2)" >&2; exit 1; }
}

build_one() {
  local folder=$1
  shift
  cmake -S "$here" -B "$folder" -DCMAKE_BUILD_TYPE=Release -DQUORVALE_WORLD_ONLY=ON -DQUORVALE_WERROR=ON "$@" >/dev/null
  cmake --build "$folder" -j "${JOBS:-2}" --target quorvale-world
}

# The states, one a line, of one program: "$@" is how it is started.
states_of() {
  local out=$1
  shift
  local options=(--input "$script" --state-every "$every" --state "$out")
  [ -z "$level" ] || options+=(--level "$level")
  [ -z "$frames" ] || options+=(--frames "$frames")
  "$@" "${options[@]}"
}

case "$what" in
  build)
    need aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
    build_one "$dir/world-x86_64"
    build_one "$dir/world-aarch64" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/aarch64-linux-gnu.cmake"
    ;;
  storm)
    need qemu-aarch64-static qemu-user-static
    script=${3:-$here/tests/data/storm-10000.txt}
    every=${4:-1000}
    level=${5:-}
    frames=${6:-}
    # Each level's states in files of their own: two storms may run at once in one folder.
    run=states${level:+-$level}
    for arch in x86_64 aarch64; do
      [ -x "$dir/world-$arch/quorvale-world" ] || { echo "cross-check: no $arch build in $dir: run '$0 build $dir' first" >&2; exit 1; }
    done
    # Side by side: the ARM64 run under qemu is the long one.
    start=$(date +%s)
    states_of "$dir/$run-aarch64.txt" qemu-aarch64-static -L "$sysroot" "$dir/world-aarch64/quorvale-world" &
    arm=$!
    states_of "$dir/$run-x86_64.txt" "$dir/world-x86_64/quorvale-world"
    x86_seconds=$(($(date +%s) - start))
    wait "$arm"
    arm_seconds=$(($(date +%s) - start))
    echo "x86-64: ${x86_seconds} s; ARM64 under qemu: ${arm_seconds} s"
    python3 - "$dir/$run-x86_64.txt" "$dir/$run-aarch64.txt" "$every" <<'PY'
import json, sys

x86 = open(sys.argv[1], encoding="utf-8").read().splitlines()
arm = open(sys.argv[2], encoding="utf-8").read().splitlines()
every = int(sys.argv[3])
# Two empty or cut-short runs would compare equal: each must have a state at every step.
for name, lines in (("x86-64", x86), ("ARM64", arm)):
    frames = [json.loads(line)["frame"] for line in lines]
    if not frames or any(f != every * (i + 1) for i, f in enumerate(frames[:-1])):
        sys.exit(f"cross-check: the {name} run's states are not at every {every}th frame: {frames}")
if len(x86) != len(arm):
    sys.exit(f"cross-check: x86-64 wrote {len(x86)} states, ARM64 {len(arm)}")
for a, b in zip(x86, arm):
    if a == b:
        continue
    one, other = json.loads(a), json.loads(b)
    keys = [k for k in one if one[k] != other.get(k)] + [k for k in other if k not in one]
    print(f"cross-check: x86-64 and ARM64 part by frame {one['frame']}: {', '.join(keys)} differ", file=sys.stderr)
    for k in keys[:3]:
        print(f"  {k}: x86-64 {json.dumps(one.get(k))[:160]}", file=sys.stderr)
        print(f"  {k}: ARM64  {json.dumps(other.get(k))[:160]}", file=sys.stderr)
    sys.exit(1)
print(f"the same {len(x86)} states on x86-64 and ARM64, frames {every} to {json.loads(x86[-1])['frame']}")
PY
    ;;
  links)
    need qemu-aarch64-static qemu-user-static
    storm=$here/tests/data/storm-10000.txt
    arm=(qemu-aarch64-static -L "$sysroot" "$dir/world-aarch64/quorvale-world")
    x86_link=$("$dir/world-x86_64/quorvale-world" --share "$storm" --frames 1200)
    arm_link=$("${arm[@]}" --share "$storm" --frames 1200)
    case "$x86_link" in
      Q2.V*.Llevel0.F1200.H*) ;;
      *) echo "cross-check: the x86-64 link is not a 1,200-frame run of level 0: ${x86_link:0:80}" >&2; exit 1 ;;
    esac
    if [ "$x86_link" != "$arm_link" ]; then
      echo "cross-check: the links differ" >&2
      echo "  x86-64: ${x86_link:0:120}" >&2
      echo "  ARM64:  ${arm_link:0:120}" >&2
      exit 1
    fi
    replay=$("${arm[@]}" --replay "$x86_link" --state -)
    python3 - "$replay" <<'PY'
import json, sys
state = json.loads(sys.argv[1])
if state["frame"] != 1200 or state["replay_diverged"] is not None:
    sys.exit(f"cross-check: the x86-64 link replayed on ARM64 to frame {state['frame']}, "
             f"differing by frame {state['replay_diverged']}")
print(f"the same link on x86-64 and ARM64, made by {state['replay_made_by']}; replayed on ARM64 without a difference")
PY
    ;;
  *) echo "cross-check: unknown step '$what' (build, storm or links)" >&2; exit 2 ;;
esac
