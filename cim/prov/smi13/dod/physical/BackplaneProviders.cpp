/*
 * Publishes the server backplanes as six classes: chassis, two firmware identities, controller,
 * card and drive cage. They share one provider and differ in their property rows and in the
 * Traits, which say which backplanes qualify and what extra data is read. all() or byKey() picks
 * repository objects, snapshot() copies one object into a BackplaneView, and the rows turn that
 * view into values. Connector and inventory fields are read only when the Traits ask for them, so
 * a row that shows such a field needs the matching flag in the constructor of its class.
 */
#include "cim/prov/smi13/dod/physical/BackplaneProviders.h"

#include "cim/prov/smi13/dod/physical/PhysicalSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Backplane.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;
using vxk::dtype::Backplane;

namespace {

// Shared by the three codecs below, so all backplane classes treat a missing key property alike:
// the request fails.
constexpr kit::KeyRefusal BP_READ_KEY
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS};
const kit::KeyCodec BP_TAG_KEY{"Tag", kit::KeyForm::TEXT, "", BP_READ_KEY};
// The firmware classes carry the same text under InstanceID as the chassis, card and cage carry
// under Tag.
const kit::KeyCodec BP_INSTANCE_KEY{"InstanceID", kit::KeyForm::TEXT, "", BP_READ_KEY};
// The backplane controller is named by its system's SAS address and its device id.
const kit::KeyCodec BP_DEVICE_KEY{"DeviceID", kit::KeyForm::TEXT, "", BP_READ_KEY, "SystemName"};

// Address "A1" and device id 252 give "A1_252". byKey() cuts this at the first underscore, so the
// address itself must hold none.
std::string tagOf(const BackplaneView& b) { return b.sas + "_" + b.deviceId; }
// Turns an empty text into a property without a value, so that a client does not see an empty
// string.
kit::Value unlessEmpty(const std::string& text) { return text.empty() ? kit::Value() : kit::Value(text); }

// The backplane's vendor configuration: bytes for a backplane of the maker's own design (read as
// hexadecimal text), a chip name, or nothing; an attribute without value reads as nothing.
fwk::dtype::ValueAttribute* vendorSpecOf(fwk::dtype::RepositoryObject* backplane) {
    // The result may be null, and callers have to test it before they use it.
    return backplane->getValueAttributePermissive(Backplane::KEY_VENDOR_SPECIFIC);
}

// Decides whether a backplane belongs to a class; all() and byKey() both use it, so listing and
// lookup apply the same conditions.
bool qualifies(fwk::dtype::RepositoryObject* backplane, BackplaneKind kind) {
    // Returns before any attribute is read, so a backplane without drives is still listed as a
    // chassis.
    if (kind == BackplaneKind::ANY)
        return true;
    // For the other kinds a backplane with no drives never qualifies, whatever its vendor
    // configuration says.
    if (backplane->getValueAttributeInt(Backplane::KEY_PD_COUNT) == 0)
        return false;
    fwk::dtype::ValueAttribute* vendor = vendorSpecOf(backplane);
    // Only the byte form counts here. A backplane whose configuration is a chip name fails this
    // test but passes the one below.
    if (kind == BackplaneKind::PRODUCT)
        return vendor != nullptr && vendor->isByteString();
    // Any non-empty text qualifies, whether it is a chip name or bytes shown as text; a null
    // attribute does not.
    return vendor != nullptr && !vendor->getStrValue(false).empty();
}

// clang-format off
const kit::PropertyRow<BackplaneView> BP_CHASSIS_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_BackplaneChassis")},
    {"Tag",               cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return tagOf(b); }},
};
// The three connector rows test connectorFound, because a backplane whose connector is missing is
// still published, only without these values. FirmwareVersion and VersionString show the same
// field.
const kit::PropertyRow<BackplaneView> BP_CHASSIS_PROPERTIES[] = {
    {"Name",                 cim::adap::STRING,  [](const BackplaneView& b) -> kit::Value { return b.sas; }},
    {"ElementName",          cim::adap::STRING,  kit::constant("Backplane")},
    {"PackageType",          cim::adap::UINT16,  kit::constant("4")},
    {"ChassisPackageType",   cim::adap::UINT16,  kit::constant("22")},
    {"OtherIdentifyingInfo", cim::adap::STRING,  [](const BackplaneView& b) -> kit::Value { return b.deviceId; }},
    {"CanBeFRUed",           cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"Manufacturer",         cim::adap::STRING,  kit::constant("QVK")},
    {"BackplanePDCount",     cim::adap::STRING,  [](const BackplaneView& b) -> kit::Value { return b.driveCount; }},
    {"VendorSpecInfo",       cim::adap::STRING,  [](const BackplaneView& b) -> kit::Value { return unlessEmpty(b.vendorSpecInfo); }},
    {"BackplaneType",        cim::adap::STRING,  [](const BackplaneView& b) -> kit::Value { return b.type; }},
    {"BackplanePart",        cim::adap::STRING,  [](const BackplaneView& b) -> kit::Value { return b.part; }},
    {"FirmwareVersion",      cim::adap::STRING,  [](const BackplaneView& b) -> kit::Value { return b.firmwareVersion; }},
    {"VersionString",        cim::adap::STRING,  [](const BackplaneView& b) -> kit::Value { return b.firmwareVersion; }},
    {"ConnectorName",        cim::adap::STRING,  [](const BackplaneView& b) -> kit::Value { return b.connectorFound ? kit::Value(b.connectorName) : kit::Value(); }},
    {"Location",             cim::adap::UINT8,   [](const BackplaneView& b) -> kit::Value { return b.connectorFound ? kit::Value(b.connectorLocation) : kit::Value(); }},
    {"ConnectorIndex",       cim::adap::STRING,  [](const BackplaneView& b) -> kit::Value { return b.connectorFound ? kit::Value(b.connectorIndex) : kit::Value(); }},
};

// Both firmware classes use this key table, so one backplane has the same InstanceID in each; only
// the class tells the two identities apart.
const kit::PropertyRow<BackplaneView> BP_FIRMWARE_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return tagOf(b); }},
};
// The twins differ in the version they show, their description and the spacing of their names.
const kit::PropertyRow<BackplaneView> BP_APP_FIRMWARE_PROPERTIES[] = {
    {"VersionString",     cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return b.firmwareVersion; }},
    {"IdentityInfoType",  cim::adap::STRING, kit::constantList({"Softwareid", "Softwarestatus"})},
    {"IdentityInfoValue", cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return kit::Value::list({b.productName, "primary"}); }},
    {"Name",              cim::adap::STRING, [](const BackplaneView& b) -> kit::Value {
                                                 // The separator depends on the controller line: a
                                                 // single space when the flag is set, otherwise " 10
                                                 // ". The kernel table uses other separators, so the
                                                 // two tables cannot share this row.
                                                 return firmwareName(b.controllerLine, b.serial, b.controllerLine ? " " : " 10 ", "BackPlaneApp Firmware"); }},
    {"Description",       cim::adap::STRING, kit::constant("BackPlaneApp Firmware")},
    {"Classifications",   cim::adap::UINT16, kit::constantList({"10"})},
    {"Manufacturer",      cim::adap::STRING, kit::constant("QVK")},
};
// Shows the kernel revision as its version where the table above shows the firmware version; the
// identity values are the same in both.
const kit::PropertyRow<BackplaneView> BP_KERNEL_FIRMWARE_PROPERTIES[] = {
    {"VersionString",     cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return b.kernelRevision; }},
    {"IdentityInfoType",  cim::adap::STRING, kit::constantList({"Softwareid", "Softwarestatus"})},
    {"IdentityInfoValue", cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return kit::Value::list({b.productName, "primary"}); }},
    {"Name",              cim::adap::STRING, [](const BackplaneView& b) -> kit::Value {
                                                 // Two spaces for the controller line and one
                                                 // otherwise. The double space is part of the
                                                 // published name, so it must not be tidied away.
                                                 return firmwareName(b.controllerLine, b.serial, b.controllerLine ? "  " : " ", "BackPlaneKernel Firmware"); }},
    {"Description",       cim::adap::STRING, kit::constant("BackplaneKernel Firmware")},
    {"Classifications",   cim::adap::UINT16, kit::constantList({"10"})},
    {"Manufacturer",      cim::adap::STRING, kit::constant("QVK")},
};

// The only key set here without the joined text: address and device id stand in separate
// properties, which is why byKey() has a branch for this class.
const kit::PropertyRow<BackplaneView> BP_CONTROLLER_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return "QVK_" + b.systemClassWord; }},
    {"SystemName",              cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return b.sas; }},
    {"DeviceID",                cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return b.deviceId; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_ServerBackplaneController")},
};
// The Tag is no key here, but it equals the Tag of the card on the same backplane and so links the
// two.
const kit::PropertyRow<BackplaneView> BP_CONTROLLER_PROPERTIES[] = {
    {"ElementName", cim::adap::STRING, kit::constant("Backplane Controller")},
    {"Tag",         cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return tagOf(b); }},
};

// Chassis, card and cage of one backplane share this Tag; CreationClassName keeps their paths
// distinct.
const kit::PropertyRow<BackplaneView> BP_CARD_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_ServerBackplaneCard")},
    {"Tag",               cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return tagOf(b); }},
};
// The mode is handed over as the text read from the repository, while the row declares a UINT8.
const kit::PropertyRow<BackplaneView> BP_CARD_PROPERTIES[] = {
    {"ElementName",       cim::adap::STRING, kit::constant("Backplane Controller Card")},
    {"PartNumber",        cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return b.part; }},
    {"ConfigurationMode", cim::adap::UINT8,  [](const BackplaneView& b) -> kit::Value { return b.mode; }},
};

const kit::PropertyRow<BackplaneView> BP_CAGE_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_ServerDriveCage")},
    {"Tag",               cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return tagOf(b); }},
};
// Name holds the backplane type here, whereas the chassis puts the SAS address there; the cage
// shows the address as SystemName.
const kit::PropertyRow<BackplaneView> BP_CAGE_PROPERTIES[] = {
    {"Name",               cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return b.type; }},
    {"PartNumber",         cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return b.part; }},
    {"ChassisPackageType", cim::adap::UINT16, kit::constant("19")},
    {"ElementName",        cim::adap::STRING, kit::constant("Server Drive Cage")},
    {"SystemName",         cim::adap::STRING, [](const BackplaneView& b) -> kit::Value { return b.sas; }},
};
// clang-format on

const kit::ClassRows<BackplaneView> BP_CHASSIS_ROWS{"BackplaneChassisProvider", "BackplaneChassis", BP_TAG_KEY,
                                                 kit::rows(BP_CHASSIS_KEYS), kit::rows(BP_CHASSIS_PROPERTIES)};
// The application and kernel rows share the codec and the key table and differ in their property
// tables.
const kit::ClassRows<BackplaneView> BP_APP_ROWS{"BackplaneAppFirmwareIdentityProvider", "BackplaneAppFirmwareIdentity",
                                             BP_INSTANCE_KEY, kit::rows(BP_FIRMWARE_KEYS), kit::rows(BP_APP_FIRMWARE_PROPERTIES)};
const kit::ClassRows<BackplaneView> BP_KERNEL_ROWS{"BackplaneKernelFirmwareIdentityProvider",
                                                "BackplaneKernelFirmwareIdentity", BP_INSTANCE_KEY, kit::rows(BP_FIRMWARE_KEYS),
                                                kit::rows(BP_KERNEL_FIRMWARE_PROPERTIES)};
// The only rows with a scoped key: the codec also reads SystemName, and byKey() tells this class
// from the others by that scope.
const kit::ClassRows<BackplaneView> BP_CONTROLLER_ROWS{"ServerBackplaneControllerProvider", "ServerBackplaneController",
                                                    BP_DEVICE_KEY, kit::rows(BP_CONTROLLER_KEYS),
                                                    kit::rows(BP_CONTROLLER_PROPERTIES)};
const kit::ClassRows<BackplaneView> BP_CARD_ROWS{"ServerBackplaneCardProvider", "ServerBackplaneCard", BP_TAG_KEY,
                                              kit::rows(BP_CARD_KEYS), kit::rows(BP_CARD_PROPERTIES)};
const kit::ClassRows<BackplaneView> BP_CAGE_ROWS{"ServerDriveCageProvider", "ServerDriveCage", BP_TAG_KEY,
                                              kit::rows(BP_CAGE_KEYS), kit::rows(BP_CAGE_PROPERTIES)};

} // namespace

// The rows settle what is shown, the Traits what is selected and read. Both carry the provider
// name, so the two have to be passed as a matching pair.
BackplaneProvider::BackplaneProvider(ProviderFacade* dispatcher, kit::ClassRows<BackplaneView> rows, Traits traits)
    : RowProvider(dispatcher, rows), m_Traits(traits) {}

// The chassis lists every backplane; the other classes the first that qualifies.
kit::ObjectList BackplaneProvider::all() {
    env::FunctionLogger fl(kit::stepName(m_Traits.provider, "getMappedObjectList"));
    ObjectList backplanes = allBackplanes();
    // The chassis takes the repository list as it is, without the type check made below.
    if (m_Traits.kind == BackplaneKind::ANY)
        return backplanes;
    // Holds at most one object, and stays empty when no backplane qualifies.
    auto first = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *backplanes) {
        QVK_VERIFY(dynamic_cast<Backplane*>(object) != nullptr, fl.name(), "Backplane object is NULL");
        // Backplanes that do not qualify are passed over: if the first has no drives and the
        // second qualifies, the second is listed.
        if (qualifies(object, m_Traits.kind)) {
            first->push_back(object);
            break;
        }
    }
    return first;
}

// "<SAS>_<device id>" (the backplane controller: its SystemName and DeviceID). The chassis lists
// every backplane of that device id and controller; the other classes the first one of that
// controller, when it qualifies.
kit::ObjectList BackplaneProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl(kit::stepName(m_Traits.provider, "getMappedObjectList"));
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    // Right as they stand for the scoped key of the backplane controller, where the codec has
    // already separated address and device id. The other classes replace both below.
    std::string sas = key.scope;
    std::string deviceText = key.head;
    if (classRows().key.scope == nullptr) {
        std::string::size_type const underscore = key.head.find('_');
        // Without an underscore there is no device id, so the answer is an empty list and not a
        // failure. Only the classes other than the chassis leave a trace of it.
        if (underscore == std::string::npos) {
            if (m_Traits.kind != BackplaneKind::ANY)
                env::Trace::traceDebugFormat("%s:   malformed object path: %s", fl.name(), key.path->toStr(false).c_str());
            return found;
        }
        // The cut is at the first underscore: "A1_252" gives address "A1" and device text "252".
        sas = key.head.substr(0, underscore);
        deviceText = key.head.substr(underscore + 1);
    }
    // The device id is compared as a number, the address as text.
    long long const device = leadingNumber(deviceText);
    // The chassis goes through every backplane and collects all matches, so one key can give more
    // than one object.
    if (m_Traits.kind == BackplaneKind::ANY) {
        ObjectList const backplanes = allBackplanes();
        for (fwk::dtype::RepositoryObject* object : *backplanes) {
            QVK_VERIFY(dynamic_cast<Backplane*>(object) != nullptr, fl.name(), "backplane object is null");
            // Tested before the controller is looked up, so a backplane with another device id
            // never reaches the controller check.
            if (object->getValueAttributeInt(Backplane::KEY_DEVICE_ID) != device)
                continue;
            if (sasOf(controllerOf(object, fl.name(), "top level system object is null")) == sas)
                found->push_back(object);
        }
        return found;
    }
    // The null system makes this search cover all controllers; the loop then picks out the one
    // with the wanted address.
    ObjectList const backplanes = objectsWithInt(nullptr, device, Backplane::KEY_DEVICE_ID, typeid(Backplane));
    for (fwk::dtype::RepositoryObject* object : *backplanes) {
        QVK_VERIFY(dynamic_cast<Backplane*>(object) != nullptr, fl.name(), "Backplane object is NULL");
        // The same device id may occur behind several controllers, so a foreign one is skipped and
        // the search goes on.
        if (sasOf(controllerOf(object, fl.name(), "internalController pointer is NULL")) != sas)
            continue;
        if (qualifies(object, m_Traits.kind))
            found->push_back(object);
        // Ends the search whether or not the backplane qualified. If two backplanes with id 3 sit
        // behind the controller and the first has no drives, the answer is empty, even if the
        // second would qualify.
        break;
    }
    return found;
}

// Copies what the rows need into a view, so that the rows themselves never touch the repository.
// The plain attributes are read for each class, the connector and the inventory only on request of
// the Traits.
BackplaneView BackplaneProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl(kit::stepName(m_Traits.provider, "populateNonKeyAttributes"));
    QVK_VERIFY(dynamic_cast<Backplane*>(object) != nullptr, fl.name(), "Backplane object is NULL");
    // The message of this check comes from the Traits, because each class words it differently.
    vxk::dtype::InternalController* controller = controllerOf(object, fl.name(), m_Traits.rootCheck);
    BackplaneView view;
    view.sas = sasOf(controller);
    view.deviceId = object->getValueAttributeStr(Backplane::KEY_DEVICE_ID);
    view.driveCount = object->getValueAttributeStr(Backplane::KEY_PD_COUNT);
    fwk::dtype::ValueAttribute* vendor = vendorSpecOf(object);
    // A missing configuration becomes an empty text, which unlessEmpty() later turns into no
    // value.
    view.vendorSpecInfo = vendor != nullptr ? vendor->getStrValue(false) : std::string();
    view.type = object->getValueAttributeStr(Backplane::KEY_BACKPLANE_TYPE);
    view.part = object->getValueAttributeStr(Backplane::KEY_BACKPLANE_PART);
    view.kernelRevision = object->getValueAttributeStr(Backplane::KEY_KERNEL_REVISION);
    view.firmwareVersion = object->getValueAttributeStr(Backplane::KEY_FIRMWARE_VERSION);
    view.mode = object->getValueAttributeStr(Backplane::KEY_CONFIG_MODE);
    // Chooses between the two forms of the firmware names.
    view.controllerLine = controller->isQVController();
    view.systemClassWord = systemClassWordOf(controller);
    if (m_Traits.readsConnector) {
        // Kept as text for the trace only; the search below reads the same attribute as a number.
        std::string const index = object->getValueAttributeStr(Backplane::KEY_CONNECTOR_INDEX);
        // Limited to the system of this backplane, so a connector with the same index behind
        // another controller is not taken by mistake.
        ObjectList const connectors =
            objectsWithInt(object->getTopLevelSystem(), object->getValueAttributeInt(Backplane::KEY_CONNECTOR_INDEX),
                           vxk::dtype::Connector::KEY_INDEX, typeid(vxk::dtype::Connector));
        // A missing connector is traced as an error but does not fail the request; the rest of the
        // chassis is still published.
        if (connectors->empty()) {
            env::Trace::traceErrorFormat("%s - connector not found for Index: %s", fl.name(), index.c_str());
        } else {
            // When several connectors carry the index, the first one listed is used.
            fwk::dtype::RepositoryObject* connector = connectors->front();
            QVK_VERIFY(dynamic_cast<vxk::dtype::Connector*>(connector) != nullptr, fl.name(), "connector object is null");
            view.connectorFound = true;
            view.connectorName = connector->getValueAttributeStr(vxk::dtype::Connector::KEY_NAME);
            view.connectorLocation = connector->getValueAttributeStr(vxk::dtype::Connector::KEY_LOCATION);
            // Not the bare number but a composed text: address "A1", device id 252 and connector
            // index 0 give "A1_Backplane_252_0".
            view.connectorIndex = view.sas + "_Backplane_" + view.deviceId + "_" +
                                  connector->getValueAttributeStr(vxk::dtype::Connector::KEY_INDEX);
        }
    }
    // Product name and serial number belong to the controller's own record and not to the
    // backplane, hence the second lookup. They feed IdentityInfoValue and the firmware Name.
    if (m_Traits.readsInventory) {
        vxk::dtype::Controller* inventory = vxk::serv::VexKtRepositoryIntf::getController(controller);
        // Unlike a missing connector, a missing controller record fails the check, since the
        // firmware identities cannot be composed without it.
        QVK_VERIFY(inventory != nullptr, fl.name(), "Controller Object is NULL");
        view.productName = inventory->getValueAttributeStr(vxk::dtype::ctrlattr::PRODUCT_NAME);
        env::Trace::traceDebugFormat("%s is prod name is%s", fl.name(), view.productName.c_str());
        view.serial = inventory->getValueAttributeStr(vxk::dtype::ctrlattr::SERIAL_NO);
    }
    return view;
}

// Takes every backplane and is the only class that reads the connector. It reads no inventory, so
// its rows must not use productName or serial.
BackplaneChassisProvider::BackplaneChassisProvider(ProviderFacade* dispatcher)
    : BackplaneProvider(dispatcher, BP_CHASSIS_ROWS,
                        {"BackplaneChassisProvider", BackplaneKind::ANY, "icObj dynamic cast failed", true, false}) {}

// Reads the inventory for the product name and serial number its rows show, but no connector.
BackplaneAppFirmwareIdentityProvider::BackplaneAppFirmwareIdentityProvider(ProviderFacade* dispatcher)
    : BackplaneProvider(dispatcher, BP_APP_ROWS,
                        {"BackplaneAppFirmwareIdentityProvider", BackplaneKind::PRODUCT, "quorvanHba Object is NULL",
                         false, true}) {}

// Kind and flags equal those of the application firmware, so a backplane that has one identity
// also has the other.
BackplaneKernelFirmwareIdentityProvider::BackplaneKernelFirmwareIdentityProvider(ProviderFacade* dispatcher)
    : BackplaneProvider(dispatcher, BP_KERNEL_ROWS,
                        {"BackplaneKernelFirmwareIdentityProvider", BackplaneKind::PRODUCT, "topLevelSystem is NULL",
                         false, true}) {}

// Accepts any vendor text, so it also covers backplanes with a chip name, which the PRODUCT
// classes leave out. Neither connector nor inventory is read.
ServerBackplaneControllerProvider::ServerBackplaneControllerProvider(ProviderFacade* dispatcher)
    : BackplaneProvider(dispatcher, BP_CONTROLLER_ROWS,
                        {"ServerBackplaneControllerProvider", BackplaneKind::WITH_VENDOR_TEXT,
                         "topLevelSystem object is null", false, false}) {}

// Selects by the same kind as the backplane controller, so card and controller are published for
// the same backplane.
ServerBackplaneCardProvider::ServerBackplaneCardProvider(ProviderFacade* dispatcher)
    : BackplaneProvider(dispatcher, BP_CARD_ROWS,
                        {"ServerBackplaneCardProvider", BackplaneKind::WITH_VENDOR_TEXT,
                         "InternalController pointer is NULL", false, false}) {}

// Selects as the firmware identities do, but its rows need only the backplane's own attributes and
// the address, so both flags are off.
ServerDriveCageProvider::ServerDriveCageProvider(ProviderFacade* dispatcher)
    : BackplaneProvider(dispatcher, BP_CAGE_ROWS,
                        {"ServerDriveCageProvider", BackplaneKind::PRODUCT, "internalController pointer is NULL", false,
                         false}) {}

} // namespace cim::prov::smi13::dod::physical
