#!/usr/bin/env bash
# Reads the example invoice with the markup core and prints its element tree, then reads
# the copy with a nesting fault and prints the error report the core gives for it.
set -uo pipefail
build=${1:?usage: tools/demo.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
xmltree="$build/tools/xmltree"
[ -x "$xmltree" ] || { echo "demo.sh: $xmltree not built" >&2; exit 1; }

echo "== element tree of examples/invoice.html"
"$xmltree" "$root/examples/invoice.html" || { echo "demo.sh: the good invoice did not read" >&2; exit 1; }

echo
echo "== examples/invoice-broken.html (an anchor closed after its span)"
"$xmltree" "$root/examples/invoice-broken.html" 2>&1
rc=$?
[ "$rc" -eq 1 ] || { echo "demo.sh: expected the nesting report and exit code 1, got $rc" >&2; exit 1; }
echo "(xmltree exit code $rc: the document is refused)"
