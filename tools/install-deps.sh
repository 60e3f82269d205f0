#!/usr/bin/env bash
# Installs the Debian packages that building and testing Orvia needs.
# Skips what is present; runs apt-get update only when something is missing.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang-format
  # fast linkers (mold, else lld; see ORVIA_LINKER)
  mold lld
  # fuzzing (make fuzz): clang and its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus sqlite3
  # the end-to-end journeys (tools/testing/e2e): a window manager, input and the clipboard on Xvfb
  openbox xdotool xclip
  # gdbus, the desktop's D-Bus client, which the scripting tests and journey send events with
  libglib2.0-bin
  # GLib's reader of the text form gdbus writes event parameters in (the event entry's text method)
  libglib2.0-dev
  # the desktop entry is validated in the tests
  desktop-file-utils
  # outside reader and real files for tools/svg-sweep (the SVG tests use committed fixtures)
  python3-svgelements libwacom-common
  # portable vector loops of the brush engine (run-time dispatch)
  libhwy-dev
  # the peer of the path boolean bench (bench/PathBooleanGEOSBench.cpp)
  libgeos-dev
  # the peer of the shape processor bench (bench/ShapeProcessorBench.cpp)
  lib2geom-dev
  # the command bar: the generative image service's key in the desktop's secret store, and the
  # fuzzy matcher benchmark's peer (bench/CommandBarBench.cpp)
  libsecret-1-dev fzf
  # Qt
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-multimedia-dev
  # the window's template images (SVG)
  qt6-svg-dev
  # foundation
  zlib1g-dev libplist-dev libsqlite3-dev libssl-dev
  # graphics, colour and image codecs
  # colour look-up table files (.cube, .3dl, .csp, .spi3d) read and applied by the LUT filter
  libopencolorio-dev
  liblcms2-dev libpng-dev libturbojpeg0-dev libjpeg62-turbo-dev libtiff-dev libgif-dev libwebp-dev
  libheif-dev libavif-dev libjxl-dev libopenexr-dev libopenjp2-7-dev libexiv2-dev libpoppler-cpp-dev
  # the PDF renderer's own output device (a page rendered once with its coverage)
  libpoppler-private-dev
  # camera RAW decoding, and its own converter for the RAW benchmark
  libraw-dev libraw-bin
  # PDF documents drawn by the platform layer
  libcairo2-dev
  # SVG rasterising in the program and in vectorflat (rsvg-convert: the tests' and benchmark's peer;
  # librsvg is also the reference renderer of the graphic drawing tests)
  librsvg2-dev librsvg2-bin
  # the SVG import and writer bench's peer (inkscape --export-plain-svg)
  inkscape
  # path boolean operations
  libpolyclipping-dev
  # PSD read-back in the PSD tests
  python3-psd-tools
  # the image encoder's outside tools (PNG quantiser and optimiser, WebP, JPEG XL and AVIF encoders)
  pngquant pngcrush webp libjxl-tools libavif-bin
  # the encoder tests' outside readers and the encoder bench's peers
  imagemagick icnsutils poppler-utils libvips-tools
  # the outside OpenEXR reader of tools/exr-read-fixtures.sh (the tests use its committed listings)
  openimageio-tools
  # the metadata window's tests read saved files back; its map's Earth picture
  libimage-exiftool-perl xplanet-images
  # fast deflate for the native file's PNG rows (libdeflate inflates; ISA-L deflates in bands)
  libdeflate-dev libisal-dev
  # window list, screen capture and the global hot key on X11 (xtest injects keys in tests)
  libxcb1-dev libxcb-composite0-dev libxcb-xfixes0-dev libxcb-keysyms1-dev libxcb-xtest0-dev
  # tracing a selection's outline into a path
  libopencv-imgproc-dev
  # text recognition in bitmap layers (English language data)
  tesseract-ocr tesseract-ocr-eng libtesseract-dev
  # the script bridge: the JavaScript engine, foreign calls of C functions and blocks, the bridge-support reader
  libjavascriptcoregtk-4.1-dev libffi-dev libxml2-dev
  # the text system: font lists and substitution; a font for the program's own interface (the tests
  # lay out in the DejaVu files of tools/testing/fonts)
  libfontconfig-dev fonts-dejavu-core
  # the faces that answer SVG's generic families (sans-serif, serif, monospace ask for Helvetica, Times, Courier)
  fonts-liberation2 fonts-urw-base35
  # the text tests' outside references (the layout and rendering fixtures of platform/cg/tests/data are
  # written by its make_pango_fixtures.py; unrtf reads stored RTF back) and the text bench's peer
  pango1.0-tools python3-gi gir1.2-pango-1.0 unrtf libpango1.0-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
