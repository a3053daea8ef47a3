#!/usr/bin/env bash
# Builds the fuzz preset if needed and runs every fuzz target for SECONDS each (default 60): one
# after another, or FUZZ_JOBS at a time (niced, for long runs on a shared machine). Prints per
# target the executions, the coverage reached and the crashes, leaks and UB reports; the input of a
# crash is left under fuzz/crashes/<target>/. Exit status 1 when any target found something.
#   scripts/fuzz.sh [SECONDS]      FUZZ_JOBS=8 scripts/fuzz.sh 600      FUZZ_TARGETS="options profile"
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz ${FUZZ_BUILD_JOBS:+-j "$FUZZ_BUILD_JOBS"}

bin=build/fuzz/bin
runs=build/fuzz/runs # logs and each target's grown corpus; the seeds in fuzz/corpus stay as committed
targets=${FUZZ_TARGETS:-$(cd fuzz/corpus && ls)}

run_target() {
  local name=$1 dict=()
  local work=$runs/$name crashes=fuzz/crashes/$name
  mkdir -p "$work/corpus" "$crashes"
  [ -f "fuzz/dict/$name.dict" ] && dict=(-dict="fuzz/dict/$name.dict")
  QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp \
    nice "$bin/fuzz_$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes/" "${dict[@]}" \
      "$work/corpus" "fuzz/corpus/$name" >"$work/log" 2>&1 || true
}

summary() {
  local name=$1 log=$runs/$1/log
  local execs cov crashes leaks ub
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
  crashes=$(grep -c 'Test unit written to' "$log" || true)
  leaks=$(grep -c 'ERROR: LeakSanitizer' "$log" || true)
  ub=$(grep -c 'runtime error:' "$log" || true)
  printf '%-18s execs %10s  cov %6s  crashes %s  leaks %s  ub %s\n' "$name" "${execs:-?}" "${cov:-?}" \
    "$crashes" "$leaks" "$ub"
  [ "$crashes" -eq 0 ] && [ "$leaks" -eq 0 ] && [ "$ub" -eq 0 ] && [ -n "$execs" ]
}

running=0
for name in $targets; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

echo "Fuzzing, $seconds s per target (logs in $runs/<target>/log):"
status=0
for name in $targets; do
  summary "$name" || status=1
done
if [ "$status" -ne 0 ]; then
  echo "Something was found: the inputs are under fuzz/crashes/, the reports in the logs." >&2
fi
exit "$status"
