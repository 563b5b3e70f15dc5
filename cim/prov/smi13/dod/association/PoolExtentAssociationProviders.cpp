// The pool and extent associations: AllocatedFromStoragePool (space a pool or volume takes from
// its pool) and BasedOn (the extent composition, with the addresses of free regions).

#include "cim/prov/smi13/dod/association/AssociationProviders.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/smi13/dod/extentcomposition/FreeRegions.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::association {

using cim::adap::CimException;

namespace {

constexpr DefaultAssociationRow ALLOCATED_FROM_STORAGE_POOL_ROWS[] = {
    {"", "ParentStoragePool", "InstanceID", "StoragePool", "Parentstoragepool_InstanceID", "Antecedent", "Dependent"},
    {"", "IntegratedParentStoragePool", "InstanceID", "StoragePool", "ComputerSystem_Name", "Antecedent", "Dependent"},
    {"", "StoragePool", "InstanceID", "StorageVolume", "StoragePool_InstanceID", "Antecedent", "Dependent"},
};

constexpr DefaultAssociationRow BASED_ON_ROWS[] = {
    {"", "DiskExtent", "Tag", "ComponentExtent", "Tag", "Antecedent", "Dependent"},
    {"", "ComponentExtent", "ExtendedDeviceID", "StoragePoolCompositeExtent", "DeviceID", "Antecedent", "Dependent"},
    {"", "FreeExtent", "StoragePool_InstanceID", "StoragePoolCompositeExtent", "StoragePool_InstanceID", "Antecedent", "Dependent"},
};

constexpr MemberShape ALLOCATED_FROM_STORAGE_POOL =
    memberShape("AllocatedFromStoragePoolProvider", "AllocatedFromStoragePool", ALLOCATED_FROM_STORAGE_POOL_ROWS,
                GetInstanceShape::A, "getInstance", CimExceptionStep::TRACE_AND_RETHROW);
constexpr MemberShape BASED_ON = memberShape("BasedOnProvider", "BasedOn", BASED_ON_ROWS, GetInstanceShape::A,
                                             "getInstance", CimExceptionStep::TRACE_AND_RETHROW);

unsigned long long numberOf(const CimInstance& instance, const char* property) {
    return env::System::stringToUnsignedLongLong(instance.getProperty(property).getValue());
}

} // namespace

// ---------------------------------------------------------------- AllocatedFromStoragePool

AllocatedFromStoragePoolProvider::AllocatedFromStoragePoolProvider(ProviderFacade* dispatcher)
    : SpecificAssociationProvider(dispatcher, ALLOCATED_FROM_STORAGE_POOL) {}

void AllocatedFromStoragePoolProvider::addOwnProperties(CimInstance& instance, CimPropertyMap& properties) {
    std::unique_ptr<CimInstance> pool;
    std::unique_ptr<CimInstance> user;
    fetchEnds(instance, pool, user);
    // A volume consumes its whole size in bytes; a concrete pool reports what it consumes itself.
    unsigned long long const consumed =
        user->getClassName().find("Volume") != std::string::npos
            ? numberOf(*user, "NumberOfBlocks") * numberOf(*user, "BlockSize")
            : numberOf(*user, "StoragePool_SpaceConsumed");
    putProperty(properties, "SpaceConsumed", std::to_string(consumed), cim::adap::UINT64);
    putProperty(properties, "SpaceLimitWarningThreshold", "0", cim::adap::UINT16);
}

// ---------------------------------------------------------------- BasedOn

BasedOnProvider::BasedOnProvider(ProviderFacade* dispatcher) : SpecificAssociationProvider(dispatcher, BASED_ON) {}

std::unique_ptr<CimInstance> BasedOnProvider::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("BasedOnProvider::getInstance");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        // The same road as every other member: both ends must exist and form a pair of the rows,
        // so that a path answers exactly when the enumeration lists it.
        std::unique_ptr<CimInstance> instance = SpecificAssociationProvider::getInstance(path);
        if (instance == nullptr)
            throw CimException(fl.name(), cim::adap::CIM_STATUS_NOT_FOUND, "Object Path could not be resolved",
                               __LINE__, __FILE__);
        return instance;
    });
}

void BasedOnProvider::addOwnProperties(CimInstance& instance, CimPropertyMap& properties) {
    std::unique_ptr<CimInstance> antecedent;
    std::unique_ptr<CimInstance> dependent;
    fetchEnds(instance, antecedent, dependent);
    if (antecedent->getClassName().find("FreeExtent") == std::string::npos)
        return;
    // A free extent's DeviceID is "StoragePool_<pool OID>_<region index>".
    cim::adap::CimValue const* deviceIdValue = antecedent->findProperty("DeviceID");
    if (deviceIdValue == nullptr || deviceIdValue->isNul())
        return;
    std::string const deviceId = deviceIdValue->getValue();
    std::string::size_type const first = deviceId.find('_');
    std::string::size_type const last = deviceId.rfind('_');
    if (first == std::string::npos || last <= first)
        return;
    std::string const poolOid = deviceId.substr(first + 1, last - first - 1);
    for (extentcomposition::FreeRegion const& region : extentcomposition::freeRegionsOfPool(poolOid)) {
        if (antecedent->getProperty("StartingAddress").getValue() != std::to_string(region.startBlock))
            continue;
        // CIM addresses are inclusive: the ending address is the region's last block. A region
        // without blocks has none.
        if (region.numBlocks == 0)
            continue;
        putProperty(properties, "StartingAddress", std::to_string(region.startBlock), cim::adap::UINT64);
        putProperty(properties, "EndingAddress", std::to_string(region.startBlock + region.numBlocks - 1),
                    cim::adap::UINT64);
    }
}

} // namespace cim::prov::smi13::dod::association
