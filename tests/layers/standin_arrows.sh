#!/usr/bin/env bash
# The stand-in's engine keeps its stages in order: a folder of standin/engine/
# includes only the folders before it in the list below (and the engine's own
# top, which every stage shares). Prints every include that points elsewhere
# and fails.
#
# Usage: standin_arrows.sh SOURCE_DIR
set -euo pipefail
cd "$1/standin/engine"

order=(values parse storage catalog translate execute procedures)

rank_of() {
  local i
  for i in "${!order[@]}"; do
    [[ ${order[$i]} == "$1" ]] && { echo "$i"; return; }
  done
  echo -1
}

failures=0
while IFS= read -r file; do
  from=$(rank_of "${file%%/*}")
  while IFS= read -r target; do
    to=$(rank_of "${target%%/*}")
    (( to < 0 || to <= from )) && continue
    echo "standin/engine/$file includes $target, a later stage"
    failures=$((failures + 1))
  done < <(grep -oE '^#include "[a-z_]+/[^"]+"' "$file" | sed 's/^#include "//; s/"$//')
done < <(git ls-files '*/*.h' '*/*.cc')

if (( failures > 0 )); then
  echo "$failures include(s) point to a later stage" >&2
  exit 1
fi
