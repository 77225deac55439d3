#!/usr/bin/env bash
# Builds the door and runs it locally on the shipped samples: a scratch copy of shunner/sample,
# "shunner LOCAL" on this terminal. The sample list names SYSOP, so the local run locks the sysop
# out: the status line and the fake modem error show, and the last screen stays.
# LINTEL_JOBS sets the parallel jobs of the build (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"${LINTEL_JOBS:-$(nproc)}" --target shunner
scratch=$(mktemp -d "${TMPDIR:-/tmp}/shunner-demo-XXXXXX")
cp shunner/sample/* "$scratch"/
door="$PWD/build/shunner/shunner"
echo "Running the door in $scratch"
status=0
(cd "$scratch" && "$door" LOCAL) || status=$?
echo
echo "The door ended with exit status $status. What it wrote in $scratch:"
for f in shunner.log bad.bad LINTEL.ERR; do
  [ -f "$scratch/$f" ] && { echo "--- $f"; tr -d '\r' <"$scratch/$f"; }
done
exit 0
