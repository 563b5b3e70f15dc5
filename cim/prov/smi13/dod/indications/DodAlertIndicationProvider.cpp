#include "cim/prov/smi13/dod/indications/DodAlertIndicationProvider.h"

#include "cim/adap/CimCatch.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace indications {

std::atomic<DodAlertIndicationProvider*> DodAlertIndicationProvider::m_Instance{nullptr};

void DodAlertIndicationProvider::processStartupEvents() {
    env::FunctionLogger fl("DodAlertIndicationProvider::processStartupEvents");
    cim::adap::cimBoundary(fl.name(), cim::adap::CimExceptionStep::CONVERT, __LINE__, __FILE__,
                           [&]() {
        DodAlertIndicationProvider* instance = m_Instance.load();
        env::QelaException::verify(instance != nullptr, fl.name(), "NULL singleton instance",
                                   __LINE__, __FILE__);
        instance->startStartupScan();
    });
}

} // namespace indications
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
