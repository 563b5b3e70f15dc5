/*
 * Turns one repository object into a tree of document elements and back. Writing sets the type
 * name, adds the OID and system OID, then hands the wanted attributes to a recursive writer that
 * picks an element kind and descends into collections and tuples. Reading walks the children by
 * name and rebuilds attributes with a matching recursive reader. A separate estimate walks the
 * same attributes without building elements and yields a lower bound of the size. They share no
 * state but must agree on kinds and labels, so a new kind has to be added to all three.
 */
#include "fwk/rep/RepositoryFile.h"

#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/PersistLabels.h"
#include "fwk/dtype/ReferenceValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/persist/Document.h"
#include "env/Hex.h"

#include <algorithm>
#include <climits>
#include <string>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

namespace fwk::rep {

using fwk::dtype::Attribute;
using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::ValueAttribute;
using fwk::persist::DocumentFragment;

namespace {

// Attribute kinds in the file: the run-time type names of the attribute classes.
constexpr char KIND_INTEGRAL[] = "N3fwk5dtype13IntegralValueE";
// The writer selects a kind by typeid and value kind but stores these literals, and the reader
// compares against them. Changing a literal makes attributes in existing files unknown to the
// reader.
constexpr char KIND_STRING[] = "N3fwk5dtype11StringValueE";
constexpr char KIND_REFERENCE[] = "N3fwk5dtype14ReferenceValueE";
constexpr char KIND_COLLECTION[] = "N3fwk5dtype19CollectionAttributeE";
constexpr char KIND_TUPLE[] = "N3fwk5dtype14TupleAttributeE";

// An optional minus sign, then decimal digits only, at least one, in 64-bit arithmetic; anything
// else reads as 0.
long long parseSignedDecimal(std::string const& text) {
    // Example: "-42" sets negative, accumulates 42 and returns -42, while "12x" and a lone "-"
    // return 0.
    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && text[position] == '-') {
        negative = true;
        ++position;
    }
    if (position == text.size())
        return 0;
    // Accumulated unsigned because the magnitude of the smallest 64-bit number,
    // 9223372036854775808, does not fit the signed type. Negating by subtraction from 0 is also
    // well defined for unsigned values.
    unsigned long long value = 0;
    for (; position < text.size(); ++position) {
        char c = text[position];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10u + static_cast<unsigned long long>(c - '0');
    }
    return static_cast<long long>(negative ? 0u - value : value);
}

// An attribute's key as the file gives it, read as atoi reads it but within the int range (atoi
// has no answer for digits beyond it).
int attributeKeyOf(DocumentFragment& element) {
    // The named string keeps the characters alive while boundedDecimal reads them through c_str.
    std::string const text = element.getAttribute(fwk::dtype::ATTR_FLAVOR);
    return static_cast<int>(env::System::boundedDecimal(text.c_str(), INT_MIN, INT_MAX));
}

// Reports under the writer's name whatever the reason, so each left-out attribute can be found in
// the trace by its key.
void skipTrace(int key, char const* why) {
    env::Trace::traceErrorFormat("%s - attribute with key %d not written: %s",
                                 "serializePersistedAttribute", key, why);
}

} // namespace

std::string RepositoryFile::getStringFromInt(int value) { return std::to_string(value); }

// The length test comes first because both characters are read without a further check. Example:
// "1B" gives 1 * 16 + 11 = 27, and "G1" gives 0 * 16 + 1 = 1.
unsigned char RepositoryFile::hexStrToUChar(std::string text) {
    if (text.size() != 2)
        return 0;
    // A character that is no hex digit counts as 0.
    auto digit = [](char c) -> unsigned {
        int const value = env::hexDigitValue(c);
        return value < 0 ? 0u : static_cast<unsigned>(value);
    };
    return static_cast<unsigned char>(digit(text[0]) * 16 + digit(text[1]));
}

OID RepositoryFile::restoreOID(std::string text) {
    if (text == "nul")
        return OID();
    // Read in place (a restore reads two OIDs of every object): a ":" before a pair is skipped,
    // each pair gives a byte, and what is left after the last ":" (one character, or none) a 0.
    std::vector<unsigned char> bytes;
    // Each byte but the last takes three characters with its separator: "0A:1B" has 5 characters,
    // and 5 / 3 + 1 reserves the 2 bytes it needs.
    bytes.reserve(text.size() / 3 + 1);
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ':')
            ++at;
        // Can be 0 after a trailing ":" was skipped. "0A:" then yields the bytes 0A and 00, and
        // the loop ends because the skipped separator already moved the position to the end.
        std::size_t const left = text.size() - at;
        bytes.push_back(left >= 2 ? hexStrToUChar(text.substr(at, 2)) : 0);
        at += std::min<std::size_t>(2, left);
    }
    return bytes.empty() ? OID() : OID(bytes.data(), static_cast<int>(bytes.size()));
}

// Builds the element completely before it is attached, so an attribute that turns out to be
// unwritable leaves the parent unchanged. Members are written by recursion into the new element,
// and their results are ignored: one bad member is traced and dropped while its container is still
// written.
bool RepositoryFile::serializePersistedAttribute(DocumentFragment& parent, int key,
                                                 Attribute* attribute) {
    if (attribute == nullptr) {
        skipTrace(key, "null attribute");
        return false;
    }
    std::unique_ptr<DocumentFragment> element(parent.createFragment(fwk::dtype::ATTR_LABEL));
    element->addAttribute(fwk::dtype::ATTR_FLAVOR, getStringFromInt(key));
    // The dynamic type is compared exactly. A class derived from the collection or tuple class
    // does not match below and ends in the last branch, where its type name is traced.
    std::type_info const& type = typeid(*attribute);
    if (ValueAttribute* value = attribute->asValue()) {
        int kind = value->getKind();
        // Tested before the plain string and bytes kinds, since a reference value reports one of
        // those kinds too and would otherwise be stored as text and come back as a string value.
        if (type == typeid(fwk::dtype::ReferenceValue) &&
            (kind == ValueAttribute::KIND_BYTES || kind == ValueAttribute::KIND_STRING)) {
            element->setType(KIND_REFERENCE);
            element->addData(static_cast<fwk::dtype::ReferenceValue*>(value)->getReferenceOID().toStr(true));
        } else if (kind == ValueAttribute::KIND_INTEGER) {
            element->setType(KIND_INTEGRAL);
            element->addData(value->getIntStrValue(false));
        } else if (kind == ValueAttribute::KIND_STRING) {
            element->setType(KIND_STRING);
            std::string text = value->getStrValue(false);
            if (!text.empty())
                element->addData(text);
            // The mark is written even for an empty text, because the reader takes any value other
            // than the false mark to mean hex bytes.
            element->addAttribute(fwk::dtype::ATTR_BYTE_ARRAY, fwk::dtype::ATTR_FALSE);
        } else if (kind == ValueAttribute::KIND_BYTES) {
            element->setType(KIND_STRING);
            unsigned char* bytes = nullptr;
            int length = value->getUData(bytes);
            // The array returned through the pointer belongs to this method; the guard frees it
            // with delete[] even if building the element throws.
            std::unique_ptr<unsigned char[]> owned(bytes);
            // The OID class serves here as a hex formatter for arbitrary bytes;
            // deserializeAttribute reverses it through restoreOID.
            if (length > 0 && bytes != nullptr)
                element->addData(OID(bytes, length).toStr(true));
            element->addAttribute(fwk::dtype::ATTR_BYTE_ARRAY, fwk::dtype::ATTR_TRUE);
        } else {
            skipTrace(key, kind == ValueAttribute::KIND_FLOAT ? "float value" : "empty value");
            return false;
        }
    } else if (type == typeid(fwk::dtype::CollectionAttribute)) {
        element->setType(KIND_COLLECTION);
        fwk::dtype::CollectionIterator members =
            static_cast<fwk::dtype::CollectionAttribute*>(attribute)->iterator();
        // The position advances for members that cannot be written as well, so the stored keys may
        // have gaps: an integer, a float and an integer get keys 0 and 2. The reader ignores
        // collection keys and appends members in document order.
        int position = 0;
        while (members.hasNext())
            serializePersistedAttribute(*element, position++, members.next());
    } else if (type == typeid(fwk::dtype::TupleAttribute)) {
        element->setType(KIND_TUPLE);
        for (auto const& member : static_cast<fwk::dtype::TupleAttribute*>(attribute)->getAttributeMap())
            serializePersistedAttribute(*element, member.first, member.second);
    } else {
        skipTrace(key, type.name());
        return false;
    }
    // Ownership passes to the parent here; on the earlier returns the unique_ptr destroys the
    // unused element.
    parent.appendFragment(element.release());
    return true;
}

namespace {

// Being constexpr, it lets the fixed parts of the estimate be computed at compile time from the
// same labels the writer uses.
constexpr std::size_t rfLength(char const* text) { return std::char_traits<char>::length(text); }

// Bytes the "Attribute" element of `attribute` (and its members) holds at least, as
// serializePersistedAttribute writes it: "<Attribute", the key's and the type's attribute names, a
// key digit and the type's name (plus the byte-array mark of texts), for every element it surely
// writes; its data and closing are not counted. 0 for what it does not write.
std::size_t rfElementBytesAtLeast(Attribute* attribute) {
    // The first 1 is the opening "<" and the last one a single key digit, the least any key can
    // take. Quotes, blanks and equal signs are left out, which keeps the sum a lower bound.
    constexpr std::size_t ELEMENT = 1 + rfLength(fwk::dtype::ATTR_LABEL) + rfLength(fwk::dtype::ATTR_FLAVOR) +
                                    rfLength(fwk::persist::TYPE_LABEL) + 1;
    // Uses the shorter of the two marks, so the result holds whichever one the writer chooses.
    constexpr std::size_t BYTE_ARRAY_MARK =
        rfLength(fwk::dtype::ATTR_BYTE_ARRAY) + std::min(rfLength(fwk::dtype::ATTR_TRUE), rfLength(fwk::dtype::ATTR_FALSE));
    if (attribute == nullptr)
        return 0;
    std::type_info const& type = typeid(*attribute);
    if (ValueAttribute* value = attribute->asValue()) {
        int const kind = value->getKind();
        // The tests follow the order of serializePersistedAttribute. If the two drift apart, the
        // sum may exceed what is really written, and a text that fits could be judged too long.
        if (type == typeid(fwk::dtype::ReferenceValue) &&
            (kind == ValueAttribute::KIND_BYTES || kind == ValueAttribute::KIND_STRING))
            return ELEMENT + rfLength(KIND_REFERENCE);
        if (kind == ValueAttribute::KIND_INTEGER)
            return ELEMENT + rfLength(KIND_INTEGRAL);
        if (kind == ValueAttribute::KIND_STRING || kind == ValueAttribute::KIND_BYTES)
            return ELEMENT + rfLength(KIND_STRING) + BYTE_ARRAY_MARK;
        return 0;
    }
    // Stays 0 for an unknown attribute class, which the writer drops as well. A container counts
    // its own element even when none of its members can be written.
    std::size_t bytes = 0;
    if (type == typeid(fwk::dtype::CollectionAttribute)) {
        bytes = ELEMENT + rfLength(KIND_COLLECTION);
        fwk::dtype::CollectionIterator members = static_cast<fwk::dtype::CollectionAttribute*>(attribute)->iterator();
        while (members.hasNext())
            bytes += rfElementBytesAtLeast(members.next());
    } else if (type == typeid(fwk::dtype::TupleAttribute)) {
        bytes = ELEMENT + rfLength(KIND_TUPLE);
        for (auto const& member : static_cast<fwk::dtype::TupleAttribute*>(attribute)->getAttributeMap())
            bytes += rfElementBytesAtLeast(member.second);
    }
    return bytes;
}

} // namespace

// Applies the same persist test and key filter as serialize, so nothing is counted that serialize
// would leave out.
std::size_t RepositoryFile::bytesAtLeast(RepositoryObject* obj) {
    if (!obj->persist())
        return 0;
    // The type attribute's name and value, and the names of the two OID elements (each opened and
    // closed); what the attributes surely write.
    std::size_t bytes = rfLength(fwk::persist::TYPE_LABEL) + rfLength(typeid(*obj).name()) +
                        2 * (rfLength(fwk::dtype::OID_LABEL) + rfLength(fwk::dtype::TLSOID_LABEL));
    std::vector<int> keys = obj->getPersistedAttributeKeys();
    // Sorted for the binary search below, which needs ascending keys. An empty key list means no
    // filter, so that every attribute counts.
    std::sort(keys.begin(), keys.end());
    obj->forEachAttribute([&](int key, Attribute* attribute) {
        if (keys.empty() || std::binary_search(keys.begin(), keys.end(), key))
            bytes += rfElementBytesAtLeast(attribute);
    });
    return bytes;
}

// For an object that does not persist, the element is left untouched, without even a type name.
// Otherwise the two OID elements come before the attributes, so reading in document order sets
// identity and system first.
void RepositoryFile::serialize(RepositoryObject* obj, DocumentFragment& element) {
    if (!obj->persist()) {
        env::Trace::traceErrorFormat("%s - Serialize called on a non-persist object, no-op",
                                     "serialize");
        return;
    }
    element.setType(typeid(*obj).name());
    std::unique_ptr<DocumentFragment> oid(element.createFragment(fwk::dtype::OID_LABEL));
    oid->addData(obj->getOID().toStr(true));
    std::unique_ptr<DocumentFragment> system(element.createFragment(fwk::dtype::TLSOID_LABEL));
    fwk::dtype::TopLevelSystem* tls = obj->getTopLevelSystem();
    // An object without a system still gets the element, holding the text of a null OID, so the
    // size estimate may count on both OID elements.
    OID systemOid = tls == nullptr ? OID() : static_cast<RepositoryObject*>(tls)->getOID();
    system->addData(systemOid.toStr(true));
    element.appendFragment(oid.release());
    element.appendFragment(system.release());

    std::vector<int> keys = obj->getPersistedAttributeKeys();
    // An empty set means the object names no particular keys, and all its attributes are written.
    std::set<int> wanted(keys.begin(), keys.end());
    // Records every wanted key the walk met, including those with a null attribute, so that the
    // loop at the end traces just the keys that were not met at all and no key is reported twice.
    std::set<int> seen;
    // Written under the object's mutex, so that a refresh on another thread cannot free an
    // attribute while it is written.
    obj->forEachAttribute([&](int key, Attribute* attribute) {
        if (!wanted.empty() && wanted.count(key) == 0)
            return;
        seen.insert(key);
        if (attribute == nullptr) {
            env::Trace::traceDebugFormat("%s - attribute with key %d not present in map, skipping",
                                         "serialize", key);
            return;
        }
        serializePersistedAttribute(element, key, attribute);
    });
    for (int key : wanted) {
        if (seen.count(key) == 0)
            env::Trace::traceDebugFormat("%s - attribute with key %d not present in map, skipping",
                                         "serialize", key);
    }
}

// Callers set the result to null beforehand, since an unknown kind leaves it unchanged and null is
// how they recognise that case. Containers are read by recursion, one call per child element.
void RepositoryFile::deserializeAttribute(DocumentFragment& element, Attribute*& result) {
    std::string type = element.getType();
    if (type == KIND_INTEGRAL) {
        result = new fwk::dtype::IntegralValue(parseSignedDecimal(element.getData()));
    } else if (type == KIND_STRING) {
        if (element.getAttribute(fwk::dtype::ATTR_BYTE_ARRAY) == fwk::dtype::ATTR_FALSE) {
            result = new fwk::dtype::StringValue(element.getData().c_str());
        } else {
            // Decodes the hex text into bytes through the OID class, the counterpart of the
            // writer's formatting.
            OID bytes = restoreOID(element.getData());
            result = new fwk::dtype::StringValue(bytes.getData(), bytes.getDataLen());
        }
    } else if (type == KIND_REFERENCE) {
        result = new fwk::dtype::ReferenceValue(restoreOID(element.getData()));
    } else if (type == KIND_COLLECTION || type == KIND_TUPLE) {
        bool tuple = type == KIND_TUPLE;
        // Owned until all members are read, so an exception from a nested element frees the partly
        // filled container.
        std::unique_ptr<Attribute> made(tuple ? static_cast<Attribute*>(new fwk::dtype::TupleAttribute())
                                              : static_cast<Attribute*>(new fwk::dtype::CollectionAttribute()));
        fwk::persist::DocumentFragmentIterator children = element.getIterator();
        while (children.hasNext()) {
            // Each fragment the iterator hands out is owned by the loop and freed at the end of
            // its pass.
            std::unique_ptr<DocumentFragment> child(children.nextFragment());
            if (!child)
                break;
            Attribute* member = nullptr;
            deserializeAttribute(*child, member);
            if (member == nullptr) {
                // Collections and tuples never hold null members.
                env::Trace::traceErrorFormat("%s - member of unknown kind '%s' left out",
                                             "deserializeAttribute", child->getType().c_str());
                continue;
            }
            if (tuple) {
                // A tuple member is filed under its stored key, so gaps and order in the file do
                // not matter; a collection relies on document order alone.
                int key = attributeKeyOf(*child);
                static_cast<fwk::dtype::TupleAttribute*>(made.get())->addElement(key, member);
            } else {
                static_cast<fwk::dtype::CollectionAttribute*>(made.get())->addElement(member);
            }
        }
        result = made.release();
    }
}

void RepositoryFile::deserialize(RepositoryObject* obj, DocumentFragment& element) {
    env::FunctionLogger fl("RepositoryObject::deserialize");
    if (!obj->persist()) {
        env::Trace::traceErrorFormat("%s - Deserialize called on a non-persist object, no-op",
                                     fl.name());
        return;
    }
    fwk::persist::DocumentFragmentIterator children = element.getIterator();
    while (children.hasNext()) {
        std::unique_ptr<DocumentFragment> child(children.nextFragment());
        if (!child)
            break;
        // Children are recognised by name, not by position, and other names are passed over.
        std::string name = child->getName();
        if (name == fwk::dtype::OID_LABEL) {
            obj->setOID(restoreOID(child->getData()));
        } else if (name == fwk::dtype::TLSOID_LABEL) {
            obj->setTLS(restoreOID(child->getData()));
        } else if (name == fwk::dtype::ATTR_LABEL) {
            int key = attributeKeyOf(*child);
            // The level is checked first to save fetching and copying the type text for every
            // attribute when verbose tracing is off.
            if (env::Trace::isEnabled(env::TRACE_VERBOSE))
                env::Trace::traceVerboseFormat("%s - restoring attribute %s with key %d", fl.name(),
                                               child->getType().c_str(), key);
            Attribute* attribute = nullptr;
            deserializeAttribute(*child, attribute);
            obj->addAttribute(key, attribute);
        }
    }
}

} // namespace fwk::rep
