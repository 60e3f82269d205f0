#!/usr/bin/python3
# Reads SVG path data, one "d" text a line, on standard input and prints the bounds the outside
# reader (python3-svgelements) gives each: "x0 y0 x1 y1", or "none". Used to make the committed
# table app/svg/tests/data/path-bounds.tsv and by tools/svg-sweep/sweep.sh.
import sys
import svgelements

for line in sys.stdin:
    d = line.rstrip('\n')
    try:
        box = svgelements.Path(d).bbox()
        print('none' if box is None else '%.17g %.17g %.17g %.17g' % box)
    except Exception:
        print('none')
