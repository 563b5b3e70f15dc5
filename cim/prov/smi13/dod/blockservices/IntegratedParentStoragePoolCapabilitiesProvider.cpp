/*
 * Shows what an integrated controller's unassigned drives could be made into, answers the stripe
 * queries on them, and makes pool settings from those defaults. Instances go through snapshot(),
 * which copies the controller's facts into IrCaps for the property rows to read. Method calls go
 * through the runner, which hands each handler the facts that target() copied. Both paths depend
 * on getDriveCount(), and an initiator-target controller gets almost no properties and a "not
 * supported" code from each method. createSetting() reads its defaults back from this class's own
 * instance, so a changed property row also changes the settings made later.
 */
#include "cim/prov/smi13/dod/blockservices/IntegratedParentStoragePoolCapabilitiesProvider.h"

#include "cim/adap/CimException.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/GeneratedStorageSettingProvider.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Spare.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
namespace kit = cim::prov::kit;
using cim::adap::CimValue;
using vxk::dtype::Controller;

namespace {

using IrCaps = IntegratedParentCapabilities;

// A value shown for every controller but the initiator-target ones.
kit::Reader<IrCaps> raid(const char* text) {
    // The lambda keeps the pointer, not a copy of the text, so callers must pass string literals
    // or other text that lives as long as the row tables.
    return [text](const IrCaps& c) -> kit::Value { return c.initiatorTarget ? kit::Value() : kit::Value(text); };
}
// A value that depends on whether two or more drives are free to pair.
kit::Reader<IrCaps> byPairs(const char* paired, const char* single) {
    // Captures pointers just as raid() does. With 1 free drive DataRedundancyMax reads "1" and
    // NoSinglePointOfFailure "FALSE"; with 2 they read "2" and "TRUE".
    return [paired, single](const IrCaps& c) -> kit::Value {
        if (c.initiatorTarget)
            return kit::Value();
        return c.drives >= 2 ? paired : single;
    };
}

// clang-format off
const kit::PropertyRow<IrCaps> IR_CAPS_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const IrCaps& c) -> kit::Value { return c.sas; }},
};
// ElementName and ElementType are plain constants and so appear for initiator-target controllers
// too; every other row yields an empty value for those.
const kit::PropertyRow<IrCaps> IR_CAPS_PROPERTIES[] = {
    {"ElementName",                   cim::adap::STRING,  kit::constant("Unassigned Storage Capabilities")},
    {"ElementType",                   cim::adap::UINT16,  kit::constant("2")},
    {"NoSinglePointOfFailure",        cim::adap::BOOLEAN, byPairs("TRUE", "FALSE")},
    {"DataRedundancyMax",             cim::adap::UINT16,  byPairs("2", "1")},
    {"ExtentStripeLengthDefault",     cim::adap::UINT16,  byPairs("2", "1")},
    {"PackageRedundancyMax",          cim::adap::UINT16,  [](const IrCaps& c) -> kit::Value {
         // How many drives may be lost at best: 1 drive gives "0", 2 drives without a spare "1", 2
         // drives with a spare "2", and 3 or more "2" whether or not there is a spare.
         if (c.initiatorTarget)
             return kit::Value();
         // Tested before the spare, so a lone drive stays at "0" even when a spare exists.
         if (c.drives < 2)
             return "0";
         return c.drives > 2 || c.spare ? "2" : "1";
     }},
    {"NoSinglePointOfFailureDefault", cim::adap::BOOLEAN, raid("FALSE")},
    {"DataRedundancyMin",             cim::adap::UINT16,  raid("1")},
    {"DataRedundancyDefault",         cim::adap::UINT16,  raid("1")},
    {"PackageRedundancyMin",          cim::adap::UINT16,  raid("0")},
    {"PackageRedundancyDefault",      cim::adap::UINT16,  raid("0")},
    {"UserDataStripeDepthDefault",    cim::adap::UINT64,  raid("65536")},
    {"PIType",                        cim::adap::UINT32,  [](const IrCaps& c) -> kit::Value {
         // Empty unless withPI is set; createSetting() writes attribute 30 under the same
         // condition, so the two should change together.
         return !c.initiatorTarget && c.withPI ? kit::Value("0") : kit::Value();
     }},
};
// clang-format on

const kit::ClassRows<IrCaps> IR_CAPS_ROWS{"IntegratedParentStoragePoolCapabilitiesProvider",
                                          "IntegratedParentStoragePoolCapabilities", INTEGRATED_SAS_KEY,
                                          kit::rows(IR_CAPS_KEYS), kit::rows(IR_CAPS_PROPERTIES)};

using IrCapsRow = kit::MethodRow<IntegratedParentStoragePoolCapabilitiesProvider, IntegratedCapabilitiesTarget>;
// Handlers may throw: the failure policy traces repository, CIM and other standard exceptions at
// ERROR and turns them into the return code "4".
const kit::MethodFrameRows IR_CAPS_FRAME{"IntegratedParentStoragePoolCapabilitiesProvider::executeMethod",
                                         "controller not found", "4", "1", CAPABILITIES_METHOD_FAILURE};
// clang-format off
const IrCapsRow IR_CAPS_METHODS[] = {
    {"getsupportedstripelengths",     "IntegratedParentStoragePoolCapabilitiesProvider::executeMethod",            kit::PASS_ON, &IntegratedParentStoragePoolCapabilitiesProvider::getSupportedStripeLengths,
     kit::noArguments()},
    {"getsupportedstripelengthrange", "IntegratedParentStoragePoolCapabilitiesProvider::executeMethod",            kit::PASS_ON, &IntegratedParentStoragePoolCapabilitiesProvider::getSupportedStripeLengthRange,
     kit::noArguments()},
    {"getsupportedstripedepthrange",  "IntegratedParentStoragePoolCapabilitiesProvider::executeMethod",            kit::PASS_ON, &IntegratedParentStoragePoolCapabilitiesProvider::getSupportedStripeDepthRange,
     kit::noArguments()},
    {"getsupportedstripedepths",      "IntegratedParentStoragePoolCapabilitiesProvider::getSupportedStripeDepths", kit::PASS_ON, &IntegratedParentStoragePoolCapabilitiesProvider::getSupportedStripeDepths,
     kit::noArguments()},
    {"createsetting",                 "IntegratedParentStoragePoolCapabilitiesProvider::createSetting",            kit::PASS_ON, &IntegratedParentStoragePoolCapabilitiesProvider::createSetting,
     kit::arguments(CREATE_SETTING_ARGUMENTS, kit::answering("5"))},
};
// clang-format on
const kit::MethodFrame<IntegratedParentStoragePoolCapabilitiesProvider, IntegratedCapabilitiesTarget> IR_CAPS_RUNNER{
    IR_CAPS_FRAME, kit::rows(IR_CAPS_METHODS)};

// The capabilities a made setting copies: the attribute and the property it is read from.
struct IrSettingRow {
    int attribute;
    const char* from;
};
// One default feeds several attributes. With four free drives, 9 to 11 get "1", 12 to 14 "0", 8
// "FALSE", 19 to 21 "2" and 23 to 25 "65536". The names in the second column must match property
// rows of this class, and the numbers must stay clear of those that storeMadeSetting() and
// writeMadeSettingOrigin() set.
const IrSettingRow IR_SETTING_ROWS[] = {
    {9, "DataRedundancyDefault"},         {10, "DataRedundancyDefault"},     {11, "DataRedundancyDefault"},
    {12, "PackageRedundancyDefault"},     {13, "PackageRedundancyDefault"},  {14, "PackageRedundancyDefault"},
    {8, "NoSinglePointOfFailureDefault"}, {19, "ExtentStripeLengthDefault"}, {20, "ExtentStripeLengthDefault"},
    {21, "ExtentStripeLengthDefault"},    {23, "UserDataStripeDepthDefault"}, {25, "UserDataStripeDepthDefault"},
    {24, "UserDataStripeDepthDefault"},
};

// Wraps a return code in the type all five methods answer with; results proper travel in outArgs.
CimValue irCapsResult(const std::string& code) {
    return CimValue(code, cim::adap::UINT32);
}

// The methods an initiator-target controller has none of, and those answered with a code alone.
CimValue unsupported(const IntegratedParentStoragePoolCapabilitiesProvider::Call& call, const std::string& code) {
    env::Trace::traceErrorFormat("%s - Unsupported method - %s", call.name, call.method);
    return irCapsResult(code);
}

} // namespace

// The selection here is integratedControllers, not the RAID-only one, so rows and handlers have to
// test initiatorTarget themselves.
IntegratedParentStoragePoolCapabilitiesProvider::IntegratedParentStoragePoolCapabilitiesProvider(
    cim::prov::ProviderFacade* facade)
    : ControllerRowProvider(facade, IR_CAPS_ROWS, &integratedControllers) {}

IntegratedParentStoragePoolCapabilitiesProvider::~IntegratedParentStoragePoolCapabilitiesProvider() = default;

// Counts the system's physical drives whose FW_STATE is 0; drives in any other state are passed
// over. It takes no lock itself, so the caller must hold the repository's read lock while it walks
// the objects. An object that is not a PhysicalDrive fails the whole count.
int IntegratedParentStoragePoolCapabilitiesProvider::getDriveCount(fwk::dtype::TopLevelSystem* system) {
    env::FunctionLogger fl("IntegratedParentStoragePoolCapabilitiesProvider::getDriveCount");
    dl::ObjectList drives =
        dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::PhysicalDrive)));
    int count = 0;
    for (fwk::dtype::RepositoryObject* object : *drives)
        if (dl::asDrive(object, fl.name(), "PhysicalDrive Object is NULL")->getValueAttributeInt(dl::pdattr::FW_STATE) == 0)
            ++count;
    return count;
}

IrCaps IntegratedParentStoragePoolCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    const char* const context = "IntegratedParentStoragePoolCapabilitiesProvider::populateNonKeyAttributes";
    Controller* controller = capabilitiesControllerOf(object, context);
    IrCaps caps;
    caps.sas = controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS);
    caps.initiatorTarget = controller->isITControllerType();
    // Either of these two controller types switches on PIType here and, through target(),
    // attribute 30 of a made setting.
    caps.withPI = controller->isIR2ControllerType() || controller->isIR3ControllerType();
    fwk::dtype::TopLevelSystem* system = controller->getTopLevelSystem();
    dl::ObjectList spares =
        dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::Spare)));
    // The loop only checks types: one object that is not a Spare fails the instance. What the rows
    // use is merely whether the list has an entry.
    for (fwk::dtype::RepositoryObject* spare : *spares)
        QVK_VERIFY(dynamic_cast<vxk::dtype::Spare*>(spare) != nullptr, context, "Spare Object is NULL");
    caps.spare = !spares->empty();
    caps.drives = getDriveCount(system);
    return caps;
}

// Copies everything the handlers need from the controller up front, so that they work on plain
// values plus the system pointer.
IntegratedCapabilitiesTarget IntegratedParentStoragePoolCapabilitiesProvider::target(fwk::dtype::RepositoryObject* object,
                                                                                     kit::Request&) {
    Controller* controller = capabilitiesControllerOf(object, "IntegratedParentStoragePoolCapabilitiesProvider::executeMethod");
    IntegratedCapabilitiesTarget facts;
    facts.sas = controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS);
    facts.initiatorTarget = controller->isITControllerType();
    facts.withPI = controller->isIR2ControllerType() || controller->isIR3ControllerType();
    // These are stripe codes, not bytes; getSupportedStripeDepths() turns them into depths.
    facts.stripeMin = controller->getValueAttributeInt(dl::ctrlattr::STRIPE_MIN);
    facts.stripeMax = controller->getValueAttributeInt(dl::ctrlattr::STRIPE_MAX);
    facts.system = controller->getTopLevelSystem();
    // A controller without a system is let through with an empty OID text, since the depth query
    // needs only the stripe codes; createSetting() checks the system itself.
    if (facts.system != nullptr)
        facts.systemOid = capabilitiesOidTextOf(facts.system);
    return facts;
}

CimValue IntegratedParentStoragePoolCapabilitiesProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                                        const std::string& methodName,
                                                                        const cim::adap::CimPropertyMap& in,
                                                                        cim::adap::CimPropertyMap& out) {
    return IR_CAPS_RUNNER.run(*this, path, methodName, in, out);
}

kit::Rows<kit::MethodSignature> IntegratedParentStoragePoolCapabilitiesProvider::methodSignatures() const {
    // Signatures come from the same table that run() dispatches on, so a new method needs only one
    // new row.
    return IR_CAPS_RUNNER.signatures();
}

CimValue IntegratedParentStoragePoolCapabilitiesProvider::getSupportedStripeLengths(Call& call) {
    // Never gives a list: the answer is a code alone, chosen by controller kind, and is traced as
    // unsupported either way.
    return unsupported(call, call.target.initiatorTarget ? RETURN_NOT_SUPPORTED : GETSUPPORTEDSTRIPELENGTHRANGE);
}

CimValue IntegratedParentStoragePoolCapabilitiesProvider::getSupportedStripeDepthRange(Call& call) {
    return unsupported(call, call.target.initiatorTarget ? RETURN_NOT_SUPPORTED : GET_SUPPORTED_STRIPE_DEPTH_RANGE);
}

CimValue IntegratedParentStoragePoolCapabilitiesProvider::getSupportedStripeLengthRange(Call& call) {
    if (call.target.initiatorTarget)
        return unsupported(call, RETURN_NOT_SUPPORTED);
    int drives = 0;
    {
        // The hold covers just the count; the answer is built from the copied number.
        fwk::rep::RepositoryReadLock hold;
        drives = getDriveCount(call.target.system);
    }
    // With no free drive both limits are "0"; with four the maximum is "4" and the minimum the
    // constant.
    call.outArgs.emplace("MinimumStripeLength", CimValue(drives <= 0 ? "0" : MINIMUMSTRIPELENGTH, cim::adap::UINT16));
    call.outArgs.emplace("MaximumStripeLength", CimValue(std::to_string(drives), cim::adap::UINT16));
    call.outArgs.emplace("StripeLengthDivisor", CimValue(STRIPE_LENGTH_DIVISOR, cim::adap::UINT32));
    return irCapsResult(RETURN_SUCCESS);
}

CimValue IntegratedParentStoragePoolCapabilitiesProvider::getSupportedStripeDepths(Call& call) {
    if (call.target.initiatorTarget)
        return unsupported(call, RETURN_NOT_SUPPORTED);
    // Of the four stripe queries, only this handler checks for inputs itself.
    if (capabilitiesRefuseInputs(call.inArgs, call.name))
        return irCapsResult(RETURN_INVALID_PARAMETER);
    // A depth is 2^code blocks of 512 bytes: codes 4 to 7 give 8192, 16384, 32768 and 65536.
    std::vector<std::string> const depths =
        capabilitiesStripeDepthsOf(call.target.stripeMin, call.target.stripeMax, 512.0, call.name);
    // With no depths the argument is still sent, as a null value instead of an empty list.
    call.outArgs.emplace("StripeDepths", depths.empty() ? CimValue() : CimValue(depths, cim::adap::UINT64));
    return irCapsResult(RETURN_SUCCESS);
}

CimValue IntegratedParentStoragePoolCapabilitiesProvider::createSetting(Call& call) {
    if (call.target.initiatorTarget)
        return unsupported(call, RETURN_NOT_SUPPORTED);
    std::string settingType;
    // Refuses a type that is neither default nor goal; a value holding no single text throws
    // instead and is answered "4".
    if (!GeneratedStorageSettingProvider::readSettingType(call.inArgs, settingType))
        return irCapsResult(RETURN_INVALID_PARAMETER);
    // The RAID level query below needs the derived type. The cast also yields null for a null
    // system, so the check covers that case before the drives are counted.
    auto* internal = dynamic_cast<vxk::dtype::InternalController*>(call.target.system);
    QVK_VERIFY(internal != nullptr, call.name, "dynamic cast on topLevelSystem object is failed");
    int drives = 0;
    {
        // The hold must end before storeMadeSetting(), which takes creationMutex() first and the
        // repository's locks after it; keeping it would reverse that order.
        fwk::rep::RepositoryReadLock hold;
        drives = getDriveCount(internal);
    }
    int const raidLevel = internal->getMaxPossibleRaidLevel(drives);

    // Fetches this class's own instance for the called path, so the setting copies the values a
    // client would see.
    std::unique_ptr<cim::adap::CimInstance> capabilities =
        capabilitiesToCopy(getDispatcher(), "integratedparentstoragepoolcapabilities", *call.path, call.name);
    QVK_VERIFY(capabilities != nullptr, call.name, "capabilities instance not found");
    std::vector<std::pair<int, std::string>> values;
    for (IrSettingRow const& row : IR_SETTING_ROWS)
        values.emplace_back(row.attribute, capabilities->getProperty(row.from).getValue());
    // The texts were copied into values, so the instance is not needed while the setting is
    // stored.
    capabilities.reset();

    // The first number not in use, counted from 1 for every setting: restored settings keep theirs.
    std::uint32_t firstFree = 0;
    // Starting from 0, the search takes the lowest free number: with 1 and 3 stored, the new
    // InstanceID ends in 2.
    IntegratedCapabilitiesTarget const& controller = call.target;
    // The lambda runs inside the storing transaction and adds the origin (1 to 4 and 6), the
    // copied defaults and, with PI, attribute 30. The final false leaves 15 to 17 and 26 to 28
    // unset.
    cim::adap::CimObjectPath const created = GeneratedStorageSettingProvider::storeMadeSetting(
        firstFree, controller.sas + UNDERSCORE + ELEMENT_NAME_STRING_PARENT + UNDERSCORE, controller.system,
        settingType, getDispatcher()->getNameSpace(),
        [&](fwk::dtype::RepositoryObject& setting, const GeneratedStorageSettingProvider::SettingText& text) {
            writeMadeSettingOrigin(setting, text, controller.sas, drives, raidLevel, 0, controller.systemOid);
            for (auto const& value : values)
                text(value.first, value.second);
            if (controller.withPI)
                text(30, "0");
        },
        false);
    // Reached only once the setting is stored, so no reference goes out for one that failed.
    call.outArgs.emplace(NEWSETTING, CimValue(created.toStr(false), cim::adap::REF));
    return irCapsResult(RETURN_SUCCESS);
}

} // namespace cim::prov::smi13::dod::blockservices
