#!/usr/bin/env bash
# Shows that check-wire-literals.sh holds the attribute ids to their one definition: it passes on
# the tree as it is, fails on each planted copy that defines or writes an attribute id by its
# number outside vxk/dtype/*Attributes.h, and passes on plants that only look alike (the same
# number meaning something else, an id reached through its header's name).
# Each case runs on a fresh copy of the checked folders, so that a plant never touches the tree.
# Usage: check-wire-literals-attribute-ids-test.sh <source root>
set -euo pipefail
root=$(cd "$1" && pwd)
check="$root/tests/check-wire-literals.sh"
folders=(cardlib vxk cim fwk env cacheupdate standins)
work=$(mktemp -d "${TMPDIR:-/tmp}/wire-literals-ids.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One case per line group: name | expected (pass or fail) | file to plant | its text.
# An empty file name plants nothing.
cases=(
  "the tree as it is|pass||"
  "a provider's id constant in an attribute row|fail|cim/prov/smi13/dod/base/PlantedView.cpp|
constexpr int FIRMWARE_VERSION = 219;
const kit::AttributeRow<View> ROWS[] = {
    {\"CVFirmwareVersion\", STRING, FIRMWARE_VERSION},
};"
  "an enumerator read as an attribute|fail|cim/prov/smi13/dod/base/PlantedEnum.cpp|
enum { BIOS_VERSION = 216 };
std::string bios(fwk::dtype::RepositoryObject* c) { return c->getValueAttributeStr(BIOS_VERSION); }"
  "a header's id constant read in another file|fail|cim/prov/smi13/dod/base/PlantedIds.h|
inline constexpr int HA_NODES = 237;"
  "a fill row under a number|fail|vxk/dtype/PlantedRows.cpp|
constexpr FieldRow HA_ROWS[] = {
    u8Field(237, offsetof(_QV_CTRL_INFO, maxHANodes)),
};"
  "a name table row under a number|fail|vxk/dtype/PlantedNames.cpp|
AttributeNameEntry const Planted::attributeNames[] = {
    {ctrlattr::CLUSTER_ID, \"clusterId\"},
    {237, \"maxHANodes\"},
};"
  "a tuple element under a number|fail|vxk/dtype/PlantedTuple.cpp|
long long value(fwk::dtype::TupleAttribute& t) { return t.getIntValue(39); }"
  "the same number meaning something else|pass|cim/prov/smi13/dod/base/PlantedCount.cpp|
constexpr int RETRIES = 219;
int tries() { int n = 0; for (int i = 0; i < RETRIES; ++i) ++n; return n; }"
  "an id reached through its header's name|pass|cim/prov/smi13/dod/base/PlantedNamed.cpp|
long long nodes(fwk::dtype::RepositoryObject* c) { return c->getValueAttributeInt(ctrlattr::MAX_HA_NODES); }"
)
# The header case's reader, planted beside it.
header_reader='long long nodes(fwk::dtype::RepositoryObject* c) { return c->getValueAttributeInt(HA_NODES); }'

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected file text <<<"$entry"
  # `read` stops at the first line: the text is everything after the third separator.
  text=${entry#*|*|*|}
  copy="$work/tree"
  rm -rf "$copy"
  mkdir -p "$copy/tests"
  for folder in "${folders[@]}"; do cp -r "$root/$folder" "$copy/$folder"; done
  if [ -n "$file" ]; then
    printf '%s\n' "$text" >"$copy/$file"
    case "$file" in
      *.h) printf '%s\n' "$header_reader" >"$copy/${file%.h}Reader.cpp" ;;
    esac
  fi
  if output=$(bash "$check" "$copy" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "FAILED: $name: expected the check to $expected, it did $got"
    printf '%s\n' "$output"
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -q "^${file%.h}" <<<"$(printf '%s\n' "$output" | sed -n 's/:.*//p')"; then
    # A failure must name the planted file, not something else the copy holds.
    echo "FAILED: $name: the check failed without naming $file"
    printf '%s\n' "$output"
    failures=$((failures + 1))
  else
    echo "ok: $name ($got)"
  fi
done
[ "$failures" -eq 0 ]
