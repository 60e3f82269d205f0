#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while on its seed corpus, several processes per
# target, and fails on any crash, leak, timeout, out-of-memory or sanitizer report.
# Usage: fuzz/run.sh <fuzz build folder> [seconds per target] [processes per target]
set -uo pipefail
build=${1:?usage: fuzz/run.sh <fuzz build folder> [seconds] [processes]}
seconds=${2:-60}
jobs=${3:-4}
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=(native_file native_rows image_source property_list legacy)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1
export LSAN_OPTIONS="suppressions=$root/tools/testing/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
work="$build/fuzz/work"
mkdir -p "$work"
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  seeds="$build/fuzz/corpus/$target"
  corpus="$work/$target"
  artifacts="$work/artifacts-$target/"
  mkdir -p "$corpus" "$artifacts"
  log="$work/$target.log"
  "$binary" -fork="$jobs" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=20 \
    -artifact_prefix="$artifacts" "$corpus" "$seeds" >"$log" 2>&1
  rc=$?
  executions=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  crashes=$(grep -oE 'oom/timeout/crash: [0-9]+/[0-9]+/[0-9]+' "$log" | tail -1)
  echo "fuzz_$target: ${executions:-0} executions in ${seconds}s on $jobs processes, ${crashes:-no stats}, exit $rc"
  if [ $rc -ne 0 ] || ls "$artifacts" | grep -q .; then
    status=1
    echo "fuzz_$target FAILED; findings in $artifacts, log $log"
    grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -20
  fi
done
exit $status
