#!/bin/bash
# rlogin-call.sh HOST PORT TAG NAME [TERMINAL]
# The calling side of a door server, for BBS software that runs a program for the caller on its
# terminal (standard input and output) but has no RLogin client of its own: opens the RLogin
# connection, sends the handshake (the system's secret as the client user, "[TAG]NAME" as the
# server user, TERMINAL, "ansi" unless given, with the speed 38400), and relays the caller's bytes
# both ways until either side ends. A refusal's text is shown to the caller and the exit status is
# 1. The secret is read from the file RLOGIN_SECRET_FILE names, by default rlogin-secret beside
# this script; keep that file readable by the BBS's user alone.
set -u
if [ $# -lt 4 ]; then
  echo "usage: rlogin-call.sh HOST PORT TAG NAME [TERMINAL]" >&2
  exit 2
fi
host=$1 port=$2 tag=$3 name=$4 terminal=${5:-ansi}
secretFile=${RLOGIN_SECRET_FILE:-$(dirname "$0")/rlogin-secret}
IFS= read -r secret <"$secretFile" || { echo "rlogin-call.sh: cannot read $secretFile" >&2; exit 2; }
exec 3<>"/dev/tcp/$host/$port" || { printf 'The door server cannot be reached.\r\n'; exit 1; }
printf '\0%s\0[%s]%s\0%s/38400\0' "$secret" "$tag" "$name" "$terminal" >&3
# The answer's first byte: NUL for a session, anything else begins a refusal's text.
if ! IFS= read -r -n 1 -d '' answer <&3; then
  printf 'The door server closed the connection.\r\n'
  exit 1
fi
if [ -n "$answer" ]; then
  cat <&3
  exit 1
fi
# The caller's keys go to the door as they are typed, echoed by the door alone; the terminal is
# set back and both relays stopped however the script ends (the BBS sends SIGHUP when the caller
# hangs up), so that the door sees the connection close.
saved=""
if [ -t 0 ]; then
  saved=$(stty -g)
  stty raw -echo
fi
cat <&0 >&3 & # explicitly from standard input: a background command would read /dev/null
writer=$!
cat <&3 &
reader=$!
stop() {
  kill "$writer" "$reader" 2>/dev/null
  [ -z "$saved" ] || stty "$saved"
}
trap stop EXIT
trap 'exit 0' HUP TERM INT
wait -n
