#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build on its seed corpus, several processes per target, and fails on
# any crash, leak, timeout, out-of-memory or sanitizer report.
# Usage: fuzz/run.sh <fuzz build folder> [seconds per target] [processes per target]
#
# Two modes:
# - exploring (default): each target for the given seconds on shared corpora, new inputs every run;
# - repeatable (FUZZ_REPEATABLE=1, what CI runs): each process starts from the seeds alone with a fixed
#   random seed and its own corpus and stops after a fixed number of inputs (the seconds are only a cap),
#   so a run on the same code goes through the same inputs: a green run stays green, and what fails
#   fails again where it can be debugged.
set -uo pipefail
build=$(cd "${1:?usage: fuzz/run.sh <fuzz build folder> [seconds] [processes]}" && pwd)
seconds=${2:-60}
jobs=${3:-4}
root="$(cd "$(dirname "$0")/.." && pwd)"
# FUZZ_TARGETS picks some of them (space-separated); all by default.
targets=(${FUZZ_TARGETS:-native_file native_rows image_source property_list legacy psd svg svg_layers path_data graphic_archive bridge_support abr rtf})
# Inputs per process in the repeatable mode: about a minute's work for each target on this machine.
declare -A repeatableRuns=([native_file]=1000 [native_rows]=300 [image_source]=60000 [property_list]=300000
                           [legacy]=3000 [psd]=40000 [svg]=60000 [svg_layers]=3000 [path_data]=4000
                           [graphic_archive]=5000 [bridge_support]=30000 [abr]=60000
                           [rtf]=25000)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1
export LSAN_OPTIONS="suppressions=$root/tools/testing/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
work="$build/fuzz/work"
mkdir -p "$work"
failures="$work/failures.txt"
: >"$failures"
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  seeds="$build/fuzz/corpus/$target"
  corpus="$work/$target"
  artifacts="$work/artifacts-$target/"
  mkdir -p "$corpus" "$artifacts"
  logs="$work/logs-$target"
  rm -rf "$logs"
  mkdir -p "$logs"
  if [ "${FUZZ_REPEATABLE:-0}" = 1 ]; then
    # Findings of earlier runs in this build folder are not this run's verdict.
    rm -rf "$artifacts"
    mkdir -p "$artifacts"
    runs=${repeatableRuns[$target]:-1000}
    pids=()
    for ((j = 0; j < jobs; j++)); do
      own="$work/repeatable-$target-$j"
      rm -rf "$own"
      mkdir -p "$own"
      # The time is only a guard against a hang: CI runs this pass beside a build, so it is generous.
      "$binary" -seed=$((1001 + j)) -runs="$runs" -max_total_time=$((seconds * 4)) -reload=0 -rss_limit_mb=2048 \
        -malloc_limit_mb=1024 -timeout=60 -print_final_stats=1 -artifact_prefix="$artifacts" "$own" "$seeds" \
        >"$logs/fuzz-$j.log" 2>&1 &
      pids+=($!)
    done
    rc=0
    for pid in "${pids[@]}"; do wait "$pid" || rc=$?; done
    # A process stopped by the time guard went through fewer inputs than the repeatable set: say so.
    for ((j = 0; j < jobs; j++)); do
      done_runs=$(grep -aoE 'stat::number_of_executed_units: [0-9]+' "$logs/fuzz-$j.log" | awk '{ n = $2 } END { print n }')
      if [ -n "$done_runs" ] && [ "$done_runs" -lt "$runs" ]; then
        echo "fuzz_$target: process $j stopped at the time guard after $done_runs of its $runs inputs"
      fi
    done
  else
    # Independent processes share the corpus folder; each writes its own log (fuzz-<n>.log).
    (cd "$logs" && "$binary" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -timeout=20 -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "$seeds" \
      >"$logs/driver.log" 2>&1)
    rc=$?
  fi
  executions=$(cat "$logs"/fuzz-*.log 2>/dev/null | grep -aoE 'stat::number_of_executed_units: [0-9]+' |
    awk '{ total += $2 } END { print total + 0 }')
  findings=$(cat "$logs"/fuzz-*.log 2>/dev/null | grep -acE '^==[0-9]+==ERROR|runtime error:|ERROR: libFuzzer')
  echo "fuzz_$target: $executions executions in at most ${seconds}s on $jobs processes, $findings findings, exit $rc"
  # libFuzzer also keeps an input that ran longer than ten seconds ("slow-unit-…"): on a loaded machine
  # that says how busy it was, not that the code failed, so such inputs are named but pass.
  slow=$(ls "$artifacts" | grep -c '^slow-unit-')
  [ "$slow" -eq 0 ] || echo "fuzz_$target: $slow slow inputs kept in $artifacts (not a failure)"
  if [ $rc -ne 0 ] || [ "$findings" -ne 0 ] || ls "$artifacts" | grep -v '^slow-unit-' | grep -q .; then
    status=1
    echo "fuzz_$target FAILED; findings in $artifacts, logs in $logs"
    cat "$logs"/fuzz-*.log | grep -aE 'ERROR|SUMMARY|runtime error' | head -20
    # The failures again at the end of the run, where a short tail of the output still shows them.
    {
      echo "fuzz_$target: exit $rc, $findings findings, artifacts: $(ls "$artifacts" | tr '\n' ' ')"
      cat "$logs"/fuzz-*.log | grep -aE '^==[0-9]+==ERROR|runtime error:|ERROR: libFuzzer|SUMMARY' | head -6
    } >>"$failures"
  fi
done
if [ -s "$failures" ]; then
  echo "== fuzz failures"
  cat "$failures"
fi
exit $status
