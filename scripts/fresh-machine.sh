#!/usr/bin/env bash
# The README's commands on a machine that has never built Quorvale: a minimal Debian 12 system is
# made in a temporary folder (mmdebstrap, from the archives this machine's apt uses), given this
# machine's package-manager settings and nothing else, and a `git archive` of the checkout; inside
# it (chroot) run, one step after the other:
#   scripts/install-deps.sh build, make build         what `make run` does before the window opens
#   the stored 600-frame run, headless                 must end in tests/data/untouched-600.json
#   scripts/install-deps.sh test, make test-build      what `make test` does before its tests
#   ctest -L quick                                     the unit suites
# Each step's time is printed; the first step that fails ends the check with its own error (the end
# of its log) and its exit status. The folder and its mounts are removed whatever happens.
#
#   scripts/fresh-machine.sh [COMMIT]    COMMIT (default HEAD): what is checked, as committed
#   JOBS=n                               parallel jobs inside (default: this machine's cores)
#
# The settings given to the new system, each at the path it has here:
#   apt: /etc/apt/apt.conf(.d), preferences(.d), auth.conf.d, trusted.gpg(.d), keyrings/ and every
#        keyring a deb entry names (Signed-By); the deb entries themselves, as apt reads them here,
#        become the new system's sources.list, which mmdebstrap writes as a bootstrap tool does. No
#        deb-src entry is given: adding them is install-deps.sh's work on a new machine.
#   npm: ~/.npmrc and /etc/npmrc, and the certificate files they (cafile=) and the environment
#        (NODE_EXTRA_CA_CERTS, SSL_CERT_FILE, npm_config_cafile) name, with the environment
#        variables themselves and the proxy ones; /usr/local/share/ca-certificates too, the local
#        certificates that update-ca-certificates adds whenever the new system rebuilds its bundle.
# Needs root (mmdebstrap's root mode and chroot).
set -euo pipefail

program=fresh-machine
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fail() { echo "$program: $*" >&2; exit 1; }

# Debian 12, the system the README's commands are written for.
suite=bookworm
inside_dir=/root/quorvale
inside_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
# What the steps below share (main sets them; the EXIT trap reads them after it).
work=""
root=""
logs=""
step=""
step_start=0
step_pid=""
timings=()
passed_env=()

# The processes a step started, by their ids: its own and every descendant's, deepest first.
descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    descendants "$child"
    echo "$child"
  done
}

# An interrupted step: told to stop (timeout passes it on to what it runs), then given a moment.
stop_step() {
  [ -n "$step_pid" ] || return 0
  kill -TERM $(descendants "$step_pid") "$step_pid" 2>/dev/null
  sleep 2
}

# Processes still running inside the new system: they hold its mounts, so they are ended before
# the mounts go.
end_processes_inside() {
  local p
  for p in /proc/[0-9]*; do
    if [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ]; then kill -KILL "${p#/proc/}" 2>/dev/null || true; fi
  done
}

# What is mounted at or below the new system's root, deepest first: the steps' own mounts and any
# that an interrupted mmdebstrap left.
mounts_below_root() {
  [ -n "$root" ] || return 0
  awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}

cleanup() {
  local status=$? mount
  set +e
  trap - INT TERM
  if [ -n "$step" ]; then
    local why="exit $status"
    case "$status" in
      124) why="stopped after its limit of $step_limit s" ;;
      130 | 143) why="interrupted" ;;
    esac
    echo "$program: step '$step' failed ($why) after $((SECONDS - step_start)) s; the end of its log:" >&2
    tail -n 40 "$logs/$step.log" >&2 2>/dev/null
  fi
  stop_step
  end_processes_inside
  while IFS= read -r mount; do
    umount "$mount" 2>/dev/null || umount -l "$mount"
  done < <(mounts_below_root)
  # Removing through a mount would remove the host's own files: the folder stays if one is left.
  if [ -n "$(mounts_below_root)" ]; then
    echo "$program: something is still mounted under $root: the folder is left in place" >&2
    [ "$status" -ne 0 ] || status=1
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}

# run_step NAME COMMAND...: runs COMMAND (never inside a condition, so that set -e holds in it)
# with its output in the step's log, and prints the time it took.
run_step() {
  step=$1
  shift
  echo "$program: $step ..."
  step_start=$SECONDS
  # In the background, waited for: a signal to this script then interrupts the wait at once
  # (bash runs a trap only after a command in the foreground ends).
  "$@" >"$logs/$step.log" 2>&1 &
  step_pid=$!
  wait "$step_pid"
  step_pid=""
  timings+=("$(printf '%6d s  %s' $((SECONDS - step_start)) "$step")")
  echo "$program: $step: $((SECONDS - step_start)) s ($(summary_line "$logs/$step.log"))"
  step=""
}

# What a step's log ends in: ctest's count of tests when it has one, else its last line.
summary_line() {
  local line
  line=$(grep -E '[0-9]+% tests passed' "$1" | tail -n 1 || true)
  [ -n "$line" ] || line=$(grep . "$1" | tail -n 1 || true)
  printf '%s' "$line"
}

# inside COMMAND: a shell command run in the new system's checkout as root, with a clean
# environment: a PATH, HOME, the locale, JOBS and the package managers' variables (below).
inside() {
  timeout --kill-after=30 "$step_limit" \
    chroot "$root" /usr/bin/env -i PATH="$inside_path" HOME=/root LANG=C.UTF-8 JOBS="$jobs" "${passed_env[@]}" \
    /bin/bash -c "set -euo pipefail; cd $inside_dir; $1"
}

# --- The settings --------------------------------------------------------------------------------

# This machine's deb entries as apt reads them (every sources file, enabled ones only), one line
# each in the order of the sources (each architecture's twin left out): URI SUITE COMPONENT
# FILE:ENTRY.
deb_targets() {
  apt-get indextargets --no-release-info --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT) $(SOURCESENTRY)' \
    'Identifier: Packages' |
    awk '$1 == "deb" && !seen[$2 " " $3 " " $4]++ { print $2, $3, $4, $5 }'
}

# The keyring a deb entry names: ENTRY is a stanza's number in a deb822 file, a line's in a
# one-line file. Nothing when it names none (apt's trusted.gpg.d then holds its key) or gives the
# key inline.
signed_by() {
  local file=$1 entry=$2
  case "$file" in
    *.sources)
      # Stanzas are counted as apt counts them: a paragraph of comments alone is none.
      awk -v n="$entry" 'BEGIN { RS = "" }
        { m = split($0, lines, "\n"); real = 0
          for (i = 1; i <= m; i++) if (lines[i] !~ /^#/) real = 1
          if (!real || ++stanza != n) next
          for (i = 1; i <= m; i++)
            if (tolower(lines[i]) ~ /^signed-by:[[:space:]]*\//) { sub(/^[^:]*:[[:space:]]*/, "", lines[i]); print lines[i] } }' "$file"
      ;;
    *) sed -n "${entry}p" "$file" | grep -o 'signed-by=[^] ]*' | sed 's/^signed-by=//' || true ;;
  esac
}

# Writes the new system's deb lines (one per archive and suite, its components together, its
# keyring named as here) to `mirrors`, and the keyrings to `keyrings`.
read_mirrors() {
  mirrors=()
  keyrings=()
  local uri suite_name component entry key line previous="" components="" option=""
  while read -r uri suite_name component entry; do
    key=$(signed_by "${entry%:*}" "${entry##*:}")
    if [ "$uri $suite_name $key" != "$previous" ] && [ -n "$previous" ]; then
      mirrors+=("deb ${option}${line} ${components# }")
      components=""
    fi
    previous="$uri $suite_name $key"
    line="$uri $suite_name"
    option=""
    if [ -n "$key" ]; then
      option="[signed-by=$key] "
      [[ " ${keyrings[*]-} " == *" $key "* ]] || keyrings+=("$key")
    fi
    components+=" $component"
  done < <(deb_targets)
  [ -n "$previous" ] || fail "this machine's apt has no enabled deb entry to make the new system from"
  mirrors+=("deb ${option}${line} ${components# }")
}

# copy_into STAGE PATH...: each PATH that exists here, copied with its folders into STAGE.
copy_into() {
  local stage=$1 path
  shift
  for path in "$@"; do
    [ -e "$path" ] || continue
    mkdir -p "$stage$(dirname "$path")"
    cp -a "$path" "$stage$path"
  done
}

# The apt settings, staged as a tarball that mmdebstrap unpacks before its first `apt-get update`.
stage_apt_settings() {
  local stage=$work/apt-settings
  mkdir -p "$stage"
  shopt -s nullglob
  copy_into "$stage" /etc/apt/apt.conf /etc/apt/apt.conf.d/* /etc/apt/preferences /etc/apt/preferences.d/* \
    /etc/apt/auth.conf /etc/apt/auth.conf.d/* /etc/apt/trusted.gpg /etc/apt/trusted.gpg.d/* /etc/apt/keyrings/* \
    "${keyrings[@]}"
  shopt -u nullglob
  tar -C "$stage" -cf "$work/apt-settings.tar" .
}

# The npm settings and the certificates and variables they rely on; `passed_env` is what `inside`
# hands on.
stage_npm_settings() {
  local stage=$work/npm-settings name value npmrc cafile files=()
  mkdir -p "$stage"
  passed_env=()
  for name in NODE_EXTRA_CA_CERTS SSL_CERT_FILE SSL_CERT_DIR npm_config_cafile npm_config_registry \
    http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
    value=${!name:-}
    [ -n "$value" ] || continue
    passed_env+=("$name=$value")
    if [ -f "$value" ]; then files+=("$value"); fi
  done
  for npmrc in "$HOME/.npmrc" /etc/npmrc; do
    [ -f "$npmrc" ] || continue
    files+=("$npmrc")
    while IFS= read -r cafile; do
      files+=("$cafile")
    done < <(sed -n 's/^[[:space:]]*cafile[[:space:]]*=[[:space:]]*//p' "$npmrc")
  done
  copy_into "$stage" "${files[@]}" /usr/local/share/ca-certificates
  # ~/.npmrc goes to the new system's root user, whoever's home it comes from here.
  if [ "$HOME" != /root ] && [ -f "$stage$HOME/.npmrc" ]; then
    mkdir -p "$stage/root"
    mv "$stage$HOME/.npmrc" "$stage/root/.npmrc"
  fi
}

# --- The steps -----------------------------------------------------------------------------------

make_system() {
  printf '%s\n' "${mirrors[@]}"
  mmdebstrap --variant=minbase --setup-hook="tar-in $work/apt-settings.tar /" "$suite" "$root" "${mirrors[@]}"
}

give_settings_and_checkout() {
  # Folders the new system has keep their owner and mode (/root stays private).
  tar -C "$work/npm-settings" -cf - . | tar -C "$root" -xpf - --no-overwrite-dir
  mkdir -p "$root$inside_dir"
  git -C "$here" archive --format=tar "$commit" | tar -C "$root$inside_dir" -xf -
  mount -t proc proc "$root/proc"
  echo "$(git -C "$here" rev-parse --short "$commit") unpacked into $inside_dir"
}

# The stored untouched run ends in the stored world: every value the stored state holds (the
# parts that vary from machine to machine are not in it), as the repository's tests compare.
untouched_run() {
  inside "build/release/quorvale --headless --frames 600 --input tests/data/untouched-600.txt --state - >build/untouched-600.json"
  python3 - "$root$inside_dir/build/untouched-600.json" "$root$inside_dir/tests/data/untouched-600.json" <<'EOF'
import json, sys
try:
    got = json.load(open(sys.argv[1]))
except ValueError as error:
    sys.exit("the headless run wrote no state: %s" % error)
want = json.load(open(sys.argv[2]))
differ = [key for key in want if got.get(key) != want[key]]
if differ:
    sys.exit("the untouched run does not end in tests/data/untouched-600.json: it differs in " + ", ".join(differ))
print("the untouched run ends in the stored state (%d values compared)" % len(want))
EOF
}

main() {
  commit=${1:-HEAD}
  jobs=${JOBS:-$(nproc)}
  # Generous limits for a loaded 2-core machine: a step that hangs fails instead of holding CI.
  step_limit=${FRESH_STEP_LIMIT:-3600}
  [ "$(id -u)" -eq 0 ] || fail "needs root (mmdebstrap and chroot): run it as root, e.g. sudo make fresh-check"
  command -v mmdebstrap >/dev/null || fail "mmdebstrap is missing: run scripts/install-deps.sh test"
  command -v python3 >/dev/null || fail "python3 is missing: run scripts/install-deps.sh test"
  git -C "$here" rev-parse --verify -q "$commit^{commit}" >/dev/null || fail "no commit '$commit' in $here"

  work=$(mktemp -d "${TMPDIR:-/tmp}/quorvale-fresh.XXXXXX")
  # mmdebstrap's special hooks split their arguments at spaces.
  [[ "$work" != *[[:space:]]* ]] || { rmdir "$work"; fail "the temporary folder '$work' holds a space: set TMPDIR"; }
  root=$work/root
  logs=$work/logs
  mkdir -p "$logs"
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  read_mirrors
  stage_apt_settings
  stage_npm_settings
  echo "$program: checking $(git -C "$here" rev-parse --short "$commit") ($commit, as committed) in a new $suite system under $work, $jobs jobs"
  run_step "make the system" make_system
  run_step "settings and checkout" give_settings_and_checkout
  run_step "install-deps build" inside "scripts/install-deps.sh build"
  run_step "make build" inside "make build"
  run_step "untouched run" untouched_run
  run_step "install-deps test" inside "scripts/install-deps.sh test"
  run_step "make test-build" inside "make test-build"
  run_step "ctest quick" inside "cd build/test && ctest -L quick --output-on-failure -j $jobs"
  printf '%s\n' "$program: passed in $SECONDS s; the steps' times:" "${timings[@]}"
}

# Sourced (its test reads the settings it gives), it only defines its functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
