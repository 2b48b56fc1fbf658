#!/usr/bin/env bash
# Runs every benchmark program of a bench build: tools/bench.sh BUILD_DIR
set -euo pipefail
dir="${1:-build-bench}/bench"
for b in "$dir"/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
