#!/usr/bin/env bash
# Installs a build into a scratch prefix through DESTDIR, then builds door projects from outside
# the tree against what was installed, as door authors build them, and runs their tests:
#   scripts/install-check.sh [BUILD_DIR]           (default build/; scripts/test.sh runs it)
#   scripts/install-check.sh --installed PREFIX    (what is already installed in PREFIX, such as
#                                                   the Debian packages' /usr in a scratch root)
# Each installed header is compiled on its own with GCC and Clang under the strict warnings a
# door's project may use, and every relative link of the installed documents must lead to
# something installed. Each project of cmake_projects is configured with find_package(Lintel)
# from the staged prefix and its tests run (a project without tests fails), and but for an
# --installed prefix built again with Lintel inside it (add_subdirectory of this tree); a door
# built on the installed package links curses as the installed Shunner does. Each door is also compiled by a plain g++ command from
# `pkg-config --cflags --libs lintel` and run once through the installed lintel-run-door.
set -euo pipefail
cd "$(dirname "$0")/.."
# Door projects built against the installed package; each is a CMake project with tests.
cmake_projects=(tests/install/hello examples/oneliner examples/guess)

top=$PWD
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lintel-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
if [ "${1:-}" = --installed ]; then
  installed=$(cd "${2:?--installed needs the prefix}" && pwd) build=""
else
  build=${1:-build} prefix=/opt/lintel stage=$scratch/stage
  DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
  installed=$stage$prefix
fi
libdir=$(dirname "$(find "$installed" -name liblintel.a)")
jobs=${LINTEL_JOBS:-$(nproc)}

# Every installed header compiles on its own from the installed ones alone, without a warning
# under the strict warnings a door's own project may turn on.
strict=(-Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Werror)
for compiler in g++ clang++; do
  command -v "$compiler" >/dev/null || { echo "== installed headers: no $compiler here"; continue; }
  echo "== installed headers ($compiler ${strict[*]})"
  for header in "$installed"/include/lintel/*.h "$installed"/include/lintel/testing/*.h; do
    echo "#include <${header#"$installed"/include/}>" |
      "$compiler" -std=c++20 -fsyntax-only "${strict[@]}" -x c++ -I"$installed/include" - ||
      { echo "installed header ${header#"$installed"/} does not compile cleanly with $compiler"
        exit 1; }
  done
  # A door's calls of the typed face as door authors write them, with options left out.
  echo "== the typed face in use ($compiler ${strict[*]})"
  "$compiler" -std=c++20 -fsyntax-only "${strict[@]}" -I"$installed/include" \
    tests/install/typed_face_use.cpp ||
    { echo "a door's use of the typed face does not compile cleanly with $compiler"; exit 1; }
done

# Every relative link of the installed documents names a file or directory that was installed.
echo "== installed documents' links"
docs=$installed/share/doc/lintel
broken=0
while IFS= read -r document; do
  while IFS= read -r target; do
    [ -e "$(dirname "$document")/$target" ] ||
      { echo "${document#"$docs"/} links to $target, which was not installed"; broken=1; }
  done < <(grep -o '](\([^)]*\))' "$document" | sed 's/^](//; s/)$//; s/#.*//' |
    grep -v -e '^[a-z]*:' -e '^$' | sort -u)
done < <(find "$docs" -name '*.md')
[ "$broken" -eq 0 ] || exit 1

# A project's sources: the example door as installed with the documents, which must build as it
# stands there, or the tree's own.
source_of() { if [ -d "$docs/$1" ]; then echo "$docs/$1"; else echo "$top/$1"; fi; }
for project in "${cmake_projects[@]}"; do
  name=$(basename "$project")
  source=$(source_of "$project")
  echo "== out-of-tree CMake build: ${source#"$top"/}"
  cmake -S "$source" -B "$scratch/$name" -DCMAKE_PREFIX_PATH="$installed" >/dev/null
  cmake --build "$scratch/$name" -j"$jobs"
  ctest --test-dir "$scratch/$name" --output-on-failure --no-tests=error </dev/null
done

# A door built on the installed package links curses as the installed Shunner does: from the
# shared library or from the archives, as LINTEL_CURSES_ARCHIVES said.
needs_ncursesw() { readelf -d "$1" | grep -q 'NEEDED.*libncursesw'; }
if [ -x "$installed/bin/shunner" ]; then
  echo "== curses linkage"
  linkage() { if needs_ncursesw "$1"; then echo "the shared library"; else echo "its archives"; fi; }
  ours=$(linkage "$installed/bin/shunner") theirs=$(linkage "$scratch/oneliner/oneliner")
  [ "$ours" = "$theirs" ] ||
    { echo "the installed door links curses from $ours, a door on the installed package from" \
        "$theirs"
      exit 1; }
  echo "both link curses from $ours"
fi

# The same projects with Lintel built inside them from its source tree (add_subdirectory), which
# builds the library and, asked for, the test support, but none of Lintel's own programs; a check
# of the tree, not of what is installed.
[ -z "$build" ] && cmake_projects=()
for project in "${cmake_projects[@]}"; do
  name=$(basename "$project")
  echo "== add_subdirectory build: $project"
  mkdir -p "$scratch/embed-$name"
  cat >"$scratch/embed-$name/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.21)
project(Embedding LANGUAGES CXX)
set(LINTEL_TEST_SUPPORT ON)
add_subdirectory("$top" lintel)
if(TARGET shunner OR TARGET lintel-monitor OR TARGET oneliner OR TARGET guess OR TARGET lintel_unit_tests OR TARGET good_user_run)
  message(FATAL_ERROR "add_subdirectory of Lintel built more than the library")
endif()
enable_testing()
add_subdirectory("$top/$project" door)
END
  cmake -S "$scratch/embed-$name" -B "$scratch/embed-$name/build" >/dev/null
  cmake --build "$scratch/embed-$name/build" -j"$jobs" >/dev/null
  ctest --test-dir "$scratch/embed-$name/build" --output-on-failure --no-tests=error </dev/null
done

# Each door compiled by a plain g++ command from `pkg-config --cflags --libs lintel` and run once
# on its sample through the installed lintel-run-door (with the caller's keys given after the
# text): what its caller sees must hold a text.
export PKG_CONFIG_PATH=$libdir/pkgconfig
pkg_config_door() {
  local project expected=$2 out=$scratch/pc-$(basename "$1")
  project=$(source_of "$1")
  shift 2  # the rest: lintel-run-door's steps, the keys the caller types
  echo "== out-of-tree pkg-config build: ${project#"$top"/}"
  mkdir -p "$out/run"
  local sources=()
  for source in "$project"/*.cpp; do
    case $source in *_test.cpp) ;; *) sources+=("$source") ;; esac
  done
  # shellcheck disable=SC2046 # the flags are words
  g++ -std=c++20 -o "$out/door" -I "$project" "${sources[@]}" $(pkg-config --cflags --libs lintel)
  cp "$project"/sample/* "$out/run/"
  local status=0
  "$installed/bin/lintel-run-door" -C "$out/run" -f DOOR.SYS "$@" "$out/door" door.cfg \
    >"$out/report" || status=$?
  if [ "$status" -ne 0 ] || ! grep -q -- "$expected" "$out/report" ||
    ! grep -q -- '--- exit code 0' "$out/report"; then
    echo "the pkg-config build of $project did not show its caller \"$expected\" (status $status):"
    cat "$out/report"
    exit 1
  fi
  echo "${project#"$top"/} (pkg-config): showed its caller \"$expected\", exit code 0"
}
pkg_config_door tests/install/hello 'Hello, Lamer!'
pkg_config_door examples/oneliner 'The One-Liner Wall' -w '(Y/N)?' -k N
pkg_config_door examples/guess 'I am thinking of a number' -w '[Y/n]' -k n -w 'Guess 1:' -H
