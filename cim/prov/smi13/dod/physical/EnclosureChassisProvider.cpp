/*
 * Turns each stored enclosure into one chassis instance, writes three of its texts through the
 * controller and starts its locate function. For a read, snapshot copies repository values into a
 * ChassisView, readCard adds what the controller answers, and the row tables build the properties
 * from that view alone. An update resolves its path to a ChassisTarget under a short read hold and
 * then works from that copy. Flags in the view (described, balmoth, cardLine, cardRead, haRows)
 * decide which properties appear, so a new field needs both its filling step and the right guard
 * on its row.
 */
#include "cim/prov/smi13/dod/physical/EnclosureChassisProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/smi13/dod/physical/PhysicalSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"

#include <list>
#include <typeinfo>

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;
using cim::adap::CimValue;

namespace {

// kit::stepName joins this with a method name for traces and failed checks. The listen row and the
// method tables spell the same word out in their own literals, so a rename has to reach those too.
constexpr char PROVIDER[] = "EnclosureChassisProvider";

// The Tag is cut at its first underscore: "500A_12" gives head "500A", the SAS address, and tail
// "12", the device id. CHASSIS_KEYS builds the same text and byKey compares the two parts, so all
// three have to change together.
const kit::KeyCodec CHASSIS_KEY{"Tag", kit::KeyForm::FIRST_UNDERSCORE, "", kit::SILENT_REFUSAL};

// An attribute as text; a byte string (the enclosure's configuration product id) as the characters
// it holds up to its first NUL rather than in hex.
std::string heldText(fwk::dtype::RepositoryObject* object, int id) {
    // The lookup may give null. That case, a value that is no byte string and one without a buffer
    // all fall back to the attribute's ordinary text.
    fwk::dtype::ValueAttribute* value = object->getValueAttributePermissive(id);
    if (value == nullptr || !value->isByteString() || value->getStrPointer() == nullptr)
        return object->getValueAttributeStr(id);
    const char* bytes = reinterpret_cast<const char*>(value->getStrPointer());
    // The scan is bounded by the stored length because a byte string need not end in a NUL. Eight
    // bytes holding A, B, C and then NULs stop at length 3 and give "ABC"; eight bytes without a
    // NUL are all returned, and a length of zero gives an empty string.
    std::size_t length = 0;
    std::size_t const size = static_cast<std::size_t>(value->getStrLen());
    while (length < size && bytes[length] != '\0')
        ++length;
    return std::string(bytes, length);
}

// A reader that answers only for an enclosure whose controller has a Controller object.
template <typename Read>
auto described(Read read) {
    // The reader is captured by copy because the returned lambda lives on in the static row table
    // after this call ends. An enclosure that is not described gives an empty Value, and its
    // reader is not run.
    return [read](const ChassisView& c) -> kit::Value { return c.described ? read(c) : kit::Value(); };
}
// The same, for a Balmoth enclosure only.
template <typename Read>
auto balmoth(Read read) {
    // Both flags must hold, and described is tested first. snapshot sets balmoth only after
    // described, so the two wrappers follow the order in which the view is filled.
    return described([read](const ChassisView& c) -> kit::Value { return c.balmoth ? read(c) : kit::Value(); });
}
// The flag decides, not the text: with haRows set, an HA attribute whose text is empty is still
// passed on as a value, whereas the connector rows pass the text's own non-emptiness as the flag.
kit::Value textOrNone(bool present, const std::string& text) { return present ? kit::Value(text) : kit::Value(); }

// clang-format off
const kit::PropertyRow<ChassisView> CHASSIS_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_EnclosureChassis")},
    {"Tag",               cim::adap::STRING, [](const ChassisView& c) -> kit::Value { return c.sas + "_" + c.deviceId; }},
};
// Every row guards itself, so a view that snapshot returns early yields no property values at all.
// That includes the two card rows, because cardRead depends on cardLine, which is set only after
// described.
const kit::PropertyRow<ChassisView> CHASSIS_PROPERTIES[] = {
    {"Name",                 cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.balmoth ? c.assetName : c.sas; })},
    {"AssetTag",             cim::adap::STRING,  balmoth([](const ChassisView& c) -> kit::Value { return c.assetTag; })},
    {"ServiceTag",           cim::adap::STRING,  balmoth([](const ChassisView& c) -> kit::Value { return c.serviceTag; })},
    {"BackplaneType",        cim::adap::STRING,  balmoth([](const ChassisView& c) -> kit::Value { return c.backplaneType; })},
    {"EnclConfigMode",       cim::adap::STRING,  balmoth([](const ChassisView& c) -> kit::Value {
                                                     // Only modes 0 and 3 have a word. Another number,
                                                     // such as 1, gives an empty Value instead of a wrong
                                                     // text.
                                                     return c.mode == 0 ? kit::Value("Unified") : c.mode == 3 ? kit::Value("Split") : kit::Value(); })},
    {"BackplanePart",        cim::adap::STRING,  balmoth([](const ChassisView& c) -> kit::Value { return c.backplanePart; })},
    {"FirmwareVersion",      cim::adap::STRING,  balmoth([](const ChassisView& c) -> kit::Value { return c.firmwareVersion; })},
    {"RaidContrSasAddr",     cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.sas; })},
    {"PositionInChain",      cim::adap::UINT8,   described([](const ChassisView& c) -> kit::Value { return c.position; })},
    {"ElementName",          cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.productName; })},
    {"EnclosureType",        cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.type; })},
    {"PackageType",          cim::adap::UINT16,  described([](const ChassisView&) -> kit::Value { return "3"; })},
    {"ChassisPackageType",   cim::adap::UINT16,  described([](const ChassisView&) -> kit::Value { return "22"; })},
    {"Manufacturer",         cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.vendor; })},
    {"Version",              cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.version; })},
    {"Model",                cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.model; })},
    {"SerialNumber",         cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.serial; })},
    {"SKU",                  cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.sku; })},
    {"OtherIdentifyingInfo", cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.deviceId; })},
    {"PartNumber",           cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return c.model; })},
    {"CanBeFRUed",           cim::adap::BOOLEAN, described([](const ChassisView&) -> kit::Value { return "TRUE"; })},
    {"OperationalStatus",    cim::adap::UINT16,  described([](const ChassisView& c) -> kit::Value {
                                                     // CIM defines OperationalStatus as an array, hence a
                                                     // list even for one entry: "6" (Error) when the
                                                     // fault flag is set, otherwise "2" (OK).
                                                     return kit::Value::list({c.fault ? "6" : "2"}); })},
    // The card's answers: only once asked, on a controller of the card library.
    {"InMultipath",          cim::adap::BOOLEAN, [](const ChassisView& c) -> kit::Value {
                                                     // There are three outcomes: no value while the
                                                     // controller has not been asked, and TRUE or FALSE
                                                     // once it has. FALSE therefore always stands for an
                                                     // answer, not for a missing one.
                                                     return c.cardRead ? kit::Value(c.inMultipath ? "TRUE" : "FALSE") : kit::Value(); }},
    {"ConnectorName",        cim::adap::STRING,  [](const ChassisView& c) -> kit::Value {
                                                     // readCard drops empty names, so a controller that
                                                     // answers with blank names only shows no
                                                     // ConnectorName rather than a list of empty strings.
                                                     return c.cardRead && !c.connectorNames.empty() ? kit::Value::list(c.connectorNames) : kit::Value(); }},
    {"Location",             cim::adap::UINT8,   described([](const ChassisView& c) -> kit::Value { return textOrNone(!c.location.empty(), c.location); })},
    {"ConnectorIndex",       cim::adap::STRING,  described([](const ChassisView& c) -> kit::Value { return textOrNone(!c.connectorIndex.empty(), c.connectorIndex); })},
    {"HaMultipathing",       cim::adap::UINT32,  described([](const ChassisView& c) -> kit::Value { return textOrNone(c.haRows, c.haMultipathing); })},
    {"HaMultipathingIsActive", cim::adap::UINT32, described([](const ChassisView& c) -> kit::Value { return textOrNone(c.haRows, c.haActive); })},
};
// clang-format on

const kit::ClassRows<ChassisView> CHASSIS_ROWS{PROVIDER, "EnclosureChassis", CHASSIS_KEY, kit::rows(CHASSIS_KEYS),
                                               kit::rows(CHASSIS_PROPERTIES)};

kit::ListenRow chassisListenRow() {
    return kit::ListenRow{PROVIDER, &typeid(vxk::dtype::Enclosure),
                          "EnclosureChassisProvider for enclosure configuration events",
                          [](fwk::dtype::RepositoryObject* object, const char* step) {
                              // The type is checked before controllerOf is called, so an object of
                              // another type fails under the caller's step name.
                              QVK_VERIFY(dynamic_cast<vxk::dtype::Enclosure*>(object) != nullptr, step,
                                         "enclosure object is null");
                              // Gives the SAS address of the controller that owns the changed
                              // enclosure, the same text that heads the chassis Tag.
                              return sasOf(controllerOf(object, step, "icObj object is null"));
                          },
                          {}, nullptr};
}

// The method's frame: a CimException traced at ERROR, the other failures at DEBUG, each thrown
// on as a CimException keeping code and text ("Failed" for an unknown one).
constexpr kit::FailurePolicy CHASSIS_FRAME =
    kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_DEBUG).otherAt(env::TRACE_DEBUG)
        .otherAs("Failed");
const kit::MethodFrameRows CHASSIS_METHOD_FRAME{"EnclosureChassisProvider::executeMethod", "Enclosure not found", "4",
                                                "1", CHASSIS_FRAME};
// Every method name reaches the handler: the enclosure and the arguments are checked before an
// unknown method is refused. SetLocationIndicator takes no parameter.
const kit::MethodRow<EnclosureChassisProvider, ChassisTarget> CHASSIS_METHODS[] = {
    {"setlocationindicator", "EnclosureChassisProvider::executeMethod", kit::PASS_ON,
     &EnclosureChassisProvider::setLocationIndicator, kit::noArguments()},
    {nullptr, "EnclosureChassisProvider::executeMethod", kit::PASS_ON, &EnclosureChassisProvider::setLocationIndicator,
     kit::noArguments()}};
// executeMethod and methodSignatures both go through this one runner, so the methods announced and
// the methods run come from the same rows.
const kit::MethodFrame<EnclosureChassisProvider, ChassisTarget> CHASSIS_METHOD_RUNNER{CHASSIS_METHOD_FRAME,
                                                                                      kit::rows(CHASSIS_METHODS)};

// The text of the instance's property `name`; empty (after the ERROR trace "<context>: <absent>")
// when the instance has none.
std::string givenText(const cim::adap::CimInstance& instance, const char* name, const char* context,
                      const char* absent) {
    // A property of type NUL counts as absent. The caller gets the same empty string for an absent
    // property and for one given as empty text; only the trace tells them apart.
    CimValue const value = instance.getProperty(name);
    if (value.getType() == cim::adap::NUL) {
        env::Trace::traceErrorFormat("%s: %s", context, absent);
        // An absent property does not end the update: updateInstance hands this empty string to
        // the controller in that property's place.
        return std::string();
    }
    return value.getValue();
}

} // namespace

// One object serves both sides: RowProvider answers requests from the row tables, and
// LifecycleHooks handles repository events through the listen row.
EnclosureChassisProvider::EnclosureChassisProvider(ProviderFacade* dispatcher)
    : RowProvider(dispatcher, CHASSIS_ROWS), LifecycleHooks(*this, chassisListenRow()) {}

EnclosureChassisProvider::~EnclosureChassisProvider() = default;

// Adds no filter of its own: an enclosure without a Controller object stays in the list and shows
// its keys only.
kit::ObjectList EnclosureChassisProvider::all() { return allEnclosures(); }

kit::ObjectList EnclosureChassisProvider::byKey(const kit::ParsedKey& key) {
    std::string const step = kit::stepName(PROVIDER, "getMappedObjectList");
    // The device id is compared as a number and the SAS address as text, so the tail is converted
    // once before the loop.
    long long const device = leadingNumber(key.tail);
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    ObjectList const enclosures = allEnclosures();
    for (fwk::dtype::RepositoryObject* object : *enclosures) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Enclosure*>(object) != nullptr, step.c_str(), "enclosure object is null");
        // The device id is tested first because it needs no further lookup; the controller is
        // resolved and checked only for enclosures with the wanted id.
        if (object->getValueAttributeInt(enclattr::DEVICE_ID) != device)
            continue;
        // The id alone does not name an enclosure: if two controllers each have an enclosure 12,
        // the SAS address tells them apart. The loop does not stop at a match, and without one the
        // result is an empty list, not null.
        if (sasOf(controllerOf(object, step.c_str(), "top level system object is null")) == key.head)
            found->push_back(object);
    }
    return found;
}

// Fills just the two fields that CHASSIS_KEYS reads. It does not look for the Controller object,
// so an enclosure has its keys even when snapshot cannot describe it.
ChassisView EnclosureChassisProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    std::string const step = kit::stepName(PROVIDER, "populateKeyAttributes");
    QVK_VERIFY(dynamic_cast<vxk::dtype::Enclosure*>(object) != nullptr, step.c_str(), "enclosure object is null");
    ChassisView view;
    view.sas = sasOf(controllerOf(object, step.c_str(), "icObj dynamic cast failed"));
    view.deviceId = object->getValueAttributeStr(enclattr::DEVICE_ID);
    return view;
}

ChassisView EnclosureChassisProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl(kit::stepName(PROVIDER, "populateNonKeyAttributes"));
    QVK_VERIFY(dynamic_cast<vxk::dtype::Enclosure*>(object) != nullptr, fl.name(), "enclosure Dynamic cast failed ");
    vxk::dtype::InternalController* controller = controllerOf(object, fl.name(), "icObj dynamic cast failed");
    ChassisView view;
    view.sas = sasOf(controller);
    view.deviceId = object->getValueAttributeStr(enclattr::DEVICE_ID);
    // Two controller objects are in play: `controller` is the one the enclosure belongs to and
    // that later answers card questions, while `inventory` is found by SAS address and holds the
    // HA attributes.
    vxk::dtype::Controller* inventory = controllerBySas(view.sas, fl.name(), "Controller Object is NULL");
    // Not an error: the view goes back with its key fields only and described unset, which makes
    // every guarded row empty.
    if (inventory == nullptr) {
        env::Trace::traceInfoFormat("%s: No matching controller found", fl.name());
        return view;
    }
    view.described = true;
    auto text = [object](int id) { return object->getValueAttributeStr(id); };
    view.balmoth = object->getValueAttributeInt(enclattr::BALMOTH) != 0;
    // These fields stay unfilled for other enclosures. The rows that show them test the same flag,
    // and Name falls back to the SAS address.
    if (view.balmoth) {
        view.assetName = text(enclattr::ASSET_NAME);
        view.assetTag = text(enclattr::ASSET_TAG);
        view.serviceTag = text(enclattr::SERVICE_TAG);
        view.backplaneType = text(enclattr::BACKPLANE_TYPE);
        view.mode = object->getValueAttributeInt(enclattr::CONFIG_MODE);
        view.backplanePart = text(enclattr::BACKPLANE_PART);
        view.firmwareVersion = text(enclattr::FIRMWARE_VERSION);
    }
    view.position = text(enclattr::POSITION);
    // This attribute can be a byte string, so it is read as characters. ElementName and
    // ConnectorIndex both use the result and so show the same text.
    view.productName = heldText(object, enclattr::CONFIG_PRODUCT_ID);
    view.type = text(enclattr::TYPE);
    view.vendor = text(enclattr::VENDOR_ID);
    view.version = text(enclattr::PRODUCT_VERSION);
    view.model = text(enclattr::PRODUCT_ID);
    view.serial = text(enclattr::CHASSIS_SERIAL);
    view.sku = text(enclattr::CHASSIS_SKU);
    // Only the exact text "1" counts as a fault; an empty or different text is shown as status
    // "2".
    view.fault = text(enclattr::IS_FAULT) == "1";
    view.cardLine = controller->isQVController();
    // readCard receives the view and not the enclosure, so whatever its calls need is copied here:
    // the controller pointer, its id, the device id and the enclosure type. Outside this branch
    // the card rows, Location and ConnectorIndex stay without a value.
    if (view.cardLine) {
        view.controller = controller;
        view.controllerId = controller->getControllerId();
        view.device = static_cast<std::uint16_t>(object->getValueAttributeInt(enclattr::DEVICE_ID));
        view.enclosureType = static_cast<std::uint8_t>(object->getValueAttributeInt(enclattr::TYPE));
        // Looks among the objects of the enclosure's own system for connectors whose index equals
        // the one stored in the enclosure.
        ObjectList const connectors = objectsWithInt(object->getTopLevelSystem(),
                                                     object->getValueAttributeInt(enclattr::CONN_INDEX),
                                                     vxk::dtype::Connector::KEY_INDEX, typeid(vxk::dtype::Connector));
        // A missing connector costs only Location and ConnectorIndex, whose rows leave out empty
        // text; the rest of the chassis is still described.
        if (connectors->empty()) {
            env::Trace::traceErrorFormat("%s - connector not found for Index: %s", fl.name(),
                                         text(enclattr::CONN_INDEX).c_str());
        } else {
            fwk::dtype::RepositoryObject* connector = connectors->front();
            QVK_VERIFY(dynamic_cast<vxk::dtype::Connector*>(connector) != nullptr, fl.name(), "connector object is null");
            // With SAS address "500A", product name "ABC" and connector index 1, the
            // ConnectorIndex built below is "500A_ABC_1". If several connectors matched, the first
            // one supplies both values.
            view.location = connector->getValueAttributeStr(vxk::dtype::Connector::KEY_LOCATION);
            // The configuration product id as ElementName shows it: its text, not its bytes in hex.
            view.connectorIndex = view.sas + "_" + view.productName + "_" +
                                  connector->getValueAttributeStr(vxk::dtype::Connector::KEY_INDEX);
        }
    }
    auto const exclusive = static_cast<std::int32_t>(inventory->getValueAttributeInt(vxk::dtype::ctrlattr::EXCLUSIVE_LD_NOT_SUPPORTED));
    // Only the value 1 opens the two HA properties; with any other value haRows stays unset and
    // both are left out.
    if (exclusive == 1) {
        env::Trace::traceDebugFormat("the value of ExclusiveVdNotSupported is %d", exclusive);
        view.haRows = true;
        view.haMultipathing = inventory->getValueAttributeStr(vxk::dtype::ctrlattr::HA_MULTIPATHING);
        // HaMultipathingIsActive shows the controller's peer-present attribute; it is not worked
        // out from the HA_MULTIPATHING value above.
        view.haActive = inventory->getValueAttributeStr(vxk::dtype::ctrlattr::PEER_IS_PRESENT);
    }
    return view;
}

void EnclosureChassisProvider::readCard(ChassisView& view) {
    // Returning here leaves cardRead unset, so InMultipath and ConnectorName get no value instead
    // of a default that looks like an answer.
    if (!view.cardLine || view.controller == nullptr)
        return;
    view.inMultipath = view.controller->isEnclDeviceInMultiPath(view.controllerId, view.device, true);
    std::list<std::string> names;
    view.controller->getConnectorNameInfo(view.device, view.enclosureType, names);
    for (std::string const& name : names)
        if (!name.empty())
            view.connectorNames.push_back(name);
    // Set last on purpose of order: if one of the calls above throws, the view still counts as not
    // asked and its half-filled answers are not shown.
    view.cardRead = true;
}

void EnclosureChassisProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                        fwk::dtype::RepositoryObject* object) {
    // Builds the properties from stored values alone. readCard is not part of this path, so
    // InMultipath and ConnectorName have no value here.
    kit::addProperties(properties, classRows().properties, snapshot(object, kit::Request::current()));
}

std::unique_ptr<cim::adap::CimObjectPath> EnclosureChassisProvider::updateInstance(
    const cim::adap::CimObjectPath& path, const cim::adap::CimInstance& instance) {
    env::FunctionLogger fl(kit::stepName(PROVIDER, "updateInstance"));
    // Declared outside the lambda because the lambda takes its request from it; the scope has to
    // last for the whole update.
    kit::RequestScope scope;
    return physicalUpdate(fl.name(), [&]() -> std::unique_ptr<cim::adap::CimObjectPath> {
        // Lives outside the inner block so that the copied values outlast the read hold, which
        // ends at that block's closing brace.
        ChassisTarget target;
        {
            fwk::rep::RepositoryReadLock hold;
            ObjectList const list = getMappedObjectList(&path);
            // A null list and an empty one are refused alike. The refusal has to leave the
            // function, since the next statement takes the list's first element.
            if (list == nullptr || list->empty())
                refuseUpdate(fl.name(), "Enclosure Chassis instance not found");
            QVK_VERIFY(dynamic_cast<vxk::dtype::Enclosure*>(list->front()) != nullptr, fl.name(),
                       "enclosure object is null");
            // The explicit this-> is needed because the local variable of the same name hides the
            // member function.
            target = this->target(list->front(), scope.request());
        }
        // Checked before any property is read, so a refused enclosure causes no traces about
        // absent properties and no call to the controller.
        if (!target.balmoth)
            refuseUpdate(fl.name(), "Enclosure type is not BALMOTH. Cannot modify it.");
        // The three texts are read as name, asset tag, service tag, but the controller call below
        // takes them as service tag, asset tag, name. All are strings, so the compiler would not
        // notice a swap.
        std::string assetName = givenText(instance, "Name", fl.name(), "ASSETNAME is NULL");
        std::string assetTag = givenText(instance, "AssetTag", fl.name(), "ASSETTAG is NULL");
        std::string serviceTag = givenText(instance, "ServiceTag", fl.name(), "SERVICE_TAG is NULL");
        // target() stores the result of an unchecked cast, so a null controller is caught here,
        // before the first call through it.
        QVK_VERIFY(target.controller != nullptr, fl.name(), "topLevelSystem object is null");
        // No repository lock is held here: the controller writes the enclosure and records what
        // it reads back in its own transaction.
        if (target.controller->setBalmothStringOutAssetTagPage(target.device, serviceTag, assetTag, assetName,
                                                              target.oid) != 0) {
            // Any non-zero result counts as failure. All three texts go out in a single call, so
            // the result does not say which of them was the cause.
            env::Trace::traceErrorFormat("%s - Enclosure Chassis could'nt be updated", fl.name());
            throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_FAILED,
                                          "update operation failed, can not set enclosure chassis properties",
                                          __LINE__, __FILE__);
        }
        // The caller's path still names the chassis: the Tag is made of the SAS address and device
        // id, and the update writes neither.
        return std::make_unique<cim::adap::CimObjectPath>(path);
    });
}

namespace {

// What a modification reads: the text of each value, whatever its CIM type; a value given in
// another shape fails its read.
// clang-format off
const kit::ParameterRow CHASSIS_WRITTEN[] = {
    {"Name",       kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"AssetTag",   kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"ServiceTag", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
// clang-format on

} // namespace

kit::Rows<kit::ParameterRow> EnclosureChassisProvider::writtenProperties(bool creation) const {
    // A creation declares no properties, given as a null table of length zero; only a modification
    // lists the three texts.
    return creation ? kit::Rows<kit::ParameterRow>{nullptr, 0} : kit::rows(CHASSIS_WRITTEN);
}

ChassisTarget EnclosureChassisProvider::target(fwk::dtype::RepositoryObject* object, kit::Request&) {
    QVK_VERIFY(dynamic_cast<vxk::dtype::Enclosure*>(object) != nullptr, "EnclosureChassisProvider::executeMethod",
               "Enclosure Object is NULL");
    // Holds plain values and the controller pointer but not the enclosure itself, so that
    // updateInstance can go on using it after its read hold has ended.
    ChassisTarget target;
    target.oid = object->getOID();
    // The cast may leave this null. It is not checked here; updateInstance and
    // setLocationIndicator each check it before use.
    target.controller = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    target.device = static_cast<std::uint16_t>(object->getValueAttributeInt(enclattr::DEVICE_ID));
    target.balmoth = object->getValueAttributeInt(enclattr::BALMOTH) != 0;
    return target;
}

cim::adap::CimValue EnclosureChassisProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                            const std::string& methodName,
                                                            const cim::adap::CimPropertyMap& inArgs,
                                                            cim::adap::CimPropertyMap& outArgs) {
    return CHASSIS_METHOD_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> EnclosureChassisProvider::methodSignatures() const {
    return CHASSIS_METHOD_RUNNER.signatures();
}

cim::adap::CimValue EnclosureChassisProvider::setLocationIndicator(kit::MethodCall<ChassisTarget>& call) {
    // The argument test comes before the name test, so a call with any argument gets "5" even when
    // its method name is unknown.
    if (!call.inArgs.empty()) {
        env::Trace::traceDebugFormat("%s: Invalid input parameter count", call.name);
        return kit::returnCode("5");
    }
    QVK_VERIFY(call.target.controller != nullptr, call.name, "quorvanHba pointer was not found");
    // The name is compared in lower case, so "SetLocationIndicator" is accepted in any casing. The
    // table's row without a name sends all other methods here too, which makes this the place
    // where they are refused.
    if (cim::adap::toLowerAscii(call.method) != "setlocationindicator") {
        env::Trace::traceErrorFormat("%s - Unsupported method - %s", call.name, call.method);
        return kit::returnCode("1");
    }
    std::uint32_t const status = call.target.controller->startEnclosureLocate(call.target.device);
    // Every non-zero status becomes return code "4"; the controller's own number appears only in
    // the trace.
    if (status != 0) {
        env::Trace::traceDebugFormat("%s : startEnclosureLocate returned error :%u", call.name, status);
        return kit::returnCode("4");
    }
    env::Trace::traceDebugFormat("%s : startEnclosureLocate is successful ", call.name);
    return kit::returnCode("0");
}

} // namespace cim::prov::smi13::dod::physical
