#!/usr/bin/env bash
# Runs every benchmark program in BUILD_DIR/bench; each prints its own comparison.
# Further arguments go to every program (e.g. --benchmark_repetitions=5).
set -euo pipefail
build="${1:?usage: tools/bench.sh BUILD_DIR [benchmark options]}"
shift
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
status=0
found=0
for exe in "$build"/bench/*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  "$exe" "$@" || status=1
done
[ "$found" = 1 ] || echo "bench.sh: no benchmark programs in $build/bench" >&2
exit $status
