#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a
# fixed number of runs from its seeds: a smoke run, not a search. Any crash,
# leak or sanitizer report fails it.
#   .ci/fuzz.sh [runs-per-target]     (default 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20000}
build=build-fuzz

CXX=clang++ cmake -S . -B "$build" -DEZ8_FUZZ=ON -DEZ8_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target assembler_fuzz object_line_fuzz layer_readers_fuzz vboard_fuzz chip_run_fuzz cpu_differential_fuzz

declare -A seeds=(
  [assembler_fuzz]="examples tests/assembler/golden"
  [object_line_fuzz]="fuzz/seeds/object_line tests/assembler/golden"
  [layer_readers_fuzz]="fuzz/seeds/layer_readers"
  [vboard_fuzz]="fuzz/seeds/vboard"
  [chip_run_fuzz]="fuzz/seeds/chip_run"
  [cpu_differential_fuzz]="fuzz/seeds/cpu_differential"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in assembler_fuzz object_line_fuzz layer_readers_fuzz vboard_fuzz chip_run_fuzz cpu_differential_fuzz; do
  mkdir "$work/$target"
  # New inputs go to the scratch corpus (the first folder); the seeds stay as they are.
  # shellcheck disable=SC2086
  if ! "$build/fuzz/$target" -runs="$runs" -max_len=4096 -artifact_prefix="$build/found-" \
      "$work/$target" ${seeds[$target]} >"$work/$target.log" 2>&1; then
    tail -40 "$work/$target.log"
    echo "fuzz: $target FAILED; the input that failed is kept as:"
    ls "$build"/found-* 2>/dev/null || true
    exit 1
  fi
  echo "fuzz: $target $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$target.log")," \
       "$(grep -o 'cov: [0-9]*' "$work/$target.log" | tail -1)"
  grep -h '^cpu differential visits: ' "$work/$target.log" || true
done
