#!/usr/bin/env bash
# Checks that every include of the library points down its rooms (scripts/check-includes.sh,
# whose own test with planted includes runs with each build's tests); then builds everything and
# runs all tests, with warnings as errors: with GCC and with Clang, each
# also under AddressSanitizer and UndefinedBehaviorSanitizer (their checks differ: Clang's finds
# pointer arithmetic that wraps), the plain Clang build linking curses as a shared library, as a
# packager may ask; builds the Release build type with both compilers; installs the GCC and the
# Clang build into a scratch prefix and builds door projects against each
# (scripts/install-check.sh); builds the Debian packages, checks them with lintian and runs them
# installed in a scratch root; cross-builds the arm64 packages, runs that build's unit tests
# under qemu-user and checks the packages' contents; then runs each fuzz target for 20 seconds.
# A failed test run does not stop the others; a failed build does. The last line counts every
# test of every run (the ctest results, the install check's and each fuzz target) as
# "N passed, N failed"; the exit status is non-zero when anything failed.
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

# The Debian packages (scripts/package.sh into build-deb): no lintian error or warning; installed
# with dpkg into a scratch root of their own (its own admin directory; the libraries they depend
# on are the machine's), where the door shows its version, runs locally on its installed samples
# and as a BBS runs it through the installed lintel-run-door, lintel-monitor answers --help, and
# the example doors are built and tested against the installed liblintel-dev with CMake and
# pkg-config (scripts/install-check.sh --installed).
debian_packages() {
  checked_packages build-deb installed_packages
}
# Builds the packages into BUILD (scripts/package.sh, given the further arguments), requires of
# lintian no error and no warning on them, and runs CHECK BUILD ROOT with a scratch directory ROOT.
checked_packages() {
  local build=$1 check=$2 root status=0
  shift 2
  mkdir -p "$build"
  scripts/package.sh "$@" "$build" >"$build/package.log" 2>&1 ||
    { cat "$build/package.log"; return 1; }
  lintian --fail-on error,warning "$build"/*.deb || return 1
  root=$(mktemp -d "${TMPDIR:-/tmp}/lintel-debs-XXXXXX")
  "$check" "$build" "$root" || status=$?
  rm -rf "$root"
  return "$status"
}
# The checks of debian_packages in the scratch root ROOT, each a failure of its own.
installed_packages() {
  local build=$1 root=$2 work
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  # The dependencies are the machine's packages, which the scratch root's database does not hold.
  dpkg --root="$root" --admindir="$root/var/lib/dpkg" --log=/dev/null --force-not-root \
    --force-depends -i "$build"/shunner_*.deb "$build"/lintel-monitor_*.deb \
    "$build"/liblintel-dev_*.deb >"$root/dpkg.log" 2>&1 || { cat "$root/dpkg.log"; return 1; }
  echo "installed into a scratch root: $(cd "$build" && echo {shunner,lintel-monitor,liblintel-dev}_*.deb)"
  "$root/usr/bin/shunner" --version || return 1
  work=$root/work/local
  mkdir -p "$work" && cp "$root"/usr/share/doc/shunner/examples/* "$work" || return 1
  (cd "$work" && LINTEL_CONSOLE=none "$root/usr/bin/shunner" LOCAL </dev/null) || return 1
  grep -q 'SysOp was locked out!' "$work/shunner.log" ||
    { echo "the local run of the installed door logged no lock-out"; return 1; }
  work=$root/work/bbs
  mkdir -p "$work" && cp "$root"/usr/share/doc/shunner/examples/* "$work" || return 1
  "$root/usr/bin/lintel-run-door" -C "$work" -f DOOR.SYS "$root/usr/bin/shunner" door.cfg \
    >"$work/report" && grep -q 'COM Port Error' "$work/report" ||
    { echo "the installed door did not show the sample caller the fake error:"
      cat "$work/report"; return 1; }
  "$root/usr/bin/lintel-monitor" --help | grep -q '^usage: lintel-monitor' ||
    { echo "the installed lintel-monitor gave no usage for --help"; return 1; }
  echo "installed: shunner --version, a local and a BBS run on the samples, lintel-monitor --help"
  scripts/install-check.sh --installed "$root/usr"
}
echo "== Debian packages (build-deb)"
tested debian_packages

# The arm64 build for the Raspberry Pi 4 and 5 (scripts/package.sh -a arm64 into build-deb-arm64),
# cross-built with Debian's cross compiler on the arm64 libraries of multiarch, which
# scripts/install-deps.sh --cross arm64 installs where missing. That one build of the library,
# the programs and the unit tests runs the unit tests under qemu-user and is packaged; the
# end-to-end tests are native only. The packages: no lintian error or warning; every program and
# every object of the static libraries that they hold is 64-bit ARM code (`file`); under qemu the
# door shows its package's version, and the installed lintel-run-door runs the installed door on
# its samples as a BBS does (the door through qemu too: no binfmt_misc is needed), and
# lintel-monitor answers --help.
arm64_packages() {
  scripts/install-deps.sh --cross arm64 </dev/null || return 1
  checked_packages build-deb-arm64 arm64_contents -a arm64
}
# The checks of arm64_packages on the packages of BUILD, unpacked into the scratch directory ROOT.
arm64_contents() {
  local build=$1 root=$2 deb archive listing wrong program version work
  # The unit tests' summary, for the counts.
  grep -E '^[0-9]+% tests passed' "$build/package.log" ||
    { echo "the arm64 package build ran no unit tests"; return 1; }
  # No compiler warning, as in the native builds with -DLINTEL_WERROR=ON (char is unsigned here).
  ! grep -E '^[^ ]+:[0-9]+:[0-9]+: warning: ' "$build/package.log" ||
    { echo "the arm64 build warned"; return 1; }
  # Programs run on the multiarch arm64 libraries, as the toolchain file runs the tests.
  local qemu=(qemu-aarch64 -L /)
  for deb in "$build"/{shunner,lintel-monitor,liblintel-dev}_*_arm64.deb; do
    dpkg-deb -x "$deb" "$root" || return 1
  done
  # The static libraries' objects, each library's in a directory of its own.
  while IFS= read -r archive; do
    mkdir -p "$root/objects/${archive##*/}"
    (cd "$root/objects/${archive##*/}" && ar x "$archive") || return 1
    [ -n "$(ls "$root/objects/${archive##*/}")" ] || { echo "${archive##*/} is empty"; return 1; }
  done < <(find "$root/usr" -name '*.a')
  listing=$(find "$root/usr" "$root/objects" -type f -exec file {} +) || return 1
  wrong=$(grep ': *ELF' <<<"$listing" | grep -v ': *ELF 64-bit LSB [a-z ]*, ARM aarch64,' || true)
  [ -z "$wrong" ] || { echo "not 64-bit ARM code in the arm64 packages:"; echo "$wrong"; return 1; }
  for program in shunner lintel-monitor lintel-run-door; do
    grep -q "^$root/usr/bin/$program: *ELF 64-bit LSB pie executable, ARM aarch64," <<<"$listing" ||
      { echo "the arm64 packages hold no arm64 $program"; return 1; }
  done
  echo "arm64 packages: 3 programs and $(grep -c ': *ELF 64-bit LSB relocatable, ARM aarch64,' \
    <<<"$listing") objects of $(find "$root/objects" -mindepth 1 -maxdepth 1 | wc -l) static" \
    "libraries, all ELF 64-bit ARM aarch64"
  version=$(dpkg-deb -f "$build"/shunner_*_arm64.deb Version)
  "${qemu[@]}" "$root/usr/bin/shunner" --version | grep -q " $version\$" ||
    { echo "the arm64 door under qemu does not show its package's version $version"; return 1; }
  work=$root/work
  mkdir -p "$work" && cp "$root"/usr/share/doc/shunner/examples/* "$work" || return 1
  "${qemu[@]}" "$root/usr/bin/lintel-run-door" -C "$work" -f DOOR.SYS \
    "$(command -v qemu-aarch64)" -L / "$root/usr/bin/shunner" door.cfg >"$work/report" &&
    grep -q 'COM Port Error' "$work/report" ||
    { echo "the arm64 door did not show the sample caller the fake error:"
      cat "$work/report"; return 1; }
  "${qemu[@]}" "$root/usr/bin/lintel-monitor" --help | grep -q '^usage: lintel-monitor' ||
    { echo "the arm64 lintel-monitor gave no usage for --help"; return 1; }
  echo "under qemu: shunner --version, a BBS run on the installed samples, lintel-monitor --help"
}
echo "== arm64 packages (build-deb-arm64)"
tested arm64_packages
echo "== fuzz targets (build-fuzz)"
tested scripts/fuzz.sh all 20
[ "$failed" -eq 0 ]
