#include "cim/prov/smi13/dod/blockservices/PottedStorageSettingProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/ControllerAttributes.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;

namespace {

const char* const RAID_WORD = "RAID";
const char* const CAPABILITIES_SUFFIX = "_Unassigned Storage Capabilities";
constexpr long long FLASH_CARD_FAMILY = 0x2000000;

// Controller attributes read here.
namespace ctrlattr = vxk::dtype::ctrlattr;

// Delta reservation and cache usage: set for every family, for the controller line only, or not.
enum Scope { NEVER, ALWAYS, CONTROLLER_LINE };

// The setting values of one level. Triples as the record holds them.
struct LevelRow {
    long long code;
    const char* name;          // in the InstanceID
    const char* cachingName;   // in the InstanceID when the controller has the caching module
    const char* elementName;
    const char* noSpof;
    const char* data[3];
    const char* package[3];
    Scope delta;
    const char* changeable;
    const char* stripeLength[3];
    const char* parity;
    Scope cache;
    const char* description;
};

const LevelRow LEVELS[] = {
    {0, "0", "0", "RAID0", "FALSE", {"1", "1", "1"}, {"0", "0", "0"}, CONTROLLER_LINE, "0", {"1", "1", "32"}, "",
     CONTROLLER_LINE,
     "RAID 0 is suitable for high performance with zero data redundancy. Choose this option only for non-critical "
     "data."},
    {1, "1", "1", "RAID1", "TRUE", {"2", "2", "2"}, {"1", "1", "1"}, CONTROLLER_LINE, "0", {"2", "2", "2"}, "",
     CONTROLLER_LINE,
     "RAID 1 provides disk mirroring which is suitable for high performance with the best data availability."},
    {5, "5", "5", "RAID5", "TRUE", {"1", "1", "1"}, {"1", "1", "1"}, ALWAYS, "0", {"3", "3", "32"}, "2", NEVER,
     "RAID 5 is suitable for multi-user environments (database or file system) with small I/O size and high "
     "proportion of read activity."},
    {6, "6", "6", "RAID6", "TRUE", {"1", "1", "1"}, {"2", "2", "2"}, ALWAYS, "0", {"3", "3", "32"}, "2", NEVER,
     "RAID 6 is suitable for environments requiring redundancy protection beyond RAID 5, but not requiring high write "
     "performance."},
    {10, "10", "10", "RAID10", "TRUE", {"2", "2", "2"}, {"1", "1", "1"}, ALWAYS, "0", {"2", "2", "32"}, "", NEVER,
     "RAID level 10 is a stripe of mirrors."},
    {18, "1E", "1E", "RAID1E", "TRUE", {"2", "2", "2"}, {"1", "1", "1"}, NEVER, "0", {"3", "3", "8"}, "", NEVER,
     "RAID 1E combines RAID 0's striping capabilities with RAID 1's mirroring protection."},
    {50, "50", "50", "RAID50", "TRUE", {"1", "1", "1"}, {"1", "1", "1"}, ALWAYS, "0", {"3", "3", "32"}, "2", NEVER,
     "RAID 50 combines the straight block-level striping of RAID 0 with distributed parity of RAID 5."},
    {60, "60", "60", "RAID60", "TRUE", {"1", "1", "1"}, {"2", "2", "2"}, ALWAYS, "0", {"3", "3", "32"}, "2", NEVER,
     "RAID 60 combines the straight block-level striping of RAID 0 with distributed double parity of RAID 6."},
    {200, "CacheRail_0", "VeltoCaching_0", "CacheRail_0", "FALSE", {"1", "1", "1"}, {"0", "0", "0"}, NEVER, "0",
     {"1", "1", "32"}, "", NEVER,
     "RAID 0 is suitable for high performance with zero data redundancy.Choose this option only for non-critical "
     "data. This is only applicable on SSD Drives."},
    {201, "CacheRail_1", "VeltoCaching_1", "CacheRail_1", "TRUE", {"2", "2", "2"}, {"1", "1", "1"}, NEVER, "0",
     {"2", "2", "2"}, "", NEVER,
     "RAID 1 provides disk mirroring suitable for high performance with the best data availability. This is only "
     "applicable on SSD Drives."},
    {205, "CacheRail_5", "CacheRail_5", "CacheRail_5", "TRUE", {"1", "1", "1"}, {"1", "1", "1"}, ALWAYS, "0",
     {"5", "3", "32"}, "2", NEVER,
     "RAID 5 is suitable for multi-user environments (database or file system) with small I/O size and high "
     "proportion of read activity. This is only applicable on SSD Drives."},
    {206, "CacheRail_1E", "VeltoCaching_1E", "CacheRail_1E", "", {"2", "", ""}, {"1", "", ""}, NEVER, "",
     {"3", "", ""}, "", NEVER,
     "RAID 1E combines RAID 0's striping capabilities with RAID 1's mirroring protection. This is only applicable on "
     "SSD Drives."},
    {207, "R1-EC", "R1-EC", "R1-EC", "TRUE", {"1", "1", "1"}, {"1", "1", "1"}, NEVER, "0", {"2", "2", "2"}, "", NEVER,
     "R1-EC is suitable for high performance with zero data redundancy.R1-EC use striping for read and mirroring for "
     "write. This is only applicable on onboard FLASH Module."},
};

const LevelRow* rowOf(long long code) {
    for (LevelRow const& row : LEVELS)
        if (row.code == code)
            return &row;
    return nullptr;
}

bool flag(vxk::dtype::Controller* controller, int key) {
    return controller->getValueAttributeInt(key) != 0;
}

// Whether the controller offers `code`; `enumerating` is false when a path asks for it.
bool offers(vxk::dtype::Controller* controller, long long code, bool enumerating) {
    bool const flashCard = controller->getValueAttributeInt(ctrlattr::LIBTYPE) == FLASH_CARD_FAMILY;
    switch (code) {
    case 0: return flag(controller, ctrlattr::RAID0);
    case 1: return flag(controller, ctrlattr::RAID1);
    case 5: return flag(controller, ctrlattr::RAID5);
    case 6: return flag(controller, ctrlattr::RAID6);
    case 10:
        if (flashCard && flag(controller, ctrlattr::TREAT_R1E_AS_R10))
            return controller->getValueAttributeInt(ctrlattr::RAID10_FLASH) == 1;
        return controller->getValueAttributeInt(ctrlattr::RAID10) == 1;
    case 18: return !flashCard && flag(controller, ctrlattr::RAID1E);
    case 50: return flag(controller, ctrlattr::RAID50);
    case 60: return flag(controller, ctrlattr::RAID60);
    case 200: return !enumerating || flag(controller, ctrlattr::CR0);
    case 201: return !enumerating || flag(controller, ctrlattr::CR1);
    case 205: return !enumerating || flag(controller, ctrlattr::CR5);
    case 206: return !enumerating || flag(controller, ctrlattr::CR1E);
    case 207: return !enumerating || flag(controller, ctrlattr::R1EC);
    default: return false;
    }
}

// The level code of a level name of the InstanceID.
long long levelOfName(const std::string& name) {
    if (name == "1E")
        return 18;
    if (name == "CacheRail_0" || name == "VeltoCaching_0")
        return 200;
    if (name == "CacheRail_1" || name == "VeltoCaching_1")
        return 201;
    if (name == "CacheRail_5")
        return 205;
    if (name == "CacheRail_1E" || name == "VeltoCaching_1E")
        return 206;
    if (name == "R1-EC")
        return 207;
    long long level = 0;
    std::istringstream in(name);
    in >> level;
    return in.fail() ? 0 : level;
}

// Block size times 2^exponent, as the stripe depth bounds are kept: truncated to 32 bits.
std::string stripeDepth(std::uint32_t blockSize, long long exponent) {
    double const bytes = static_cast<double>(blockSize) * std::pow(2.0, static_cast<double>(exponent));
    return std::to_string(static_cast<std::int32_t>(static_cast<long long>(bytes)));
}

// ---- rows ----

namespace kit = cim::prov::kit;
using namespace cim::prov::kit::types;
using Potted = PottedSettingValues;

constexpr char POTTED_LIST_CONTEXT[] = "PottedStorageSettingProvider::getMappedObjectList";

// An InstanceID is read up to " Default Storage Setting"; one without it names nothing (INFO), an
// absent one fails as an unchecked read does.
const kit::KeyCodec POTTED_KEY{"InstanceID", kit::KeyForm::BEFORE_SUFFIX, " Default Storage Setting",
                               {"Parsing of ObjectPath Failed", env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH,
                                kit::AbsentKey::FAILS}};

// Element `i` of a triple; `ifSet`: left out when empty.
template <std::size_t N>
kit::Reader<Potted> pottedOf(std::string (Potted::*member)[N], std::size_t i, bool ifSet = false) {
    return [member, i, ifSet](const Potted& p) -> kit::Value {
        std::string const& text = (p.*member)[i];
        return ifSet && text.empty() ? kit::Value() : kit::Value(text);
    };
}

// clang-format off
const kit::PropertyRow<Potted> POTTED_KEYS[] = {
    {"InstanceID", STRING, kit::text(&Potted::instanceId)},
};
const kit::PropertyRow<Potted> POTTED_PROPERTIES[] = {
    {"ElementName",                    STRING,  kit::text(&Potted::elementName)},
    {"NoSinglePointOfFailure",         BOOLEAN, kit::text(&Potted::noSinglePointOfFailure)},
    {"DataRedundancyGoal",             UINT16,  pottedOf(&Potted::dataRedundancy, 0)},
    {"DataRedundancyMax",              UINT16,  pottedOf(&Potted::dataRedundancy, 1)},
    {"DataRedundancyMin",              UINT16,  pottedOf(&Potted::dataRedundancy, 2)},
    {"PackageRedundancyGoal",          UINT16,  pottedOf(&Potted::packageRedundancy, 0)},
    {"PackageRedundancyMax",           UINT16,  pottedOf(&Potted::packageRedundancy, 1)},
    {"PackageRedundancyMin",           UINT16,  pottedOf(&Potted::packageRedundancy, 2)},
    {"DeltaReservationGoal",           UINT8,   pottedOf(&Potted::deltaReservation, 0, true)},
    {"DeltaReservationMax",            UINT8,   pottedOf(&Potted::deltaReservation, 1, true)},
    {"DeltaReservationMin",            UINT8,   pottedOf(&Potted::deltaReservation, 2, true)},
    {"ChangeableType",                 UINT16,  kit::text(&Potted::changeableType)},
    {"ExtentStripeLength",             UINT16,  pottedOf(&Potted::extentStripeLength, 0)},
    {"ExtentStripeLengthMax",          UINT16,  pottedOf(&Potted::extentStripeLength, 2)},
    {"ExtentStripeLengthMin",          UINT16,  pottedOf(&Potted::extentStripeLength, 1)},
    // The level's own parity layout, when it names one; every setting reports rotated parity
    // otherwise (the row further down).
    {"ParityLayout",                   UINT16,  [](const Potted& p) {
         return p.parityLayout == "1" || p.parityLayout == "2" ? kit::Value(p.parityLayout) : kit::Value(); }},
    {"UserDataStripeDepth",            UINT64,  pottedOf(&Potted::userDataStripeDepth, 0)},
    {"UserDataStripeDepthMax",         UINT64,  pottedOf(&Potted::userDataStripeDepth, 2)},
    {"UserDataStripeDepthMin",         UINT64,  pottedOf(&Potted::userDataStripeDepth, 1)},
    {"StorageCapabilities_InstanceID", STRING,  [](const Potted& p) -> kit::Value { return p.sasAddress + CAPABILITIES_SUFFIX; }},
    {"CacheUsage",                     UINT16,  pottedOf(&Potted::cacheUsage, 0, true)},
    {"ReadCacheUsage",                 UINT16,  pottedOf(&Potted::cacheUsage, 1, true)},
    {"WriteCacheUsage",                UINT16,  pottedOf(&Potted::cacheUsage, 2, true)},
    {"SystemName",                     STRING,  kit::text(&Potted::sasAddress)},
    {"Encryption",                     UINT16,  kit::text(&Potted::encryption)},
    {"Description",                    STRING,  kit::text(&Potted::description)},
    {"ParityLayout",                   UINT16,  kit::constant("2")},
    {"DataRedundancyDefault",          UINT16,  pottedOf(&Potted::dataRedundancy, 2)},
};
// clang-format on

const kit::ClassRows<Potted> POTTED_ROWS{"PottedStorageSettingProvider", "PottedStorageSetting", POTTED_KEY,
                                         kit::rows(POTTED_KEYS), kit::rows(POTTED_PROPERTIES)};

} // namespace

PottedStorageSettingProvider::PottedStorageSettingProvider(cim::prov::ProviderFacade* facade)
    : DetailProvider(facade, POTTED_ROWS, "PottedStorageSettingDetails Object is NULL") {}

PottedStorageSettingProvider::~PottedStorageSettingProvider() = default;

kit::ObjectList PottedStorageSettingProvider::all() {
    std::vector<PottedSettingValues> settings;
    dl::ObjectList controllers =
        dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Controller)));
    for (fwk::dtype::RepositoryObject* object : *controllers) {
        auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
        QVK_VERIFY(controller != nullptr, POTTED_LIST_CONTEXT, "Controller Object is NULL");
        callPopulator(controller, -1, settings);
    }
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    add(*result, std::move(settings));
    return result;
}

kit::ObjectList PottedStorageSettingProvider::byKey(const kit::ParsedKey& key) {
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const& id = key.head;
    std::string::size_type const raid = id.find(std::string(UNDERSCORE) + RAID_WORD);
    if (raid == std::string::npos) {
        env::Trace::traceInfoFormat("%s: Parsing of ObjectPath Failed", POTTED_LIST_CONTEXT);
        return result;
    }
    std::string const sas = id.substr(0, raid);
    std::string::size_type const space = id.find(' ', raid);
    if (space == std::string::npos)
        return result;
    long long const level = levelOfName(id.substr(space + 1));
    dl::ObjectList controllers =
        base::controllersBySasAddress(sas);
    if (controllers->empty()) {
        env::Trace::traceInfoFormat("%s: No matching controller object found", POTTED_LIST_CONTEXT);
        return result;
    }
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    QVK_VERIFY(controller != nullptr, POTTED_LIST_CONTEXT, "Controller Object is NULL");
    std::vector<PottedSettingValues> settings;
    callPopulator(controller, level, settings);
    add(*result, std::move(settings));
    return result;
}

void PottedStorageSettingProvider::callPopulator(vxk::dtype::Controller* controller, long long level,
                                                 std::vector<PottedSettingValues>& list) {
    for (LevelRow const& row : LEVELS) {
        if (level != -1 && level != row.code)
            continue;
        if (offers(controller, row.code, level == -1))
            populatePottedStorageSettingDetails(controller, list, row.code);
    }
}

void PottedStorageSettingProvider::populatePottedStorageSettingDetails(fwk::dtype::RepositoryObject* controller,
                                                                       std::vector<PottedSettingValues>& list,
                                                                       long long level) {
    env::FunctionLogger fl("PottedStorageSettingProvider::populatePottedStorageSettingDetails");
    LevelRow const* row = rowOf(level);
    if (row == nullptr)
        return;
    PottedSettingValues record;
    bool const cachingModuleNames = controller->getValueAttributeInt(ctrlattr::SSM_SUPPORT) == 1;
    record.sasAddress = controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS);
    record.instanceId = record.sasAddress + UNDERSCORE + RAID_WORD + SPACE +
                        (cachingModuleNames ? row->cachingName : row->name) + SPACE + DEFAULT_SETTING;
    std::uint32_t const blockSize = BLOCK_SIZE;
    record.userDataStripeDepth[0] = "65536";
    record.userDataStripeDepth[1] = stripeDepth(blockSize, controller->getValueAttributeInt(ctrlattr::STRIPE_MIN));
    record.userDataStripeDepth[2] = stripeDepth(blockSize, controller->getValueAttributeInt(ctrlattr::STRIPE_MAX));
    auto* internal = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(internal != nullptr, fl.name(), "InternalController Object is NULL");
    bool const controllerLine = internal->isQVController();
    if (controllerLine)
        record.encryption = NONE;
    record.elementName = row->elementName;
    record.noSinglePointOfFailure = row->noSpof;
    for (int i = 0; i < 3; ++i) {
        record.dataRedundancy[i] = row->data[i];
        record.packageRedundancy[i] = row->package[i];
        record.extentStripeLength[i] = row->stripeLength[i];
    }
    if (row->delta == ALWAYS || (row->delta == CONTROLLER_LINE && controllerLine))
        record.deltaReservation[0] = record.deltaReservation[1] = record.deltaReservation[2] = "100";
    if (row->cache == CONTROLLER_LINE && controllerLine) {
        record.cacheUsage[0] = "3";
        record.cacheUsage[1] = record.cacheUsage[2] = "2";
    }
    if (level == 10 && controller->getValueAttributeInt(ctrlattr::TREAT_R1E_AS_R10) != 0)
        record.extentStripeLength[0] = record.extentStripeLength[1] = "4";
    record.changeableType = row->changeable;
    record.parityLayout = row->parity;
    record.description = row->description;
    list.push_back(std::move(record));
}

void PottedStorageSettingProvider::do_cleanup(fwk::rep::RepositoryObjectList* list) {
    if (list != nullptr)
        for (fwk::dtype::RepositoryObject* object : *list)
            if (object != nullptr)
                env::Trace::traceInfoFormat("%s: Destructor for custom class called",
                                            "PottedStorageSettingDetails::~PottedStorageSettingDetails()");
    DetailProvider::do_cleanup(list);
}

} // namespace cim::prov::smi13::dod::blockservices
