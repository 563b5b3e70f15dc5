#include "cim/prov/smi13/dod/software/ControllerFirmwareIdentityProvider.h"

#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/software/SoftwareIdentityRules.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <cstdint>
#include <vector>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace software {

namespace kit = cim::prov::kit;
namespace base = cim::prov::smi13::dod::base;

namespace {

constexpr char FIRMWARE_PROVIDER[] = "ControllerFirmwareIdentityProvider";

// Controller attributes of the image components.
constexpr int PENDING_IMAGE_COMPONENT_COUNT = 23;
constexpr int APP_VERSION = 219;
constexpr int APP_BUILD_DATE = 220;
constexpr int APP_BUILD_TIME = 221;

const kit::KeyCodec FIRMWARE_KEY{"InstanceID", kit::KeyForm::FIRST_UNDERSCORE, "",
                                 {nullptr, env::TRACE_INFO, false, false, kit::AbsentKey::FAILS}};

// A property of the current firmware only.
kit::Value currentOnly(const FirmwareIdentity& f, kit::Value value) {
    return f.pending ? kit::Value() : std::move(value);
}

std::string firmwareName(const FirmwareIdentity& f) {
    std::string const adapter = f.quorvanFamily ? "SAS RAID Adaptor" : "SAS Adaptor";
    if (f.serial == "none")
        return env::OEM + " " + adapter + " Firmware";
    return env::OEM + " " + adapter + " " + f.serial + "  Firmware";
}

// The rows are built during static initialisation: literals only, no texts of DodConstant.h.
// clang-format off
const kit::PropertyRow<FirmwareIdentity> FIRMWARE_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const FirmwareIdentity& f) -> kit::Value { return f.instanceId; }},
};
const kit::PropertyRow<FirmwareIdentity> FIRMWARE_PROPERTIES[] = {
    {"VersionString", cim::adap::STRING, [](const FirmwareIdentity& f) -> kit::Value { return f.pending ? std::string("Pending Version") : f.version; }},
    {"ReleaseDate", cim::adap::DATETIME, [](const FirmwareIdentity& f) -> kit::Value { return currentOnly(f, releaseDate(f.buildDate, f.buildTime)); }},
    {"SystemIdentity", cim::adap::STRING, [](const FirmwareIdentity& f) -> kit::Value { return f.sas + (f.pending ? "_Pending" : "_Current"); }},
    {"ComputerSystem_Name", cim::adap::STRING, [](const FirmwareIdentity& f) -> kit::Value { return f.sas; }},
    {"Classifications", cim::adap::UINT16, kit::constantList({"10"})},
    {"IdentityInfoType", cim::adap::STRING, [](const FirmwareIdentity& f) { return currentOnly(f, kit::Value::list({"Softwareid", "Softwarestatus"})); }},
    {"IdentityInfoValue", cim::adap::STRING, [](const FirmwareIdentity& f) { return currentOnly(f, kit::Value::list({f.productName, "primary"})); }},
    {"Name", cim::adap::STRING, [](const FirmwareIdentity& f) { return currentOnly(f, firmwareName(f)); }},
    {"Description", cim::adap::STRING, [](const FirmwareIdentity& f) { return currentOnly(f, "Controller Firmware"); }},
    {"SerialNumber", cim::adap::STRING, [](const FirmwareIdentity& f) { return currentOnly(f, f.serial); }},
    {"Manufacturer", cim::adap::STRING, [](const FirmwareIdentity& f) { return currentOnly(f, env::OEM); }},
};
// clang-format on
const kit::ClassRows<FirmwareIdentity> FIRMWARE_ROWS{FIRMWARE_PROVIDER, "ControllerFirmwareIdentity", FIRMWARE_KEY,
                                                     kit::rows(FIRMWARE_KEYS), kit::rows(FIRMWARE_PROPERTIES)};

// The current firmware of `object` (a controller inventory object), read under the read hold.
FirmwareIdentity currentOf(fwk::dtype::RepositoryObject* object, const char* context) {
    vxk::dtype::Controller* controller = base::asController(object, context, "dynamic cast on Controller is failed");
    vxk::dtype::InternalController* root = base::controllerObjectOf(controller, context, "topLevelSystem is NULL");
    FirmwareIdentity f;
    f.sas = base::attrText(controller, base::cattr::SAS_ADDRESS);
    f.instanceId = f.sas + "_CurrentFirmware";
    f.version = base::attrText(controller, APP_VERSION);
    f.buildDate = base::attrText(controller, APP_BUILD_DATE);
    f.buildTime = base::attrText(controller, APP_BUILD_TIME);
    f.productName = base::attrText(controller, base::cattr::PRODUCT_NAME);
    f.serial = base::attrText(controller, base::cattr::SERIAL_NO);
    f.quorvanFamily = root->isQVController();
    return f;
}

bool holdsPendingImages(fwk::dtype::RepositoryObject* controller) {
    return static_cast<uint32_t>(base::attrInt(controller, PENDING_IMAGE_COMPONENT_COUNT)) != 0;
}

FirmwareIdentity pendingOf(FirmwareIdentity current) {
    current.pending = true;
    current.instanceId = current.sas + "_PendingFirmware";
    return current;
}

} // namespace

ControllerFirmwareIdentityProvider::ControllerFirmwareIdentityProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, FIRMWARE_ROWS) {}

ControllerFirmwareIdentityProvider::~ControllerFirmwareIdentityProvider() = default;

kit::ObjectList ControllerFirmwareIdentityProvider::all() {
    env::FunctionLogger fl(kit::stepName(FIRMWARE_PROVIDER, "enumerateInstances"));
    kit::Request& request = kit::Request::current();
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    base::ObjectList controllers = base::allControllers();
    for (fwk::dtype::RepositoryObject* object : *controllers) {
        FirmwareIdentity current = currentOf(object, fl.name());
        bool const pending = holdsPendingImages(object);
        list->push_back(made(current, request));
        if (pending)
            list->push_back(made(pendingOf(std::move(current)), request));
    }
    return list;
}

kit::ObjectList ControllerFirmwareIdentityProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl(kit::stepName(FIRMWARE_PROVIDER, "getInstance"));
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    base::ObjectList controllers = base::controllersBySasAddress(key.head);
    if (controllers->empty())
        return list;
    std::string const text = key.head + "_" + key.tail;
    FirmwareIdentity identity = currentOf(controllers->front(), fl.name());
    if (text.find("_CurrentFirmware") == std::string::npos) {
        // A pending firmware the controller does not hold, or a key of no kind, names nothing.
        if (text.find("_PendingFirmware") == std::string::npos || !holdsPendingImages(controllers->front()))
            return list;
        identity = pendingOf(std::move(identity));
    }
    identity.instanceId = text;
    list->push_back(made(std::move(identity), kit::Request::current()));
    return list;
}

FirmwareIdentity ControllerFirmwareIdentityProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return madeValues(object, kit::stepName(FIRMWARE_PROVIDER, "populateNonKeyAttributes").c_str(),
                      "dynamic cast on Controller is failed");
}

} // namespace software
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
