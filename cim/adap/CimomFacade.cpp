#include "cim/adap/CimomFacade.h"

namespace cim::adap {

std::atomic<CimomFacade*> CimomFacade::m_SingletonInstance{nullptr};
std::atomic<unsigned long long> CimomFacade::m_Installations{0};

void CimomFacade::setCimom(CimomFacade* cimom) {
    // Numbered before it is published: whoever finds the object installed reads its new number.
    if (cimom != nullptr)
        cimom->m_Installation.store(m_Installations.fetch_add(1) + 1, std::memory_order_release);
    m_SingletonInstance.store(cimom, std::memory_order_release);
}

CimomFacade::~CimomFacade() {
    CimomFacade* expected = this;
    m_SingletonInstance.compare_exchange_strong(expected, nullptr);
}

} // namespace cim::adap
