#include "cim/prov/smi13/dod/software/DriverIdentityProvider.h"

#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::software {

namespace kit = cim::prov::kit;
namespace base = cim::prov::smi13::dod::base;

namespace {

constexpr char DRIVER_PROVIDER[] = "DriverIdentityProvider";

const kit::KeyCodec DRIVER_KEY{"InstanceID", kit::KeyForm::SUFFIX_REMOVED, "_Driver_Identity", kit::SILENT_REFUSAL};

// One blank around the serial number, but two before "Driver Software" on the other families.
std::string driverName(const DriverIdentity& d) {
    std::string const adapter = d.quorvanFamily ? "SAS RAID Adaptor" : "SAS Adaptor";
    if (d.serial == "none")
        return env::OEM + " " + adapter + " Driver Software";
    return env::OEM + " " + adapter + " " + d.serial + (d.quorvanFamily ? " " : "  ") + "Driver Software";
}

// The rows are built during static initialisation: literals only, no texts of DodConstant.h.
// clang-format off
const kit::PropertyRow<DriverIdentity> DRIVER_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const DriverIdentity& d) -> kit::Value { return DRIVER_KEY.format(d.sas); }},
};
const kit::PropertyRow<DriverIdentity> DRIVER_PROPERTIES[] = {
    {"VersionString", cim::adap::STRING, [](const DriverIdentity& d) -> kit::Value { return d.version; }},
    {"Name", cim::adap::STRING, [](const DriverIdentity& d) -> kit::Value { return driverName(d); }},
    {"Description", cim::adap::STRING, kit::constant("Driver Software")},
    {"IdentityInfoType", cim::adap::STRING, kit::constantList({"Softwareid", "Softwarestatus"})},
    {"IdentityInfoValue", cim::adap::STRING, [](const DriverIdentity& d) { return kit::Value::list({d.productName, "primary"}); }},
    {"Manufacturer", cim::adap::STRING, [](const DriverIdentity&) -> kit::Value { return env::OEM; }},
    {"SerialNumber", cim::adap::STRING, [](const DriverIdentity& d) -> kit::Value { return d.serial; }},
    {"Classifications", cim::adap::UINT16, kit::constantList({"2"})},
    {"ComputerSystem_Name", cim::adap::STRING, [](const DriverIdentity& d) -> kit::Value { return d.sas; }},
};
// clang-format on
const kit::ClassRows<DriverIdentity> DRIVER_ROWS{DRIVER_PROVIDER, "DriverIdentity", DRIVER_KEY, kit::rows(DRIVER_KEYS),
                                                 kit::rows(DRIVER_PROPERTIES)};

} // namespace

DriverIdentityProvider::DriverIdentityProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, DRIVER_ROWS) {}

DriverIdentityProvider::~DriverIdentityProvider() = default;

DriverIdentity DriverIdentityProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl(kit::stepName(DRIVER_PROVIDER, "populateKeyAttributes"));
    DriverIdentity d;
    d.sas = base::attrText(base::asController(object, fl.name(), "ctrl Object is NULL"), base::ctrlattr::SAS_ADDRESS);
    return d;
}

DriverIdentity DriverIdentityProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl(kit::stepName(DRIVER_PROVIDER, "populateNonKeyAttributes"));
    vxk::dtype::Controller* controller = base::asController(object, fl.name(), "dynamic cast on Controller is failed");
    vxk::dtype::InternalController* root = base::controllerObjectOf(controller, fl.name(), "topLevelSystem NULL");
    DriverIdentity d;
    d.sas = base::attrText(controller, base::ctrlattr::SAS_ADDRESS);
    d.version = base::attrText(controller, base::ctrlattr::CONTROLLER_DRIVER_VERSION);
    d.productName = base::attrText(controller, base::ctrlattr::PRODUCT_NAME);
    d.serial = base::attrText(controller, base::ctrlattr::SERIAL_NO);
    d.quorvanFamily = root->isQVController();
    return d;
}

} // namespace cim::prov::smi13::dod::software
