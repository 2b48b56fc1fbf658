#!/usr/bin/env bash
# The main job on the examples: one filled invoice per customer, written into out/.
# Usage: tools/demo.sh BUILD_DIR
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mkdir -p out
"$build/runner/tarvik" examples/invoice.lua out
