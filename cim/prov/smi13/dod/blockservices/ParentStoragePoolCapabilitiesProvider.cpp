/*
 * Publishes one capabilities instance for a controller's unassigned storage and answers the method
 * calls made on it. Both jobs are driven by row tables: a controller object is found through all
 * or byKey, reduced to a plain struct, and that struct is handed to the row's function. Property
 * rows work on the struct from snapshot, method handlers on the one from target. createSetting
 * joins the two paths, since it reads this instance's own properties back through the dispatcher
 * and copies them into a new stored setting. The state kept between calls in this code is the
 * setting counter inside createSetting, which is seeded under the creation mutex.
 */
#include "cim/prov/smi13/dod/blockservices/ParentStoragePoolCapabilitiesProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/GeneratedStorageSettingProvider.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/ControllerAttributes.h"

#include <cstdint>
#include <map>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;
using vxk::dtype::Controller;

namespace {

// Ends every InstanceID built here. What stands before it is the controller's SAS address, so
// address X is published as "X_Unassigned Storage Capabilities".
const char* const UNASSIGNED_CAPABILITIES_SUFFIX = "_Unassigned Storage Capabilities";

// Controller attributes read here.
namespace ctrlattr = vxk::dtype::ctrlattr;

namespace kit = cim::prov::kit;

// One codec serves both directions: the InstanceID row formats an address with it, and byKey
// receives the text left after the suffix is removed. Changing the suffix therefore changes the
// published and the accepted keys together.
const kit::KeyCodec PARENT_CAPABILITIES_KEY{"InstanceID", kit::KeyForm::SUFFIX_REMOVED, UNASSIGNED_CAPABILITIES_SUFFIX,
                                            {"Parsing of Object Path failed", env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH,
                                             
                                             kit::AbsentKey::FAILS, kit::TEXT_ALONE}};
using ParentRead = kit::PropertyRow<ParentCapabilities>;
// clang-format off
const ParentRead PARENT_CAPABILITIES_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ParentCapabilities& c) -> kit::Value { return PARENT_CAPABILITIES_KEY.format(c.sas); }},
};
// createSetting looks up many of these properties by their text name, through PARENT_SETTING_ROWS
// and directly for "Encryption" and "PIType". Renaming a row, or changing its constant, therefore
// also changes what new settings are given. The cache and encryption rows depend on the
// controller; the redundancy and stripe rows are the same for every controller.
const ParentRead PARENT_CAPABILITIES_PROPERTIES[] = {
    {"StoragePool_InstanceID",        cim::adap::STRING,  [](const ParentCapabilities& c) -> kit::Value { return c.sas + "_Unassigned Storage Pool"; }},
    {"ElementName",                   cim::adap::STRING,  kit::constant("Unassigned Storage Capabilities")},
    {"SystemName",                    cim::adap::STRING,  [](const ParentCapabilities& c) -> kit::Value { return c.sas; }},
    {"NoSinglePointOfFailure",        cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"NoSinglePointOfFailureDefault", cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"DataRedundancyMax",             cim::adap::UINT16,  kit::constant("2")},
    {"DataRedundancyMin",             cim::adap::UINT16,  kit::constant("0")},
    {"DataRedundancyDefault",         cim::adap::UINT16,  kit::constant("1")},
    {"PackageRedundancyMax",          cim::adap::UINT16,  kit::constant("2")},
    {"PackageRedundancyMin",          cim::adap::UINT16,  kit::constant("0")},
    {"PackageRedundancyDefault",      cim::adap::UINT16,  kit::constant("1")},
    {"ExtentStripeLengthDefault",     cim::adap::UINT16,  kit::constant("5")},
    {"ParityLayoutDefault",           cim::adap::UINT16,  kit::constant("3")},
    {"UserDataStripeDepthDefault",    cim::adap::UINT64,  kit::constant("65536")},
    {"SupportedReadCacheSettings",    cim::adap::UINT16,  [](const ParentCapabilities& c) { return kit::Value::list({c.readPolicy}); }},
    {"SupportedWriteCacheSettings",   cim::adap::UINT16,  [](const ParentCapabilities& c) { return kit::Value::list({c.writePolicy}); }},
    {"SupportedCacheUsageSettings",   cim::adap::UINT16,  [](const ParentCapabilities& c) { return kit::Value::list({c.accessPolicy}); }},
    {"Encryption",                    cim::adap::UINT16,  [](const ParentCapabilities& c) -> kit::Value { return c.security ? READY : NONE; }},
    {"PIType",                        cim::adap::UINT32,  kit::constant("0")},
};
// clang-format on
const kit::ClassRows<ParentCapabilities> PARENT_CAPABILITIES_ROWS{
    "ParentStoragePoolCapabilitiesProvider", "ParentStoragePoolCapabilities", PARENT_CAPABILITIES_KEY,
    kit::rows(PARENT_CAPABILITIES_KEYS), kit::rows(PARENT_CAPABILITIES_PROPERTIES)};

using ParentMethodRow = kit::MethodRow<ParentStoragePoolCapabilitiesProvider, ParentCapabilitiesTarget>;
// Shared by all the method rows below. Only createsetting declares arguments; the other rows pass
// kit::noArguments(), and the two stripe depth handlers additionally check call.inArgs themselves.
const kit::MethodFrameRows PARENT_CAPABILITIES_FRAME{"ParentStoragePoolCapabilitiesProvider::executeMethod",
                                                     "controller not found", "4", "1", CAPABILITIES_METHOD_FAILURE};
// clang-format off
const ParentMethodRow PARENT_CAPABILITIES_METHODS[] = {
    {"createsetting",                 "ParentStoragePoolCapabilitiesProvider::createSetting",                 kit::PASS_ON, &ParentStoragePoolCapabilitiesProvider::createSetting,
     kit::arguments(CREATE_SETTING_ARGUMENTS, kit::answering("5"))},
    {"getsupportedstripelengthrange", "ParentStoragePoolCapabilitiesProvider::getSupportedStripeLengthRange", kit::PASS_ON, &ParentStoragePoolCapabilitiesProvider::getSupportedStripeLengthRange,
     kit::noArguments()},
    {"getsupportedstripedepths",      "ParentStoragePoolCapabilitiesProvider::getSupportedStripeDepths",      kit::PASS_ON, &ParentStoragePoolCapabilitiesProvider::getSupportedStripeDepths,
     kit::noArguments()},
    {"getsupportedstripedepthrange",  "ParentStoragePoolCapabilitiesProvider::getSupportedStripeDepthRange",  kit::PASS_ON, &ParentStoragePoolCapabilitiesProvider::getSupportedStripeDepthRange,
     kit::noArguments()},
    {"getsupportedstripelengths",     "ParentStoragePoolCapabilitiesProvider::executeMethod",                 kit::PASS_ON, &ParentStoragePoolCapabilitiesProvider::getSupportedStripeLengths,
     kit::noArguments()},
};
// clang-format on
const kit::MethodFrame<ParentStoragePoolCapabilitiesProvider, ParentCapabilitiesTarget> PARENT_CAPABILITIES_RUNNER{
    PARENT_CAPABILITIES_FRAME, kit::rows(PARENT_CAPABILITIES_METHODS)};

// A setting's value per SettingType: the capabilities property it is read from (null: `fixed`
// for both types), for the default type and for the goal type (null: the fixed goal value).
struct ParentSettingRow {
    // Number under which the value is written into the setting. It is also the key of the map in
    // createSetting, so it has to be unique in the table: a second row with the same number would
    // overwrite the first.
    int attribute;
    const char* defaultFrom;
    const char* goalFrom;
    // Has to be set wherever goalFrom is null, because createSetting then turns it into a
    // std::string, and building one from a null pointer is undefined behaviour.
    const char* goalFixed;
};
// For the default type, the related attributes all get the same default: 9, 10 and 11 all become
// "1". For the goal type they spread out to the limits: 9 stays "1", 10 becomes the maximum "2"
// and 11 the minimum "0". Row order doesn't matter, since the values pass through a map sorted by
// attribute.
const ParentSettingRow PARENT_SETTING_ROWS[] = {
    {9, "DataRedundancyDefault", "DataRedundancyDefault", nullptr},
    {10, "DataRedundancyDefault", "DataRedundancyMax", nullptr},
    {11, "DataRedundancyDefault", "DataRedundancyMin", nullptr},
    {12, "PackageRedundancyDefault", "PackageRedundancyDefault", nullptr},
    {13, "PackageRedundancyDefault", "PackageRedundancyMax", nullptr},
    {14, "PackageRedundancyDefault", "PackageRedundancyMin", nullptr},
    {8, "NoSinglePointOfFailureDefault", "NoSinglePointOfFailure", nullptr},
    {19, "ExtentStripeLengthDefault", "ExtentStripeLengthDefault", nullptr},
    {20, "ExtentStripeLengthDefault", nullptr, "32"},
    {21, "ExtentStripeLengthDefault", nullptr, "1"},
    {22, "ParityLayoutDefault", "ParityLayoutDefault", nullptr},
    {23, "UserDataStripeDepthDefault", "UserDataStripeDepthDefault", nullptr},
    {25, "UserDataStripeDepthDefault", nullptr, "1048576"},
    {24, "UserDataStripeDepthDefault", nullptr, "4096"},
};

// Gives every handler's return code the same UINT32 type, so success and failure differ only in
// the text of the code.
CimValue parentResult(const std::string& code) {
    return CimValue(code, cim::adap::UINT32);
}

} // namespace

ParentStoragePoolCapabilitiesProvider::ParentStoragePoolCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : RowProvider(facade, PARENT_CAPABILITIES_ROWS) {}

ParentStoragePoolCapabilitiesProvider::~ParentStoragePoolCapabilitiesProvider() = default;

kit::ObjectList ParentStoragePoolCapabilitiesProvider::all() {
    return dl::objectsWithInt(nullptr, 0, Controller::KEY_LIBTYPE, typeid(Controller));
}

// The head of the parsed key is the InstanceID without its suffix, which is the SAS address that
// identifies the controller.
kit::ObjectList ParentStoragePoolCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    return base::controllersBySasAddress(key.head);
}

// Copies out what the property rows need, so that they format plain values and never touch the
// repository object. Security support is reduced to a flag here: any non-zero value makes the
// Encryption row answer READY, and zero makes it NONE.
ParentCapabilities ParentStoragePoolCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    Controller* controller =
        capabilitiesControllerOf(object, "ParentStoragePoolCapabilitiesProvider::populateNonKeyAttributes");
    // The value is narrowed to a signed 32-bit number before it becomes text, so one whose low 32
    // bits are all set is published as "-1".
    auto policy = [&](int key) { return std::to_string(static_cast<std::int32_t>(controller->getValueAttributeInt(key))); };
    return ParentCapabilities{controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS), policy(ctrlattr::READ_POLICY),
                              policy(ctrlattr::WRITE_POLICY), policy(ctrlattr::ACCESS_POLICY),
                              controller->getValueAttributeInt(ctrlattr::SUPPORT_SECURITY) != 0};
}

// Counts the physical drives of the system whose FW_STATE is 0; states 0, 0 and 5 give 2. A
// missing list returns METHOD_EXEC_FAILURE, while an empty list returns 0. It takes no lock
// itself: createSetting holds the repository read lock around the call.
int ParentStoragePoolCapabilitiesProvider::getDriveCount(fwk::dtype::TopLevelSystem* system) const {
    env::FunctionLogger fl("ParentStoragePoolCapabilitiesProvider::getDriveCount");
    fwk::rep::RepositoryObjectList* found =
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::PhysicalDrive));
    if (found == nullptr) {
        env::Trace::traceInfo("No PDs found", "", env::INTERNAL);
        return METHOD_EXEC_FAILURE;
    }
    // This has to follow the null test, because the loop below dereferences the list.
    dl::ObjectList drives = dl::ownedList(found);
    int count = 0;
    for (fwk::dtype::RepositoryObject* object : *drives) {
        fwk::dtype::RepositoryObject* drive = dl::asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
        if (drive->getValueAttributeInt(dl::pdattr::FW_STATE) == 0)
            ++count;
    }
    return count;
}

// Gathers the controller facts for all the method handlers in one place, so the stripe methods
// need no further access to the controller object. The system stays a plain pointer, which
// createSetting later casts and uses.
ParentCapabilitiesTarget ParentStoragePoolCapabilitiesProvider::target(fwk::dtype::RepositoryObject* object,
                                                                       kit::Request&) {
    Controller* controller = capabilitiesControllerOf(object, "ParentStoragePoolCapabilitiesProvider::executeMethod");
    ParentCapabilitiesTarget facts;
    facts.sas = controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS);
    facts.maxArms = controller->getValueAttributeInt(ctrlattr::MAX_ARMS);
    facts.maxSpans = controller->getValueAttributeInt(ctrlattr::MAX_SPANS);
    facts.stripeMin = controller->getValueAttributeInt(ctrlattr::STRIPE_MIN);
    facts.stripeMax = controller->getValueAttributeInt(ctrlattr::STRIPE_MAX);
    facts.system = controller->getTopLevelSystem();
    // A controller without a system is accepted here and simply gets no system OID text. The
    // stripe methods never look at the system, so they still answer; createSetting stops at its
    // own check of the pointer.
    if (facts.system != nullptr)
        facts.systemOid = capabilitiesOidTextOf(facts.system);
    return facts;
}

// The handler is chosen from PARENT_CAPABILITIES_METHODS, and methodSignatures reads the same
// runner. A new method needs a row there and no change here.
CimValue ParentStoragePoolCapabilitiesProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                              const std::string& methodName,
                                                              const cim::adap::CimPropertyMap& in,
                                                              cim::adap::CimPropertyMap& out) {
    return PARENT_CAPABILITIES_RUNNER.run(*this, path, methodName, in, out);
}

kit::Rows<kit::MethodSignature> ParentStoragePoolCapabilitiesProvider::methodSignatures() const {
    return PARENT_CAPABILITIES_RUNNER.signatures();
}

// The longest stripe is the number of arms in a span times the number of spans: 32 arms and 8
// spans would give "256". The product is published as UINT16, so the controller's limits have to
// keep it at 65535 or below.
CimValue ParentStoragePoolCapabilitiesProvider::getSupportedStripeLengthRange(Call& call) {
    call.outArgs.emplace("MinimumStripeLength", CimValue(MINIMUMSTRIPELENGTH, cim::adap::UINT16));
    call.outArgs.emplace("MaximumStripeLength",
                         CimValue(std::to_string(call.target.maxArms * call.target.maxSpans), cim::adap::UINT16));
    call.outArgs.emplace("StripeLengthDivisor", CimValue(STRIPE_LENGTH_DIVISOR, cim::adap::UINT32));
    return parentResult(RETURN_SUCCESS);
}

// Not offered: the answer names the method to use instead.
CimValue ParentStoragePoolCapabilitiesProvider::getSupportedStripeLengths(Call& call) {
    // Nothing is added to the output arguments; the caller learns the outcome from the return code
    // alone.
    env::Trace::traceErrorFormat("%s - Unsupported method - %s", call.name, call.method);
    return parentResult(GETSUPPORTEDSTRIPELENGTHRANGE);
}

// Creates and stores a setting filled from this instance's capabilities. All checks and reads come
// before storeMadeSetting, so a refused setting type, an unusable RAID level or missing
// capabilities end the call with nothing stored.
CimValue ParentStoragePoolCapabilitiesProvider::createSetting(Call& call) {
    ParentCapabilitiesTarget const& controller = call.target;
    const char* const name = call.name;
    // The number of the last setting this provider named, seeded from the stored settings; names
    // in use are skipped.
    static std::uint32_t settingId = 0;
    std::string settingType;
    if (!GeneratedStorageSettingProvider::readSettingType(call.inArgs, settingType))
        return parentResult(RETURN_INVALID_PARAMETER);
    // The cast gives null both for a controller without a system and for a system of another type,
    // so this one check covers both cases.
    auto* internal = dynamic_cast<vxk::dtype::InternalController*>(controller.system);
    QVK_VERIFY(internal != nullptr, name, "dynamic cast on icObj object is failed");
    int driveCount = 0;
    {
        // The inner block limits the read lock to the drive count. It is released before the
        // creation mutex is taken, so the two are not held together here.
        fwk::rep::RepositoryReadLock read;
        driveCount = getDriveCount(internal);
    }
    int const maxRaidLevel = internal->getMaxPossibleRaidLevel(driveCount);
    // No level fits, or the controller could not be asked: a setting naming that "level" would be
    // read back as a level by every goal that uses it.
    if (maxRaidLevel < 0) {
        env::Trace::traceErrorFormat("%s: no RAID level for %d drives (%d)", name, driveCount, maxRaidLevel);
        return parentResult(RETURN_FAILED);
    }
    {
        // The counter is static and shared by all calls, so testing and seeding it happen under
        // the mutex. Three stored settings seed it with 3. With none stored the seed is 0, and the
        // test stays true until the number has moved on. The block ends before the capabilities
        // are fetched through the dispatcher.
        env::Lock lock(&GeneratedStorageSettingProvider::creationMutex());
        if (settingId == 0)
            settingId = static_cast<std::uint32_t>(
                dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::GeneratedStorageSetting)))
                    ->size());
    }
    // The values are taken from the published instance at the caller's path rather than from the
    // constants above, so the new setting agrees with what a client reads there.
    std::unique_ptr<cim::adap::CimInstance> capabilities =
        capabilitiesToCopy(getDispatcher(), "parentstoragepoolcapabilities", *call.path, name);
    if (capabilities == nullptr)
        return parentResult(RETURN_FAILED);
    // Any type other than SETTINGTYPE_GOAL uses the default column of the table.
    bool const goal = settingType == SETTINGTYPE_GOAL;
    std::map<int, std::string> values;
    for (ParentSettingRow const& row : PARENT_SETTING_ROWS) {
        const char* from = goal ? row.goalFrom : row.defaultFrom;
        // Attribute 21 shows both branches: for a goal, goalFrom is null and the fixed "1" is
        // used; for a default, ExtentStripeLengthDefault is read and gives "5".
        values[row.attribute] = from != nullptr ? capabilitiesPropertyText(*capabilities, from) : row.goalFixed;
    }
    // These two are read now, although they may not be written, because the instance is released
    // just below and the callback works only from the copied strings.
    std::string const encryption = capabilitiesPropertyText(*capabilities, "Encryption");
    std::string const piType = capabilitiesPropertyText(*capabilities, "PIType");
    capabilities.reset();

    bool const controllerLine = internal->isQVController();
    // The name prefix carries the SAS address, which keeps the names of different controllers
    // apart. The callback captures local variables by reference, so it may only run while
    // storeMadeSetting is still executing.
    cim::adap::CimObjectPath const created = GeneratedStorageSettingProvider::storeMadeSetting(
        settingId, controller.sas + UNDERSCORE + ELEMENT_NAME_STRING_PARENT + UNDERSCORE, controller.system,
        settingType, getDispatcher()->getNameSpace(),
        [&](fwk::dtype::RepositoryObject& setting, const GeneratedStorageSettingProvider::SettingText& text) {
            writeMadeSettingOrigin(setting, text, controller.sas, driveCount, maxRaidLevel, 0, controller.systemOid);
            for (auto const& value : values)
                text(value.first, value.second);
            // Attributes 29 and 30 are written only when isQVController() is true; on other
            // systems this callback leaves them unset.
            if (controllerLine) {
                text(29, encryption);
                text(30, piType);
            }
        });
    // The reference to the new setting is added only on this path; the earlier returns leave the
    // output arguments as they were.
    call.outArgs.emplace(NEWSETTING, CimValue(created.toStr(false), cim::adap::REF));
    return parentResult(RETURN_SUCCESS);
}

// Inputs are checked first, so a refused call adds no output. Both ends are converted with the
// same 512.0 factor that getSupportedStripeDepths uses; the factor has to stay equal in all three
// places for the range and the list to agree.
CimValue ParentStoragePoolCapabilitiesProvider::getSupportedStripeDepthRange(Call& call) {
    if (capabilitiesRefuseInputs(call.inArgs, call.name))
        return parentResult(RETURN_INVALID_PARAMETER);
    call.outArgs.emplace("MinimumStripeDepth",
                         CimValue(capabilitiesStripeDepthOf(call.target.stripeMin, 512.0), cim::adap::UINT64));
    call.outArgs.emplace("MaximumStripeDepth",
                         CimValue(capabilitiesStripeDepthOf(call.target.stripeMax, 512.0), cim::adap::UINT64));
    call.outArgs.emplace("StripeDepthDivisor", CimValue(STRIPE_DEPTH_DIVISOR, cim::adap::UINT32));
    return parentResult(RETURN_SUCCESS);
}

CimValue ParentStoragePoolCapabilitiesProvider::getSupportedStripeDepths(Call& call) {
    if (capabilitiesRefuseInputs(call.inArgs, call.name))
        return parentResult(RETURN_INVALID_PARAMETER);
    // The list is built from the same two controller limits as the range and returned as a single
    // array argument, not as one argument per depth.
    std::vector<std::string> const depths =
        capabilitiesStripeDepthsOf(call.target.stripeMin, call.target.stripeMax, 512.0, call.name);
    call.outArgs.emplace("StripeDepths", CimValue(depths, cim::adap::UINT64));
    return parentResult(RETURN_SUCCESS);
}

} // namespace cim::prov::smi13::dod::blockservices
