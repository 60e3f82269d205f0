#!/usr/bin/env bash
# The native-format bench next to GIMP 2.10 in one run: bench_NativeFormatBench saves and opens ten
# 4000 × 3000 layers, writes the same ten pictures as PNG files, and GIMP (gimp-console-2.10, only for
# this comparison) stacks them as ten RGBA layers of an 8-bit image, saves that as .xcf and opens it,
# timed inside GIMP so that its start-up and the PNG reading do not count; its processor time for the
# save and open together is that of the whole run less that of a run that only stacks the layers.
# Files stay in memory (/dev/shm), so the disk takes no part on either side.
# Usage: tools/bench-gimp-xcf.sh <build folder with benchmarks> [rounds]
set -euo pipefail
build=$(cd "${1:?usage: tools/bench-gimp-xcf.sh <build folder> [rounds]}" && pwd)
rounds=${2:-3}
work=/dev/shm/orvia-gimp-bench-$$
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

for ((round = 1; round <= rounds; round++)); do
  echo "== round $round"
  ORVIA_BENCH_LAYER_FOLDER="$work" TMPDIR=/dev/shm "$build/bench/bench_NativeFormatBench" \
    --benchmark_filter=BM_NativeSaveOpenComposite 2>/dev/null | grep -E 'BM_NativeSaveOpenComposite' |
    tr -s ' ' '\n' | grep -E '^(save_s|save_cpu_s|save_encode_s|save_flatten_s|open_s|open_cpu_s|open_decode_s|open_build_s|file_MB)=' |
    sed 's/^/orvia /'
  script="
(define (now) (let ((t (gettimeofday))) (+ (car t) (/ (cadr t) 1000000.0))))
(let* ((image (car (gimp-image-new 4000 3000 RGB))) (file \"$work/bench.xcf\"))
  (let loop ((i 1))
    (if (<= i 10)
        (let ((layer (car (gimp-file-load-layer RUN-NONINTERACTIVE image
                                                (string-append \"$work/layer-\" (number->string i) \".png\")))))
          (gimp-image-insert-layer image layer 0 -1)
          (gimp-layer-add-alpha layer)
          (loop (+ i 1)))))
  (let ((start (now)))
    (gimp-file-save RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image)) file file)
    (gimp-message (string-append \"gimp xcf_save_s=\" (number->string (- (now) start)))))
  (gimp-image-delete image)
  (let* ((start (now)) (opened (car (gimp-file-load RUN-NONINTERACTIVE file file))))
    (gimp-message (string-append \"gimp xcf_open_s=\" (number->string (- (now) start))))
    (gimp-image-delete opened)))"
  # GIMP's processor time (user and system, all its threads and helpers) of the whole run, less that of
  # a run that only starts and stacks the layers: what its save and open together cost.
  /usr/bin/time -f '%U %S' -o "$work/cpu-all" gimp-console-2.10 -i -d -f -b "$script" -b '(gimp-quit 0)' 2>&1 |
    grep -o 'gimp xcf_[a-z_]*=[0-9.]*'
  echo "gimp xcf_MB=$(du -m "$work/bench.xcf" | cut -f1)"
  load_only="${script%%(let ((start (now)))*})"
  /usr/bin/time -f '%U %S' -o "$work/cpu-load" gimp-console-2.10 -i -d -f -b "$load_only" -b '(gimp-quit 0)' \
    >/dev/null 2>&1
  awk -v all="$(cat "$work/cpu-all")" -v load="$(cat "$work/cpu-load")" 'BEGIN {
    split(all, a, " "); split(load, l, " ");
    printf "gimp xcf_save_open_cpu_s=%.3f\n", (a[1] + a[2]) - (l[1] + l[2]) }'
done
