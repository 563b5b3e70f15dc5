#include "cim/prov/smi13/dod/software/SoftwareInstallationServiceCapabilitiesProvider.h"

#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/FunctionLogger.h"
#include "vxk/dtype/Controller.h"

namespace cim::prov::smi13::dod::software {

namespace kit = cim::prov::kit;
namespace base = cim::prov::smi13::dod::base;

namespace {

constexpr char CAPABILITIES_PROVIDER[] = "SoftwareInstallationServiceCapabilitiesProvider";

const kit::KeyCodec CAPABILITIES_KEY{"InstanceID", kit::KeyForm::SUFFIX_REMOVED,
                                     "_Software Installation Services Capabilities", kit::SILENT_REFUSAL};

// The rows are built during static initialisation: literals only, no texts of DodConstant.h.
// clang-format off
const kit::PropertyRow<InstallationCapabilities> CAPABILITIES_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const InstallationCapabilities& c) -> kit::Value { return CAPABILITIES_KEY.format(c.sas); }},
};
const kit::PropertyRow<InstallationCapabilities> CAPABILITIES_PROPERTIES[] = {
    {"Caption", cim::adap::STRING, kit::constant("Software Installation Services Capabilities")},
    {"Description", cim::adap::STRING, kit::constant("Software Installation Services Capabilities")},
    {"CanAddToCollection", cim::adap::BOOLEAN, kit::constant("FALSE")},
    {"SupportedAsynchronousActions", cim::adap::UINT16, kit::constantList({"4", "5"})},
    {"SupportedSynchronousActions", cim::adap::UINT16, kit::constantList({"2"})},
    {"ElementName", cim::adap::STRING, [](const InstallationCapabilities& c) -> kit::Value { return c.sas; }},
};
// clang-format on
const kit::ClassRows<InstallationCapabilities> CAPABILITIES_ROWS{
    CAPABILITIES_PROVIDER, "SoftwareInstallationServiceCapabilities", CAPABILITIES_KEY, kit::rows(CAPABILITIES_KEYS),
    kit::rows(CAPABILITIES_PROPERTIES)};

} // namespace

SoftwareInstallationServiceCapabilitiesProvider::SoftwareInstallationServiceCapabilitiesProvider(
    cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, CAPABILITIES_ROWS) {}

SoftwareInstallationServiceCapabilitiesProvider::~SoftwareInstallationServiceCapabilitiesProvider() = default;

InstallationCapabilities SoftwareInstallationServiceCapabilitiesProvider::snapshot(
    fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl(kit::stepName(CAPABILITIES_PROVIDER, "populateNonKeyAttributes"));
    InstallationCapabilities c;
    c.sas = base::attrText(base::asController(object, fl.name(), "Controller Object is NULL"),
                           base::ctrlattr::SAS_ADDRESS);
    return c;
}

} // namespace cim::prov::smi13::dod::software
