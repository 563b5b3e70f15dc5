#ifndef FWK_REP_INDEX_H
#define FWK_REP_INDEX_H

// The attribute index of one type name and attribute key in one managed system: for each value
// that at least one object of the type holds under the key, the OIDs of those objects. The index
// holds copies of the values and OIDs, never object pointers; no entry is left with an empty set.
// Values are ordered by fwk::dtype::ValueAttribute's ordering, which refuses most pairs of
// different kinds (such a lookup or insertion fails with code 63).
//
// Threads: no lock of its own; the repository uses it under its map mutex.

#include "fwk/dtype/OID.h"
#include "fwk/dtype/ValueAttribute.h"

#include <map>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace fwk::rep {

class Index {
public:
    // Orders the stored values; the stored values are copies owned by the index.
    struct ValueLess {
        bool operator()(fwk::dtype::ValueAttribute const& lhs,
                        fwk::dtype::ValueAttribute const& rhs) const {
            return lhs < rhs;
        }
    };
    typedef std::map<fwk::dtype::ValueAttribute, fwk::dtype::OIDSet, ValueLess> EntryMap;
    // Hash and equality of values that the ordering treats as the same key (texts and byte
    // strings of the same bytes are one key; values of other kinds are never equal).
    struct ValueHash {
        std::size_t operator()(fwk::dtype::ValueAttribute const* value) const;
    };
    struct ValueEqual {
        bool operator()(fwk::dtype::ValueAttribute const* lhs, fwk::dtype::ValueAttribute const* rhs) const;
    };
    typedef std::unordered_map<fwk::dtype::ValueAttribute const*, fwk::dtype::OIDSet*, ValueHash,
                               ValueEqual>
        EntryLookup;

    Index(int key, std::type_info const& type);
    Index(int key, std::string typeName);
    ~Index();
    Index(Index const&) = delete;
    Index& operator=(Index const&) = delete;

    int getKey() const { return m_Key; }
    std::string const& getTypeName() const { return m_TypeName; }
    // The number of distinct values.
    int getIndexSize() const { return static_cast<int>(m_Entries.size()); }
    // The index's own OID set of the value (valid until the entry goes), or null.
    // Throws code 63 when the value cannot be ordered with the indexed values.
    fwk::dtype::OIDSet* getOidSet(fwk::dtype::ValueAttribute const& value);
    // Records that the object `oid` has `value` (at most once). Throws code 63 as getOidSet;
    // the index is then unchanged.
    void putOID(fwk::dtype::ValueAttribute const& value, fwk::dtype::OID oid);
    // Records that the object `oid` no longer has `value`; an unknown value or OID changes
    // nothing. Throws code 63 as getOidSet.
    void deleteEntry(fwk::dtype::ValueAttribute& value, fwk::dtype::OID oid);
    // Removes every entry; key and type name stay.
    void deleteAllEntries() {
        m_Lookup.clear();
        m_Entries.clear();
    }
    // "      Type = <type>, Key = <key>\n" then per value "        Val = <value>" and its OIDs;
    // with "summary_only" in `options` the head alone without its line end.
    std::string toStr(int level, std::string options);

private:
    int m_Key;
    std::string m_TypeName;
    EntryMap m_Entries;
    // The same entries by hash (keys point at m_Entries' keys), so that finding a value held by
    // the index costs the same however many values it holds.
    EntryLookup m_Lookup;
};

} // namespace fwk::rep

#endif // FWK_REP_INDEX_H
