#!/usr/bin/env bash
# Fails when a file under lintel/src includes a header of a room above its own, or a header or
# folder that lintel/src/rooms.txt does not place; the ground room may include only headers of
# the standard library. Usage: scripts/check-includes.sh [TREE] (the repository by default).
set -euo pipefail
tree=${1:-$(cd "$(dirname "$0")/.." && pwd)}
src=$tree/lintel/src

declare -A floor_of_room floor_of_public
floor=0
while read -r room publics; do
  [[ -z $room || $room == \#* ]] && continue
  floor=$((floor + 1))
  floor_of_room[$room]=$floor
  for header in $publics; do floor_of_public[lintel/$header]=$floor; done
done <"$src/rooms.txt"

# The floor of an included header, or nothing when no room holds it.
floor_of_include() {
  local include=$1 own_room=$2
  if [[ -n ${floor_of_public[$include]:-} ]]; then echo "${floor_of_public[$include]}"; return; fi
  if [[ $include != */* ]]; then echo "${floor_of_room[$own_room]}"; return; fi
  echo "${floor_of_room[${include%%/*}]:-}"
}

failures=0
fail() {
  echo "check-includes: $1" >&2
  failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  room=${relative%%/*}
  own=${floor_of_room[$room]:-}
  if [[ -z $own ]]; then
    fail "$relative is in no room of lintel/src/rooms.txt"
    continue
  fi
  while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      include=${BASH_REMATCH[1]}
      target=$(floor_of_include "$include" "$room")
      if [[ -z $target ]]; then
        fail "$relative:$number includes \"$include\", which no room of lintel/src/rooms.txt holds"
      elif ((target > own)); then
        fail "$relative:$number includes \"$include\" of a room above $room"
      fi
    elif ((own == 1)) && [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+\.h)\> ]]; then
      fail "$relative:$number: the ground room includes <${BASH_REMATCH[1]}>, not a standard C++ header"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if ((failures > 0)); then
  echo "check-includes: $failures include(s) break the rooms' order" >&2
  exit 1
fi
echo "check-includes: every include of lintel/src points down"
