#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrane needs (only those missing), then configures and
# builds it in ./build. Sourced by run.sh and test.sh.
set -euo pipefail

KES_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KES_BUILD="${KES_BUILD:-$KES_ROOT/build}"

KES_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libqt6printsupport6 libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmuparser-dev libgsl-dev liblapacke-dev libqcustomplot-dev libcsv-dev
  fonts-liberation fonts-dejavu-core
  poppler-utils
)

kes_install_missing() {
  local missing=()
  local pkg
  for pkg in "${KES_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

kes_build() {
  if [ ! -f "$KES_BUILD/build.ninja" ]; then
    # Optimised as RelWithDebInfo (-O2), without its debug information, which doubles the time
    # the compiler takes: the whole suite then builds and runs within CI's time on two cores. A
    # build for the debugger is one cmake away: -DCMAKE_BUILD_TYPE=RelWithDebInfo in a folder of
    # its own.
    cmake -S "$KES_ROOT" -B "$KES_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
  fi
  cmake --build "$KES_BUILD" --parallel "$(nproc)"
}
