#ifndef FWK_DVAPI_UPDATETRANSACTION_H
#define FWK_DVAPI_UPDATETRANSACTION_H

// RAII guard of one update transaction: the constructor starts it, and it is ended exactly once,
// by end() or else by the destructor, on every path (exceptions included).
//
// Usage:
//     fwk::dvapi::UpdateTransaction transaction;
//     fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), object);
//     transaction.end();   // throws when the transaction could not be applied
//
// The destructor ends a transaction that is still open and never throws: a failure there is
// traced at ERROR. Call end() where the writer wants to learn of a failed commit.
//
// Threads: one guard belongs to the thread that made it. Never nest guards on one thread.

#include "fwk/dvapi/TransactionId.h"

namespace fwk::dvapi {

class UpdateTransaction {
public:
    // Starts a transaction (blocks while another thread's transaction is open). Throws what
    // UpdateDeliveryIntf::startTransaction throws; nothing is open then.
    UpdateTransaction();
    ~UpdateTransaction();
    UpdateTransaction(UpdateTransaction const&) = delete;
    UpdateTransaction& operator=(UpdateTransaction const&) = delete;

    TransactionId id() const { return m_Id; }
    bool isOpen() const { return m_Open; }
    // Ends the transaction now (at most once; later calls do nothing). Throws what
    // UpdateDeliveryIntf::endTransaction throws; the transaction is ended all the same.
    void end();

private:
    TransactionId m_Id;
    bool m_Open;
};

} // namespace fwk::dvapi

#endif // FWK_DVAPI_UPDATETRANSACTION_H
