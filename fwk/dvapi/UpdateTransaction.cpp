#include "fwk/dvapi/UpdateTransaction.h"

#include "env/CatchConvention.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"

namespace fwk::dvapi {

UpdateTransaction::UpdateTransaction()
    : m_Id(UpdateDeliveryIntf::startTransaction()), m_Open(true) {}

UpdateTransaction::~UpdateTransaction() {
    if (!m_Open)
        return;
    // A destructor must not throw: a failed end is traced and dropped.
    env::catchAndTrace("UpdateTransaction::~UpdateTransaction", [this]() { end(); });
}

void UpdateTransaction::end() {
    if (!m_Open)
        return;
    // Marked ended first: endTransaction ends the transaction even when it throws.
    m_Open = false;
    UpdateDeliveryIntf::endTransaction(m_Id);
}

} // namespace fwk::dvapi
