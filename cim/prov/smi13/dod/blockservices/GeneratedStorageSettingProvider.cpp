#include "cim/prov/smi13/dod/blockservices/GeneratedStorageSettingProvider.h"


#include "cim/adap/CimException.h"
#include "env/Lasting.h"
#include "cim/prov/AttributeRows.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/GeneratedStorageSettingAttributes.h"
#include "vxk/dtype/InternalController.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;
using vxk::dtype::GeneratedStorageSetting;

namespace {

// Attribute ids of a generated setting.
namespace gattr = vxk::dtype::gattr;

// The properties a client writes, in the order they are read, with their attribute and what a
// creation stores when the property is not given.
struct WrittenProperty {
    const char* name;
    const char* traceName;
    int attribute;
    const char* missing;
    cim::adap::CimValueType type;  // the class's type of the property, each one value
};
// clang-format off
const WrittenProperty WRITTEN[] = {
    {"DataRedundancyMax",      "DATAREDUNDANCYMAX",      gattr::DATA_MAX,          "",     UINT16},
    {"NoSinglePointOfFailure", "NOSINGLEPOINTOFFAILURE", gattr::NO_SPOF,           "",     BOOLEAN},
    {"DataRedundancyMin",      "DATAREDUNDANCYMIN",      gattr::DATA_MIN,          "",     UINT16},
    {"DataRedundancyGoal",     "DATAREDUNDANCYGOAL",     gattr::DATA_GOAL,         "",     UINT16},
    {"PackageRedundancyMax",   "PACKAGEREDUNDANCYMAX",   gattr::PACKAGE_MAX,       "",     UINT16},
    {"PackageRedundancyMin",   "PACKAGEREDUNDANCYMIN",   gattr::PACKAGE_MIN,       "",     UINT16},
    {"PackageRedundancyGoal",  "PACKAGEREDUNDANCYGOAL",  gattr::PACKAGE_GOAL,      "",     UINT16},
    {"DeltaReservationMax",    "DELTARESERVATIONMAX",    gattr::DELTA_MAX,         "",     UINT8},
    {"DeltaReservationMin",    "DELTARESERVATIONMIN",    gattr::DELTA_MIN,         "",     UINT8},
    {"DeltaReservationGoal",   "DELTARESERVATIONGOAL",   gattr::DELTA_GOAL,        "",     UINT8},
    {"ChangeableType",         "CHANGEABLETYPE",         gattr::CHANGEABLE,        "",     UINT16},
    {"ExtentStripeLength",     "EXTENTSTRIPELENGTH",     gattr::STRIPE_LENGTH,     "",     UINT16},
    {"ExtentStripeLengthMax",  "EXTENTSTRIPELENGTHMAX",  gattr::STRIPE_LENGTH_MAX, "",     UINT16},
    {"ExtentStripeLengthMin",  "EXTENTSTRIPELENGTHMIN",  gattr::STRIPE_LENGTH_MIN, "",     UINT16},
    {"ParityLayout",           "PARITYLAYOUT",           gattr::PARITY,            "",     UINT16},
    {"UserDataStripeDepth",    "USERDATASTRIPEDEPTH",    gattr::DEPTH,             "",     UINT64},
    {"UserDataStripeDepthMin", "USERDATASTRIPEDEPTHMIN", gattr::DEPTH_MIN,         "",     UINT64},
    {"UserDataStripeDepthMax", "USERDATASTRIPEDEPTHMAX", gattr::DEPTH_MAX,         "",     UINT64},
    {"CacheUsage",             "CACHEUSAGE",             gattr::CACHE,             "",     UINT16},
    {"ReadCacheUsage",         "READCACHEUSAGE",         gattr::READ_CACHE,        "",     UINT16},
    {"WriteCacheUsage",        "WRITECACHEUSAGE",        gattr::WRITE_CACHE,       "",     UINT16},
    {"Encryption",             "ENCRYPTION",             gattr::ENCRYPTION,        "",     UINT16},
    {"PIType",                 "PITYPE",                 gattr::PI_TYPE,           "0",    UINT32},
    {"IsSpan",                 "ISSPAN",                 gattr::IS_SPAN,           "TRUE", BOOLEAN},
};
// clang-format on
constexpr std::size_t WRITTEN_COUNT = sizeof(WRITTEN) / sizeof(WRITTEN[0]);

// What a creation and a modification read, as the net under their rules: the InstanceID (a
// creation's), then WRITTEN, each one value.
const std::vector<kit::ParameterRow>& writtenRows() {
    static const std::vector<kit::ParameterRow>& rows = env::lasting([] {
        std::vector<kit::ParameterRow> built{{"InstanceID", STRING, kit::Shape::ONE, kit::Presence::OPTIONAL}};
        for (WrittenProperty const& property : WRITTEN)
            built.push_back({property.name, property.type, kit::Shape::ONE, kit::Presence::OPTIONAL});
        return built;
    }());
    return rows;
}

// The order in which a creation adds the property attributes.
const int CREATION_ORDER[] = {9, 10, 11, 15, 16, 17, 12, 13, 14, 8, 18, 19, 20, 21, 22, 23, 25, 24, 26, 27, 28, 29, 30, 31};

// The RAID level of a pool setting, from ExtentStripeLengthMin, PackageRedundancyGoal and
// DataRedundancyGoal compared as exact texts; -1 when no row matches.
struct DerivationRow {
    const char* stripeLengthMin;
    const char* packageGoal;
    const char* dataGoal;
    long long level;
};
const DerivationRow DERIVATION[] = {
    {"1", "0", "1", 0}, {"2", "1", "2", 1},  {"2", "1", "1", 207}, {"3", "1", "2", 18}, {"3", "1", "1", 5},
    {"3", "2", "1", 6}, {"4", "1", "2", 10}, {"6", "1", "1", 50},  {"6", "2", "1", 60},
};

long long derivedLevel(const std::string& stripeLengthMin, const std::string& packageGoal, const std::string& dataGoal) {
    for (DerivationRow const& row : DERIVATION)
        if (stripeLengthMin == row.stripeLengthMin && packageGoal == row.packageGoal && dataGoal == row.dataGoal)
            return row.level;
    return -1;
}

// The RAID level named after "RAID" in a volume setting's InstanceID: the names the capabilities
// write for RAID 1E and R1-EC, else a decimal number; -1 for a text that names none.
long long volumeLevelOfName(const std::string& text) {
    std::string::size_type const begin = text.find_first_not_of(" \t\n\r\f\v");
    if (begin == std::string::npos)
        return -1;
    std::string const name = text.substr(begin);
    if (name == "1E")
        return 18;
    if (name == "R1-EC")
        return 207;
    std::size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])) != 0)
        ++digits;
    if (digits == 0 || digits > 9)
        return -1;
    return std::atoll(name.substr(0, digits).c_str());
}

bool isAllowedVolumeLevel(long long level) {
    for (long long allowed : {0LL, 1LL, 18LL, 5LL, 6LL, 10LL, 50LL, 60LL, 207LL})
        if (level == allowed)
            return true;
    return false;
}

// The text of a given property, or false when it is absent or NUL.
bool givenText(const cim::adap::CimInstance& instance, const char* name, std::string& text) {
    CimValue const value = instance.getProperty(name);
    if (value.isNul())
        return false;
    text = value.getValue();
    return true;
}

GeneratedStorageSetting* settingOf(fwk::dtype::RepositoryObject* object, const char* context) {
    QVK_VERIFY(object != nullptr, context, "RepositoryObject is NULL");
    auto* setting = dynamic_cast<GeneratedStorageSetting*>(object);
    QVK_VERIFY(setting != nullptr, context, "Dynamic cast of RepositoryObject failed");
    QVK_VERIFY(dynamic_cast<fwk::dtype::ValueAttribute*>(setting->getAttribute(gattr::INSTANCE_ID)) != nullptr,
               context, "InstanceID is NULL");
    return setting;
}

[[noreturn]] void refuse(const char* context, int status, const char* message, unsigned line) {
    throw cim::adap::CimException(context, status, message, line, __FILE__);
}

// ---- rows ----

namespace kit = cim::prov::kit;
using namespace cim::prov::kit::types;
using Setting = GeneratedSettingValues;

constexpr char SETTING_KEY_CONTEXT[] = "GeneratedStorageSettingProvider::populateKeyAttributes";
constexpr char SETTING_CONTEXT[] = "GeneratedStorageSettingProvider::populateNonKeyAttributes";

// An InstanceID is looked up as it stands (an empty one too); an absent one fails as an unchecked
// read does.
const kit::KeyCodec SETTING_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

bool onLine(const Setting& s) { return s.controllerLine; }
bool withParity(const Setting& s) { return s.parity; }

// The attributes every setting shows, then those of the controller line, read in this order (a
// stored setting that lacks one fails there).
// clang-format off
const kit::AttributeRow<Setting> EVERY_SETTING[] = {
    {"NoSinglePointOfFailure", BOOLEAN, gattr::NO_SPOF},
    {"DataRedundancyMax",      UINT16,  gattr::DATA_MAX},
    {"DataRedundancyMin",      UINT16,  gattr::DATA_MIN},
    {"DataRedundancyGoal",     UINT16,  gattr::DATA_GOAL},
    {"PackageRedundancyMax",   UINT16,  gattr::PACKAGE_MAX},
    {"PackageRedundancyMin",   UINT16,  gattr::PACKAGE_MIN},
    {"PackageRedundancyGoal",  UINT16,  gattr::PACKAGE_GOAL},
    {"ChangeableType",         UINT16,  gattr::CHANGEABLE},
    {"ExtentStripeLength",     UINT16,  gattr::STRIPE_LENGTH},
    {"ExtentStripeLengthMax",  UINT16,  gattr::STRIPE_LENGTH_MAX},
    {"ExtentStripeLengthMin",  UINT16,  gattr::STRIPE_LENGTH_MIN},
    {"UserDataStripeDepth",    UINT64,  gattr::DEPTH},
    {"UserDataStripeDepthMin", UINT64,  gattr::DEPTH_MIN},
    {"UserDataStripeDepthMax", UINT64,  gattr::DEPTH_MAX},
};
const kit::AttributeRow<Setting> LINE_SETTING[] = {
    {"DeltaReservationGoal",   UINT8,   gattr::DELTA_GOAL,  &onLine},
    {"DeltaReservationMax",    UINT8,   gattr::DELTA_MAX,   &onLine},
    {"DeltaReservationMin",    UINT8,   gattr::DELTA_MIN,   &onLine},
    {"ParityLayout",           UINT16,  gattr::PARITY,      &withParity},
    {"CacheUsage",             UINT16,  gattr::CACHE,       &onLine},
    {"ReadCacheUsage",         UINT16,  gattr::READ_CACHE,  &onLine},
    {"WriteCacheUsage",        UINT16,  gattr::WRITE_CACHE, &onLine},
    {"Encryption",             UINT16,  gattr::ENCRYPTION,  &onLine},
};
// Copied by the snapshot itself: a setting stored before every creator wrote it may lack it, and
// leaves it out then.
const kit::AttributeRow<Setting> PI_SETTING[] = {
    {"PIType",                 UINT32,  gattr::PI_TYPE},
};
const kit::AttributeRow<Setting> LAST_SETTING[] = {
    {"DataRedundancyDefault",  UINT16,  gattr::DATA_MIN},
    {"IsSpan",                 BOOLEAN, gattr::IS_SPAN},
};

const kit::PropertyRow<Setting> COMPUTED_FIRST[] = {
    {"ElementName", STRING, [](const Setting& s) -> kit::Value { return s.volumeSetting ? ELEMENT_NAME_STRING : ELEMENT_NAME_STRING_PARENT; }},
};
// After the setting's own parity layout: every setting reports rotated parity.
const kit::PropertyRow<Setting> COMPUTED_LAST[] = {
    {"SystemName",   STRING, [](const Setting& s) -> kit::Value { return s.systemName; }},
    {"ParityLayout", UINT16, kit::constant("2")},
};
// clang-format on

const std::vector<kit::PropertyRow<Setting>>& SETTING_PROPERTIES = env::lasting(kit::joined(
    kit::joined(kit::joined(kit::joined(kit::rows(COMPUTED_FIRST), kit::propertyRows(kit::rows(EVERY_SETTING), &Setting::attributes)),
                            kit::propertyRows(kit::rows(LINE_SETTING), &Setting::attributes)),
                kit::joined(kit::propertyRows(kit::rows(PI_SETTING), &Setting::attributes), kit::rows(COMPUTED_LAST))),
    kit::propertyRows(kit::rows(LAST_SETTING), &Setting::attributes)));

const kit::PropertyRow<Setting> SETTING_KEYS[] = {
    {"InstanceID", STRING, [](const Setting& s) -> kit::Value { return s.instanceId; }},
};

const kit::ClassRows<Setting> SETTING_ROWS{"GeneratedStorageSettingProvider", "GeneratedStorageSetting", SETTING_KEY,
                                           kit::rows(SETTING_KEYS), kit::rows(SETTING_PROPERTIES)};

} // namespace

GeneratedStorageSettingProvider::GeneratedStorageSettingProvider(cim::prov::ProviderFacade* facade)
    : RowProvider(facade, SETTING_ROWS) {}

GeneratedStorageSettingProvider::~GeneratedStorageSettingProvider() = default;

env::Mutex& GeneratedStorageSettingProvider::creationMutex() {
    static env::Mutex& mutex = env::lastingObject<env::Mutex>(env::LockRank::SETTING_CREATION);
    return mutex;
}

bool GeneratedStorageSettingProvider::isInstanceIdInUse(const std::string& instanceId) {
    return !dl::objectsWithText(nullptr, instanceId, gattr::INSTANCE_ID, typeid(GeneratedStorageSetting))->empty();
}

bool GeneratedStorageSettingProvider::readSettingType(const cim::adap::CimPropertyMap& in, std::string& type) {
    auto const given = in.find("SettingType");
    if (given == in.end())
        return false;
    type = given->second.getValue();
    return type == SETTINGTYPE_DEFAULT || type == SETTINGTYPE_GOAL;
}

cim::adap::CimObjectPath GeneratedStorageSettingProvider::storeMadeSetting(
    std::uint32_t& counter, const std::string& stem, fwk::dtype::TopLevelSystem* system,
    const std::string& settingType, const std::string& nameSpace,
    const std::function<void(fwk::dtype::RepositoryObject& setting, const SettingText& text)>& fill,
    bool usageDefaults) {
    std::string instanceId;
    {
        env::Lock lock(&creationMutex());
        do {
            ++counter;
            instanceId = stem + std::to_string(counter);
        } while (isInstanceIdInUse(instanceId));
        auto setting = std::make_unique<GeneratedStorageSetting>(computl::Util::makeOid(nullptr, instanceId.c_str()),
                                                                 system);
        SettingText const text = [&setting](int key, const std::string& value) {
            setting->addAttribute(key, computl::Util::makeStringValue(value.c_str()));
        };
        text(0, instanceId);
        text(5, instanceId);
        text(7, settingType);
        if (usageDefaults)
            for (int key : {15, 16, 17})
                text(key, "100");
        text(18, "1");
        if (usageDefaults) {
            text(26, "3");
            text(27, "2");
            text(28, "2");
        }
        text(31, cim::adap::BOOLEAN_TRUE);
        fill(*setting, text);
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), setting.release());
        transaction.end();
    }
    cim::adap::CimPropertyMap keys;
    keys.emplace(INSTANCEID, CimValue(instanceId, cim::adap::STRING));
    return cim::adap::CimObjectPath(env::System::getHostName(), nameSpace,
                                    env::VENDOR_STRING + "_GeneratedStorageSetting", keys);
}

kit::ObjectList GeneratedStorageSettingProvider::all() {
    return dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(GeneratedStorageSetting)));
}

kit::ObjectList GeneratedStorageSettingProvider::byKey(const kit::ParsedKey& key) {
    dl::ObjectList found = dl::objectsWithText(nullptr, key.head, gattr::INSTANCE_ID, typeid(GeneratedStorageSetting));
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    if (!found->empty())
        result->push_back(found->front());
    return result;
}

GeneratedSettingValues GeneratedStorageSettingProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    GeneratedStorageSetting* setting = settingOf(object, SETTING_KEY_CONTEXT);
    GeneratedSettingValues s;
    s.instanceId = setting->getValueAttributeStr(gattr::INSTANCE_ID);
    return s;
}

GeneratedSettingValues GeneratedStorageSettingProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    GeneratedStorageSetting* setting = settingOf(object, SETTING_CONTEXT);
    GeneratedSettingValues s;
    long long const level = setting->getValueAttributeInt(gattr::RAID_LEVEL);
    s.volumeSetting = setting->getValueAttributeStr(gattr::INSTANCE_ID).find(ELEMENT_NAME_STRING) != std::string::npos;
    kit::readAttributes(*setting, kit::rows(EVERY_SETTING), s, s.attributes);
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(setting->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, SETTING_CONTEXT, "dynamic cast on topLevelSystem object is failed");
    bool withPiType = false;
    if (controller->isQVController()) {
        s.controllerLine = true;
        s.parity = setting->getAttribute(gattr::PARITY) != nullptr && level != 0 && level != 1;
        withPiType = true;
    } else if (!controller->isITCtrlTLS() && (controller->isIR2CtrlTLS() || controller->isIR3CtrlTLS())) {
        withPiType = true;
    }
    kit::readAttributes(*setting, kit::rows(LINE_SETTING), s, s.attributes);
    if (withPiType && dynamic_cast<fwk::dtype::ValueAttribute*>(setting->getAttribute(gattr::PI_TYPE)) != nullptr)
        s.attributes.read(*setting, gattr::PI_TYPE);
    // The SAS address read with a plain query: this runs under the template's read lock.
    s.systemName = controllerSasAddress(controller);
    kit::readAttributes(*setting, kit::rows(LAST_SETTING), s, s.attributes);
    return s;
}

void GeneratedStorageSettingProvider::deleteInstance(const cim::adap::CimObjectPath& path) {
    env::FunctionLogger fl("GeneratedStorageSettingProvider::deleteInstance");
    std::unique_ptr<fwk::rep::RepositoryObjectList> found;
    try {
        found = getMappedObjectList(&path);
    } catch (const cim::adap::CimException&) {
        throw;
    } catch (const env::QelaException& e) {
        throw cim::adap::CimException(fl.name(), 1, e.getErrorString(), __LINE__, __FILE__);
    }
    if (found == nullptr || found->empty())
        refuse(fl.name(), 6, "The specified object was not found", __LINE__);
    // The object itself may go with its controller between the look-up and the commit; the
    // deletion names it by its OID alone.
    fwk::dtype::RepositoryObject* setting = found->front();
    try {
        auto* gone = new GeneratedStorageSetting(setting->getOID(), setting->getTopLevelSystem());
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), gone);
        transaction.end();
    } catch (const env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: %s", fl.name(), e.toStr().c_str());
        refuse(fl.name(), 1, "Deletion operation failed", __LINE__);
    }
}

kit::Rows<kit::ParameterRow> GeneratedStorageSettingProvider::writtenProperties(bool) const {
    std::vector<kit::ParameterRow> const& rows = writtenRows();
    return kit::Rows<kit::ParameterRow>{rows.data(), rows.size()};
}

std::unique_ptr<cim::adap::CimObjectPath> GeneratedStorageSettingProvider::createInstance(
    const cim::adap::CimObjectPath& path, const cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("GeneratedStorageSettingProvider::createInstance");
    GeneratedStorageSetting* fresh = nullptr;
    try {
        std::string id;
        if (!givenText(instance, INSTANCEID.c_str(), id)) {
            env::Trace::traceErrorFormat("%s: INSTANCEID (required) is NUL, no new instance is created.", fl.name());
            refuse(fl.name(), 4, "INSTANCEID (required) is NUL", __LINE__);
        }
        // The name is checked and stored under the creators' mutex: no other creation can take it
        // in between.
        env::Lock lock(&creationMutex());
        if (isInstanceIdInUse(id)) {
            env::Trace::traceErrorFormat("%s InstanceID not unique, no new instance/object is created", fl.name());
            refuse(fl.name(), 4, "Object of same InstanceID already exists", __LINE__);
        }
        std::string values[WRITTEN_COUNT];
        for (std::size_t i = 0; i < WRITTEN_COUNT; ++i) {
            if (!givenText(instance, WRITTEN[i].name, values[i])) {
                env::Trace::traceErrorFormat("%s: %s is NUL", fl.name(), WRITTEN[i].traceName);
                values[i] = WRITTEN[i].missing;
            }
        }
        auto valueOf = [&](int attribute) -> const std::string& {
            for (std::size_t i = 0; i < WRITTEN_COUNT; ++i)
                if (WRITTEN[i].attribute == attribute)
                    return values[i];
            return values[0];
        };
        bool const volume = id.find(ELEMENT_NAME_STRING) != std::string::npos;
        if (!volume && id.find(ELEMENT_NAME_STRING_PARENT) == std::string::npos) {
            env::Trace::traceErrorFormat("%s: INSTANCEID is invalid.", fl.name());
            refuse(fl.name(), 4, "IINSTANCEID is invalid", __LINE__);
        }
        long long level = -1;
        if (volume) {
            std::string::size_type const raid = id.find("RAID");
            std::string::size_type const end = raid == std::string::npos ? raid : id.find(UNDERSCORE, raid + 4);
            if (end != std::string::npos)
                level = volumeLevelOfName(id.substr(raid + 4, end - raid - 4));
            // A name without "RAID", without "_" after the level, or with a level the setting
            // cannot have names no volume setting.
            if (!isAllowedVolumeLevel(level)) {
                env::Trace::traceErrorFormat("%s: INSTANCEID is invalid.", fl.name());
                refuse(fl.name(), 4, "INSTANCEID is invalid", __LINE__);
            }
        }
        std::string const sas = id.substr(0, id.find(UNDERSCORE));
        fwk::dtype::TopLevelSystem* system = nullptr;
        std::string systemOid;
        {
            fwk::rep::RepositoryReadLock read;
            dl::ObjectList controllers =
                base::controllersBySasAddress(sas);
            if (controllers->empty()) {
                env::Trace::traceInfoFormat("%s: No matching controller found", fl.name());
                refuse(fl.name(), 1, "controller not found", __LINE__);
            }
            auto* inventory = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
            QVK_VERIFY(inventory != nullptr, fl.name(), "Controller Object is NULL");
            auto* controller = dynamic_cast<vxk::dtype::InternalController*>(inventory->getTopLevelSystem());
            QVK_VERIFY(controller != nullptr, fl.name(), "dynamic cast on icObj object is failed");
            system = controller;
            fwk::dtype::OID const oid = controller->getOID();
            systemOid.assign(reinterpret_cast<const char*>(oid.getData()), static_cast<std::size_t>(oid.getDataLen()));
            systemOid = systemOid.c_str();
        }
        if (!volume) {
            level = derivedLevel(valueOf(gattr::STRIPE_LENGTH_MIN), valueOf(gattr::PACKAGE_GOAL), valueOf(gattr::DATA_GOAL));
            if (level == -1) {
                env::Trace::traceErrorFormat("%s: Invalid Raid level.", fl.name());
                refuse(fl.name(), 4, "Invalid Properties", __LINE__);
            }
        }
        fwk::dtype::OID const oid = computl::Util::makeOid(nullptr, id.c_str());
        fresh = new GeneratedStorageSetting(oid, system);
        fresh->addAttribute(gattr::INSTANCE_ID, computl::Util::makeStringValue(id.c_str()));
        fresh->addAttribute(gattr::RAID_LEVEL, new fwk::dtype::IntegralValue(level));
        fresh->addAttribute(gattr::OWN_OID, computl::Util::makeStringValue(id.c_str()));
        fresh->addAttribute(gattr::SYSTEM_OID, computl::Util::makeStringValue(systemOid.c_str()));
        for (int attribute : CREATION_ORDER)
            fresh->addAttribute(attribute, computl::Util::makeStringValue(valueOf(attribute).c_str()));
        fwk::dvapi::UpdateTransaction transaction;
        GeneratedStorageSetting* handed = fresh;
        fresh = nullptr;  // the repository's from here on
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), handed);
        transaction.end();
        auto result = std::make_unique<cim::adap::CimObjectPath>(path);
        cim::adap::CimPropertyMap keys;
        keys.emplace(INSTANCEID, CimValue(id, cim::adap::STRING));
        result->setKeys(keys);
        return result;
    } catch (const env::QelaException& e) {
        delete fresh;
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
        if (auto const* cim = dynamic_cast<const cim::adap::CimException*>(&e))
            throw *cim;
        throw cim::adap::CimException(e.getErrorCode(), e);
    } catch (...) {
        delete fresh;
        env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
        throw cim::adap::CimException(fl.name(), 1, "Unexpected system exception", __LINE__, __FILE__);
    }
}

std::unique_ptr<cim::adap::CimObjectPath> GeneratedStorageSettingProvider::updateInstance(
    const cim::adap::CimObjectPath& path, const cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("GeneratedStorageSettingProvider::updateInstance");
    try {
        std::unique_ptr<GeneratedStorageSetting> change;
        {
            fwk::rep::RepositoryReadLock read;
            std::unique_ptr<fwk::rep::RepositoryObjectList> found = getMappedObjectList(&path);
            if (found == nullptr || found->empty()) {
                env::Trace::traceErrorFormat("%s - Generated Storage setting instance not found", fl.name());
                return nullptr;
            }
            auto* stored = dynamic_cast<GeneratedStorageSetting*>(found->front());
            QVK_VERIFY(stored != nullptr, fl.name(), "dynamic cast on generatedStoragesetting object is failed");
            change = std::make_unique<GeneratedStorageSetting>(stored->getOID(), stored->getTopLevelSystem());
        }
        std::string values[WRITTEN_COUNT];
        for (std::size_t i = 0; i < WRITTEN_COUNT; ++i) {
            if (givenText(instance, WRITTEN[i].name, values[i]))
                change->addAttribute(WRITTEN[i].attribute, computl::Util::makeStringValue(values[i].c_str()));
            else
                env::Trace::traceErrorFormat("%s: %s is NUL", fl.name(), WRITTEN[i].traceName);
        }
        auto textOf = [&](int attribute) {
            for (std::size_t i = 0; i < WRITTEN_COUNT; ++i)
                if (WRITTEN[i].attribute == attribute)
                    return values[i];
            return std::string();
        };
        long long const level =
            derivedLevel(textOf(gattr::STRIPE_LENGTH_MIN), textOf(gattr::PACKAGE_GOAL), textOf(gattr::DATA_GOAL));
        if (level == -1)
            env::Trace::traceErrorFormat("%s: Invalid Raid level.", fl.name());
        else
            change->addAttribute(gattr::RAID_LEVEL, new fwk::dtype::IntegralValue(level));
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change.release());
        transaction.end();
        return std::make_unique<cim::adap::CimObjectPath>(path);
    } catch (const cim::adap::CimException&) {
        throw;
    } catch (const env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: Exception: %s", fl.name(), e.getErrorString().c_str());
        throw cim::adap::CimException(1, e);
    }
}

vxk::dtype::Controller* capabilitiesControllerOf(fwk::dtype::RepositoryObject* object, const char* context) {
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
    QVK_VERIFY(controller != nullptr, context, "Controller Object is NULL");
    return controller;
}

std::string capabilitiesOidTextOf(fwk::dtype::RepositoryObject* object) {
    fwk::dtype::OID const oid = object->getOID();
    std::string const text(reinterpret_cast<const char*>(oid.getData()), static_cast<std::size_t>(oid.getDataLen()));
    return text.c_str();
}

bool capabilitiesRefuseInputs(const cim::adap::CimPropertyMap& in, const char* step) {
    if (in.empty())
        return false;
    env::Trace::traceErrorFormat("%s - input parameters are not supported", step);
    return true;
}

std::string capabilitiesStripeDepthOf(long long code, double blockSize) {
    double const bytes = std::pow(2.0, static_cast<double>(code)) * blockSize;
    return std::to_string(static_cast<std::uint64_t>(bytes));
}

std::vector<std::string> capabilitiesStripeDepthsOf(long long min, long long max, double blockSize, const char* step) {
    std::vector<std::string> depths;
    for (long long code = min; code <= max; ++code) {
        depths.push_back(capabilitiesStripeDepthOf(code, blockSize));
        if (step != nullptr)
            env::Trace::traceDebugFormat("%s - stripeDepth: %s", step, depths.back().c_str());
    }
    return depths;
}

std::unique_ptr<cim::adap::CimInstance> capabilitiesToCopy(cim::prov::ProviderFacade* dispatcher, const char* key,
                                                           const cim::adap::CimObjectPath& path, const char* step) {
    Provider* self = dispatcher->getProvider(cim::adap::CimObjectPath(key));
    if (self == nullptr) {
        env::Trace::traceInfoFormat("%s: Provider not found", step);
        throw env::QelaException(step, 4, "Provider not found", __LINE__, __FILE__);
    }
    return self->getInstance(path);
}

std::string capabilitiesPropertyText(const cim::adap::CimInstance& instance, const std::string& name) {
    CimValue const value = instance.getProperty(name);
    return value.isNul() ? std::string() : value.getValue();
}

void writeMadeSettingOrigin(fwk::dtype::RepositoryObject& setting, const std::function<void(int, const std::string&)>& text,
                            const std::string& owner, long long drives, long long raidLevel, long long spanned,
                            const std::string& systemOid) {
    text(1, owner);
    setting.addAttribute(gattr::POOL_NUM_DRIVES, new fwk::dtype::IntegralValue(drives));
    setting.addAttribute(gattr::RAID_LEVEL, new fwk::dtype::IntegralValue(raidLevel));
    setting.addAttribute(gattr::POOL_IS_SPANNED, new fwk::dtype::IntegralValue(spanned));
    text(6, systemOid);
}

void traceCapabilitiesFailure(const char* step) {
    try {
        throw;
    } catch (const env::QelaException& e) {
        env::Trace::traceErrorFormat("%s - Caught QelaException, Code = %d, Message = %s", step, e.getErrorCode(),
                                     e.getErrorString().c_str());
    } catch (const std::exception& e) {
        env::Trace::traceErrorFormat("%s - Caught exception: %s", step, e.what());
    }
}

} // namespace cim::prov::smi13::dod::blockservices
