#!/usr/bin/env bash
# Shows that check-wire-literals.sh passes on a copy of the tree and fails on each card library
# command or status planted there by number, naming the planted file; lines that only look alike
# (a status in a comment, a job state of the vendor range, a firmware frame's command byte) pass.
# Usage: check-wire-literals-test.sh <source root> <check script>
set -euo pipefail
root=$1
check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for folder in cardlib vxk cim fwk env cacheupdate standins; do
  cp -R "$root/$folder" "$work/$folder"
done
failures=0

fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

if ! out=$("$check" "$work" 2>&1); then
  fail "the copy of the tree does not pass:"
  echo "$out"
fi

# name | file planted | line planted | what the check must do: "fails" or "passes"
cases=(
  "packet built with a numeric class and code|vxk/adap/PlantedCommand.cpp|_VK_LIB_CMD_PARAM_T p = facade::packet(3, 9, ctrlId);|fails"
  "code of a packet set by number|vxk/adap/PlantedCommand.cpp|void f(_VK_LIB_CMD_PARAM_T& p) { p.cmd = 17; }|fails"
  "class and code of a packet tested by number|vxk/adap/PlantedCommand.cpp|bool f(_VK_LIB_CMD_PARAM_T const& p) { return p.cmdType == 6 && p.cmd == 3; }|fails"
  "class tested by a constant of the file's own|vxk/dtype/PlantedCommand.cpp|bool f(_VK_LIB_CMD_PARAM_T const& p) { return p.cmdType == RAW_TYPE_PASSTHRU; }|fails"
  "code set by a number in the card library|cardlib/commands/PlantedCommand.cpp|void f(_VK_LIB_CMD_PARAM_T& p) { p.cmd = 1; }|fails"
  "status tested by number|vxk/adap/PlantedStatus.cpp|bool f(uint32_t status) { return status == 0x800A; }|fails"
  "status tested by a lower-case number|cim/prov/PlantedStatus.cpp|bool f(uint32_t status) { return 0x800a != status; }|fails"
  "status as a case label|vxk/adap/PlantedStatus.cpp|void f(uint32_t s) { switch (s) { case 0x8019: break; } }|fails"
  "status answered by number|vxk/adap/PlantedStatus.cpp|uint32_t f(bool b) { return b ? 0 : 0x800E; }|fails"
  "status defined with a number|vxk/adap/PlantedStatus.cpp|constexpr uint32_t SPIN_UP_REFUSED = 0x800E;|fails"
  "status outside the header defined with a number|vxk/adap/PlantedStatus.cpp|constexpr uint32_t VK_ERR_UNKNOWN_IMAGE = 0x800F;|fails"
  "packet built by name|vxk/adap/PlantedCommand.cpp|_VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_START_INIT, 0);|passes"
  "class set by name|vxk/adap/PlantedCommand.cpp|void f(_VK_LIB_CMD_PARAM_T& p) { p.cmdType = VK_CTRL_CMD_TYPE; p.cmd = code; }|passes"
  "firmware frame's command byte|cardlib/transport/PlantedFrame.cpp|void f(Frame* frame) { frame->hdr.cmd = QFI_CMD_DCMD; }|passes"
  "status named in a comment|vxk/adap/PlantedStatus.cpp|uint32_t f() { return VK_ERR_INVALID_CTRL; }  // == 0x800A|passes"
  "job state of the vendor range|vxk/dtype/PlantedStatus.cpp|constexpr long long LEARN_STATE_WARN_ONLY = 0x8001;|passes"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name file line expected <<<"$row"
  echo "$line" >"$work/$file"
  if out=$("$check" "$work" 2>&1); then result=passes; else result=fails; fi
  if [ "$result" != "$expected" ]; then
    fail "$name: the check $result, it should say it $expected"
    echo "$out"
  elif [ "$result" = fails ] && ! grep -q "^$file:" <<<"$out"; then
    fail "$name: the check does not name $file"
    echo "$out"
  fi
  rm "$work/$file"
done

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all ${#cases[@]} cases as expected"
