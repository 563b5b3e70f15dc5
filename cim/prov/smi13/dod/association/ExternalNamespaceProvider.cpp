#include "cim/prov/smi13/dod/association/ExternalNamespaceProvider.h"

#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace association {

cim::adap::CimInstance ExternalNamespaceProvider::m_HostComputerSystem;

void ExternalNamespaceProvider::addHostComputerSystem(cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("ExternalNamespaceProvider::addHostComputerSystem");
    env::Trace::traceDebugFormat("%s:   Adding object %s.", fl.name(),
                                 instance.getObjectPath().toStr(false).c_str());
    m_HostComputerSystem = instance;
    cim::adap::CimObjectPath path = m_HostComputerSystem.getObjectPath();
    path.setHost(env::System::getHostName());
    m_HostComputerSystem.setObjectPath(path);
    m_HostComputerSystem.addProperty("RegisteredProfile_InstanceID",
                                     env::VENDOR_STRING + ":Host Hardware RAID_1.2.0");
}

} // namespace association
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
