#!/usr/bin/env bash
# Runs the benchmark programs of two build trees one after the other, program by program and
# ROUNDS times over, and prints every benchmark's time in both side by side (the median of all
# its runs; CPU time, or wall-clock time for benchmarks measured so). A change above 5 % slower
# is marked. Further arguments go to every program (e.g. --benchmark_repetitions=3).
#   tools/bench-compare.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [benchmark options]
set -euo pipefail
before="${1:?usage: tools/bench-compare.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [benchmark options]}"
after="${2:?usage: tools/bench-compare.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [benchmark options]}"
shift 2
rounds="${ROUNDS:-1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

programs=()
for exe in "$after"/bench/*; do
  name=$(basename "$exe")
  [ -f "$exe" ] && [ -x "$exe" ] && [ -x "$before/bench/$name" ] && programs+=("$name")
done
((${#programs[@]})) || { echo "bench-compare.sh: no benchmark programs in both $before/bench and $after/bench" >&2; exit 1; }

status=0
for ((r = 1; r <= rounds; r++)); do
  for name in "${programs[@]}"; do
    for side in before after; do
      dir=$([ "$side" = before ] && echo "$before" || echo "$after")
      echo "== $name ($side, round $r)"
      "$dir/bench/$name" --benchmark_out="$out/$side.$name.$r.json" --benchmark_out_format=json "$@" || status=1
    done
  done
done

python3 - "$out" <<'PY'
import glob, json, os, statistics, sys
out = sys.argv[1]
times = {"before": {}, "after": {}}
order = []
for path in sorted(glob.glob(os.path.join(out, "*.json"))):
    side, program = os.path.basename(path).split(".")[:2]
    try:
        runs = json.load(open(path)).get("benchmarks", [])
    except ValueError:
        continue
    for b in runs:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        wall = "/real_time" in b["name"] or "/manual_time" in b["name"]
        key = (program, b["name"], b["time_unit"])
        if key not in order:
            order.append(key)
        times[side].setdefault(key, []).append(b["real_time" if wall else "cpu_time"])
print()
print("%-16s %-44s %14s %14s %9s %7s" % ("program", "benchmark", "before", "after", "change", "spread"))
slower = 0

def spread(runs):
    m = statistics.median(runs)
    return max(abs(x / m - 1) for x in runs) * 100 if m > 0 else 0

for key in order:
    program, name, unit = key
    b, a = times["before"].get(key), times["after"].get(key)
    fb = "%.3f %s" % (statistics.median(b), unit) if b else "-"
    fa = "%.3f %s" % (statistics.median(a), unit) if a else "-"
    change = noise = ""
    if a and b:
        pct = (statistics.median(a) / statistics.median(b) - 1) * 100
        change = "%+8.1f%%" % pct
        if len(a) + len(b) > 2:
            noise = "%6.1f%%" % max(spread(a), spread(b))
        if pct > 5:
            noise += "  SLOWER"
            slower += 1
    print("%-16s %-44s %14s %14s %9s %s" % (program, name, fb, fa, change, noise))
print("\ntime per operation, median of every run (CPU time; wall-clock for */real_time and")
print("*/manual_time); + is slower; spread: the largest distance of one run from its side's median")
print("%d benchmark(s) more than 5 %% slower" % slower)
PY
exit $status
