#!/usr/bin/env bash
# Builds everything and runs all tests: once normally, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, with warnings as errors; then runs each fuzz target for 20 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
for variant in build build-sanitize; do
  sanitize=OFF
  [ "$variant" = build-sanitize ] && sanitize=ON
  cmake -S . -B "$variant" -DLINTEL_SANITIZE=$sanitize -DLINTEL_WERROR=ON >/dev/null
  cmake --build "$variant" -j"$jobs"
  echo "== tests ($variant)"
  ctest --test-dir "$variant" --output-on-failure -j"$jobs" </dev/null
done
echo "== fuzz targets (build-fuzz)"
scripts/fuzz.sh all 20
