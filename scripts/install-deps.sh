#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Quorvale need, only those that
# are missing. Quiet when everything is present; uses sudo when not run as root.
set -euo pipefail

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
updated=no

# Installs whichever of the given packages are not installed yet.
install_missing() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ "$updated" = no ]; then
    $sudo apt-get update -qq
    updated=yes
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing \
  build-essential cmake pkg-config \
  libgtest-dev \
  libchipmunk-dev libsdl2-dev libpng-dev zlib1g-dev \
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri \
  clang \
  xvfb xauth python3

# The fuzzer links clang's own runtime (libFuzzer and the sanitizers), which comes in a package
# named after the major version of the clang that is installed.
install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
