#ifndef FWK_DTYPE_OBJECTIDENTITY_H
#define FWK_DTYPE_OBJECTIDENTITY_H

// Identity base of every repository object: its OID and the being-committed flag that the event
// distributor sets while the object's creation travels through an update transaction.
//
// Threads: the OID is set at construction or once afterwards (objects read back from the
// repository file) before the object is shared; the flag may be set and read on any thread.

#include "fwk/dtype/OID.h"

#include <atomic>
#include <cstdint>

namespace fwk::dtype {

class TopLevelSystem;

class ObjectIdentity {
public:
    // Null OID, not being committed.
    ObjectIdentity();
    // A copy of `oid`, not being committed.
    explicit ObjectIdentity(OID oid);
    virtual ~ObjectIdentity();
    ObjectIdentity(ObjectIdentity const&) = delete;
    ObjectIdentity& operator=(ObjectIdentity const&) = delete;

    // The managed system the object belongs to (not owned), or null.
    virtual TopLevelSystem* getTopLevelSystem() = 0;

    // A copy of the OID.
    OID getOID() const { return m_OID; }
    // Takes `oid` only while this identity's OID is null: the first non-null OID stays.
    void setOID(OID oid);

    bool isBeingCommitted() const { return m_BeingCommitted.load(); }
    void setBeingCommitted(bool beingCommitted) { m_BeingCommitted.store(beingCommitted); }

    // When the repository took the object in, as a count over the process (restored objects in
    // their file's order, then each creation at its commit); 0 while it is not stored. Set by
    // the repository alone.
    std::uint64_t enteredOrder() const { return m_EnteredOrder.load(std::memory_order_relaxed); }
    void setEnteredOrder(std::uint64_t order) { m_EnteredOrder.store(order, std::memory_order_relaxed); }

private:
    OID m_OID;
    std::atomic<bool> m_BeingCommitted;
    std::atomic<std::uint64_t> m_EnteredOrder{0};
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_OBJECTIDENTITY_H
