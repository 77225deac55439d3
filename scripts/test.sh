#!/usr/bin/env bash
# Checks that every include of the library points down its rooms (scripts/check-includes.sh,
# whose own test with planted includes runs with each build's tests); then builds everything and
# runs all tests, with warnings as errors: with GCC and with Clang, each
# also under AddressSanitizer and UndefinedBehaviorSanitizer (their checks differ: Clang's finds
# pointer arithmetic that wraps), the plain Clang build linking curses as a shared library, as a
# packager may ask; builds the Release build type with both compilers; installs the GCC and the
# Clang build into a scratch prefix and builds door projects against each
# (scripts/install-check.sh); then runs each fuzz target for 20 seconds. A failed test run does
# not stop the others; a failed build does. The last line counts every test of every run (the
# ctest results, the install check's and each fuzz target) as "N passed, N failed"; the exit
# status is non-zero when anything failed.
# LINTEL_JOBS sets the parallel jobs of builds and tests (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${LINTEL_JOBS:-$(nproc)}
passed=0 failed=0
log=$(mktemp "${TMPDIR:-/tmp}/lintel-test-XXXXXX")
trap 'rm -f "$log"; echo "$passed passed, $failed failed"' EXIT

# Runs a step that the later ones need; its failure counts as one and ends the script.
must() {
  "$@" || { failed=$((failed + 1)); echo "== FAILED: $*"; exit 1; }
}

# Runs a step that tests, and adds its results to the counts: each ctest summary and fuzz target
# in its output. A step that failed without a failed result among them (a run that found no
# tests, a check of its own) counts as one failure.
tested() {
  local status=0 total=0 bad=0 ok=0 lost=0
  "$@" 2>&1 | tee "$log" || status=$?
  while read -r lost total; do
    bad=$((bad + lost)) ok=$((ok + total - lost))
  done < <(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log")
  ok=$((ok + $(grep -c -E '^fuzz [^ ]+: ok' "$log" || true)))
  bad=$((bad + $(grep -c -E '^fuzz [^ ]+: FAILED' "$log" || true)))
  if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then
    bad=1
    echo "== FAILED: $*"
  fi
  passed=$((passed + ok)) failed=$((failed + bad))
}

must scripts/install-deps.sh
# Before any build: every include of lintel/src points down the rooms of lintel/src/rooms.txt.
must scripts/check-includes.sh
# Build directory, compiler, build type, sanitizers, whether the tests run or are only built,
# and further settings.
variants=(
  "build g++ RelWithDebInfo OFF test"
  "build-sanitize g++ RelWithDebInfo ON test"
  "build-clang clang++ RelWithDebInfo OFF test -DLINTEL_CURSES_ARCHIVES=OFF"
  "build-sanitize-clang clang++ RelWithDebInfo ON test"
  "build-release g++ Release OFF build"
  "build-release-clang clang++ Release OFF build"
)
for variant in "${variants[@]}"; do
  read -r dir compiler type sanitize run settings <<<"$variant"
  echo "== $dir: $compiler, $type, sanitizers $sanitize${settings:+, $settings}"
  # shellcheck disable=SC2086 # the settings are words
  must cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE="$type" \
    -DLINTEL_SANITIZE="$sanitize" -DLINTEL_WERROR=ON ${settings:-} >/dev/null
  must cmake --build "$dir" -j"$jobs"
  if [ "$run" = test ]; then
    echo "== tests ($dir)"
    tested ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$jobs" </dev/null
  fi
done
# The install check of the GCC build, and of the Clang build, whose package links curses as a
# shared library.
for dir in build build-clang; do
  echo "== install check ($dir)"
  tested scripts/install-check.sh "$dir"
done
echo "== fuzz targets (build-fuzz)"
tested scripts/fuzz.sh all 20
[ "$failed" -eq 0 ]
