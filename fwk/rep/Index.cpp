/*
 * Keeps each indexed value in two structures: an ordered map that owns the value copies and OID
 * sets, and a hash map of pointers into its nodes. Finding a value tries the hash first and falls
 * back to the ordered map, whose comparison may throw. Both maps must change together: an entry
 * enters the ordered map first and leaves the hash map first, since the hash keys point at the
 * ordered ones.
 */
#include "fwk/rep/Index.h"

#include "env/CatchConvention.h"
#include "env/FunctionName.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/rep/Fnv1a.h"

#include <cstring>
#include <exception>
#include <functional>

namespace fwk::rep {

namespace {

// Index operations turn every failure (a value of another kind included) into code 63.
template <typename Body>
auto indexGuard(const char* name, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception: %s", name, e.toStr().c_str());
    } catch (std::exception& e) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception: %s", name, e.what());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception: %s", name, "unknown");
    }
    // Reached only after a handler has traced the failure; callers see this one code, and the
    // original text survives in the trace alone.
    throw QVK_EXCEPTION(name, env::UNEXPECTED_EXCEPTION_CODE, "");
}

} // namespace

std::size_t Index::ValueHash::operator()(fwk::dtype::ValueAttribute const* value) const {
    using fwk::dtype::ValueAttribute;
    // Must agree with ValueEqual: values equal there need the same hash here, which is why strings
    // and byte strings share a branch.
    switch (value->getKind()) {
    case ValueAttribute::KIND_INTEGER:
        return std::hash<long long>()(value->getIntValue());
    case ValueAttribute::KIND_STRING:
    case ValueAttribute::KIND_BYTES: {
        int length = value->getStrLen();
        std::size_t const bytes = length > 0 ? static_cast<std::size_t>(length) : 0;
        // A null pointer hashes no bytes, but the length still enters the result. The string "ab"
        // and the bytes 0x61 0x62 both have length 2 and so hash alike.
        return fnv1a(value->getStrPointer(), bytes) ^ static_cast<std::size_t>(length);
    }
    default:
        // Empty values are all one key; floats share one bucket and are told apart by ordering.
        return static_cast<std::size_t>(value->getKind());
    }
}

bool Index::ValueEqual::operator()(fwk::dtype::ValueAttribute const* lhs,
                                   fwk::dtype::ValueAttribute const* rhs) const {
    using fwk::dtype::ValueAttribute;
    int left = lhs->getKind();
    int right = rhs->getKind();
    auto isText = [](int kind) {
        return kind == ValueAttribute::KIND_STRING || kind == ValueAttribute::KIND_BYTES;
    };
    // Comes before the kind comparison, which would otherwise keep a string from matching equal
    // bytes.
    if (isText(left) && isText(right)) {
        int length = lhs->getStrLen();
        if (length != rhs->getStrLen())
            return false;
        // Decided before the pointers are looked at, so two empty texts match even if just one
        // pointer is null.
        if (length == 0)
            return true;
        unsigned char const* a = lhs->getStrPointer();
        unsigned char const* b = rhs->getStrPointer();
        if (a == nullptr || b == nullptr)
            return a == b;
        return std::memcmp(a, b, static_cast<std::size_t>(length)) == 0;
    }
    // Settles mixed kinds without using the ordering, which could throw on them.
    if (left != right)
        return false;
    if (left == ValueAttribute::KIND_INTEGER)
        return lhs->getIntValue() == rhs->getIntValue();
    if (left == ValueAttribute::KIND_EMPTY)
        return true;
    // Floats end up here: 1.5 and 2.5 share a bucket, but 1.5 < 2.5 holds, so they stay separate
    // keys.
    return !(*lhs < *rhs) && !(*rhs < *lhs);
}

Index::Index(int key, std::type_info const& type) : m_Key(key), m_TypeName(type.name()) {}

Index::Index(int key, std::string typeName) : m_Key(key), m_TypeName(std::move(typeName)) {}

Index::~Index() = default;

fwk::dtype::OIDSet* Index::getOidSet(fwk::dtype::ValueAttribute const& value) {
    return indexGuard("Index::getOidSet", [&]() -> fwk::dtype::OIDSet* {
        EntryLookup::iterator hashed = m_Lookup.find(&value);
        if (hashed != m_Lookup.end())
            return hashed->second;
        // Not held: the ordered lookup still refuses a value of another kind.
        EntryMap::iterator it = m_Entries.find(value);
        // An empty ordered map compares nothing, so there a value of whatever kind yields null
        // instead of code 63.
        return it == m_Entries.end() ? nullptr : &it->second;
    });
}

void Index::putOID(fwk::dtype::ValueAttribute const& value, fwk::dtype::OID oid) {
    indexGuard("Index::putOID", [&]() {
        EntryLookup::iterator hashed = m_Lookup.find(&value);
        if (hashed != m_Lookup.end()) {
            hashed->second->insert(oid);
            return;
        }
        // Runs before anything is changed, so a value the ordering refuses leaves both maps as
        // they were.
        EntryMap::iterator it = m_Entries.find(value);
        if (it == m_Entries.end()) {
            it = m_Entries.emplace(value, fwk::dtype::OIDSet()).first;
            try {
                // Points at the key inside the map node, not at the caller's value, which may be
                // gone after the call; std::map nodes stay put when others come or go.
                m_Lookup.emplace(&it->first, &it->second);
            } catch (...) {
                // Takes the new node out again, or the ordered map would keep a value with an
                // empty set that the hash does not know.
                m_Entries.erase(it);
                throw;
            }
        }
        it->second.insert(oid);
    });
}

void Index::deleteEntry(fwk::dtype::ValueAttribute& value, fwk::dtype::OID oid) {
    indexGuard("Index::deleteEntry", [&]() {
        EntryMap::iterator it = m_Entries.find(value);
        if (it == m_Entries.end())
            return;
        fwk::dtype::OIDSet::iterator member = it->second.find(oid);
        if (member == it->second.end())
            return;
        it->second.erase(member);
        if (it->second.size() == 0) {
            // Has to precede the erase below, because hashing and comparing read the value inside
            // the node. With 7 held by two OIDs, the first deletion leaves one OID and the second
            // removes 7 from both maps.
            m_Lookup.erase(&it->first);
            m_Entries.erase(it);
        }
    });
}

std::string Index::toStr(int /*level*/, std::string options) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("toStr")), [&]() {
        bool summary = options.find("summary_only") != std::string::npos;
        std::string text = "      Type = " + m_TypeName + ", Key = " + std::to_string(m_Key);
        if (summary)
            return text;
        text += "\n";
        // Walks the ordered map, so values print in their sort order whatever the hash layout.
        for (EntryMap::value_type const& entry : m_Entries) {
            text += "        Val = " + entry.first.toStr(0);
            fwk::dtype::OIDSet const& oids = entry.second;
            if (oids.size() == 0) {
                text += ",  None \n";
            } else if (oids.size() == 1) {
                // A single OID stays on the value's line; two or more each get a line of their own
                // below it.
                text += ",  OID = " + oids.begin()->toStr(true) + "\n";
            } else {
                text += "\n";
                for (fwk::dtype::OID const& oid : oids)
                    text += "          OID = " + oid.toStr(true) + "\n";
            }
        }
        return text;
    });
}

} // namespace fwk::rep
