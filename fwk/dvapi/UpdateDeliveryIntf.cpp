/*
 * Forwards each static writer call to the matching virtual method of the one registered
 * implementation, after a shared check that there is one. The pointer to it is the only state
 * here: nothing in these functions locks, queues or looks into an id or object, and what the
 * implementation throws reaches the writer as it is.
 */
#include "fwk/dvapi/UpdateDeliveryIntf.h"

#include "env/QelaException.h"

namespace fwk::dvapi {

// Constant-initialised, so a call made while other static objects are still being constructed
// finds null and fails the check.
UpdateDeliveryIntf* UpdateDeliveryIntf::m_UpdateDeliveryIntf_Instance = nullptr;

namespace {

// The pointer is read without a lock, so it must be set before other threads begin to write.
UpdateDeliveryIntf* instanceFor(const char* context) {
    QVK_VERIFY(UpdateDeliveryIntf::m_UpdateDeliveryIntf_Instance != nullptr, context,
               "Invalid m_UpdateDeliveryIntf_Instance");
    return UpdateDeliveryIntf::m_UpdateDeliveryIntf_Instance;
}

} // namespace

TransactionId UpdateDeliveryIntf::startTransaction() {
    return instanceFor("UpdateDeliveryIntf::startTransaction")->startTransactionImpl();
}

// The id goes down by reference, so the implementation can change the caller's own copy.
void UpdateDeliveryIntf::endTransaction(TransactionId& id) {
    instanceFor("UpdateDeliveryIntf::endTransaction")->endTransactionImpl(id);
}

void UpdateDeliveryIntf::deliverCreationEvent(TransactionId id, fwk::dtype::RepositoryObject* obj) {
    instanceFor("UpdateDeliveryIntf::deliverCreationEvent")->deliverCreationImpl(id, obj);
}

void UpdateDeliveryIntf::deliverModificationEvent(TransactionId id,
                                                  fwk::dtype::RepositoryObject* obj) {
    instanceFor("UpdateDeliveryIntf::deliverModificationEvent")->deliverModificationImpl(id, obj);
}

void UpdateDeliveryIntf::deliverDeletionEvent(TransactionId id, fwk::dtype::RepositoryObject* obj) {
    instanceFor("UpdateDeliveryIntf::deliverDeletionEvent")->deliverDeletionImpl(id, obj);
}

void UpdateDeliveryIntf::deliverInformationalEvent(TransactionId id,
                                                   fwk::dtype::RepositoryObject* obj) {
    // The context keeps the system's established spelling.
    instanceFor("UpdateDeliveryIntf::deliverInformatinalEvent")->deliverInformationalImpl(id, obj);
}

} // namespace fwk::dvapi
