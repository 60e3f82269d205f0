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

# What the writer writes of the test documents (app/svglayers/tests/data/written): written by the test
# itself, checked with xmllint (libxml2-utils), then rendered.
written="$(dirname "$folder")/written"
tests="$(cd "$(dirname "$0")/.." && pwd)/build/app/svglayers/orvia_svglayers_tests"
[ -x "$tests" ] || { echo "build the tests first: $tests is missing" >&2; exit 1; }
ORVIA_WRITE_SVG_FIXTURES="$written" "$tests" --gtest_filter='GVSVGRenderComparison.WhatWeWriteTheOutsideRendererDrawsAsWeDo' >/dev/null
for svg in "$written"/*.svg; do
  xmllint --noout "$svg"
  case "$(basename "$svg")" in
    # librsvg 2.54 draws no textPath: text is drawn by Inkscape (Debian inkscape).
    inkscape-*) inkscape --export-type=png --export-background-opacity=0 \
                  --export-filename="${svg%.svg}.png" "$svg" 2>/dev/null ;;
    # The others by both: rsvg-convert, and Inkscape beside it.
    *) rsvg-convert --format=png --output="${svg%.svg}.png" "$svg"
       inkscape --export-type=png --export-background-opacity=0 \
         --export-filename="${svg%.svg}.inkscape.png" "$svg" 2>/dev/null ;;
  esac
  echo "  written/$(basename "${svg%.svg}.png")"
done
