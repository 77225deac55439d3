#!/usr/bin/env bash
# Installs a build into a scratch prefix through DESTDIR, then builds door projects from outside
# the tree against what was installed, as door authors build them, and runs their tests:
#   scripts/install-check.sh [BUILD_DIR]    (default build/; scripts/test.sh runs it)
# Each installed header is compiled on its own. Each project of cmake_projects is configured
# with find_package(Lintel) from the staged prefix and its ctest run, and built again with Lintel
# inside it (add_subdirectory of this tree); the hello door is also compiled by a plain g++
# command from `pkg-config --cflags --libs lintel` and run once through the installed
# lintel-run-door.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# Door projects built against the installed package; each is a CMake project with tests.
cmake_projects=(tests/install/hello)

top=$PWD
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lintel-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=/opt/lintel
stage=$scratch/stage
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$stage$prefix
libdir=$(dirname "$(find "$installed" -name liblintel.a)")
jobs=${LINTEL_JOBS:-$(nproc)}

# Every installed header compiles on its own from the installed ones alone.
echo "== installed headers"
for header in "$installed"/include/lintel/*.h "$installed"/include/lintel/testing/*.h; do
  echo "#include <${header#"$installed"/include/}>" |
    g++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -x c++ -I"$installed/include" - ||
    { echo "installed header ${header#"$installed"/} does not compile on its own"; exit 1; }
done

for project in "${cmake_projects[@]}"; do
  name=$(basename "$project")
  echo "== out-of-tree CMake build: $project"
  cmake -S "$top/$project" -B "$scratch/$name" -DCMAKE_PREFIX_PATH="$installed" >/dev/null
  cmake --build "$scratch/$name" -j"$jobs"
  ctest --test-dir "$scratch/$name" --output-on-failure </dev/null
done

# The same projects with Lintel built inside them from its source tree (add_subdirectory), which
# builds the library and, asked for, the test support, but none of Lintel's own programs.
for project in "${cmake_projects[@]}"; do
  name=$(basename "$project")
  echo "== add_subdirectory build: $project"
  mkdir -p "$scratch/embed-$name"
  cat >"$scratch/embed-$name/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.21)
project(Embedding LANGUAGES CXX)
set(LINTEL_TEST_SUPPORT ON)
add_subdirectory("$top" lintel)
if(TARGET shunner OR TARGET lintel_unit_tests OR TARGET good_user_run)
  message(FATAL_ERROR "add_subdirectory of Lintel built more than the library")
endif()
enable_testing()
add_subdirectory("$top/$project" door)
END
  cmake -S "$scratch/embed-$name" -B "$scratch/embed-$name/build" >/dev/null
  cmake --build "$scratch/embed-$name/build" -j"$jobs" >/dev/null
  ctest --test-dir "$scratch/embed-$name/build" --output-on-failure </dev/null
done

echo "== out-of-tree pkg-config build: tests/install/hello"
export PKG_CONFIG_PATH=$libdir/pkgconfig
hello=$scratch/hello-pc
mkdir -p "$hello/run"
# shellcheck disable=SC2046 # the flags are words
g++ -std=c++20 -o "$hello/hello" -I tests/install/hello \
  tests/install/hello/hello_door.cpp tests/install/hello/main.cpp $(pkg-config --cflags --libs lintel)
cp tests/install/hello/sample/* "$hello/run/"
status=0
"$installed/bin/lintel-run-door" -C "$hello/run" -f DOOR.SYS "$hello/hello" door.cfg \
  >"$hello/report" || status=$?
if [ "$status" -ne 0 ] || ! grep -q 'Hello, Lamer!' "$hello/report" ||
  ! grep -q -- '--- exit code 0' "$hello/report"; then
  echo "the pkg-config build of the hello door did not greet its caller (status $status):"
  cat "$hello/report"
  exit 1
fi
echo "hello (pkg-config): greeted its caller, exit code 0"
