#ifndef CIM_PROV_KEPTVALUES_H
#define CIM_PROV_KEPTVALUES_H

// Values worked out from stored objects and kept between requests, for what every request would
// otherwise work out again from a walk over many objects (a controller's drives, its pools'
// drive lists). A value is handed out only while the repository's change count is the one it was
// worked out at (fwk::rep::Repository::changeCount: no commit has entered, changed or removed an
// object since, and no other repository was made), so it is never older than the objects it was
// made from. One generation is kept: the first value filed at a newer count drops every older
// one, so what is kept stays bounded by what one count's requests asked for.
//
// A kept value holds no pointer to a stored object (it outlives the request that looked the
// objects up): it names them by OID, and the request that takes it resolves them again.
//
// Threads: any. The mutex guards the map only and is a leaf: nothing is looked up, worked out or
// locked under it. A value is shared, immutable, between the requests that take it.
//
// Map: the values by key; a hashed map for keys of which every request looks many up (one value
// per pool of every controller), so that a look-up costs the same however many are kept.

#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/ThreadSafety.h"
#include "fwk/rep/Repository.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

namespace cim::prov::kit {

template <typename Key, typename Value, typename Map = std::map<Key, std::shared_ptr<const Value>>>
class KeptValues {
public:
    KeptValues() = default;
    KeptValues(const KeptValues&) = delete;
    KeptValues& operator=(const KeptValues&) = delete;

    // The value filed under `key` if it was worked out at the count now standing; else the one
    // `make()` works out now, filed unless a commit landed while it was made. `make` may throw;
    // nothing is filed then. Values are kept only under the repository's read hold, where no
    // commit can change the objects `make` reads: a commit moves the count before it changes
    // them, so outside the hold a value made from the former objects could be filed at the new
    // count. Without the hold every call works the value out.
    template <typename Make>
    std::shared_ptr<const Value> get(const Key& key, Make&& make) {
        return get(key, std::forward<Make>(make), [](const Value&) { return true; });
    }
    // As get, but a value made now is filed only when `keeps(value)`: for a look-up by what a
    // client sends, whose misses must not grow what is kept.
    template <typename Make, typename Keeps>
    std::shared_ptr<const Value> get(const Key& key, Make&& make, Keeps&& keeps) {
        if (fwk::rep::repositoryReadDepth() == 0)
            return std::make_shared<const Value>(make());
        std::uint64_t const now = fwk::rep::Repository::changeCount();
        if (std::shared_ptr<const Value> kept = find(key, now))
            return kept;
        auto made = std::make_shared<const Value>(make());
        if (keeps(*made))
            file(key, now, made);
        return made;
    }

    // How many values are filed now, of the newest count one was filed at.
    std::size_t size() {
        env::Lock lock(&m_Mutex);
        return m_Values.size();
    }

private:
    std::shared_ptr<const Value> find(const Key& key, std::uint64_t now) {
        env::Lock lock(&m_Mutex);
        if (now != m_MadeAt)
            return nullptr;
        auto const found = m_Values.find(key);
        return found == m_Values.end() ? nullptr : found->second;
    }

    void file(const Key& key, std::uint64_t madeAt, std::shared_ptr<const Value> value) {
        if (fwk::rep::Repository::changeCount() != madeAt)
            return;
        env::Lock lock(&m_Mutex);
        if (madeAt < m_MadeAt)
            return;
        if (madeAt != m_MadeAt) {
            m_Values.clear();
            m_MadeAt = madeAt;
        }
        m_Values[key] = std::move(value);
    }

    env::Mutex m_Mutex{env::LockRank::KEPT_VALUES};
    std::uint64_t m_MadeAt QVK_GUARDED_BY(m_Mutex) = 0;
    Map m_Values QVK_GUARDED_BY(m_Mutex);
};

// Values kept by the OID of a stored object, in a hashed map: for a listing that looks one up for
// each of many objects (every pool of every controller).
template <typename Value>
using KeptByOid = KeptValues<fwk::dtype::OID, Value,
                             std::unordered_map<fwk::dtype::OID, std::shared_ptr<const Value>,
                                                fwk::rep::Repository::OidHash, fwk::rep::Repository::OidEqual>>;

} // namespace cim::prov::kit

#endif // CIM_PROV_KEPTVALUES_H
