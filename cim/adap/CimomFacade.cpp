#include "cim/adap/CimomFacade.h"

namespace cim {
namespace adap {

std::atomic<CimomFacade*> CimomFacade::m_SingletonInstance{nullptr};

CimomFacade::~CimomFacade() {
    CimomFacade* expected = this;
    m_SingletonInstance.compare_exchange_strong(expected, nullptr);
}

} // namespace adap
} // namespace cim
