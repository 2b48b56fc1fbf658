#!/usr/bin/env bash
# The main jobs on the examples: one filled invoice per customer and sheets of name
# badges, written into out/, each invoice also as PDF (out/invoice-*.pdf); then the
# invoices sent to a lumetra viewer, which files them in out/inbox/ and writes them
# as PDF into out/pdf/.
# Usage: tools/demo.sh BUILD_DIR
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mkdir -p out
rm -f out/invoice-*.html out/invoice-*.pdf
"$build/runner/tarvik" examples/invoice.lua out
"$build/runner/tarvik" examples/badges.lua out
for f in out/invoice-*.html; do
  "$build/editor/shell/folant" --pdf "$f" "${f%.html}.pdf"
done

# The viewer that QWPipe starts (beside tarvik) takes its options from LUMETRA_OPTIONS.
rm -rf out/inbox out/pdf
LUMETRA_OPTIONS="--inbox $root/out/inbox --pdf $root/out/pdf" "$build/runner/tarvik" examples/invoice-viewer.lua
echo "The viewer received, in out/inbox/, and wrote as PDF, in out/pdf/:"
ls -l out/inbox out/pdf
echo "The invoices as PDF:"
ls -l out/invoice-*.pdf
