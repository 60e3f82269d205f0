#!/usr/bin/env bash
# Writes what GIMP 2.10 lists for the ABR test files into app/brushes/tests/data/abr/gimp-2.10-listing.txt,
# the fixture the reader's test compares its own listing with (the test never runs GIMP). GIMP runs in
# batch mode with a private gimprc whose brush path is a copy of the test files, so it loads them as it
# loads any brush folder; for each file the listing has its brushes in load order ("<file>-NNN", width,
# height) or the reason GIMP gave for refusing it.
# Run from the tree's top once the fixtures change:
#     tools/abr-fixtures/gimp-abr-listing.sh
set -euo pipefail
data=app/brushes/tests/data/abr
out=$data/gimp-2.10-listing.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/brushes" "$work/home"
cp "$data"/*.abr "$work/brushes/"
printf '(brush-path "%s")\n' "$work/brushes" >"$work/gimprc"
script='
(for-each
  (lambda (name)
    (let ((info (gimp-brush-get-info name)))
      (gimp-message (string-append "LISTED " name " "
                                   (number->string (car info)) " " (number->string (cadr info))))))
  (cadr (gimp-brushes-get-list "\\.abr-")))'
log=$(HOME="$work/home" gimp-console-2.10 -i -f -g "$work/gimprc" -b "$script" -b '(gimp-quit 0)' 2>&1)
{
  echo "# GIMP $(gimp-console-2.10 --version | grep -o '[0-9][0-9.]*' | head -1) on the ABR test files;"
  echo "# written by tools/abr-fixtures/gimp-abr-listing.sh. Lines: \"brush <file> <name> <width> <height>\""
  echo "# or \"refused <file> <reason>\"."
  for path in "$data"/*.abr; do
    file=$(basename "$path")
    # Brush names are "<file>-NNN": escape the dots for the match.
    pattern="^script-fu-Warning: LISTED ${file//./\\.}-[0-9]{3} "
    listed=$(grep -E "$pattern" <<<"$log" | sed -E 's/^script-fu-Warning: LISTED //' | sort || true)
    if [[ -n $listed ]]; then
      sed "s/^/brush $file /" <<<"$listed"
    else
      reason=$(grep -A1 -F "Error loading '$work/brushes/$file'" <<<"$log" | tr '\n' ' ' |
        sed -E "s/.*Error loading '[^']*': *//; s/ +$//")
      echo "refused $file ${reason:-nothing listed}"
    fi
  done
} >"$out"
echo "wrote $out"
