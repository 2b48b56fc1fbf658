#!/usr/bin/env bash
# Runs every benchmark program of a bench build.
# Usage: tools/bench.sh BENCH_BUILD_DIR
set -euo pipefail
build="$1"
for program in "$build"/bench/bench_*; do
  [ -x "$program" ] && [ -f "$program" ] || continue
  echo "== $(basename "$program")"
  "$program"
done
