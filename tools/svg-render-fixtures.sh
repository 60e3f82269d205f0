#!/usr/bin/env bash
# Renders each SVG of app/svglayers/tests/data/rendered with rsvg-convert (librsvg2-bin) into the PNG
# beside it, the outside picture GVSVGRenderComparison compares our import with. Run by hand after
# adding or changing a file there, and commit the PNGs; the tests never run rsvg-convert themselves.
set -euo pipefail
folder="$(cd "$(dirname "$0")/.." && pwd)/app/svglayers/tests/data/rendered"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (Debian librsvg2-bin)" >&2; exit 1; }
echo "rendering with $(rsvg-convert --version)"
for svg in "$folder"/*.svg; do
  rsvg-convert --format=png --output="${svg%.svg}.png" "$svg"
  echo "  $(basename "${svg%.svg}.png")"
done
