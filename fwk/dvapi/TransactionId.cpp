#include "fwk/dvapi/TransactionId.h"

#include "fwk/dtype/UtilDtype.h"

namespace fwk::dvapi {

std::atomic<int> TransactionId::m_LastTransaction{0};

TransactionId::TransactionId() : m_Id(m_LastTransaction.fetch_add(1) + 1) {}

TransactionId::TransactionId(int id) : m_Id(id) {}

std::string TransactionId::toStr() const {
    return fwk::utl::UtilDtype::int2str(m_Id, false);
}

} // namespace fwk::dvapi
