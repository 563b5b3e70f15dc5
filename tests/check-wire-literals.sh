#!/usr/bin/env bash
# Fails when a source writes a firmware command code or a repository attribute id as a bare
# number instead of by its name: the command codes live in cardlib/records/Opcodes.h and the
# attribute ids in each repository class's attribute names (vxk/dtype/*Attributes.h and the
# classes' KEY_ constants), and every other file names them. Tests are not checked: they pin the
# wire values on their own.
# Usage: check-wire-literals.sh <source root>
set -euo pipefail
root=$1
status=0
folders=(cardlib vxk cim fwk env cacheupdate standins)
cd "$root"

report() {
  echo "$1"
  echo "$2"
  status=1
}

# The command codes, as the header writes them (0x then eight hex digits).
codes=$(grep -oE '^constexpr uint32_t QV_DCMD_[A-Z0-9_]+ = 0x[0-9A-Fa-f]{8};' cardlib/records/Opcodes.h |
        sed -E 's/.*= 0x([0-9A-Fa-f]{8});/\1/' | sort -u | paste -sd'|')
if [ -z "$codes" ]; then
  report "no command codes read from cardlib/records/Opcodes.h" ""
else
  found=$(grep -rnEi "0x($codes)\b" "${folders[@]}" --include='*.h' --include='*.cpp' --include='*.c' \
            --include='*.inc' | grep -v '^cardlib/records/Opcodes\.h:' || true)
  [ -z "$found" ] || report "firmware command codes written as numbers (name them from cardlib/records/Opcodes.h):" "$found"
fi

# A repository attribute read or written by a bare id. The XML parser's attribute accessors take
# an index, not an id.
found=$(grep -rnE '\b[A-Za-z]*Attribute[A-Za-z]*\(\s*[0-9]+\s*[,)]' "${folders[@]}" --include='*.h' \
          --include='*.cpp' | grep -v '^fwk/persist/' || true)
[ -z "$found" ] || report "repository attribute ids written as numbers (name them):" "$found"

# One name for each attribute namespace: an alias has the namespace's own name.
found=$(grep -rnE '^\s*namespace\s+[A-Za-z_0-9]+\s*=\s*vxk::dtype::[A-Za-z_0-9]+attr\s*;' "${folders[@]}" \
          --include='*.h' --include='*.cpp' |
        sed -nE '/namespace\s+([A-Za-z_0-9]+)\s*=\s*vxk::dtype::\1\s*;/!p' || true)
[ -z "$found" ] || report "attribute namespaces reached under another name:" "$found"

exit "$status"
