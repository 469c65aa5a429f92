#!/usr/bin/env bash
# Runs the whole suite (./test.sh) several times in a row under load, as it must hold on a busy or
# small machine, and prints each run's counts and test time:
#   scripts/suite-under-load.sh stress [RUNS]      every core kept busy by stress-ng --cpu $(nproc)
#                                                  beside the suite (default RUNS: 5)
#   scripts/suite-under-load.sh cores LIST [RUNS]  the suite alone on the cores LIST (taskset -c,
#                                                  e.g. 0,1: nproc there says 2, and so ctest's -j)
# Each run's output goes to build/load-runs/<mode>-<K>.log; a run's build step is a no-op after
# the first. Exits 1 when any run had a failure, 0 when all passed. Installs stress-ng if missing.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
  stress) runs=${2:-5}; pin=() ;;
  cores)  [[ -n "${2:-}" ]] || { echo "usage: $0 stress [RUNS] | cores LIST [RUNS]" >&2; exit 2; }
          runs=${3:-5}; pin=(taskset -c "$2") ;;
  *)      echo "usage: $0 stress [RUNS] | cores LIST [RUNS]" >&2; exit 2 ;;
esac

scripts/install-deps.sh load
mkdir -p build/load-runs
load_pid=
trap '[[ -n "$load_pid" ]] && kill "$load_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
if [[ "$mode" == stress ]]; then
  stress-ng --cpu "$(nproc)" --quiet &
  load_pid=$!
fi

failed_runs=0
for ((k = 1; k <= runs; k++)); do
  log=build/load-runs/$mode-$k.log
  start=$(date +%s)
  status=0
  "${pin[@]}" ./test.sh > "$log" 2>&1 || status=$?
  # ctest's summary: "N% tests passed, F tests failed out of T", skips listed as "(Skipped)".
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
  skipped=$(grep -c '(Skipped)' "$log" || true)
  test_time=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec/\1/p' "$log" | tail -1)
  if [[ -z "$total" ]]; then
    echo "run $k: no test summary (status $status; see $log)"
    failed_runs=$((failed_runs + 1))
    continue
  fi
  echo "run $k: $((total - failed - skipped)) passed, $failed failed, $skipped skipped of $total;" \
       "test time ${test_time} s, whole run $(( $(date +%s) - start )) s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  grep -E '\((Failed|Timeout|Subprocess aborted|SEGFAULT|Exception)\)' "$log" | sed 's/^/    /' || true
  (( failed == 0 && status == 0 )) || failed_runs=$((failed_runs + 1))
done
(( failed_runs == 0 ))
