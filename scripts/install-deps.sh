#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fuzz targets need, when any is
# missing: GCC and Clang (scripts/test.sh builds with both), the tools that build and check the
# Debian packages (scripts/package.sh, lintian), for the door server's end-to-end tests the
# connection managers that start a door per connection (systemd-socket-activate from systemd, an
# inetd), an rlogin client and HAProxy in front of two door servers, and for the fuzz targets
# Clang's libFuzzer and sanitizer run-time libraries.
set -euo pipefail
packages=(cmake g++ make pkg-config libncurses-dev googletest libgtest-dev libvterm-dev clang telnet
  build-essential dpkg-dev debhelper fakeroot lintian file
  systemd openbsd-inetd rsh-redone-client haproxy)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
updated=no
apt_options=()

update_lists() {
  [ "$updated" = yes ] || $sudo apt-get update -qq
  updated=yes
}

install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  update_lists
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${apt_options[@]}" "${missing[@]}"
}

install "${packages[@]}"
# The run-time libraries come in a package named after Clang's major version: libclang-rt-N-dev
# (Debian 12), or libclang-common-N-dev where there is no such package (older releases).
if [ ! -f "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-$(uname -m).a" ]; then
  update_lists
  major=$(clang++ -dumpversion | cut -d. -f1)
  runtime=libclang-rt-$major-dev
  apt-cache show "$runtime" >/dev/null 2>&1 || runtime=libclang-common-$major-dev
  install "$runtime"
fi

# scripts/install-deps.sh --cross ARCH (arm64): also what the cross build for that Debian
# architecture needs (scripts/package.sh -a ARCH, the arm64 step of scripts/test.sh): ARCH added
# to dpkg's architectures (multiarch), build-essential (which dpkg-buildpackage asks for in
# every build), Debian's cross compiler, ARCH's libraries that the build links, pkg-config for
# ARCH, the C++ run-time the tests run on and qemu-user to run them. Not qemu's recommended
# binfmt_misc set-up, which needs systemd or binfmt-support: the build runs each program through
# qemu itself.
if [ "${1:-}" = --cross ]; then
  arch=${2:?"usage: scripts/install-deps.sh [--cross ARCH]"}
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "Adding the architecture $arch (multiarch)"
    $sudo dpkg --add-architecture "$arch"
    updated=no  # the lists of the new architecture's packages
  fi
  apt_options=(--no-install-recommends)
  install build-essential "crossbuild-essential-$arch" qemu-user "libncurses-dev:$arch" \
    "libgtest-dev:$arch" "libvterm-dev:$arch" "pkgconf:$arch" "libstdc++6:$arch"
fi
