#include "cim/prov/smi13/dod/base/PortControllerCapabilitiesProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"

#include <typeinfo>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace base {

using cim::adap::CimPropertyMap;

namespace {

constexpr char DATA_ENCRYPTION_TYPE[] = "DataEncryptionTypes";
constexpr char DISK_BASED[] = "1";
constexpr char CONTROLLER_BASED[] = "2";
constexpr char DISK_AND_CONTROLLER_BASED[] = "3";
// The manufacturing-default read answers this when the defaults cannot be read; a byte never does.
constexpr uint32_t MFC_DEFAULTS_UNREADABLE = 4113;

struct FeatureFlag {
    const char* property;
    int attribute;
};
// The booleans, in the order they are inserted.
const FeatureFlag FEATURES[] = {
    {"RebuildSupported", cattr::OPS_REBUILD_RATE},
    {"CheckConsistencySupported", cattr::CC_RATE},
    {"BackgroundInitializationSupported", cattr::BGI_RATE},
    {"ReconstructionSupported", cattr::OPS_RECON_RATE},
    {"PatrolReadSupported", cattr::OPS_PATROL_RATE},
    {"AlarmControlSupported", cattr::OPS_ALARM_CONTROL},
    {"ClusterControlSupported", cattr::OPS_CLUSTER_SUPPORTED},
    {"AbortConsistencyCheckOnError", cattr::ABORT_CC_ON_ERROR_CAP},
    {"MultiPathSupported", cattr::MULTIPATH_SUPPORTED},
    {"AllowSASSATAMixInEnclosure", cattr::MIX_IN_ENCLOSURE},
};

} // namespace

PortControllerCapabilitiesProvider::PortControllerCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher)
    : cim::prov::InstanceProvider(dispatcher) {}

PortControllerCapabilitiesProvider::~PortControllerCapabilitiesProvider() = default;

std::string PortControllerCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "PortControllerCapabilities";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> PortControllerCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    if (path == nullptr)
        return allControllers();
    return controllersBySasAddress(keyText(*path, INSTANCEID));
}

void PortControllerCapabilitiesProvider::populateKeyAttributes(CimPropertyMap& properties,
                                                               fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("PortControllerCapabilitiesProvider::populateKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    properties.emplace(INSTANCEID, single(attrText(c, cattr::SAS_ADDRESS), cim::adap::STRING));
}

void PortControllerCapabilitiesProvider::populateNonKeyAttributes(CimPropertyMap& properties,
                                                                  fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("PortControllerCapabilitiesProvider::populateNonKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    std::string const product = attrText(c, cattr::PRODUCT_NAME);
    std::string const bus = attrText(c, cattr::PCI_BUS);
    std::string const device = attrText(c, cattr::PCI_DEVICE);
    // Without a product name the two numbers follow each other without a separator.
    properties.emplace(ELEMENTNAME, single(product.empty() ? RAIDCONTROLLER + "(" + bus + device + ") Capabilities"
                                                           : product + "(" + bus + "," + device + ") Capabilities",
                                           cim::adap::STRING));
    vxk::dtype::InternalController* root = controllerObjectOf(c, fl.name(), "topLevelSystem NULL");
    if (root->isQVController()) {
        std::string kind = NONE;
        if (attrInt(c, cattr::ALLOW_CTRL_ENCRYPTION) != 0) {
            kind = CONTROLLER_BASED;
            ObjectList drives = ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(
                root, typeid(vxk::dtype::PhysicalDrive)));
            for (fwk::dtype::RepositoryObject* object : *drives) {
                QVK_VERIFY(dynamic_cast<vxk::dtype::PhysicalDrive*>(object) != nullptr, fl.name(),
                           "dynamic_cast PhysicalDrive failed");
                if (attrInt(object, vxk::dtype::pdattr::FDE_CAPABLE) != 0) {
                    kind = DISK_AND_CONTROLLER_BASED;
                    break;
                }
            }
        } else if (attrInt(c, cattr::SUPPORT_SECURITY) != 0 && attrInt(c, cattr::USE_FDE_ONLY) != 0) {
            kind = DISK_BASED;
        }
        properties.emplace(DATA_ENCRYPTION_TYPE, single(kind, cim::adap::UINT16));
    }
    for (auto const& feature : FEATURES)
        properties.emplace(feature.property, boolean(attrInt(c, feature.attribute) != 0));
}

cim::prov::InstanceProvider::DeferredProperties PortControllerCapabilitiesProvider::deferNonKeyAttributes(
    fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("PortControllerCapabilitiesProvider::deferNonKeyAttributes");
    vxk::dtype::InternalController* root = controllerObjectOf(object, fl.name(), "topLevelSystem NULL");
    return afterTheHold(root->getOID(), [](vxk::dtype::InternalController& card, CimPropertyMap& properties) {
        // A failed read of the manufacturing defaults is no support, not a set byte.
        uint32_t const bbm = card.getEnableLDBBMProperty();
        properties.emplace("BadBlockManagementSupported",
                           boolean(bbm != MFC_DEFAULTS_UNREADABLE && bbm <= 0xFF && bbm != 0));
    });
}

} // namespace base
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
