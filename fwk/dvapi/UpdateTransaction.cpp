#include "fwk/dvapi/UpdateTransaction.h"

#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"

namespace fwk {
namespace dvapi {

UpdateTransaction::UpdateTransaction()
    : m_Id(UpdateDeliveryIntf::startTransaction()), m_Open(true) {}

UpdateTransaction::~UpdateTransaction() {
    if (!m_Open)
        return;
    try {
        end();
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", "UpdateTransaction::~UpdateTransaction",
                                     e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception",
                                     "UpdateTransaction::~UpdateTransaction");
    }
}

void UpdateTransaction::end() {
    if (!m_Open)
        return;
    // Marked ended first: endTransaction ends the transaction even when it throws.
    m_Open = false;
    UpdateDeliveryIntf::endTransaction(m_Id);
}

} // namespace dvapi
} // namespace fwk
