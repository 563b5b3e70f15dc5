#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLPROVIDER_H

// Provider of "QVK_StoragePool": every concrete pool (one RAID array or a span of arrays) of every
// controller, with its capacity after redundancy, the worst state of the volumes on it, the
// primordial pool it was allocated from, and life-cycle indications for pool objects. Extrinsic
// methods: the supported size range, the free extents a new volume may use, and the write-cache
// policy of the drives behind the pool's volume.
//
// Written on the provider kit: its properties are rows over one pool snapshot, taken under the
// template's read hold (the pool's values are all stored ones, so what a snapshot shows is kept
// per pool until a commit, kit::KeptValues), its indications the kit's default hooks. Its key is
// read whole and split here, as the class always read it: the SAS address is the first word
// before "_Storage Pool", the pool OID what follows "_Storage Pool_".
//
// Threads: no state of its own. Instance operations run on request threads under the template's
// read lock, indication operations on the committing thread, methods on request threads without
// the read lock (the controller's SAS address look-up takes it, and it is not re-entrant); they
// copy what they need of the pool before any controller call.

#include "cim/prov/ProviderKit.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vxk::dtype {
class Controller;
class InternalController;
class PhysicalDrive;
class Pool;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

struct PoolDriveFacts;
struct PoolShown;

// What an instance shows of one concrete pool, copied under the read hold.
struct PoolValues {
    std::string sas;  // the SAS address of the controller's Controller object
    std::string poolOid;
    std::string name;
    // The others; only when the Controller object within the pool's controller was found and the
    // pool's disk type is one its mixing rules name.
    bool diskTypeKnown = false;
    std::string diskType;
    std::string totalSpace;
    std::string consumed;
    std::string remaining;
    std::optional<std::string> writeCachePolicy;  // of the first volume on the pool's arrays
    std::string status;
    std::vector<std::string> arrayRefs;
    std::optional<std::string> affectedComponent;  // a pool of one volume
};

class StoragePoolProvider : public cim::prov::kit::RowProvider<PoolValues>, public cim::prov::kit::LifecycleHooks {
public:
    static const std::string& HARD_DRIVE_WRITE_CACHE_POLICY; // "HardDriveWriteCachePolicy"

    explicit StoragePoolProvider(cim::prov::ProviderFacade* facade);
    ~StoragePoolProvider() override;
    StoragePoolProvider(const StoragePoolProvider&) = delete;
    StoragePoolProvider& operator=(const StoragePoolProvider&) = delete;

    // Return value as UINT32 text; failures inside the method become "4" (see the source).
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    // 1: a volume of the pool is not optimal; 0: one is and none before it was not; -1: no volume.
    int stateChanged(fwk::dtype::RepositoryObject* previous, cim::adap::CimPropertyMap& properties) override;

    // The primordial pool kind of `drive` on `controller` ("" when its kind is not distinguished).
    int getDiskType(vxk::dtype::Controller* controller, vxk::dtype::PhysicalDrive* drive, std::string& type);

    // Usable bytes of `value` blocks after redundancy; 0 when the drive count cannot hold the
    // level's redundancy (no drive, or fewer drives than the spans' parity drives).
    static std::uint64_t afterRedundancy(std::uint64_t value, long long raidLevel, std::uint64_t drives,
                                         std::uint64_t spans);

    // How many pool OIDs the look-ups by key keep now: only OIDs that named a stored pool, so
    // however many keys clients send that name none, this stays bounded by the stored pools.
    static std::size_t keptPoolOidCount();

    static long long calculateMinVolumeSize(int raidLevel, long long stripeSize, int driveCount, int spanCount);

    // What the methods need of one pool, copied out of the repository objects at once, so that
    // nothing later in the method reads an object a concurrent commit may have freed.
    struct PoolFacts {
        std::string poolOid;
        int raidLevel = -1;
        int driveCount = 0;
        int spanCount = 0;
        long long stripeCode = 0;
        bool controllerLine = true;
        bool hasArray = false;
        std::uint32_t controllerId = 0;
        vxk::dtype::InternalController* controller = nullptr; // top-level system: lives as long as the service
    };

protected:
    // Every pool that can be shown (a pool that cannot is left out with an ERROR trace).
    cim::prov::kit::ObjectList all() override;
    // The pools of `system` only that can be shown: a request within one controller (its
    // associations) lists its own pools, not every controller's.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    // The pool the InstanceID names, if it can be shown.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // A key names only what the listing lists.
    bool keysNameListedObjectsOnly() const override { return true; }
    PoolValues keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    PoolValues snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    int objectpath2RaidLevel(const cim::adap::CimObjectPath& settingPath);
    cim::adap::CimValue getAvailableExtents(const PoolFacts& pool);
    int getSupportedSizeRange(const PoolFacts& pool, int driveCount, int spanCount, long long stripeSize, int raidLevel,
                              std::string& maxText, std::string& minText);
    // False when the path names no pool now.
    bool readFacts(const cim::adap::CimObjectPath& path, PoolFacts& facts, const char* context);
    cim::adap::CimValue setHardDriveWriteCachePolicy(const cim::adap::CimObjectPath& path,
                                                     const std::string& methodName, const cim::adap::CimPropertyMap& in,
                                                     cim::adap::CimPropertyMap& out);
    // The pool passes the drive check (controller-line pools need a drive of theirs in the
    // repository); `why` says why not.
    bool isShown(fwk::dtype::RepositoryObject* object, const char* context, std::string& why);
    // The candidates that pass the drive check, of the controller whose SAS address is `wantedSas`
    // when it is not null.
    cim::prov::kit::ObjectList shownOf(cim::prov::kit::ObjectList candidates, const std::string* wantedSas);
    // What the drive check and the instance read of `pool`'s drives and of `controller`'s
    // inventory record, kept until a commit.
    std::shared_ptr<const PoolDriveFacts> driveFactsOf(vxk::dtype::InternalController* controller,
                                                       fwk::dtype::RepositoryObject* pool);
    // What the instance of `pool` (of `controller`) shows, worked out from stored objects: the
    // snapshot keeps it until a commit. Fails as the snapshot does.
    PoolShown poolShownOf(vxk::dtype::Pool* pool, vxk::dtype::InternalController* controller);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLPROVIDER_H
