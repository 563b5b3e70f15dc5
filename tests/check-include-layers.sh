#!/usr/bin/env bash
# Fails when a source includes a header of a folder above its own. The layers, bottom up: env, fwk,
# vxk, cim; the card library is a deliverable of its own and includes nothing of the provider but
# the platform layer's lock annotations (env/ThreadSafety.h, macros only).
# Usage: check-include-layers.sh <source root>
set -euo pipefail
root=$1
status=0

# check <folder> <include prefixes it may use, as an extended regular expression>
check() {
  local folder=$1 allowed=$2 found
  found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$folder" \
            --include='*.h' --include='*.cpp' --include='*.inc' |
          grep -vE "#[[:space:]]*include[[:space:]]*\"($allowed)" || true)
  if [ -n "$found" ]; then
    echo "includes pointing above $folder/:"
    echo "$found" | sed "s|^$root/||"
    status=1
  fi
}

check env 'env/'
check fwk 'env/|fwk/'
check cardlib 'cardlib/|env/ThreadSafety\.h"'
check vxk 'env/|fwk/|cardlib/|vxk/'
check cim 'env/|fwk/|cardlib/|vxk/|cim/'
# The cache update service shares no code with the providers: of the tree it reads only the card
# library's record headers, the storage library's binary interface.
check cacheupdate 'cacheupdate/|cardlib/records/'
exit "$status"
