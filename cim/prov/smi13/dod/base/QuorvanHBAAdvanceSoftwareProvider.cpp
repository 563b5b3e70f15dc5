#include "cim/prov/smi13/dod/base/QuorvanHBAAdvanceSoftwareProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace base {

using cim::adap::CimPropertyMap;

QuorvanHBAAdvanceSoftwareProvider::QuorvanHBAAdvanceSoftwareProvider(cim::prov::ProviderFacade* dispatcher)
    : cim::prov::InstanceProvider(dispatcher) {}

QuorvanHBAAdvanceSoftwareProvider::~QuorvanHBAAdvanceSoftwareProvider() = default;

std::string QuorvanHBAAdvanceSoftwareProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "AlarmDeviceCapabilities";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> QuorvanHBAAdvanceSoftwareProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("QuorvanHBAAdvanceSoftwareProvider::getMappedObjectList");
    ObjectList found = path != nullptr ? controllersBySasAddress(keyTextOrEmpty(*path, INSTANCEID))
                                       : controllersWhere(cattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV);
    for (fwk::dtype::RepositoryObject* object : *found)
        asController(object, fl.name(), "dynamic cast on controller failed");
    return found;
}

void QuorvanHBAAdvanceSoftwareProvider::populateKeyAttributes(CimPropertyMap& properties,
                                                              fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("QuorvanHBAAdvanceSoftwareProvider::populateKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    properties.emplace(INSTANCEID, single(attrText(c, cattr::SAS_ADDRESS), cim::adap::STRING));
}

void QuorvanHBAAdvanceSoftwareProvider::populateNonKeyAttributes(CimPropertyMap& properties,
                                                                 fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("QuorvanHBAAdvanceSoftwareProvider::populateNonKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    vxk::dtype::InternalController* root = controllerObjectOf(c, fl.name(), "Top Level System was not found");
    auto put = [&](const std::string& name, int id, cim::adap::CimValueType type) {
        properties.emplace(name, single(attrText(c, id), type));
    };
    put("SupportPersonalityChange", cattr::SUPPORT_PERSONALITY_CHANGE, cim::adap::UINT32);
    if (attrInt(c, cattr::SUPPORT_PERSONALITY_CHANGE) != 0) {
        env::Trace::traceDebugFormat("Controller supports personality mode");
        std::string mode;
        if (root->getPersonality(mode) == 0)
            properties.emplace("PersonalityMode", single(mode, cim::adap::STRING));
    }
    if (static_cast<int32_t>(attrInt(c, cattr::MAX_HA_NODES)) > 1) {
        put("MaximumControllerNodes", cattr::MAX_HA_NODES, cim::adap::UINT32);
        put("FirmwareVersionMismatch", cattr::FW_VERSION_MISMATCH, cim::adap::STRING);
        put("HardwareIncompatible", cattr::HW_INCOMPATIBLE, cim::adap::STRING);
        put("ControllerPropertiesMismatch", cattr::CTRL_PROP_INCOMPATIBLE, cim::adap::STRING);
        put("PeerIsInCompatible", cattr::PEER_IS_INCOMPATIBLE, cim::adap::STRING);
        put("PeerIsActive", cattr::PEER_IS_PRESENT, cim::adap::STRING);
        put("ClusterActive", cattr::PEER_IS_PRESENT, cim::adap::STRING);
        put("SecurityKeyMismatch", cattr::SECURITY_KEY_MISMATCH, cim::adap::UINT32);
    }
    put("SupportMaxExtLDs", cattr::SUPPORT_MAX_EXT_LDS, cim::adap::UINT32);
    long long const exclusive = attrInt(c, cattr::EXCLUSIVE_LD_NOT_SUPPORTED);
    if (exclusive == 1) {
        env::Trace::traceDebugFormat("the value of ExclusiveVdNotSupported is %d", static_cast<int>(exclusive));
        put(CTRL_COMPATIBILITY, cattr::HW_INCOMPATIBLE, cim::adap::STRING);
        put(MULTIPATHING_GUID, cattr::CLUSTER_ID, cim::adap::STRING);
        put(AUTO_BALANCE_SUPPORT, cattr::AUTO_BALANCE_SUPPORT, cim::adap::STRING);
    }
}

} // namespace base
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
