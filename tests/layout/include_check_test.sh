#!/usr/bin/env bash
# The include check on copies of lintel/src, each with one planted include or file: those that
# break the rooms' order must fail with the line that says where, the one that points down must
# pass. Usage: include_check_test.sh REPOSITORY
set -euo pipefail
repo=$1
check=$repo/scripts/check-includes.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# file under lintel/src | line planted at its end | what the check must say ("" for a pass)
cases=(
  'session/session.cpp|#include "lintel/door.h"|session/session.cpp:[0-9]+ includes "lintel/door.h" of a room above session'
  'link/serial_link.cpp|#include "screen/console_companion.h"|includes "screen/console_companion.h" of a room above link'
  'display/status_line.cpp|#include "lintel/sysop.h"|includes "lintel/sysop.h" of a room above display'
  'session/numbers.cpp|#include <unistd.h>|the ground room includes <unistd.h>'
  'files/files.cpp|#include "platform/files.h"|includes "platform/files.h", which no room'
  'misc/planted.cpp|#include <string>|misc/planted.cpp is in no room'
  'interaction/input.cpp|#include "session/cp437.h"|'
)

failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$row"
  tree=$scratch/tree
  rm -rf "$tree"
  mkdir -p "$tree/lintel"
  cp -r "$repo/lintel/src" "$tree/lintel/"
  mkdir -p "$(dirname "$tree/lintel/src/$file")"
  echo "$line" >>"$tree/lintel/src/$file"
  status=0
  output=$("$check" "$tree" 2>&1) || status=$?
  if [[ -z $expected ]]; then
    [[ $status -eq 0 ]] || { echo "FAIL: $file + $line was refused: $output"; failures=$((failures + 1)); }
  elif [[ $status -eq 0 ]] || ! grep -Eq "$expected" <<<"$output"; then
    echo "FAIL: $file + $line: wanted a failure saying /$expected/, got status $status: $output"
    failures=$((failures + 1))
  fi
done
"$check" "$repo" >/dev/null || { echo "FAIL: the tree itself breaks the rooms' order"; failures=$((failures + 1)); }
((failures == 0)) && echo "include check: ${#cases[@]} planted cases and the tree as it is"
exit $((failures > 0))
