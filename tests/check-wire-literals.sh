#!/usr/bin/env bash
# Fails when a source writes a firmware command code, a firmware event code, a repository
# attribute id, a card library command or a card library status as a bare number instead of by its
# name: the command codes live in cardlib/records/Opcodes.h, the event codes in
# cardlib/records/EventCodes.h, the attribute ids in each repository class's attribute header
# (vxk/dtype/*Attributes.h, whose names the classes' KEY_ constants take), the library's command
# classes and codes in cardlib/records/LibCommands.h and its statuses in
# cardlib/records/VkStatus.h, and every other file names them. Tests are not checked: they pin the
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

# An event code compared, switched on or defined by its number: in the event handlers, the code
# an event record carries (the handlers' argument-form table of code ranges per argument layout,
# AENHandlerEventText.cpp, is a data table of its own and not checked), and anywhere a constant
# named for an event.
found=$(grep -nE '(\bcode(\(\))?\s*[!=]=\s*[0-9]+\b|^\s*case\s+[0-9]+\s*:)' vxk/adap/AENHandler*.cpp || true)
[ -z "$found" ] || report "event handlers testing bare event codes (name them from cardlib/records/EventCodes.h):" "$found"
found=$(grep -rnE '\b(constexpr|const)\s+[a-z0-9_]+\s+(QV_)?EVT_[A-Z0-9_]+\s*=\s*[0-9]+' "${folders[@]}" \
          --include='*.h' --include='*.cpp' --include='*.inc' |
        grep -vE '^cardlib/records/EventCodes\.h:|EVT_(LOCALE|LIST)_' || true)
[ -z "$found" ] || report "event codes defined again as numbers (name them from cardlib/records/EventCodes.h):" "$found"
# The simulated firmware's event names are the header's codes.
found=$(sed -n '/^namespace evt {/,/^}  \/\/ namespace evt/p' standins/drovlib/SimCmdState.h | grep -E '=\s*[0-9]+\s*;' || true)
[ -z "$found" ] || report "simulated firmware event codes written as numbers (standins/drovlib/SimCmdState.h):" "$found"


# ---- The card library's commands and statuses ----
# The product's sources (the stand-ins and the cache update service, which serve or call libraries
# of their own, are not checked) send and test the library's commands by the names of
# cardlib/records/LibCommands.h and its statuses by the names of cardlib/records/VkStatus.h.
lib_folders=(cardlib vxk cim fwk env)
lib_sources() {
  find "${lib_folders[@]}" \( -name '*.h' -o -name '*.cpp' -o -name '*.c' -o -name '*.inc' \) -type f \
       ! -path cardlib/records/LibCommands.h ! -path cardlib/records/VkStatus.h -print0
}

# A packet built with a numeric class or code (facade::packet takes a code of the header), and a
# packet's class or code set or tested by a number or by a constant of the file's own (the
# firmware frame's header, hdr.cmd, is not a packet).
found=$( { lib_sources | xargs -0 grep -nE '\bpacket\(\s*[0-9]' || true
          lib_sources | xargs -0 grep -noE '[A-Za-z_0-9]+(\.|->)(cmdType|cmd)\s*(==|!=|<=|>=|=|<|>)\s*[A-Za-z_0-9]+' |
            grep -E '(\.|->)(cmdType|cmd)\s*[!=<>]*\s*([0-9]|[A-Z][A-Z0-9_]*$)' |
            grep -vE ':[0-9]+:hdr(\.|->)|(\.|->)(cmdType|cmd)\s*[!=<>]*\s*VK_' || true; } )
[ -z "$found" ] || report "card library commands built or tested by number (name them from cardlib/records/LibCommands.h):" "$found"

# A library status tested (==, !=, case), answered (return, ?:) or listed ({ ...) by its number:
# the numbers are the header's. Comments may name a status by its number.
statuses=$(grep -oE '^constexpr uint32_t VK_ERR_[A-Z0-9_]+ = 0x[0-9A-Fa-f]{4};' cardlib/records/VkStatus.h |
           sed -E 's/.*= 0x([0-9A-Fa-f]{4});/\1/' | tr 'A-F' 'a-f' | sort -u | paste -sd'|' || true)
if [ -z "$statuses" ]; then
  report "no library statuses read from cardlib/records/VkStatus.h" ""
else
  found=$(lib_sources | xargs -0 awk -v v="$statuses" '
    { code = $0; sub(/\/\/.*/, "", code); code = tolower(code)
      s = "0x(" v ")([^0-9a-z_]|$)"
      if (code ~ ("(==|!=)[ \t]*" s) || code ~ ("0x(" v ")[ \t]*(==|!=)") || code ~ ("case[ \t]+" s) ||
          code ~ ("return[ \t]+" s) || code ~ ("[?:][ \t]*" s) || code ~ ("[{][ \t]*" s))
        print FILENAME ":" FNR ":" $0 }')
  [ -z "$found" ] || report "card library statuses tested or answered by number (name them from cardlib/records/VkStatus.h):" "$found"
fi
# A status constant of the library's range defined with a number anywhere but the status header.
found=$(lib_sources | xargs -0 grep -nE '\b(std::)?(uint32_t|unsigned( int)?|int)\s+(const\s+)?[A-Za-z_][A-Za-z_0-9]*\s*=\s*0[xX]80[0-9A-Fa-f]{2}\b' || true)
[ -z "$found" ] || report "card library statuses defined again as numbers (name them from cardlib/records/VkStatus.h):" "$found"
# ---- end of the card library's commands and statuses ----

# ---- Attribute ids: each is defined once, by name, in vxk/dtype/*Attributes.h ----
# A class's name table and fill rows, and every constant that code hands to the repository as an
# attribute id, take the headers' names; a number there is a second definition of the id. The
# job base's two ids live below vxk, in fwk/dtype/JobComponentAttributes.h.
attribute_headers='^(vxk/dtype/[A-Za-z]+|fwk/dtype/JobComponent)Attributes\.h:'
sources() {
  grep -rlE "$1" "${folders[@]}" --include='*.h' --include='*.cpp' --include='*.inc' | grep -vE "${attribute_headers%:}" || true
}

# A tuple element or fill row under a bare id.
found=$(grep -rnE '\b(getIntValue|getStrValue|getIntStrValue)\(\s*[0-9]+\s*[,)]|\baddElement\(\s*[0-9]+\s*,|\b(u8|u16|u32|u64|bit|bits)Field\(\s*-?[0-9]+\s*,' \
          "${folders[@]}" --include='*.h' --include='*.cpp' --include='*.inc' | grep -vE "$attribute_headers" || true)
[ -z "$found" ] || report "attribute ids of tuple elements or fill rows written as numbers (name them from vxk/dtype/*Attributes.h):" "$found"

# A name table row under a bare id.
found=$(for f in $(sources 'AttributeNameEntry const'); do
          awk -v f="$f" '/AttributeNameEntry const [A-Za-z_:]+\[\] = \{/ { inside = 1 }
                         inside && /\{ *-?[0-9]+ *,/ { print f ":" FNR ": " $0 }
                         inside && /^\};/ { inside = 0 }' "$f"
        done)
[ -z "$found" ] || report "attribute name tables writing ids as numbers (name them from vxk/dtype/*Attributes.h):" "$found"

# A constant defined with a number (constexpr or const integer, enumerator, #define; a negative
# one marks no attribute) that code uses as an attribute id: as the id of a repository or tuple
# accessor, of one of the helpers that take an id (first or second argument), of a fill row or a
# kit attribute row, or of a query by attribute. Uses through an *attr:: name are the headers' own.
ident='((?:[A-Za-z_][A-Za-z_0-9]*::)*[A-Za-z_][A-Za-z_0-9]*)'
first_id='getIntValue|getStrValue|getIntStrValue|addElement|batteryNumber|booleanOf|commandRequestValue|isSet|setInt|setText|number|text|has|integer|intText'
second_id='attrInt|attrIntIfAny|attrText|balmothText|booleanOf|byAttr|collectionOf|completionTime|controllerFlag|familyFlag|flag|flagOf|hasValue|heldControllerFlag|heldText|intOr|integerIfScalar|jobNumberAt|nonZeroText|optionalFlag|poolTextOr|setStr|strOr|textIfScalar|textOr|textsOf|valueOf|volumeCountOf|read|readIfAny|addInt|addText'
uses=$(grep -rnoP "\b[A-Za-z]*Attribute[A-Za-z]*\(\s*$ident\s*[,)]|\b($first_id)\(\s*$ident\s*[,)]|\b($second_id)\(\s*[^,()]+,\s*$ident\s*[,)]|\b[a-z0-9]+Field\(\s*$ident\s*,|\{\s*\"[^\"]*\",\s*[A-Z_0-9:]+,\s*$ident\s*[,}]|\b(getObjectsByAttribute|objectsWith[A-Za-z]*|controllersWhere)\([^;]*?,\s*$ident\s*,\s*typeid" \
         "${folders[@]}" --include='*.h' --include='*.cpp' --include='*.inc' |
       grep -vE "$attribute_headers" |
       sed -E 's/^([^:]+):[0-9]+:.*[(,{]\s*((([A-Za-z_][A-Za-z_0-9]*::)*)[A-Za-z_][A-Za-z_0-9]*)\s*([,)}]\s*(typeid)?[^,)}]*)?$/\1 \2/' |
       awk '$2 !~ /attr::/ { sub(/^.*::/, "", $2); print }' | sort -u || true)
defs=$(grep -rnE '^\s*((static|inline)\s+)*(constexpr|const)\s+((unsigned|signed|long|short|int|std::)?\s*)*(int|long|short|u?int[0-9]+_t|size_t)\s+[A-Za-z_][A-Za-z_0-9]*\s*=\s*(0x[0-9A-Fa-f]+|[0-9]+)[uUlL]*\s*;|^\s*[A-Z][A-Z_0-9]*\s*=\s*(0x[0-9A-Fa-f]+|[0-9]+)\s*,?\s*(//.*)?$|^\s*#\s*define\s+[A-Za-z_][A-Za-z_0-9]*\s+(0x[0-9A-Fa-f]+|[0-9]+)\s*$' \
         "${folders[@]}" --include='*.h' --include='*.cpp' --include='*.inc' | grep -vE "$attribute_headers" || true)
# The enumerators of an enum written on one line, one definition each.
defs+=$'\n'$(grep -rnoE '\benum\b[^{;]*\{[^}]*\}' "${folders[@]}" --include='*.h' --include='*.cpp' --include='*.inc' |
              grep -vE "$attribute_headers" |
              awk '{ where = $0; sub(/:enum.*/, ":", where); rest = $0
                     while (match(rest, /[A-Za-z_][A-Za-z_0-9]*[ \t]*=[ \t]*(0x[0-9A-Fa-f]+|[0-9]+)/)) {
                       print where " " substr(rest, RSTART, RLENGTH) ";"; rest = substr(rest, RSTART + RLENGTH) } }' || true)
found=$(awk 'NR == FNR { used[$1 " " $2] = 1; if ($1 ~ /\.h$/) anywhere[$2] = 1; next }
             { line = $0; sub(/^[^:]+:[0-9]+:/, "", line); file = $0; sub(/:.*/, "", file)
               if (match(line, /#[ \t]*define[ \t]+[A-Za-z_][A-Za-z_0-9]*/)) { name = substr(line, RSTART, RLENGTH); sub(/.*[ \t]/, "", name) }
               else { name = line; sub(/[ \t]*=.*/, "", name); sub(/.*[ \t]/, "", name) }
               if (used[file " " name] || (file ~ /\.h$/ && anywhere[name])) print }' \
         <(printf '%s\n' "$uses"; printf '%s\n' "$uses" | awk '{ print "HDR", $2 }' | sed 's/^HDR /x.h /') <(printf '%s\n' "$defs") || true)
[ -z "$found" ] || report "attribute ids defined with a number outside vxk/dtype/*Attributes.h (name them there):" "$found"

exit "$status"
