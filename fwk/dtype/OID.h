#ifndef FWK_DTYPE_OID_H
#define FWK_DTYPE_OID_H

// Object identifiers of the repository: `OID` is an owned string of bytes with value semantics,
// the key of every repository map; `OIDSet` is an ordered set of them.
//
// Ordering: shorter identifiers first, equal lengths bytewise (unsigned). Two OIDs are equal under
// it exactly when they hold the same bytes. The null identifier (no bytes) sorts before all others.
//
// Threads: values; distinct objects may be used on distinct threads, one object by one thread
// at a time (const operations may run concurrently).

#include <cstddef>
#include <set>
#include <string>

namespace fwk::dtype {

class OID {
public:
    // The null identifier: no bytes, length 0.
    OID();
    // Copies `len` bytes from `data` (any byte value). A length of 0 (or below) gives the null
    // identifier and `data` is not read; otherwise `data` must hold at least `len` bytes.
    OID(unsigned char const* data, int len);
    OID(char const* data, int len);
    OID(unsigned char* data, int len);
    OID(char* data, int len);
    OID(OID const& other);
    // Takes a fresh copy of the other's bytes, then releases its own; self-assignment keeps the value.
    OID& operator=(OID const& other);
    virtual ~OID();

    // The bytes (not terminated), owned by this OID and valid until it changes; null when null.
    unsigned char* getData() const { return m_Data; }
    int getDataLen() const { return m_DataLen; }
    bool isNull() const { return m_DataLen == 0; }

    bool operator<(OID const& rhs) const;

    // "nul" for the null identifier; otherwise the bytes as "%02X" joined by ":" (hex form, the
    // form written into traces and the repository file) or, without `hex`, printable bytes as
    // themselves and every other byte as ".".
    std::string toStr(bool hex) const;

private:
    // Stores the length and, when above 0, a copy of exactly that many bytes.
    void makeOidData(unsigned char const* data, int len);

    // Identifiers are short texts as a rule: up to INLINE_BYTES of them live inside the object, so
    // that copying an OID allocates nothing and a lookup compares bytes already in the cache.
    static constexpr int INLINE_BYTES = 16;

    unsigned char* m_Data;  // null for the null identifier, m_Inline or a heap array
    int m_DataLen;
    unsigned char m_Inline[INLINE_BYTES];
};

// Ordered set of OIDs without duplicates; owns copies of its members.
// Threads: one thread at a time (the repository guards it with its map mutex).
class OIDSet {
public:
    typedef std::set<OID>::iterator iterator;
    typedef std::set<OID>::const_iterator const_iterator;

    OIDSet() = default;
    OIDSet(OIDSet const& other) = default;
    OIDSet& operator=(OIDSet const& other) = default;
    ~OIDSet() = default;

    // Adds a copy; a member already present changes nothing.
    void insert(OID oid) { m_Members.insert(oid); }
    // Removes the member `position` points at.
    void erase(iterator position) { m_Members.erase(position); }
    // The equal member, or end().
    iterator find(OID oid) { return m_Members.find(oid); }
    const_iterator find(OID oid) const { return m_Members.find(oid); }
    iterator begin() { return m_Members.begin(); }
    iterator end() { return m_Members.end(); }
    const_iterator begin() const { return m_Members.begin(); }
    const_iterator end() const { return m_Members.end(); }
    std::size_t size() const { return m_Members.size(); }

private:
    std::set<OID> m_Members;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_OID_H
