#!/usr/bin/env bash
# Builds the libFuzzer targets (Clang, ASan+UBSan, in build-fuzz/) and fuzzes them:
#   scripts/fuzz.sh TARGET [SECONDS]   one target, e.g. scripts/fuzz.sh line_reader_fuzz 3600
#   scripts/fuzz.sh all [SECONDS]      every target in turn (scripts/test.sh runs this, 20 s each)
# Seeds come from fuzz/corpus/TARGET; the inputs a run adds stay in build-fuzz/corpus/TARGET for
# the next run. A finding is saved as build-fuzz/findings/TARGET-crash-... and fails the script;
# reproduce it with build-fuzz/fuzz/TARGET FILE. Each run's full output is in build-fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET|all [SECONDS]}
seconds=${2:-20}
scripts/install-deps.sh
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DLINTEL_FUZZ=ON -DLINTEL_TESTS=OFF \
  -DLINTEL_WERROR=ON >/dev/null
cmake --build build-fuzz --target fuzz -j"${LINTEL_JOBS:-$(nproc)}"
targets=("$target")
if [ "$target" = all ]; then
  targets=()
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
# The targets write their scratch files many thousand times a second: a memory file system if
# there is one.
[ -w /dev/shm ] && export TMPDIR=${TMPDIR:-/dev/shm}
top=$PWD
mkdir -p build-fuzz/findings build-fuzz/logs
failed=()
for t in "${targets[@]}"; do
  [ -x "build-fuzz/fuzz/$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
  mkdir -p "build-fuzz/corpus/$t"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("$top/fuzz/corpus/$t")
  log="build-fuzz/logs/$t.log"
  status=0
  "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$top/build-fuzz/findings/$t-" "$top/build-fuzz/corpus/$t" "${seeds[@]}" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ "$status" -eq 0 ]; then
    echo "fuzz $t: ok, ${runs:-?} runs in $seconds s, ${rate:-?} exec/s"
  else
    echo "fuzz $t: FAILED (exit $status), report from $log:"
    grep -a -E -A12 '== property broken|ERROR: AddressSanitizer|runtime error|ERROR: libFuzzer' "$log" |
      head -40
    grep -a 'Test unit written to' "$log" || true
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]}"
  exit 1
fi
