#!/usr/bin/env bash
# Registers Orvia's desktop entry for the current user: the launcher, the image types it opens and the
# "x-orvia:" and "x-orvia-action:" links. Run from the source tree after building (the entry's Exec
# runs "orvia" from PATH; set ORVIA_BIN to the built program to point the entry at it instead).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
entry="$apps/orvia.desktop"
if [ -n "${ORVIA_BIN:-}" ]; then
  sed "s|^Exec=orvia %U|Exec=${ORVIA_BIN} %U|" "$here/resources/orvia.desktop" > "$entry"
else
  cp "$here/resources/orvia.desktop" "$entry"
fi
# The native file's type, its thumbnailer and the share hand-over (programs beside ORVIA_BIN when set).
data="${XDG_DATA_HOME:-$HOME/.local/share}"; bin="${ORVIA_BIN:+$(dirname "$ORVIA_BIN")/}"
mkdir -p "$data/mime/packages" "$data/thumbnailers" && cp "$here/extensions/orvia-mime.xml" "$data/mime/packages/orvia.xml"
sed "s|orvia-thumbnailer|${bin}orvia-thumbnailer|g" "$here/extensions/orvia.thumbnailer" > "$data/thumbnailers/orvia.thumbnailer"
sed "s|^Exec=orvia-share|Exec=${bin}orvia-share|" "$here/extensions/orvia-share.desktop" > "$apps/orvia-share.desktop"
if command -v update-mime-database >/dev/null; then update-mime-database "$data/mime"; fi
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database "$apps"; fi
if command -v xdg-mime >/dev/null; then
  xdg-mime default orvia.desktop x-scheme-handler/x-orvia x-scheme-handler/x-orvia-action
fi
echo "Installed $entry"
