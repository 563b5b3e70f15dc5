#ifndef FWK_REP_REPOSITORYFILE_H
#define FWK_REP_REPOSITORYFILE_H

// The repository file's element tree for one object, written and read through the document layer
// (fwk::persist). Persisted format: must not change.
//
//   <RepositoryObject ElementType="<run-time type name>">
//     <OID>0A:1B</OID>
//     <TopLevelSystemOID>0A</TopLevelSystemOID>      (a top-level system gives its own OID)
//     <Attribute AttributeKey="<key>" ElementType="<kind>" [ByteArray="true|false"]>text</Attribute>
//     ...                                             (ascending key order)
//   </RepositoryObject>
//
// Kinds: "N3fwk5dtype13IntegralValueE" (signed decimal), "N3fwk5dtype11StringValueE" with
// ByteArray "false" (the text) or "true" (the bytes in hex text form), "N3fwk5dtype14ReferenceValueE"
// (the referenced OID in hex text form), "N3fwk5dtype19CollectionAttributeE" (one Attribute child
// per member, AttributeKey = position from 0) and "N3fwk5dtype14TupleAttributeE" (one child per
// member under its key). Hex text form: "%02X" bytes joined by ":", "nul" for no bytes.
//
// Scalars are written by their value kind, so copies that lost their typed class are written too;
// what the format cannot hold (a float, an empty value, a null member, an unknown attribute class)
// is left out with an ERROR trace and the rest of the object is written.
//
// Threads: the caller keeps the object alive (the writer holds the repository's read lock); an
// object's attributes are walked under its own mutex. Reading runs before the repository is shared.

#include "fwk/dtype/OID.h"

#include <string>

namespace fwk {
namespace dtype {
class Attribute;
class RepositoryObject;
} // namespace dtype

namespace persist {
class DocumentFragment;
}

namespace rep {

class RepositoryFile {
public:
    // Fills `element` (made with the name "RepositoryObject") with the object's type, OID, system
    // OID and attributes. An object that does not persist is only traced (ERROR).
    static void serialize(fwk::dtype::RepositoryObject* obj, fwk::persist::DocumentFragment& element);
    // Bytes serialize writes for the object at least, in any text of its element (the names and
    // type names every element it surely writes holds; data not counted): for deciding, before
    // writing anything, that a text will not fit. 0 for an object that does not persist.
    static std::size_t bytesAtLeast(fwk::dtype::RepositoryObject* obj);
    // Appends the "Attribute" element of one attribute (with its members) to `parent`; false, with
    // an ERROR trace, when the attribute cannot be written.
    static bool serializePersistedAttribute(fwk::persist::DocumentFragment& parent, int key,
                                            fwk::dtype::Attribute* attribute);
    // Reads one "RepositoryObject" element into the object: OID (the first wins), system (a stored
    // top-level system of that OID, else none) and attributes. Bad content never fails: unknown
    // names are ignored and malformed numbers and hex texts read as 0.
    static void deserialize(fwk::dtype::RepositoryObject* obj, fwk::persist::DocumentFragment& element);
    // A new attribute (owned by the caller) for one "Attribute" element in `result`; `result` is
    // left as it was for an unknown kind. Members of unknown kind are left out of tuples and
    // collections.
    static void deserializeAttribute(fwk::persist::DocumentFragment& element,
                                     fwk::dtype::Attribute*& result);
    // The OID of a hex text ("0A:1B:FF"; "nul" or "" give the null OID; a non-hex character or an
    // incomplete pair gives a byte 0; a trailing ":" adds a byte 0).
    static fwk::dtype::OID restoreOID(std::string text);
    // The byte of a two-digit hex text; 0 for any other length.
    static unsigned char hexStrToUChar(std::string text);
    static std::string getStringFromInt(int value);
};

} // namespace rep
} // namespace fwk

#endif // FWK_REP_REPOSITORYFILE_H
