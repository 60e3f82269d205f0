#!/bin/bash
# Compares the path bounds of the SVG reader with those of the outside reader (python3-svgelements) on
# every SVG file under the given folders, and reports the paths that differ. A report, not a test:
#   tools/svg-sweep/sweep.sh [build dir] [folder...]     (default: build, /usr/share)
# With --table it writes the committed table of the test fixtures instead
# (app/svg/tests/data/path-bounds.tsv).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
table=0
if [ "${1:-}" = "--table" ]; then table=1; shift; fi
build=${1:-$root/build}
shift || true
tests=$build/app/svg/orvia_svg_tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $table = 1 ]; then
  folders=$root/app/svg/tests/data
else
  folders=$(IFS=:; echo "${*:-/usr/share}")
fi
ORVIA_SVG_SWEEP_FOLDERS=$folders ORVIA_SVG_SWEEP_OUTPUT=$work/ours QT_QPA_PLATFORM=offscreen \
  "$tests" --gtest_filter=GVSVGSweep.InstalledFiles | grep -E 'files,|not read:' || true
cut -f3 "$work/ours" > "$work/d"
/usr/bin/python3 "$here/path-bounds.py" < "$work/d" > "$work/theirs"
if [ $table = 1 ]; then
  paste "$work/theirs" "$work/d" | sort -u > "$root/app/svg/tests/data/path-bounds.tsv"
  echo "wrote app/svg/tests/data/path-bounds.tsv ($(wc -l < "$root/app/svg/tests/data/path-bounds.tsv") paths)"
  exit 0
fi
paste "$work/ours" "$work/theirs" | /usr/bin/python3 -c '
import sys
compared = differ = 0
for line in sys.stdin:
    ours, path, d, theirs = line.rstrip("\n").split("\t")
    if theirs == "none":
        continue
    a = [float(v) for v in ours.split()]
    b = [float(v) for v in theirs.split()]
    tolerance = 1e-3 * max(1.0, b[2] - b[0], b[3] - b[1])
    compared += 1
    if any(abs(x - y) > tolerance for x, y in zip(a, b)):
        differ += 1
        print("differs: %s: ours %s, outside %s: %s" % (path, ours, theirs, d[:120]))
print("%d paths compared, %d differ" % (compared, differ))
'
