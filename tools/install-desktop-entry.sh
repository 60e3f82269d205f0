#!/usr/bin/env bash
# Registers Orvia's desktop entry for the current user: the launcher, the image types it opens and the
# "x-orvia:" and "x-orvia-action:" links, and the command-line tool orviacli in the user's bin folder.
# Run from the source tree after building (the entry's Exec runs "orvia" from PATH; set ORVIA_BIN to
# the built program to point the entry at it instead).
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

# The command-line tool beside the program (ORVIA_BIN's folder, else the build tree's), linked into
# the user's bin folder so that a terminal finds it; it finds the running editor or starts the one
# beside it.
tool=""
if [ -n "${ORVIA_BIN:-}" ] && [ -x "$(dirname "$ORVIA_BIN")/orviacli" ]; then
  tool="$(cd "$(dirname "$ORVIA_BIN")" && pwd)/orviacli"
elif [ -x "$here/build/app/orviacli" ]; then
  tool="$here/build/app/orviacli"
fi
if [ -n "$tool" ]; then
  bin="${XDG_BIN_HOME:-$HOME/.local/bin}"
  mkdir -p "$bin"
  ln -sfn "$tool" "$bin/orviacli"
  echo "Installed $bin/orviacli -> $tool"
  case ":$PATH:" in
    *":$bin:"*) ;;
    *) echo "Add $bin to PATH to run orviacli from a terminal." ;;
  esac
else
  echo "orviacli was not found beside the program; build it first to install the command-line tool." >&2
fi
