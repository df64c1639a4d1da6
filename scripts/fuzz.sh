#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds: scripts/fuzz.sh TARGET SECONDS
# TARGET is one of the fuzz/*_fuzz.cpp names (the README's Fuzzing section lists them). The
# targets are built with clang, ASan and UBSan in ./build-fuzz (never part of the normal build or
# CI). The corpus grows in ./build-fuzz/corpus/TARGET; a finding is written to
# ./build-fuzz/findings/TARGET/ and the run stops with its report.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS" >&2
  exit 2
fi
target="$1"
seconds="$2"

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KES_FUZZ_BUILD:-$root/build-fuzz}"
source "$root/scripts/setup.sh"
KES_PACKAGES+=(clang-14 libclang-rt-14-dev)
kes_install_missing

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKES_FUZZ=ON \
        -DCMAKE_CXX_COMPILER=clang++-14
fi
cmake --build "$build" --parallel "${KES_FUZZ_BUILD_JOBS:-4}" --target "kes_fuzz_$target"

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$build/fuzz/kes_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -detect_leaks=0 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$root/fuzz/seeds/$target"
