#include "cim/prov/smi13/dod/base/PortControllerCapabilitiesProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"

#include <iterator>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::base {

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
    {"RebuildSupported", ctrlattr::OPS_REBUILD_RATE},
    {"CheckConsistencySupported", ctrlattr::CC_RATE},
    {"BackgroundInitializationSupported", ctrlattr::BGI_RATE},
    {"ReconstructionSupported", ctrlattr::OPS_RECON_RATE},
    {"PatrolReadSupported", ctrlattr::OPS_PATROL_RATE},
    {"AlarmControlSupported", ctrlattr::OPS_ALARM_CONTROL},
    {"ClusterControlSupported", ctrlattr::OPS_CLUSTER_SUPPORTED},
    {"AbortConsistencyCheckOnError", ctrlattr::ABORT_CC_ON_ERROR_CAP},
    {"MultiPathSupported", ctrlattr::MULTIPATH_SUPPORTED},
    {"AllowSASSATAMixInEnclosure", ctrlattr::MIX_IN_ENCLOSURE},
};

namespace kit = cim::prov::kit;

// A path without the key fails as reading a null value fails; an empty key is looked up as it is.
const kit::KeyCodec PORT_CAPS_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

const kit::PropertyRow<PortCapabilities> PORT_CAPS_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const PortCapabilities& c) -> kit::Value { return c.sas; }},
};

// ElementName, the encryption kind, the feature flags of FEATURES, then the card's bad-block
// management.
std::vector<kit::PropertyRow<PortCapabilities>> portCapsProperties() {
    std::vector<kit::PropertyRow<PortCapabilities>> rows{
        {"ElementName", cim::adap::STRING, [](const PortCapabilities& c) -> kit::Value { return c.elementName; }},
        {DATA_ENCRYPTION_TYPE, cim::adap::UINT16,
         [](const PortCapabilities& c) -> kit::Value { return c.encryptionKind; }},
    };
    for (std::size_t i = 0; i < std::size(FEATURES); ++i)
        rows.push_back({FEATURES[i].property, cim::adap::BOOLEAN,
                        [i](const PortCapabilities& c) -> kit::Value { return kit::boolean(c.features[i]); }});
    rows.push_back({"BadBlockManagementSupported", cim::adap::BOOLEAN, [](const PortCapabilities& c) -> kit::Value {
                        return c.badBlockManagement ? kit::boolean(*c.badBlockManagement) : kit::Value();
                    }});
    return rows;
}
const std::vector<kit::PropertyRow<PortCapabilities>>& PORT_CAPS_PROPERTIES = env::lasting(portCapsProperties());

const kit::ClassRows<PortCapabilities> PORT_CAPS_ROWS{
    "PortControllerCapabilitiesProvider", "PortControllerCapabilities", PORT_CAPS_KEY, kit::rows(PORT_CAPS_KEYS),
    kit::Rows<kit::PropertyRow<PortCapabilities>>{PORT_CAPS_PROPERTIES.data(), PORT_CAPS_PROPERTIES.size()}};

} // namespace

PortControllerCapabilitiesProvider::PortControllerCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, PORT_CAPS_ROWS) {}

PortControllerCapabilitiesProvider::~PortControllerCapabilitiesProvider() = default;

PortCapabilities PortControllerCapabilitiesProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return controllerSasKeyOf<PortCapabilities>(object, "PortControllerCapabilitiesProvider::populateKeyAttributes",
                                                "Controller Object is NULL");
}

PortCapabilities PortControllerCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "PortControllerCapabilitiesProvider::populateNonKeyAttributes";
    vxk::dtype::Controller* c = asController(object, step, "Controller Object is NULL");
    PortCapabilities caps;
    std::string const product = attrText(c, ctrlattr::PRODUCT_NAME);
    std::string const bus = attrText(c, ctrlattr::PCI_BUS);
    std::string const device = attrText(c, ctrlattr::PCI_DEVICE);
    // Without a product name the two numbers follow each other without a separator.
    caps.elementName = product.empty() ? RAIDCONTROLLER + "(" + bus + device + ") Capabilities"
                                       : product + "(" + bus + "," + device + ") Capabilities";
    vxk::dtype::InternalController* root = controllerObjectOf(c, step, "topLevelSystem NULL");
    if (root->isQVController()) {
        std::string kind = NONE;
        if (attrInt(c, ctrlattr::ALLOW_CTRL_ENCRYPTION) != 0) {
            kind = CONTROLLER_BASED;
            ObjectList drives = ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(
                root, typeid(vxk::dtype::PhysicalDrive)));
            for (fwk::dtype::RepositoryObject* drive : *drives) {
                QVK_VERIFY(dynamic_cast<vxk::dtype::PhysicalDrive*>(drive) != nullptr, step,
                           "dynamic_cast PhysicalDrive failed");
                if (attrInt(drive, vxk::dtype::pdattr::FDE_CAPABLE) != 0) {
                    kind = DISK_AND_CONTROLLER_BASED;
                    break;
                }
            }
        } else if (attrInt(c, ctrlattr::SUPPORT_SECURITY) != 0 && attrInt(c, ctrlattr::USE_FDE_ONLY) != 0) {
            kind = DISK_BASED;
        }
        caps.encryptionKind = kind;
    }
    for (auto const& feature : FEATURES)
        caps.features.push_back(attrInt(c, feature.attribute) != 0);
    caps.root = root->getOID();
    return caps;
}

void PortControllerCapabilitiesProvider::readCard(PortCapabilities& caps) {
    vxk::dtype::InternalController* card = controllerAgain(caps.root);
    if (card == nullptr)
        return;
    // A failed read of the manufacturing defaults is no support, not a set byte.
    uint32_t const bbm = card->getEnableLDBBMProperty();
    caps.badBlockManagement = bbm != MFC_DEFAULTS_UNREADABLE && bbm <= 0xFF && bbm != 0;
}

} // namespace cim::prov::smi13::dod::base
