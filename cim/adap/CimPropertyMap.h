#ifndef CIM_ADAP_CIMPROPERTYMAP_H
#define CIM_ADAP_CIMPROPERTYMAP_H

// Named values of the CIM side: an instance's properties, a path's keys, a method's arguments.
// Names are unique and compared exactly (byte for byte); walks go in ascending name order (the
// order of std::string's comparison), as a std::map's would.
//
// Storage is flat: the entries in one array in the order they were added, and a second array of
// their positions in name order, searched by bisection. An instance of a full server's enumeration
// adds some forty properties; a tree allocated a node for each and freed it again, and walking
// the nodes missed the cache once the answer's instances no longer fitted in it.
//
// The interface is the part of a std::map of names to values the system uses, with one
// difference: adding a name (or erasing one) invalidates iterators and references to entries, as
// a vector's growth does; replacing the value of a present name moves nothing.
//
// Threads: a value; distinct objects may be used on distinct threads.

#include "cim/adap/CimValue.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace cim::adap {

class CimPropertyMap {
public:
    using key_type = std::string;
    using mapped_type = CimValue;
    using value_type = std::pair<std::string, CimValue>;
    using size_type = std::size_t;

    // Iterator in name order over the entries (bidirectional, as a map's).
    template <bool CONST>
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = CimPropertyMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<CONST, const value_type*, value_type*>;
        using reference = std::conditional_t<CONST, const value_type&, value_type&>;
        using Entries = std::conditional_t<CONST, const std::vector<value_type>, std::vector<value_type>>;

        Iterator() = default;
        Iterator(Entries* entries, const std::uint32_t* at) : m_Entries(entries), m_At(at) {}
        // A mutable iterator converts to a const one.
        template <bool OTHER, typename = std::enable_if_t<CONST && !OTHER>>
        Iterator(const Iterator<OTHER>& other) : m_Entries(other.m_Entries), m_At(other.m_At) {}

        reference operator*() const { return (*m_Entries)[*m_At]; }
        pointer operator->() const { return &(*m_Entries)[*m_At]; }
        Iterator& operator++() {
            ++m_At;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++m_At;
            return before;
        }
        Iterator& operator--() {
            --m_At;
            return *this;
        }
        Iterator operator--(int) {
            Iterator before = *this;
            --m_At;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_At == b.m_At; }
        friend bool operator!=(const Iterator& a, const Iterator& b) { return a.m_At != b.m_At; }

    private:
        friend class CimPropertyMap;
        template <bool>
        friend class Iterator;
        Entries* m_Entries = nullptr;
        const std::uint32_t* m_At = nullptr;  // into the name-order array
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    CimPropertyMap() = default;
    CimPropertyMap(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }
    template <typename InputIt>
    CimPropertyMap(InputIt first, InputIt last) {
        insert(first, last);
    }
    CimPropertyMap(const CimPropertyMap&) = default;
    CimPropertyMap(CimPropertyMap&&) noexcept = default;
    CimPropertyMap& operator=(const CimPropertyMap&) = default;
    CimPropertyMap& operator=(CimPropertyMap&&) noexcept = default;
    CimPropertyMap& operator=(std::initializer_list<value_type> entries) {
        clear();
        insert(entries.begin(), entries.end());
        return *this;
    }
    ~CimPropertyMap() = default;

    iterator begin() { return iterator(&m_Entries, m_Order.data()); }
    iterator end() { return iterator(&m_Entries, m_Order.data() + m_Order.size()); }
    const_iterator begin() const { return const_iterator(&m_Entries, m_Order.data()); }
    const_iterator end() const { return const_iterator(&m_Entries, m_Order.data() + m_Order.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    bool empty() const { return m_Entries.empty(); }
    size_type size() const { return m_Entries.size(); }
    void clear() {
        m_Entries.clear();
        m_Order.clear();
    }
    // Room for `count` entries without a new allocation.
    void reserve(size_type count) {
        m_Entries.reserve(count);
        m_Order.reserve(count);
    }
    void swap(CimPropertyMap& other) noexcept {
        m_Entries.swap(other.m_Entries);
        m_Order.swap(other.m_Order);
    }

    iterator find(const std::string& name) {
        std::size_t const at = lowerBound(name);
        return at < m_Order.size() && m_Entries[m_Order[at]].first == name ? iteratorAt(at) : end();
    }
    const_iterator find(const std::string& name) const {
        std::size_t const at = lowerBound(name);
        return at < m_Order.size() && m_Entries[m_Order[at]].first == name ? iteratorAt(at) : end();
    }
    size_type count(const std::string& name) const { return find(name) != end() ? 1 : 0; }
    // The value of `name`; std::out_of_range when there is none, as a map's.
    CimValue& at(const std::string& name) {
        auto const it = find(name);
        if (it == end())
            throw std::out_of_range("CimPropertyMap::at: " + name);
        return it->second;
    }
    const CimValue& at(const std::string& name) const {
        auto const it = find(name);
        if (it == end())
            throw std::out_of_range("CimPropertyMap::at: " + name);
        return it->second;
    }
    // The value of `name`, added as a NUL value when there is none.
    CimValue& operator[](const std::string& name) { return try_emplace(name).first->second; }
    CimValue& operator[](std::string&& name) { return try_emplace(std::move(name)).first->second; }

    // Adds `name` with a value made of `args` unless the name is there (its value then stays and
    // `args` are not used). The iterator of the name's entry, and whether it was added.
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(std::string name, Args&&... args) {
        std::size_t const at = lowerBound(name);
        if (at < m_Order.size() && m_Entries[m_Order[at]].first == name)
            return {iteratorAt(at), false};
        return {add(at, std::move(name), CimValue(std::forward<Args>(args)...)), true};
    }
    // As a map's emplace of a name and a value: nothing changes when the name is there.
    template <typename Name, typename Value>
    std::pair<iterator, bool> emplace(Name&& name, Value&& value) {
        return try_emplace(std::string(std::forward<Name>(name)), std::forward<Value>(value));
    }
    std::pair<iterator, bool> emplace(value_type entry) {
        return try_emplace(std::move(entry.first), std::move(entry.second));
    }
    std::pair<iterator, bool> insert(value_type entry) { return emplace(std::move(entry)); }
    template <typename InputIt>
    void insert(InputIt first, InputIt last) {
        for (; first != last; ++first)
            try_emplace(std::string(first->first), first->second);
    }
    void insert(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }
    // Sets `name` to `value`, added or replacing its value.
    template <typename Value>
    std::pair<iterator, bool> insert_or_assign(std::string name, Value&& value) {
        std::size_t const at = lowerBound(name);
        if (at < m_Order.size() && m_Entries[m_Order[at]].first == name) {
            m_Entries[m_Order[at]].second = std::forward<Value>(value);
            return {iteratorAt(at), false};
        }
        return {add(at, std::move(name), CimValue(std::forward<Value>(value))), true};
    }

    // Removes the entry of `name`; 1 when there was one, else 0.
    size_type erase(const std::string& name) {
        auto const it = find(name);
        if (it == end())
            return 0;
        erase(const_iterator(it));
        return 1;
    }
    // Removes the entry at `position`; the iterator of the entry after it in name order.
    iterator erase(const_iterator position) {
        std::size_t const at = static_cast<std::size_t>(position.m_At - m_Order.data());
        std::uint32_t const slot = m_Order[at];
        m_Entries.erase(m_Entries.begin() + slot);
        m_Order.erase(m_Order.begin() + static_cast<std::ptrdiff_t>(at));
        for (std::uint32_t& other : m_Order)
            if (other > slot)
                --other;
        return iteratorAt(at);
    }
    iterator erase(iterator position) { return erase(const_iterator(position)); }

    // The same names with equal values (CimValue's equality), as two maps compare.
    friend bool operator==(const CimPropertyMap& a, const CimPropertyMap& b) {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i->first != j->first || i->second != j->second)
                return false;
        return true;
    }
    friend bool operator!=(const CimPropertyMap& a, const CimPropertyMap& b) { return !(a == b); }

private:
    iterator iteratorAt(std::size_t at) { return iterator(&m_Entries, m_Order.data() + at); }
    const_iterator iteratorAt(std::size_t at) const { return const_iterator(&m_Entries, m_Order.data() + at); }
    // The first position in name order whose name is not less than `name`.
    std::size_t lowerBound(const std::string& name) const {
        std::size_t low = 0;
        std::size_t high = m_Order.size();
        while (low < high) {
            std::size_t const middle = low + (high - low) / 2;
            if (m_Entries[m_Order[middle]].first.compare(name) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }
    iterator add(std::size_t at, std::string name, CimValue value) {
        m_Entries.emplace_back(std::move(name), std::move(value));
        m_Order.insert(m_Order.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint32_t>(m_Entries.size() - 1));
        return iteratorAt(at);
    }

    std::vector<value_type> m_Entries;   // in the order they were added
    std::vector<std::uint32_t> m_Order;  // positions in m_Entries, in ascending name order
};

} // namespace cim::adap

#endif // CIM_ADAP_CIMPROPERTYMAP_H
