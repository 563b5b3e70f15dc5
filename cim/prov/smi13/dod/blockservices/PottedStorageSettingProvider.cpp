#include "cim/prov/smi13/dod/blockservices/PottedStorageSettingProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/RequestDetails.h"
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
using PottedDetails = PottedStorageSettingProvider::PottedStorageSettingDetails;

namespace {

const char* const RAID_WORD = "RAID";
const char* const CAPABILITIES_SUFFIX = "_Unassigned Storage Capabilities";
constexpr long long FLASH_CARD_FAMILY = 0x2000000;

// Controller attributes read here.
namespace attr = vxk::dtype::ctrlattr;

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
    bool const flashCard = controller->getValueAttributeInt(attr::LIBTYPE) == FLASH_CARD_FAMILY;
    switch (code) {
    case 0: return flag(controller, attr::RAID0);
    case 1: return flag(controller, attr::RAID1);
    case 5: return flag(controller, attr::RAID5);
    case 6: return flag(controller, attr::RAID6);
    case 10:
        if (flashCard && flag(controller, attr::TREAT_R1E_AS_R10))
            return controller->getValueAttributeInt(attr::RAID10_FLASH) == 1;
        return controller->getValueAttributeInt(attr::RAID10) == 1;
    case 18: return !flashCard && flag(controller, attr::RAID1E);
    case 50: return flag(controller, attr::RAID50);
    case 60: return flag(controller, attr::RAID60);
    case 200: return !enumerating || flag(controller, attr::CR0);
    case 201: return !enumerating || flag(controller, attr::CR1);
    case 205: return !enumerating || flag(controller, attr::CR5);
    case 206: return !enumerating || flag(controller, attr::CR1E);
    case 207: return !enumerating || flag(controller, attr::R1EC);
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

PottedDetails* detailsOf(fwk::dtype::RepositoryObject* object, const char* context) {
    auto* details = dynamic_cast<PottedDetails*>(object);
    QVK_VERIFY(details != nullptr, context, "PottedStorageSettingDetails Object is NULL");
    return details;
}

void putIfSet(cim::adap::CimPropertyMap& properties, const char* name, const std::string& value,
              cim::adap::CimValueType type) {
    if (!value.empty())
        properties.emplace(name, CimValue(value, type));
}

} // namespace

PottedStorageSettingProvider::PottedStorageSettingDetails::~PottedStorageSettingDetails() {
    env::Trace::traceInfoFormat("%s: Destructor for custom class called",
                                "PottedStorageSettingDetails::~PottedStorageSettingDetails()");
}

PottedStorageSettingProvider::PottedStorageSettingProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade) {}

PottedStorageSettingProvider::~PottedStorageSettingProvider() = default;

std::string PottedStorageSettingProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "PottedStorageSetting";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> PottedStorageSettingProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("PottedStorageSettingProvider::getMappedObjectList");
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::list<fwk::dtype::RepositoryObject*>* list = result.get();
    try {
        if (path == nullptr) {
            dl::ObjectList controllers =
                dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Controller)));
            for (fwk::dtype::RepositoryObject* object : *controllers) {
                auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
                QVK_VERIFY(controller != nullptr, fl.name(), "Controller Object is NULL");
                callPopulator(controller, -1, &list);
            }
            return result;
        }
        std::string id = path->getKey(INSTANCEID).getValue();
        std::string::size_type const suffix = id.find(SPACE + DEFAULT_SETTING);
        if (suffix == std::string::npos) {
            env::Trace::traceInfoFormat("%s: Parsing of ObjectPath Failed", fl.name());
            return result;
        }
        id.erase(suffix);
        std::string::size_type const raid = id.find(std::string(UNDERSCORE) + RAID_WORD);
        if (raid == std::string::npos) {
            env::Trace::traceInfoFormat("%s: Parsing of ObjectPath Failed", fl.name());
            return result;
        }
        std::string const sas = id.substr(0, raid);
        std::string::size_type const space = id.find(' ', raid);
        if (space == std::string::npos)
            return result;
        long long const level = levelOfName(id.substr(space + 1));
        dl::ObjectList controllers =
            dl::objectsWithText(nullptr, sas, vxk::dtype::Controller::KEY_SAS_ADDRESS, typeid(vxk::dtype::Controller));
        if (controllers->empty()) {
            env::Trace::traceInfoFormat("%s: No matching controller object found", fl.name());
            return result;
        }
        auto* controller = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
        QVK_VERIFY(controller != nullptr, fl.name(), "Controller Object is NULL");
        callPopulator(controller, level, &list);
        return result;
    } catch (...) {
        do_cleanup(result.get());
        throw;
    }
}

void PottedStorageSettingProvider::callPopulator(vxk::dtype::Controller* controller, long long level,
                                                 std::list<fwk::dtype::RepositoryObject*>** list) {
    for (LevelRow const& row : LEVELS) {
        if (level != -1 && level != row.code)
            continue;
        if (offers(controller, row.code, level == -1))
            populatePottedStorageSettingDetails(controller, *list, row.code);
    }
}

bool PottedStorageSettingProvider::populatePottedStorageSettingDetails(fwk::dtype::RepositoryObject* controller,
                                                                       std::list<fwk::dtype::RepositoryObject*>* list,
                                                                       long long level) {
    env::FunctionLogger fl("PottedStorageSettingProvider::populatePottedStorageSettingDetails");
    LevelRow const* row = rowOf(level);
    if (row == nullptr)
        return true;
    auto record = std::make_unique<PottedDetails>();
    record->cachingModuleNames = controller->getValueAttributeInt(attr::SSM_SUPPORT) == 1;
    record->raidLevel = level;
    record->sasAddress = controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS);
    std::uint32_t const blockSize = BLOCK_SIZE;
    record->userDataStripeDepth[0] = "65536";
    record->userDataStripeDepth[1] = stripeDepth(blockSize, controller->getValueAttributeInt(attr::STRIPE_MIN));
    record->userDataStripeDepth[2] = stripeDepth(blockSize, controller->getValueAttributeInt(attr::STRIPE_MAX));
    auto* internal = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(internal != nullptr, fl.name(), "InternalController Object is NULL");
    bool const controllerLine = internal->isQVController();
    if (controllerLine)
        record->encryption = NONE;
    record->elementName = row->elementName;
    record->noSinglePointOfFailure = row->noSpof;
    for (int i = 0; i < 3; ++i) {
        record->dataRedundancy[i] = row->data[i];
        record->packageRedundancy[i] = row->package[i];
        record->extentStripeLength[i] = row->stripeLength[i];
    }
    if (row->delta == ALWAYS || (row->delta == CONTROLLER_LINE && controllerLine))
        record->deltaReservation[0] = record->deltaReservation[1] = record->deltaReservation[2] = "100";
    if (row->cache == CONTROLLER_LINE && controllerLine) {
        record->cacheUsage[0] = "3";
        record->cacheUsage[1] = record->cacheUsage[2] = "2";
    }
    if (level == 10 && controller->getValueAttributeInt(attr::TREAT_R1E_AS_R10) != 0)
        record->extentStripeLength[0] = record->extentStripeLength[1] = "4";
    record->changeableType = row->changeable;
    record->parityLayout = row->parity;
    record->description = row->description;
    list->push_back(record.release());
    return true;
}

void PottedStorageSettingProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                         fwk::dtype::RepositoryObject* object) {
    PottedDetails* details = detailsOf(object, "PottedStorageSettingProvider::populateKeyAttributes");
    LevelRow const* row = rowOf(details->raidLevel);
    QVK_VERIFY(row != nullptr, "PottedStorageSettingProvider::populateKeyAttributes",
               "PottedStorageSettingDetails Object is NULL");
    std::string const name = details->cachingModuleNames ? row->cachingName : row->name;
    properties.emplace(INSTANCEID, CimValue(details->sasAddress + UNDERSCORE + RAID_WORD + SPACE + name + SPACE +
                                                DEFAULT_SETTING,
                                            cim::adap::STRING));
}

void PottedStorageSettingProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                            fwk::dtype::RepositoryObject* object) {
    PottedDetails* d = detailsOf(object, "PottedStorageSettingProvider::populateNonKeyAttributes");
    using cim::adap::UINT16;
    properties.emplace(ELEMENTNAME, CimValue(d->elementName, cim::adap::STRING));
    properties.emplace(NOSINGLEPOINTOFFAILURE, CimValue(d->noSinglePointOfFailure, cim::adap::BOOLEAN));
    properties.emplace(DATAREDUNDANCYGOAL, CimValue(d->dataRedundancy[0], UINT16));
    properties.emplace(DATAREDUNDANCYMAX, CimValue(d->dataRedundancy[1], UINT16));
    properties.emplace(DATAREDUNDANCYMIN, CimValue(d->dataRedundancy[2], UINT16));
    properties.emplace(PACKAGEREDUNDANCYGOAL, CimValue(d->packageRedundancy[0], UINT16));
    properties.emplace(PACKAGEREDUNDANCYMAX, CimValue(d->packageRedundancy[1], UINT16));
    properties.emplace(PACKAGEREDUNDANCYMIN, CimValue(d->packageRedundancy[2], UINT16));
    putIfSet(properties, DELTARESERVATIONGOAL.c_str(), d->deltaReservation[0], cim::adap::UINT8);
    putIfSet(properties, DELTARESERVATIONMAX.c_str(), d->deltaReservation[1], cim::adap::UINT8);
    putIfSet(properties, DELTARESERVATIONMIN.c_str(), d->deltaReservation[2], cim::adap::UINT8);
    properties.emplace(CHANGEABLETYPE, CimValue(d->changeableType, UINT16));
    properties.emplace(EXTENTSTRIPELENGTH, CimValue(d->extentStripeLength[0], UINT16));
    properties.emplace(EXTENTSTRIPELENGTHMAX, CimValue(d->extentStripeLength[2], UINT16));
    properties.emplace(EXTENTSTRIPELENGTHMIN, CimValue(d->extentStripeLength[1], UINT16));
    if (d->parityLayout == "1" || d->parityLayout == "2")
        properties.emplace(PARITYLAYOUT, CimValue(d->parityLayout, UINT16));
    properties.emplace(USERDATASTRIPEDEPTH, CimValue(d->userDataStripeDepth[0], cim::adap::UINT64));
    properties.emplace(USERDATASTRIPEDEPTHMAX, CimValue(d->userDataStripeDepth[2], cim::adap::UINT64));
    properties.emplace(USERDATASTRIPEDEPTHMIN, CimValue(d->userDataStripeDepth[1], cim::adap::UINT64));
    properties.emplace("StorageCapabilities_InstanceID", CimValue(d->sasAddress + CAPABILITIES_SUFFIX, cim::adap::STRING));
    putIfSet(properties, CACHEUSAGE.c_str(), d->cacheUsage[0], UINT16);
    putIfSet(properties, READCACHEUSAGE.c_str(), d->cacheUsage[1], UINT16);
    putIfSet(properties, WRITECACHEUSAGE.c_str(), d->cacheUsage[2], UINT16);
    properties.emplace(SYSTEMNAME, CimValue(d->sasAddress, cim::adap::STRING));
    properties.emplace(ENCRYPTION, CimValue(d->encryption, UINT16));
    properties.emplace(DESCRIPTION, CimValue(d->description, cim::adap::STRING));
    // Every setting reports rotated parity; an earlier value of the level wins.
    properties.emplace(PARITYLAYOUT, CimValue(ROTATED_PARITY, UINT16));
    properties.emplace(DATAREDUNDANCYDEFAULT, CimValue(d->dataRedundancy[2], UINT16));
}

void PottedStorageSettingProvider::do_cleanup(fwk::rep::RepositoryObjectList* list) { base::freeRequestDetails(list); }

} // namespace cim::prov::smi13::dod::blockservices
