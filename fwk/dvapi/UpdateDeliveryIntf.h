#ifndef FWK_DVAPI_UPDATEDELIVERYINTF_H
#define FWK_DVAPI_UPDATEDELIVERYINTF_H

// The only road by which the repository changes: a writer opens an update transaction, delivers
// object events into it and ends it exactly once on every path (use UpdateTransaction, the RAII
// guard in fwk/dvapi/UpdateTransaction.h). Ending applies the events to the repository, tells the
// listeners and commits, all on the ending thread before endTransaction returns.
//
// Writers call the static members; they forward to the implementation registered in
// m_UpdateDeliveryIntf_Instance (the event distributor). Each static member first checks that an
// implementation is registered ("Invalid m_UpdateDeliveryIntf_Instance", code 1).
//
// Ownership: an object handed to a successful delivery is given away; the caller neither frees
// nor changes it afterwards.
//
// Threads: any thread may write. Transactions are serialised process-wide: startTransaction
// blocks while another thread's transaction is open. A thread never opens a second transaction
// before ending its first, and never starts one while it holds a repository lock or is being
// notified as a listener.

#include "fwk/dvapi/TransactionId.h"

namespace fwk {
namespace dtype {
class RepositoryObject;
}

namespace dvapi {

class UpdateDeliveryIntf {
public:
    UpdateDeliveryIntf() = default;
    virtual ~UpdateDeliveryIntf() = default;
    UpdateDeliveryIntf(UpdateDeliveryIntf const&) = delete;
    UpdateDeliveryIntf& operator=(UpdateDeliveryIntf const&) = delete;

    virtual TransactionId startTransactionImpl() = 0;
    virtual void endTransactionImpl(TransactionId& id) = 0;
    virtual void deliverCreationImpl(TransactionId id, fwk::dtype::RepositoryObject* obj) = 0;
    virtual void deliverModificationImpl(TransactionId id, fwk::dtype::RepositoryObject* obj) = 0;
    virtual void deliverDiscoveryImpl(TransactionId id, fwk::dtype::RepositoryObject* obj) = 0;
    virtual void deliverDeletionImpl(TransactionId id, fwk::dtype::RepositoryObject* obj) = 0;
    virtual void deliverInformationalImpl(TransactionId id, fwk::dtype::RepositoryObject* obj) = 0;
    virtual void enableDiscoveryModeImpl(TransactionId id) = 0;
    virtual void disableDiscoveryModeImpl(TransactionId id) = 0;

    // Opens a transaction; returns once no other thread's transaction is open.
    static TransactionId startTransaction();
    // Ends the transaction: applies, notifies and commits its events. Throws env::QelaException
    // when the id is not this thread's open transaction, and when the transaction could not be
    // applied (then nothing of it was applied and the objects handed to it were freed). The
    // transaction lock is released before anything is thrown.
    static void endTransaction(TransactionId& id);
    // The new object becomes the repository's at the commit.
    static void deliverCreationEvent(TransactionId id, fwk::dtype::RepositoryObject* obj);
    // `obj` is a new, bare object with the OID of a stored object and only the changed
    // attributes; the commit merges copies of them into the stored object and frees `obj`.
    static void deliverModificationEvent(TransactionId id, fwk::dtype::RepositoryObject* obj);
    // `obj` is the stored object or another object with its OID; both are freed by the commit.
    static void deliverDeletionEvent(TransactionId id, fwk::dtype::RepositoryObject* obj);
    // `obj` never enters the repository; listeners see it, then the commit frees it.
    static void deliverInformationalEvent(TransactionId id, fwk::dtype::RepositoryObject* obj);

    // The implementation in use; null until the event distributor is created.
    static UpdateDeliveryIntf* m_UpdateDeliveryIntf_Instance;
};

} // namespace dvapi
} // namespace fwk

#endif // FWK_DVAPI_UPDATEDELIVERYINTF_H
