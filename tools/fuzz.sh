#!/usr/bin/env bash
# Runs every libFuzzer target in BUILD_DIR/fuzz for SECONDS each, seeded from a scratch
# copy of fuzz/corpus/<target> (the committed corpus never grows). Fails when one crashes.
# Naming targets after SECONDS runs only those.
set -euo pipefail
build=${1:?usage: tools/fuzz.sh BUILD_DIR [SECONDS [TARGET...]]}
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
only=" $* "
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=()
found=0
for exe in "$build"/fuzz/*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  [ "$only" = "  " ] || [[ "$only" == *" $name "* ]] || continue
  found=1
  mkdir -p "$scratch/$name/corpus" "$scratch/$name/artifacts"
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$scratch/$name/corpus/"
  echo "== $name: ${seconds}s"
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$scratch/$name/artifacts/" "$scratch/$name/corpus" >"$scratch/$name/log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$scratch/$name/log" | tail -2 || true
  else
    tail -40 "$scratch/$name/log"
    mkdir -p "$build/fuzz-artifacts/$name"
    cp "$scratch/$name/artifacts/"* "$build/fuzz-artifacts/$name/" 2>/dev/null || true
    echo "== $name FAILED (inputs kept in $build/fuzz-artifacts/$name)"
    failed+=("$name")
  fi
done
((found)) || { echo "fuzz.sh: no fuzz targets in $build/fuzz" >&2; exit 1; }
if ((${#failed[@]})); then
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: all targets ran ${seconds}s without a failure"
