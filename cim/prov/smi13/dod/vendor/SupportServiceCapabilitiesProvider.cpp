#include "cim/prov/smi13/dod/vendor/SupportServiceCapabilitiesProvider.h"

#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/vendor/VendorControllers.h"
#include "env/QelaException.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::vendor {

namespace {

namespace kit = cim::prov::kit;
using CapsView = SupportCapabilitiesView;

// The profile methods' availability: "TRUE", "FALSE", or no property.
kit::Value supportCapabilitiesProfile(const CapsView& v) {
    if (v.profile == CapsView::Profile::UNSAID)
        return kit::Value();
    return kit::boolean(v.profile == CapsView::Profile::AVAILABLE);
}

const kit::KeyCodec SUPPORT_CAPABILITIES_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};
// clang-format off
const kit::PropertyRow<CapsView> SUPPORT_CAPABILITIES_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const CapsView& v) -> kit::Value { return v.sas; }},
};
const kit::PropertyRow<CapsView> SUPPORT_CAPABILITIES_PROPERTIES[] = {
    {"ElementName",               cim::adap::STRING,  [](const CapsView& v) -> kit::Value { return v.elementName; }},
    {"CheckpointStateAvailable",  cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"ProfileRetrievalAvailable", cim::adap::BOOLEAN, supportCapabilitiesProfile},
    {"ProfileClearAvailable",     cim::adap::BOOLEAN, supportCapabilitiesProfile},
};
// clang-format on
const kit::ClassRows<CapsView> SUPPORT_CAPABILITIES_ROWS{"SupportServiceCapabilitiesProvider", "SupportServiceCapabilities",
                                                     SUPPORT_CAPABILITIES_KEY, kit::rows(SUPPORT_CAPABILITIES_KEYS),
                                                     kit::rows(SUPPORT_CAPABILITIES_PROPERTIES)};

} // namespace

SupportServiceCapabilitiesProvider::SupportServiceCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, SUPPORT_CAPABILITIES_ROWS) {}

SupportServiceCapabilitiesProvider::~SupportServiceCapabilitiesProvider() = default;

CapsView SupportServiceCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "SupportServiceCapabilitiesProvider::populateNonKeyAttributes";
    vxk::dtype::Controller* controller = base::asController(object, step, "dynamic_cast on Controller Object is failed");
    CapsView view;
    view.sas = base::attrText(controller, base::ctrlattr::SAS_ADDRESS);
    // Not the controllers' shared element name: without a product name this class writes the two
    // numbers with no comma between them.
    std::string const product = base::attrText(controller, base::ctrlattr::PRODUCT_NAME);
    std::string const bus = base::attrText(controller, base::ctrlattr::PCI_BUS);
    std::string const device = base::attrText(controller, base::ctrlattr::PCI_DEVICE);
    // (sic) kept as the system writes it
    view.elementName = product.empty() ? "Support Capabilites For RAID Controller(" + bus + device + ")"
                                       // (sic) kept as the system writes it
                                       : "Support Capabilites For " + product + "(" + bus + "," + device + ")";
    vxk::dtype::InternalController& root = controllerRoot(*controller, step, "topLevelSystem NULL");
    if (root.isQVController())
        view.profile = CapsView::Profile::AVAILABLE;
    else if (!controller->isITControllerType())
        view.profile = CapsView::Profile::UNAVAILABLE;
    return view;
}

} // namespace cim::prov::smi13::dod::vendor
