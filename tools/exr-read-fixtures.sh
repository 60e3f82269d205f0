#!/usr/bin/env bash
# Makes the OpenEXR fixtures of KLImageEncoderOpenEXR (app/encoder/tests/data/exr): the encoder test
# writes its files, then OpenImageIO's oiiotool (Debian openimageio-tools) reads each one and its
# listing of the header and of every tenth pixel across and down goes into the text file beside it.
# Run by hand after changing the OpenEXR writer, and commit the files; the tests never run oiiotool.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$root/app/encoder/tests/data/exr"
tests="$root/build/app/encoder/orvia_encoder_tests"
command -v oiiotool >/dev/null || { echo "oiiotool is missing (Debian openimageio-tools)" >&2; exit 1; }
[ -x "$tests" ] || { echo "build the tests first: $tests is missing" >&2; exit 1; }
mkdir -p "$folder"
rm -f "$folder"/*.exr "$folder"/*.txt
ORVIA_WRITE_EXR_FIXTURES="$folder" "$tests" --gtest_filter='KLImageEncoderOpenEXR.*' >/dev/null
echo "reading with oiiotool $(oiiotool --version)"
for exr in "$folder"/*.exr; do
  name="$(basename "$exr")"
  (cd "$folder" && oiiotool --info -v "$name" | grep "^ ") > "${exr%.exr}.txt.head"
  (cd "$folder" && oiiotool --dumpdata --info "$name") |
    awk -F'[(,)]' 'NR == 1 || ($0 ~ /Pixel/ && $2 % 10 == 0 && $3 % 10 == 0)' \
    > "${exr%.exr}.txt.pixels"
  { head -n 1 "${exr%.exr}.txt.pixels"; cat "${exr%.exr}.txt.head"; tail -n +2 "${exr%.exr}.txt.pixels"; } > "${exr%.exr}.txt"
  rm "${exr%.exr}.txt.head" "${exr%.exr}.txt.pixels"
  echo "  $(basename "${exr%.exr}.txt")"
done
