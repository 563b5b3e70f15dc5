#include "cim/prov/smi13/dod/blockservices/StoragePoolCapabilitiesProvider.h"


#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/GeneratedStorageSettingProvider.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/serv/VexKtRepositoryIntf.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

#include <cctype>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;
using vxk::dtype::Pool;

namespace {

const char* const POOL_CAPABILITIES_SUFFIX = "_Storage Capabilities";
const char* const CAPABILITIES_TEXT = "Storage Capabilities";

// Controller attributes read here.
namespace capattr = vxk::dtype::ctrlattr;

// Redundancy of a concrete pool by its RAID level; every level not listed takes the last row.
struct RedundancyRow {
    long long level;
    const char* noSpof;
    const char* data;
    const char* package;
};
const RedundancyRow REDUNDANCY[] = {
    {0, "FALSE", "1", "0"}, {1, "TRUE", "2", "1"},  {6, "TRUE", "1", "2"},  {10, "TRUE", "2", "1"},
    {18, "TRUE", "2", "1"}, {60, "TRUE", "1", "2"}, {-1, "TRUE", "1", "1"},
};
RedundancyRow const& redundancyOf(long long level) {
    for (RedundancyRow const& row : REDUNDANCY)
        if (row.level == level)
            return row;
    return REDUNDANCY[sizeof(REDUNDANCY) / sizeof(REDUNDANCY[0]) - 1];
}

// The level's name in a generated volume setting's InstanceID; "" for a code without one.
struct LevelName {
    long long level;
    const char* name;
};
const LevelName LEVEL_NAMES[] = {{0, "0"}, {1, "1"}, {5, "5"}, {6, "6"}, {10, "10"}, {18, "1E"}, {50, "50"}, {60, "60"}, {207, "R1-EC"}};
std::string levelNameOf(long long level) {
    for (LevelName const& row : LEVEL_NAMES)
        if (row.level == level)
            return row.name;
    return "";
}

// The level text of StorageSetting_InstanceID, which names the predefined setting of the level.
std::string levelTextOf(long long level) {
    return level == 18 ? "1E" : std::to_string(level);
}

// Whether the object holds a scalar under `key` (getValueAttribute throws for a missing one).
bool hasValue(fwk::dtype::RepositoryObject* object, int key) {
    return dynamic_cast<fwk::dtype::ValueAttribute*>(object->getAttribute(key)) != nullptr;
}

CimValue capResult(const std::string& code) {
    return CimValue(code, cim::adap::UINT32);
}

namespace kit = cim::prov::kit;
using PoolCapabilitiesRow = kit::MethodRow<StoragePoolCapabilitiesProvider, StoragePoolCapabilitiesProvider::PoolFacts>;
const kit::MethodFrameRows POOL_CAPABILITIES_FRAME{"StoragePoolCapabilitiesProvider::executeMethod", "Pool not found", "4",
                                                   "1", CAPABILITIES_METHOD_FAILURE};
// clang-format off
const PoolCapabilitiesRow POOL_CAPABILITIES_METHODS[] = {
    {"createsetting",                "StoragePoolCapabilitiesProvider::createSetting",            kit::PASS_ON, &StoragePoolCapabilitiesProvider::createSetting},
    {"getsupportedstripedepths",     "StoragePoolCapabilitiesProvider::getSupportedStripeDepths", kit::PASS_ON, &StoragePoolCapabilitiesProvider::getSupportedStripeDepths},
    {"getsupportedstripedepthrange", "StoragePoolCapabilitiesProvider::executeMethod",            kit::PASS_ON, &StoragePoolCapabilitiesProvider::getSupportedStripeDepthRange},
};
// clang-format on
const kit::MethodFrame<StoragePoolCapabilitiesProvider, StoragePoolCapabilitiesProvider::PoolFacts>
    POOL_CAPABILITIES_RUNNER{POOL_CAPABILITIES_FRAME, kit::rows(POOL_CAPABILITIES_METHODS)};

vxk::dtype::Controller* inventoryOf(const std::string& sas) {
    dl::ObjectList found = dl::objectsWithText(nullptr, sas, vxk::dtype::Controller::KEY_SAS_ADDRESS,
                                               typeid(vxk::dtype::Controller));
    if (found->empty())
        return nullptr;
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(found->front());
    QVK_VERIFY(controller != nullptr, "StoragePoolCapabilitiesProvider", "controller Object is NULL");
    return controller;
}

} // namespace

StoragePoolCapabilitiesProvider::StoragePoolCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade) {}

StoragePoolCapabilitiesProvider::~StoragePoolCapabilitiesProvider() = default;

std::string StoragePoolCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "StoragePoolCapabilities";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> StoragePoolCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    if (path == nullptr)
        return dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Pool)));
    std::string id = path->getKey(INSTANCEID).getValue();
    std::string::size_type const at = id.find(POOL_CAPABILITIES_SUFFIX);
    if (at == std::string::npos)
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    id.erase(at, std::string(POOL_CAPABILITIES_SUFFIX).size());
    auto* pools = dynamic_cast<cim::prov::InstanceProvider*>(
        getDispatcher()->getProvider(cim::adap::CimObjectPath(env::VENDOR_STRING + "_StoragePool")));
    if (pools == nullptr)
        throw env::QelaException(1, "StoragePool provider not found", 0, "");
    cim::adap::CimPropertyMap keys;
    keys.emplace(INSTANCEID, CimValue(id, cim::adap::STRING));
    cim::adap::CimObjectPath const poolPath("", "", "", keys);
    return pools->getMappedObjectList(&poolPath);
}

std::string StoragePoolCapabilitiesProvider::poolInstanceId(fwk::dtype::RepositoryObject* pool) {
    auto* pools = dynamic_cast<cim::prov::InstanceProvider*>(
        getDispatcher()->getProvider(cim::adap::CimObjectPath(env::VENDOR_STRING + "_StoragePool")));
    if (pools == nullptr)
        throw env::QelaException(1, "StoragePool provider not found", 0, "");
    cim::adap::CimPropertyMap keys;
    pools->populateKeyAttributes(keys, pool);
    auto const found = keys.find(INSTANCEID);
    if (found == keys.end())
        throw env::QelaException(1, "StoragePool InstanceID not found", 0, "");
    return found->second.getValue();
}

void StoragePoolCapabilitiesProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                            fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StoragePoolCapabilitiesProvider::populateKeyAttributes");
    QVK_VERIFY(dynamic_cast<Pool*>(object) != nullptr, fl.name(), "Pool Object is NULL");
    properties.emplace(INSTANCEID, CimValue(poolInstanceId(object) + POOL_CAPABILITIES_SUFFIX, cim::adap::STRING));
}

void StoragePoolCapabilitiesProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                               fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StoragePoolCapabilitiesProvider::populateNonKeyAttributes");
    auto* pool = dynamic_cast<Pool*>(object);
    QVK_VERIFY(pool != nullptr, fl.name(), "Pool Object is NULL");
    std::string const poolId = poolInstanceId(pool);
    QVK_VERIFY(hasValue(pool, Pool::KEY_RAID_LEVEL), fl.name(), "RAID Level attribute is NULL");
    long long const level = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
    QVK_VERIFY(hasValue(pool, Pool::KEY_IS_SPANNED), fl.name(), "IsSpanned attribute is NULL");
    auto* drives = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_DRIVES));
    QVK_VERIFY(drives != nullptr, fl.name(), "Drives attribute is NULL for Pool: ", pool->toStr(0));
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, fl.name(), "InternalController Object is NULL");
    // Plain queries: this runs under the template's read lock, which is not re-entrant.
    std::string const sas = inventorySasAddress(controller);
    using cim::adap::BOOLEAN;
    using cim::adap::STRING;
    using cim::adap::UINT16;
    properties.emplace("StorageSetting_InstanceID", CimValue(sas + UNDERSCORE + "RAID" + SPACE + levelTextOf(level) + SPACE +
                                                              DEFAULT_SETTING,
                                                          STRING));
    properties.emplace("PottedSettingCapabilities_InstanceID ", CimValue("", STRING));
    properties.emplace(STORAGEPOOLINSTANCEID, CimValue(poolId, STRING));
    properties.emplace(ELEMENTNAME, CimValue(CAPABILITIES_TEXT, STRING));
    properties.emplace(CAPTION, CimValue(CAPABILITIES_TEXT, STRING));
    properties.emplace(DESCRIPTION, CimValue(CAPABILITIES_TEXT, STRING));
    RedundancyRow const& row = redundancyOf(level);
    properties.emplace(NOSINGLEPOINTOFFAILURE, CimValue(row.noSpof, BOOLEAN));
    properties.emplace(NOSINGLEPOINTOFFAILUREDEFAULT, CimValue(cim::adap::BOOLEAN_FALSE, BOOLEAN));
    for (const std::string* name : {&DATAREDUNDANCYMAX, &DATAREDUNDANCYMIN, &DATAREDUNDANCYDEFAULT})
        properties.emplace(*name, CimValue(row.data, UINT16));
    for (const char* name : {"PackageRedundancyMax", "PackageRedundancyMin", "PackageRedundancyDefault"})
        properties.emplace(name, CimValue(row.package, UINT16));
    properties.emplace(EXTENTSTRIPELENGTHDEFAULT,
                       CimValue(level == 1 ? std::string("1") : std::to_string(drives->numElements()), UINT16));
    properties.emplace(USERDATASTRIPEDEPTHDEFAULT, CimValue("65536", cim::adap::UINT64));
    vxk::dtype::Controller* inventory = inventoryOf(sas);
    if (inventory == nullptr) {
        env::Trace::traceInfoFormat("%s: No matching controller found", fl.name());
        throw cim::adap::CimException(fl.name(), 1, "controller not found", __LINE__, __FILE__);
    }
    if (controller->isQVController()) {
        long long state = 0;
        std::unique_ptr<std::list<vxk::dtype::VirtualDisk*>> volumes = getVdListfromPool(pool);
        if (!volumes->empty()) {
            QVK_VERIFY(volumes->front() != nullptr, fl.name(), "virtualDisk Object is NULL");
            state = volumes->front()->getValueAttributeInt(vxk::dtype::vdattr::ENCRYPTION_TYPE);
        } else {
            state = pool->getValueAttributeInt(Pool::KEY_ENCRYPTION);
        }
        std::string encryption = NONE;
        if (state == 1 || state == 2)
            encryption = SECURE;
        else if (inventory->getValueAttributeInt(capattr::SUPPORT_SECURITY) != 0)
            encryption = READY;
        properties.emplace(PARITYLAYOUTDEFAULT, CimValue(ROTATED_PARITY, UINT16));
        properties.emplace(ENCRYPTION, CimValue(encryption, UINT16));
        properties.emplace(PITYPE, CimValue(pool->getValueAttributeStr(Pool::KEY_PI_TYPE), cim::adap::UINT32));
    }
    if (controller->isIR2CtrlTLS() || controller->isIR3CtrlTLS())
        properties.emplace(PITYPE, CimValue(pool->getValueAttributeStr(Pool::KEY_PI_TYPE), cim::adap::UINT32));
    properties.emplace("SupportedReadCacheSettings", dl::uint16Array(inventory->getValueAttributeIntStr(capattr::READ_POLICY)));
    properties.emplace("SupportedWriteCacheSettings", dl::uint16Array(inventory->getValueAttributeIntStr(capattr::WRITE_POLICY)));
    properties.emplace("SupportedCacheUsageSettings", dl::uint16Array(inventory->getValueAttributeIntStr(capattr::ACCESS_POLICY)));
}

std::unique_ptr<std::list<vxk::dtype::VirtualDisk*>> StoragePoolCapabilitiesProvider::getVdListfromPool(
    fwk::dtype::RepositoryObject* pool) {
    env::FunctionLogger fl("StoragePoolCapabilitiesProvider::getVdListfromPool");
    auto result = std::make_unique<std::list<vxk::dtype::VirtualDisk*>>();
    auto* arrays = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_ARRAY_REF));
    QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
    fwk::dtype::CollectionIterator it = arrays->iterator();
    fwk::dtype::ValueAttribute* first = it.hasNext() ? it.nextValue() : nullptr;
    if (first == nullptr) {
        env::Trace::traceDebugFormat("%s: Pool has no Arrays", fl.name());
        return result;
    }
    std::string const arrayRef = first->getStrValue(false);
    dl::ObjectList volumes = dl::ownedList(vxk::serv::VexKtRepositoryIntf::getAllObjectsByControllerType(
        vxk::dtype::Controller::LIBTYPE_QV, typeid(vxk::dtype::VirtualDisk)));
    for (fwk::dtype::RepositoryObject* object : *volumes) {
        auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
        QVK_VERIFY(volume != nullptr, fl.name(), "vd Object is NULL");
        auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(volume->getAttribute(vxk::dtype::VirtualDisk::KEY_SPAN));
        if (spans == nullptr)
            continue;
        bool const spanned = volume->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_SPAN_DEPTH) > 1;
        fwk::dtype::CollectionIterator tuples = spans->iterator();
        while (tuples.hasNext()) {
            fwk::dtype::TupleAttribute* tuple = tuples.nextTuple();
            if (tuple != nullptr && tuple->getValueAttribute(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID) != nullptr &&
                tuple->getStrValue(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID) == arrayRef)
                result->push_back(volume);
            if (!spanned)
                break;
        }
    }
    return result;
}

StoragePoolCapabilitiesProvider::PoolFacts StoragePoolCapabilitiesProvider::target(fwk::dtype::RepositoryObject* object,
                                                                                    kit::Request&) {
    // Everything the methods use of the pool is copied at once: the event thread may delete it
    // once the hold is released.
    const char* const name = "StoragePoolCapabilitiesProvider::executeMethod";
    PoolFacts facts;
    auto* pool = dynamic_cast<Pool*>(object);
    QVK_VERIFY(pool != nullptr, name, "Pool Object is NULL");
    QVK_VERIFY(hasValue(pool, Pool::KEY_RAID_LEVEL), name, "RAID Level attribute is NULL");
    facts.raidLevel = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
    auto* drives = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_DRIVES));
    QVK_VERIFY(drives != nullptr, name, "Drives attribute is NULL");
    facts.driveCount = static_cast<unsigned>(drives->numElements());
    QVK_VERIFY(hasValue(pool, Pool::KEY_POOL_OID), name, "Pool OID attribute is NULL");
    facts.poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
    QVK_VERIFY(hasValue(pool, Pool::KEY_IS_SPANNED), name, "IsSpanned attribute is NULL");
    facts.isSpanned = pool->getValueAttributeInt(Pool::KEY_IS_SPANNED);
    facts.spanDepth = hasValue(pool, Pool::KEY_SPAN_DEPTH) ? pool->getValueAttributeInt(Pool::KEY_SPAN_DEPTH) : 0;
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, name, "InternalController object is NULL");
    facts.controller = controller;
    facts.systemOid = capabilitiesOidTextOf(controller);
    facts.controllerLine = controller->isQVController();
    facts.sas = inventorySasAddress(controller);
    dl::ObjectList inventories = dl::objectsWithInt(nullptr, controller->getControllerId(), dl::ctrlattr::CONTROLLER_ID,
                                                    typeid(vxk::dtype::Controller));
    applyBlockSize(controller, pool);
    facts.blockSize = BLOCK_SIZE;
    facts.hasInventory = !inventories->empty();
    if (facts.hasInventory) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(inventories->front()) != nullptr, name,
                   "Controller Object is NULL");
        facts.stripeMin = inventories->front()->getValueAttributeInt(capattr::STRIPE_MIN);
        facts.stripeMax = inventories->front()->getValueAttributeInt(capattr::STRIPE_MAX);
    }
    return facts;
}

CimValue StoragePoolCapabilitiesProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                        const std::string& methodName,
                                                        const cim::adap::CimPropertyMap& in,
                                                        cim::adap::CimPropertyMap& out) {
    return POOL_CAPABILITIES_RUNNER.run(*this, path, methodName, in, out);
}

// Not offered: the answer names the method to use instead.
CimValue StoragePoolCapabilitiesProvider::getSupportedStripeDepthRange(Call& call) {
    env::Trace::traceDebugFormat("%s - Unsupported method - %s, Use GetSupportedStripeDepths instead", call.name,
                                 call.method);
    return capResult(RETURN_USE_OTHER_METHOD);
}

CimValue StoragePoolCapabilitiesProvider::createSetting(Call& call) {
    PoolFacts const& pool = call.target;
    const char* const name = call.name;
    // The number of the last setting this provider named; names in use are skipped.
    static std::uint32_t settingId = 0;
    std::string settingType;
    if (!GeneratedStorageSettingProvider::readSettingType(call.inArgs, settingType))
        return capResult(RETURN_INVALID_PARAMETER);
    // A level the pool does not record cannot be stored as one a later goal would read.
    if (pool.raidLevel < 0) {
        env::Trace::traceErrorFormat("%s: pool has no RAID level (%lld)", name, pool.raidLevel);
        return capResult(RETURN_FAILED);
    }
    if (pool.spanDepth <= 0) {
        env::Trace::traceErrorFormat("%s: pool has no span depth", name);
        return capResult(RETURN_FAILED);
    }
    std::unique_ptr<cim::adap::CimInstance> capabilities =
        capabilitiesToCopy(getDispatcher(), "storagepoolcapabilities", *call.path, name);
    if (capabilities == nullptr)
        return capResult(RETURN_FAILED);
    std::string const data = capabilitiesPropertyText(*capabilities, DATAREDUNDANCYDEFAULT);
    std::string const package = capabilitiesPropertyText(*capabilities, "PackageRedundancyDefault");
    std::string const noSpof = capabilitiesPropertyText(*capabilities, NOSINGLEPOINTOFFAILUREDEFAULT);
    std::string const lengthText =
        pool.raidLevel == 1 ? std::to_string(pool.driveCount) : capabilitiesPropertyText(*capabilities, EXTENTSTRIPELENGTHDEFAULT);
    std::string const stripeLength = std::to_string(env::System::stringToUnsignedInt(lengthText) /
                                                    static_cast<std::uint32_t>(pool.spanDepth));
    std::string const depth = capabilitiesPropertyText(*capabilities, USERDATASTRIPEDEPTHDEFAULT);
    std::string const encryption = capabilitiesPropertyText(*capabilities, ENCRYPTION);
    std::string const parity = capabilitiesPropertyText(*capabilities, PARITYLAYOUTDEFAULT);
    // PIType goes wherever the capabilities show it, so that the listing of the setting finds it.
    bool const hasPiType = !capabilities->getProperty(PITYPE).isNul();
    std::string const piType = capabilitiesPropertyText(*capabilities, PITYPE);
    capabilities.reset();

    std::string const stem =
        pool.sas + UNDERSCORE + ELEMENT_NAME_STRING + UNDERSCORE + "RAID " + levelNameOf(pool.raidLevel) + UNDERSCORE;
    cim::adap::CimObjectPath const created = GeneratedStorageSettingProvider::storeMadeSetting(
        settingId, stem, pool.controller, settingType, getDispatcher()->getNameSpace(),
        [&](fwk::dtype::RepositoryObject& setting, const GeneratedStorageSettingProvider::SettingText& text) {
            writeMadeSettingOrigin(setting, text, pool.poolOid, pool.driveCount, pool.raidLevel, pool.isSpanned,
                                   pool.systemOid);
            for (int key : {9, 10, 11})
                text(key, data);
            for (int key : {12, 13, 14})
                text(key, package);
            text(8, noSpof);
            for (int key : {19, 20, 21})
                text(key, stripeLength);
            if (pool.controllerLine) {
                text(22, parity);
                text(29, encryption);
            }
            if (hasPiType)
                text(30, piType);
            for (int key : {23, 25, 24})
                text(key, depth);
        });
    call.outArgs.emplace(NEWSETTING, CimValue(created.toStr(false), cim::adap::REF));
    return capResult(RETURN_SUCCESS);
}

CimValue StoragePoolCapabilitiesProvider::getSupportedStripeDepths(Call& call) {
    PoolFacts const& pool = call.target;
    if (capabilitiesRefuseInputs(call.inArgs, call.name))
        return capResult(RETURN_INVALID_PARAMETER);
    QVK_VERIFY(pool.hasInventory, call.name, "Controller List is NULL");
    std::vector<std::string> const depths =
        capabilitiesStripeDepthsOf(pool.stripeMin, pool.stripeMax, static_cast<double>(pool.blockSize), nullptr);
    call.outArgs.emplace("StripeDepths", CimValue(depths, cim::adap::UINT64));
    return capResult(RETURN_SUCCESS);
}

} // namespace cim::prov::smi13::dod::blockservices
