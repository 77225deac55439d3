#!/usr/bin/env bash
# Builds the Debian packages shunner, lintel-monitor and liblintel-dev (with their -dbgsym
# packages) from this tree with dpkg-buildpackage and debian/, into a build directory:
#   scripts/package.sh [-a ARCH] [BUILD_DIR]    (default build-deb; ARCH: the machine's own)
# With -a the packages are cross-built for Debian architecture ARCH (arm64) with the tree's
# toolchain file, and that build's unit tests run under qemu-user (debian/rules); it needs the
# cross compiler and the build dependencies for ARCH (scripts/install-deps.sh --cross ARCH).
# The tree (tracked files and new ones, as they are now) is copied to BUILD_DIR/lintel-VERSION
# and built there, so nothing is written into the tree itself; the .deb files end up in
# BUILD_DIR, which lists them at the end.
# The packages' version is the project's, and debian/changelog must name it.
# LINTEL_JOBS sets the parallel jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
arch=""
while getopts a: option; do
  case $option in
    a) arch=$OPTARG ;;
    *) echo "usage: scripts/package.sh [-a ARCH] [BUILD_DIR]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:-build-deb}
jobs=${LINTEL_JOBS:-$(nproc)}

version=$(sed -nE 's/^project\(Lintel VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
changelog=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ -z "$version" ] || [ "$changelog" != "$version" ]; then
  echo "package.sh: debian/changelog is at version $changelog, the project (CMakeLists.txt) at" \
    "${version:-no version}: add a changelog entry for the project's version" >&2
  exit 1
fi

mkdir -p "$build"
build=$(cd "$build" && pwd)
source=$build/lintel-$version
rm -rf "$source"
mkdir -p "$source"
# What git knows of or would add (build directories are ignored), as it stands in the tree.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$source"
rm -f "$build"/*.deb "$build"/*.buildinfo "$build"/*.changes
# A cross build's tests run its programs through qemu-user, which debhelper is told.
[ -z "$arch" ] ||
  export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }crossbuildcanrunhostbinaries"
(cd "$source" && dpkg-buildpackage -b --no-sign -j"$jobs" ${arch:+-a"$arch" -Pcross})
ls "$build"/*.deb
