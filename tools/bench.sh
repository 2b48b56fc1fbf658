#!/usr/bin/env bash
# Runs every benchmark executable in BUILD_DIR/bench; extra arguments go to each one
# (e.g. --benchmark_repetitions=5).
set -euo pipefail
build=${1:?usage: tools/bench.sh BUILD_DIR [benchmark options]}
shift
found=0
for exe in "$build"/bench/*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  "$exe" "$@"
done
((found)) || { echo "bench.sh: no benchmarks in $build/bench" >&2; exit 1; }
