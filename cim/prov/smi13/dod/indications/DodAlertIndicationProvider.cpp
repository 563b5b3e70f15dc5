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
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        DodAlertIndicationProvider* instance = m_Instance.load();
        QVK_VERIFY(instance != nullptr, fl.name(), "NULL singleton instance");
        instance->startStartupScan();
    });
}

} // namespace indications
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
