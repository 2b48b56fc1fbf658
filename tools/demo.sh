#!/usr/bin/env bash
# The main jobs on the examples: one filled invoice per customer and sheets of name
# badges, written into out/, then the invoices sent to a lumetra viewer, which files
# them in out/inbox/.
# Usage: tools/demo.sh BUILD_DIR
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mkdir -p out
"$build/runner/tarvik" examples/invoice.lua out
"$build/runner/tarvik" examples/badges.lua out

# The viewer that QWPipe starts (beside tarvik) takes its inbox from LUMETRA_OPTIONS.
rm -rf out/inbox
LUMETRA_OPTIONS="--inbox $root/out/inbox" "$build/runner/tarvik" examples/invoice-viewer.lua
echo "The viewer received, in out/inbox/:"
ls -l out/inbox
