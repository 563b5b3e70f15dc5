#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"

#include "cim/prov/KeptValues.h"
#include "cim/prov/Request.h"
#include "cim/prov/smi13/DodConstant.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/UtilDtype.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <sstream>
#include <utility>

namespace cim::prov::smi13::dod::diskdrivelite {

ObjectList allDrives() {
    return ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
}

ObjectList drivesNamedIn(fwk::dtype::TopLevelSystem* system, const std::vector<std::string>& values, bool tags,
                         const std::function<bool(fwk::dtype::RepositoryObject*)>& keep) {
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (std::string const& value : values) {
        std::string sas;
        long long enclosure = 0;
        long long device = 0;
        if (!(tags ? parseLongDriveKey(value, sas, enclosure, device) : parseDeviceIdKey(value, enclosure, device)))
            continue;
        ObjectList drives = objectsWithInt(system, device, pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
        for (fwk::dtype::RepositoryObject* drive : *drives)
            if (drive->getValueAttributeInt(pdattr::ENCL_DEVICE_ID) == enclosure && keep(drive) &&
                std::find(found->begin(), found->end(), drive) == found->end())
                found->push_back(drive);
    }
    return found;
}

ObjectList volumesWithTarget(fwk::dtype::TopLevelSystem* system, const std::string& target) {
    auto none = std::make_unique<fwk::rep::RepositoryObjectList>();
    if (target.empty() || target.size() > 18 || target.find_first_not_of("0123456789") != std::string::npos ||
        (target.size() > 1 && target[0] == '0'))
        return none;
    ObjectList volumes = objectsWithInt(system, std::stoll(target), vxk::dtype::VirtualDisk::KEY_TARGET_ID,
                                        typeid(vxk::dtype::VirtualDisk));
    volumes->remove_if([](fwk::dtype::RepositoryObject* volume) { return volume->isDeleted(); });
    return volumes;
}

ObjectList objectsNumberedAtEnd(fwk::dtype::TopLevelSystem* system, const std::set<std::string>& values, int key,
                                const std::type_info& type) {
    std::map<fwk::dtype::OID, fwk::dtype::RepositoryObject*> found;
    for (std::string const& value : values) {
        std::string const number = value.substr(value.rfind('_') + 1);
        if (number.empty() || number.size() > 18 || number.find_first_not_of("0123456789") != std::string::npos ||
            (number.size() > 1 && number[0] == '0'))
            continue;
        ObjectList const named = objectsWithInt(system, std::stoll(number), key, type);
        for (fwk::dtype::RepositoryObject* object : *named)
            if (!object->isDeleted())
                found.emplace(object->getOID(), object);
    }
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (auto const& entry : found)
        list->push_back(entry.second);
    return list;
}

std::set<std::string> poolOidsNamedBy(const std::vector<std::string>& poolInstanceIds, bool* allNamePools) {
    static const std::string& MARK = env::lastingText("_Storage Pool_");
    std::set<std::string> pools;
    if (allNamePools != nullptr)
        *allNamePools = true;
    for (std::string const& id : poolInstanceIds) {
        std::string::size_type const at = id.find(MARK);
        if (at != std::string::npos)
            pools.insert(cim::adap::toLowerAscii(id.substr(at + MARK.size())));
        else if (allNamePools != nullptr)
            *allNamePools = false;
    }
    return pools;
}

bool poolsNamedWithin(const std::string& property, const char* pooled, const std::vector<std::string>& values,
                      const fwk::dtype::OID& system, bool allNamePools, fwk::dtype::TopLevelSystem*& owner,
                      std::set<std::string>& pools) {
    if (cim::adap::toLowerAscii(property) != pooled)
        return false;
    owner = dynamic_cast<fwk::dtype::TopLevelSystem*>(fwk::rep::RepositoryQueryIntf::getInstance(system, false));
    bool named = true;
    pools = poolOidsNamedBy(values, &named);
    return owner != nullptr && (named || !allNamePools);
}

namespace {

// A system's pools or arrays by their pool OID, lower-cased: each one's place in the listing and its
// OID. One without a pool OID is in none: no pool OID names it.
struct PoolOidPlaces {
    std::map<std::string, std::vector<std::pair<std::size_t, fwk::dtype::OID>>> byPoolOid;
};

PoolOidPlaces poolOidPlacesOf(fwk::dtype::TopLevelSystem* system, bool arrays) {
    PoolOidPlaces places;
    int const key = arrays ? vxk::dtype::Array::KEY_POOL_OID : vxk::dtype::Pool::KEY_POOL_OID;
    ObjectList const listed = ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(
        system, arrays ? typeid(vxk::dtype::Array) : typeid(vxk::dtype::Pool)));
    std::size_t at = 0;
    for (fwk::dtype::RepositoryObject* object : *listed) {
        std::optional<std::string> poolOid;
        {
            fwk::dtype::RepositoryObject::ScalarReads reads(*object);
            poolOid = textIfScalar(reads, key);
        }
        if (poolOid)
            places.byPoolOid[cim::adap::toLowerAscii(*poolOid)].emplace_back(at, object->getOID());
        ++at;
    }
    return places;
}

} // namespace

ObjectList poolsOrArraysNamed(fwk::dtype::TopLevelSystem* system, const std::set<std::string>& pools, bool arrays) {
    // By the system's OID and whether the arrays are meant.
    static auto& kept = env::lastingObject<cim::prov::kit::KeptValues<std::pair<fwk::dtype::OID, bool>, PoolOidPlaces>>();
    std::shared_ptr<const PoolOidPlaces> const places =
        kept.get(std::make_pair(system->getOID(), arrays), [system, arrays]() { return poolOidPlacesOf(system, arrays); });
    std::vector<std::pair<std::size_t, fwk::dtype::OID>> named;
    for (std::string const& pool : pools) {
        auto const found = places->byPoolOid.find(pool);
        if (found != places->byPoolOid.end())
            named.insert(named.end(), found->second.begin(), found->second.end());
    }
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    auto objects = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (auto const& entry : named)
        if (fwk::dtype::RepositoryObject* object = cim::prov::kit::RequestScope::resolve(entry.second))
            objects->push_back(object);
    return objects;
}

vxk::dtype::PhysicalDrive* asDrive(fwk::dtype::RepositoryObject* object, const char* context,
                                   const char* message) {
    auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(object);
    QVK_VERIFY(drive != nullptr, context, message);
    return drive;
}

vxk::dtype::InternalController* controllerOf(fwk::dtype::RepositoryObject* object,
                                             const char* context, const char* message) {
    vxk::dtype::InternalController* controller =
        object == nullptr ? nullptr
                          : dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, context, message);
    return controller;
}

bool readEraseArguments(const cim::adap::CimPropertyMap& inArgs, const char* context, std::uint32_t& type,
                        std::uint8_t (&patterns)[2]) {
    auto const eraseType = inArgs.find("EraseType");
    if (eraseType == inArgs.end()) {
        env::Trace::traceDebugFormat("%s: Parameter eraseType not found", context);
        return false;
    }
    if (eraseType->second.isNul()) {
        env::Trace::traceDebugFormat("%s: Parameter eraseType is Null", context);
        return false;
    }
    type = env::System::stringToUnsignedInt(eraseType->second.getValue());
    if (type != 0 && type != 1 && type != 2 && type != 128) {
        env::Trace::traceDebugFormat("%s: Parameter eraseType is Wrong", context);
        return false;
    }
    const char* const patternNames[2] = {"ErasePatternA", "ErasePatternB"};
    for (int i = 0; i < 2; ++i) {
        auto const found = inArgs.find(patternNames[i]);
        if (found == inArgs.end() || found->second.isNul())
            continue;
        std::string const& text = found->second.getValue();
        if (text.size() > 8 || text.find_first_not_of("01") != std::string::npos) {
            env::Trace::traceDebugFormat("%s: Parameter %s is wrong", context, patternNames[i]);
            return false;
        }
        patterns[i] = static_cast<std::uint8_t>(fwk::utl::UtilDtype::binaryTodecimal(text));
    }
    return true;
}

ObjectList controllerRecordsOf(vxk::dtype::InternalController* controller) {
    long long const id = controller->getControllerId();
    ObjectList records = objectsWithInt(controller, id, ctrlattr::CONTROLLER_ID, typeid(vxk::dtype::Controller));
    if (records->empty())
        records = objectsWithInt(nullptr, id, ctrlattr::CONTROLLER_ID, typeid(vxk::dtype::Controller));
    return records;
}

std::string sasAddressOf(vxk::dtype::InternalController* controller) {
    return sasAddressOf(controller, cim::prov::kit::Request::current());
}

const std::string& sasAddressOf(vxk::dtype::InternalController* controller, cim::prov::kit::Request& request) {
    return request.text(controller->getOID(), cim::prov::kit::SLOT_SAS_ADDRESS, [controller]() {
        ObjectList const records = controllerRecordsOf(controller);
        auto* record = records->empty() ? nullptr : dynamic_cast<vxk::dtype::Controller*>(records->front());
        QVK_VERIFY(records->empty() || record != nullptr, "diskdrivelite::sasAddressOf", "dynamic cast on Controller failed");
        return record == nullptr ? std::string() : record->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS);
    });
}

vxk::dtype::Controller* inventoryBySas(const std::string& sas, const char* context) {
    fwk::dtype::RepositoryObject* filed =
        cim::prov::kit::Request::current().object(sas, cim::prov::kit::SLOT_INVENTORY, [&]() -> fwk::dtype::RepositoryObject* {
            ObjectList found = base::controllersBySasAddress(sas);
            if (found->empty())
                return nullptr;
            auto* controller = dynamic_cast<vxk::dtype::Controller*>(found->front());
            QVK_VERIFY(controller != nullptr, context, "controller Object is NULL");
            return controller;
        });
    return dynamic_cast<vxk::dtype::Controller*>(filed);
}

namespace {
constexpr int DRIVE_SLOT_DLC_ENABLED = cim::prov::kit::SLOT_PROVIDER + 20;
} // namespace

bool dlcEnabledOf(vxk::dtype::InternalController* controller) {
    return cim::prov::kit::Request::current().text(controller->getOID(), DRIVE_SLOT_DLC_ENABLED, [controller]() {
        return std::string(controller->isDLCEnabled() != 0 ? "1" : "0");
    }) == "1";
}

std::string shortDriveId(fwk::dtype::RepositoryObject* drive) {
    fwk::dtype::RepositoryObject::ScalarReads reads(*drive);
    std::string const enclosure = reads.text(pdattr::ENCL_DEVICE_ID);
    return enclosure + "_" + reads.text(pdattr::REF_DEVICE_ID);
}

std::string longDriveId(const std::string& sas, fwk::dtype::RepositoryObject* drive) {
    return sas + "_" + shortDriveId(drive);
}

std::string driveTagOf(fwk::dtype::RepositoryObject* object, const char* context) {
    vxk::dtype::PhysicalDrive* drive = asDrive(object, context, "PhysicalDrive Object is NULL");
    return longDriveId(sasAddressOf(controllerOf(drive, context, "InternalController Object is NULL")), drive);
}

std::optional<std::string> textIfScalar(fwk::dtype::RepositoryObject::ScalarReads& reads, int key) {
    // The text of a scalar is its every kind's: only a missing or non-scalar key fails to read.
    if (!reads.has(key))
        return std::nullopt;
    return reads.text(key);
}

std::optional<long long> integerIfScalar(fwk::dtype::RepositoryObject::ScalarReads& reads, int key) {
    if (!reads.has(key))
        return std::nullopt;
    try {
        return reads.integer(key);
    } catch (const env::QelaException&) {
        return std::nullopt;  // a scalar of another kind
    }
}

void readTwoNumbers(const std::string& first, const std::string& second, long long& a, long long& b) {
    std::stringstream stream;
    stream << first;
    a = 0;
    if (!(stream >> a))
        a = 0;
    stream.clear();
    stream << second;
    b = 0;
    if (!(stream >> b))
        b = 0;
}

bool parseDeviceIdKey(const std::string& text, long long& enclosure, long long& device) {
    std::string::size_type const underscore = text.find('_');
    if (underscore == std::string::npos)
        return false;
    readTwoNumbers(text.substr(0, underscore), text.substr(underscore + 1), enclosure, device);
    return true;
}

ObjectList driveByDeviceIdKey(const cim::prov::kit::ParsedKey& key, const char* context,
                              const std::function<bool(vxk::dtype::InternalController*, std::string&)>& nameOf) {
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    long long enclosure = 0;
    long long device = 0;
    if (!parseDeviceIdKey(key.head, enclosure, device))
        return result;
    std::string const systemName = key.path->getKey(SYSTEMNAME).getValue();
    ObjectList drives = objectsWithInt(nullptr, device, pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    for (fwk::dtype::RepositoryObject* object : *drives) {
        vxk::dtype::PhysicalDrive* drive = asDrive(object, context, "PhysicalDrive Object is NULL");
        if (drive->getValueAttributeInt(pdattr::ENCL_DEVICE_ID) != enclosure)
            continue;
        std::string name;
        if (!nameOf(controllerOf(drive, context, "QuorvanHBA Object is NULL"), name))
            continue;
        if (name == systemName) {
            result->push_back(drive);
            break;
        }
    }
    return result;
}

bool parseLongDriveKey(const std::string& text, std::string& sas, long long& enclosure,
                       long long& device) {
    std::string::size_type const last = text.rfind('_');
    if (last == std::string::npos || last == 0)
        return false;
    std::string::size_type const middle = text.rfind('_', last - 1);
    if (middle == std::string::npos)
        return false;
    sas = text.substr(0, middle);
    readTwoNumbers(text.substr(middle + 1, last - middle - 1), text.substr(last + 1), enclosure, device);
    return true;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> driveByLongKey(const std::string& text, const char* context) {
    std::string sas;
    long long enclosure = 0;
    long long device = 0;
    if (!parseLongDriveKey(text, sas, enclosure, device))
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    return driveAt(sas, enclosure, device, context);
}

std::vector<vxk::dtype::InternalController*> systemsOwningSasAddress(const std::string& sasAddress) {
    std::vector<vxk::dtype::InternalController*> systems = base::systemsBySasAddress(sasAddress);
    systems.erase(std::remove_if(systems.begin(), systems.end(),
                                 [&sasAddress](vxk::dtype::InternalController* system) {
                                     return sasAddressOf(system) != sasAddress;
                                 }),
                  systems.end());
    return systems;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> driveAt(const std::string& sas, long long enclosure, long long device,
                                                        const char* context) {
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    // Only the controllers whose own address it is can hold the drive: their systems' indexes are
    // asked, never every controller's.
    for (vxk::dtype::InternalController* system : systemsOwningSasAddress(sas)) {
        ObjectList drives = objectsWithInt(system, device, pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
        for (fwk::dtype::RepositoryObject* object : *drives) {
            vxk::dtype::PhysicalDrive* drive = asDrive(object, context, "PhysicalDrive Object is NULL");
            if (drive->getValueAttributeInt(pdattr::ENCL_DEVICE_ID) != enclosure)
                continue;
            result->push_back(drive);
            return result;
        }
    }
    return result;
}

void parseCapabilitiesKey(const std::string& text, std::string& sas, int& enclosure, int& device) {
    // From the right: the device part after the last "_", the enclosure part before it.
    std::string::size_type const last = text.rfind('_');
    std::string const rest = last == std::string::npos ? text : text.substr(0, last);
    std::string const deviceText = last == std::string::npos ? text : text.substr(last + 1);
    std::string::size_type const middle = rest.rfind('_');
    sas = middle == std::string::npos ? rest : rest.substr(0, middle);
    std::string const enclosureText = middle == std::string::npos ? rest : rest.substr(middle + 1);
    enclosure = env::System::stringToInt(enclosureText);
    device = env::System::stringToInt(deviceText);
}

std::string operationalStatusOf(long long predFailCount, long long fwState) {
    if (predFailCount > 0)
        return fwState == 17 ? "6" : "5";
    if (fwState == 16)
        return "10";
    if (fwState == 17 || fwState == 1)
        return "6";
    return "2";
}

std::string healthStateOf(long long fwState) {
    switch (fwState) {
    case 0:
    case 2:
    case 24:
        return HEALTHSTATE_OK;
    case 20:
    case 32:
        return HEALTHSTATE_DEGRADED_WARNING;
    case 1:
        return HEALTHSTATE_MINOR_FAILURE;
    case 16:
        return HEALTHSTATE_MAJOR_FAILURE;
    case 17:
        return HEALTHSTATE_CRITICAL_FAILURE;
    default:
        return "";
    }
}

std::string availabilityOf(long long fwState) {
    switch (fwState) {
    case 24:
        return "3";
    case 20:
    case 32:
        return "10";
    case 0:
        return "19";
    case 1:
        return "15";
    default:
        return "1";
    }
}

std::uint32_t blockSizeOf(const std::string& userDataBlockSize) {
    return userDataBlockSize == "0" || userDataBlockSize == "512" ? 512u : 4096u;
}

std::string maxMediaSizeOf(long long rawSize, std::uint32_t blockSize) {
    return std::to_string(rawSize * static_cast<long long>(blockSize) / 1000);
}

cim::adap::CimValue uint16Array(const std::string& value) {
    return cim::adap::CimValue(std::vector<std::string>{value}, cim::adap::UINT16);
}

cim::adap::CimValue capabilitiesOf(fwk::dtype::RepositoryObject* drive) {
    return uint16Array(drive->getValueAttributeInt(pdattr::FDE_CAPABLE) != 0 ? ENCRYPTION_CAPABLE : UNKNOWN);
}

cim::adap::CimValue fdeSecurityOf(fwk::dtype::RepositoryObject* drive) {
    struct Flag {
        int key;
        const std::string& value;
    };
    Flag const flags[] = {{pdattr::FDE_ENABLED, FDE_ENABLED},
                          {pdattr::SECURED, SECURED},
                          {pdattr::LOCKED, KEY_WARNING},
                          {pdattr::FOREIGN_LOCK, FOREIGN_KEY}};
    std::vector<std::string> values;
    fwk::dtype::RepositoryObject::ScalarReads reads(*drive);
    for (Flag const& flag : flags)
        if (reads.integer(flag.key) != 0)
            values.push_back(flag.value);
    if (values.empty())
        values.push_back(THREE);
    return cim::adap::CimValue(values, cim::adap::UINT16);
}

bool isGoodDriveState(long long fwState) {
    return fwState == 0 || fwState == 2 || fwState == 20 || fwState == 24;
}

} // namespace cim::prov::smi13::dod::diskdrivelite
