#ifndef FWK_DTYPE_ATTRIBUTETABLE_H
#define FWK_DTYPE_ATTRIBUTETABLE_H

// A repository object's attributes by key: (key, attribute) pairs in one array, in ascending key
// order, looked up by binary search. A map's tree costs a node allocation per attribute and a
// cache miss per level on each look-up; every property of every instance is such a look-up, and
// once the objects of a full server no longer fit in the cache the tree walks dominated an
// enumeration. The array keeps one object's keys in a few cache lines.
//
// The interface is the part of std::map<int, Attribute*> the objects use. Unlike a map's, its
// iterators and references are invalidated by an insertion of a new key (replacing the attribute
// under a present key moves nothing). Owns nothing: the object that holds it owns the attributes.
//
// Threads: none of its own; the holder's mutex guards it.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace fwk::dtype {

class Attribute;

class AttributeTable {
public:
    using value_type = std::pair<int, Attribute*>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;
    using const_reverse_iterator = std::vector<value_type>::const_reverse_iterator;

    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    const_reverse_iterator rbegin() const { return m_Entries.rbegin(); }
    bool empty() const { return m_Entries.empty(); }
    std::size_t size() const { return m_Entries.size(); }
    void clear() { m_Entries.clear(); }

    // The first entry whose key is not less than `key`.
    iterator lower_bound(int key) {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                [](value_type const& entry, int k) { return entry.first < k; });
    }
    const_iterator lower_bound(int key) const {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                [](value_type const& entry, int k) { return entry.first < k; });
    }
    iterator find(int key) {
        auto const it = lower_bound(key);
        return it != m_Entries.end() && it->first == key ? it : m_Entries.end();
    }
    const_iterator find(int key) const {
        auto const it = lower_bound(key);
        return it != m_Entries.end() && it->first == key ? it : m_Entries.end();
    }
    std::size_t count(int key) const { return find(key) != end() ? 1 : 0; }

    // Inserts (key, attribute) before `hint`, which must be lower_bound(key) or end() when every
    // key held is less than `key`; a key already held is left as it is (as a map's emplace_hint).
    iterator emplace_hint(const_iterator hint, int key, Attribute* attribute) {
        if (hint != m_Entries.end() && hint->first == key)
            return m_Entries.begin() + (hint - m_Entries.cbegin());
        return m_Entries.emplace(hint, key, attribute);
    }
    // Removes the entry at `position` (an iterator of this table); returns the one after it.
    iterator erase(iterator position) { return m_Entries.erase(position); }
    // The attribute slot under `key`, made (holding null) when absent.
    Attribute*& operator[](int key) {
        auto const it = lower_bound(key);
        if (it != m_Entries.end() && it->first == key)
            return it->second;
        return m_Entries.emplace(it, key, nullptr)->second;
    }

private:
    std::vector<value_type> m_Entries;  // ascending by key, keys distinct
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_ATTRIBUTETABLE_H
