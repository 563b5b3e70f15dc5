#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLVIEWPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLVIEWPROVIDER_H

// Provider of "QVK_StoragePoolView": every concrete pool of every controller as one flat instance
// of the pool (SP), its storage capabilities (SC) and its controller's configuration capabilities
// (SCC): identity, RAID geometry and sizes in bytes, the unassigned and parent pools it belongs to,
// redundancy defaults by RAID level, encryption and protection information, and the controller's
// cache-policy flags. Read-only, written on the provider kit over the stored objects; the pool's
// InstanceID is the storage pool provider's.
//
// An instance may end early, and is then answered with what it holds: after
// "SPStoragePool_InstanceID" when a pool's array is missing, after "SPPrimordial" when its
// controller has no Controller object or a controller-line pool's drive has no disk type. A pool
// that cannot be described (an attribute it lacks, a controller-line pool without drives) is left
// out of an enumeration with an ERROR trace, and fails a get. Sizes are counted in the pool's own
// block size.
//
// Threads: no state of its own; runs under the template's read hold.

#include "cim/prov/ProviderKit.h"

#include <cstdint>
#include <string>

namespace fwk::dtype {
class RepositoryObject;
} // namespace fwk::dtype

namespace vxk::dtype {
class Controller;
class PhysicalDrive;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

// What an instance shows of one pool.
struct PoolViewValues {
    // How far the instance is filled.
    enum Stage { IDENTITY, POOL, ALL };
    Stage stage = IDENTITY;
    std::string identity;  // "<SAS>_Storage Pool_<poolOid>"
    std::string sas;
    std::string name;
    std::string raidLevel;
    std::string stripeSize;
    std::string spanDepth;
    bool spanned = false;
    bool onSsd = false;
    std::string parent;    // "<SAS>_<disk type>"
    std::uint64_t total = 0;
    std::uint64_t consumed = 0;
    std::string affectedComponent;
    std::string capabilitiesPool;  // the storage pool provider's InstanceID of the pool
    std::string raidText;
    std::string drives;            // number of the pool's drives
    std::string singlePointOfFailure;
    std::string dataRedundancy;
    std::string packageRedundancy;
    std::string parityLayout;      // controller line only
    std::string encryption;        // controller line only
    std::string piType;            // controller line and integrated-RAID families 2 and 3
    std::string readPolicy;
    std::string writePolicy;
    std::string accessPolicy;
};

// The capacity of `blocks` of a pool of RAID level `raidLevel` with `drives` drives in `spans`
// spans, without the blocks of mirrors and parity. A parity level without data drives has none.
std::uint64_t usableBlocks(std::uint64_t blocks, long long raidLevel, long long drives, long long spans);

class StoragePoolViewProvider : public cim::prov::kit::RowProvider<PoolViewValues> {
public:
    explicit StoragePoolViewProvider(cim::prov::ProviderFacade* dispatcher);
    ~StoragePoolViewProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

    // The disk type of `drive` under the controller's drive-mixing rules; empty when they give
    // none. The last type that applies wins.
    static std::string getDiskType(vxk::dtype::Controller* controller, vxk::dtype::PhysicalDrive* drive);
    // The virtual disks of the controller line built on the pool's first array (a new list; the
    // objects stay the repository's).
    static cim::prov::kit::ObjectList getVdListfromPool(fwk::dtype::RepositoryObject* pool);

protected:
    // Every concrete pool; a controller-line pool only when one of its drives is stored.
    cim::prov::kit::ObjectList all() override;
    // The pool "<SAS>_Storage Pool_<poolOid>" names.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    PoolViewValues snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    PoolViewValues keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLVIEWPROVIDER_H
