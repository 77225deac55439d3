#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fuzz targets need, when any is
# missing: GCC and Clang (scripts/test.sh builds with both), for the door server's end-to-end
# tests the connection managers that start a door per connection (systemd-socket-activate from
# systemd, an inetd), an rlogin client and HAProxy in front of two door servers, and for the fuzz
# targets Clang's libFuzzer and sanitizer run-time libraries.
set -euo pipefail
packages=(cmake g++ make pkg-config libncurses-dev googletest libgtest-dev libvterm-dev clang telnet
  systemd openbsd-inetd rsh-redone-client haproxy)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
updated=no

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
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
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
