#!/usr/bin/env bash
# Builds everything and runs all tests, with warnings as errors: with GCC, with GCC under
# AddressSanitizer and UndefinedBehaviorSanitizer, and with Clang; builds the Release build type
# with both compilers; installs the GCC build into a scratch prefix and builds door projects
# against it (scripts/install-check.sh); then runs each fuzz target for 20 seconds.
# LINTEL_JOBS sets the parallel jobs of builds and tests (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${LINTEL_JOBS:-$(nproc)}

# Build directory, compiler, build type, sanitizers, and whether the tests run or are only built.
variants=(
  "build g++ RelWithDebInfo OFF test"
  "build-sanitize g++ RelWithDebInfo ON test"
  "build-clang clang++ RelWithDebInfo OFF test"
  "build-release g++ Release OFF build"
  "build-release-clang clang++ Release OFF build"
)
for variant in "${variants[@]}"; do
  read -r dir compiler type sanitize run <<<"$variant"
  echo "== $dir: $compiler, $type, sanitizers $sanitize"
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE="$type" \
    -DLINTEL_SANITIZE="$sanitize" -DLINTEL_WERROR=ON >/dev/null
  cmake --build "$dir" -j"$jobs"
  if [ "$run" = test ]; then
    echo "== tests ($dir)"
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" </dev/null
  fi
done
echo "== install check (build)"
scripts/install-check.sh build
echo "== fuzz targets (build-fuzz)"
scripts/fuzz.sh all 20
