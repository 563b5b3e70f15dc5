#!/usr/bin/env bash
# Fails when a source includes a header of a folder above its own. The layers, bottom up: env, fwk,
# vxk, cim; the card library is a deliverable of its own and includes nothing of the provider but
# three headers of the platform layer that link nothing: the lock annotations (env/ThreadSafety.h,
# macros only), the wrapper of objects never destroyed (env/NoDestroy.h, a template) and the
# signal mask its threads start with (env/AsyncSignals.h, inline).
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
check cardlib 'cardlib/|env/(ThreadSafety|NoDestroy|AsyncSignals)\.h"'
# Inside the card library: the base (the controller table, locks, the debug log, the configuration
# pass, the packet fields) lies below the command families, which lie below the core (the entry
# point, the dispatch table, the life cycle and the door for the OS-side and event code).
check cardlib/base 'cardlib/base/|cardlib/records/|env/(ThreadSafety|NoDestroy)\.h"'
check cardlib/commands 'cardlib/(base|commands|os|records|transport)/|env/(ThreadSafety|NoDestroy)\.h"'
check vxk 'env/|fwk/|cardlib/|vxk/'
check cim 'env/|fwk/|cardlib/|vxk/|cim/'
# Inside the providers: the controller family's base lies below the drive providers.
check cim/prov/smi13/dod/base 'env/|fwk/|cardlib/|vxk/|cim/adap/|cim/prov/[A-Za-z]+\.h"|cim/prov/smi13/[A-Za-z]+\.h"|cim/prov/smi13/dod/base/'
# The cache update service shares no code with the providers: of the tree it reads only the card
# library's record headers, the storage library's binary interface.
check cacheupdate 'cacheupdate/|cardlib/records/'
# A header's functions are defined in its own folder or below, never above, where only the linker
# would see the arrow: no source under cim/prov/ (smi13 and below) defines a member of a class
# that a header directly in cim/prov declares.
classes=$(sed -nE 's/^class ([A-Za-z_0-9]+)( final)? *[:{].*/\1/p' "$root"/cim/prov/*.h | sort -u | paste -sd'|')
if [ -n "$classes" ]; then
  found=$(grep -rnE "^[A-Za-z_].*[^:A-Za-z_0-9](cim::prov::)?($classes)::~?[A-Za-z_0-9]+\(" "$root/cim/prov" \
            --include='*.cpp' | grep -vE "^$root/cim/prov/[A-Za-z_0-9]+\.cpp:" || true)
  if [ -n "$found" ]; then
    echo "members of cim/prov classes defined above cim/prov/:"
    echo "$found" | sed "s|^$root/||"
    status=1
  fi
fi
exit "$status"
