#!/bin/sh
# Stands in for an outside encoder tool in the encoder's tests (copied beside the test program as
# pngquant, pngcrush, cwebp, cjxl and avifenc). Appends its name and arguments, one per tab-separated
# field, to $FAKE_TOOL_LOG; then, by $FAKE_TOOL_MODE: "copy" (the default) writes its input file to
# its output path, "status98" and "fail" exit with that status without output, "nothing" exits 0
# without output, "sleep" writes its process id to $FAKE_TOOL_PIDFILE and waits to be terminated.
name=$(basename "$0")
if [ -n "$FAKE_TOOL_LOG" ]; then
  { printf '%s' "$name"; for a in "$@"; do printf '\t%s' "$a"; done; printf '\n'; } >> "$FAKE_TOOL_LOG"
fi
case "${FAKE_TOOL_MODE:-copy}" in
  status98) exit 98 ;;
  fail) exit 1 ;;
  nothing) exit 0 ;;
  sleep)
    [ -n "$FAKE_TOOL_PIDFILE" ] && echo $$ > "$FAKE_TOOL_PIDFILE"
    exec sleep 30 ;;
esac
in=""; out=""; prev=""; last=""; beforeLast=""
for a in "$@"; do
  case "$name" in
    pngquant) [ "$prev" = "--output" ] && out=$a ;;
    cwebp) [ "$prev" = "-o" ] && out=$a; [ "$a" = "-o" ] && in=$prev ;;
  esac
  beforeLast=$last; last=$a; prev=$a
done
case "$name" in
  pngquant) in=$last ;;
  cwebp) ;;
  *) in=$beforeLast; out=$last ;;
esac
cp "$in" "$out"
