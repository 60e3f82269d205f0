#!/bin/sh
# Runs the bench stroke in Krita 5.1 (Debian krita, installed only for this comparison) and prints
# one JSON line per timed stroke, after one line describing the set-up (canvas class, zoom checked
# from the painted extent, the tip). See bench/README.md, "BrushStrokeBench".
#
#   tools/krita-stroke-bench/run.sh [rounds] [pump]
#
# rounds: timed strokes in one Krita start (default 3); pump: 1 runs the event loop after every
# event (the canvas repaints between events, as with live input), 0 (default) sends the events back
# to back. Krita runs with a HOME of its own (KRITA_BENCH_HOME, default a new temporary folder,
# removed afterwards) on its own X display (KRITA_BENCH_DISPLAY, default :101, 1920 x 1080, with
# openbox), started here unless already running; OpenGL is off in its display settings, so its
# canvas is a plain widget. KRITA_BENCH_FADE sets the tip's fade (make_preset.py; default 0).
set -eu
rounds=${1:-3}
pump=${2:-0}
here=$(cd "$(dirname "$0")" && pwd)
display=${KRITA_BENCH_DISPLAY:-:101}
krita=${KRITA_BIN:-/usr/bin/krita}
[ -x "$krita" ] || { echo "krita is not installed (Debian krita)" >&2; exit 77; }

if [ -n "${KRITA_BENCH_HOME:-}" ]; then
    home=$KRITA_BENCH_HOME
    keep_home=1
else
    home=$(mktemp -d /tmp/krita-stroke-bench.XXXXXX)
    keep_home=0
fi
xvfb_pid= wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ "$keep_home" = 0 ] && rm -rf "$home" || true
}
trap cleanup EXIT INT TERM

number=${display#:}
if [ ! -e "/tmp/.X11-unix/X$number" ]; then
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    i=0
    while [ ! -e "/tmp/.X11-unix/X$number" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    DISPLAY=$display openbox >/dev/null 2>&1 &
    wm_pid=$!
    sleep 1
fi

mkdir -p "$home/.config" "$home/.local/share/krita/pykrita" "$home/.cache" "$home/run"
chmod 700 "$home/run"
cp "$here/orviastrokebench.desktop" "$home/.local/share/krita/pykrita/"
rm -rf "$home/.local/share/krita/pykrita/orviastrokebench"
cp -r "$here/orviastrokebench" "$home/.local/share/krita/pykrita/"
mkdir -p "$home/.local/share/krita/paintoppresets"
/usr/bin/python3 "$here/make_preset.py" "$home/.local/share/krita/paintoppresets/orvia_bench_soft_round_300.kpp" \
    "${KRITA_BENCH_FADE:-0}"
printf '[General]\nOpenGLRenderer=none\n' >"$home/.config/kritadisplayrc"
cat >"$home/.config/kritarc" <<EOF
[General]
LastSessionExit=true
[python]
enable_orviastrokebench=true
EOF

out="$home/result.jsonl"
rm -f "$out"
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    ORVIA_KRITA_BENCH_OUT="$out" ORVIA_KRITA_BENCH_ROUNDS="$rounds" ORVIA_KRITA_BENCH_PUMP="$pump" \
    timeout 900 "$krita" --nosplash >"$home/krita.log" 2>&1 || true
if [ ! -s "$out" ]; then
    echo "Krita wrote no result; its log:" >&2
    tail -40 "$home/krita.log" >&2
    exit 1
fi
cat "$out"
