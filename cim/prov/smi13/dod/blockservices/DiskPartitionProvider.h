#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_DISKPARTITIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_DISKPARTITIONPROVIDER_H

// Provider of "QVK_DiskPartition": one read-only instance per partition of each host disk that
// presents a volume or a drive, read from the host disk's partition table at every request through
// the controller object. All volume partitions are listed before all drive partitions. No
// repository object stands behind an instance: transient details objects carry each partition and
// are freed in do_cleanup. The partition tables are read with no repository lock held
// (ListsFromTheCard): the templates call getMappedObjectList before their read hold, and it takes
// its own holds around what it reads of the repository.
//
// Threads: stateless; the details objects belong to the request that made them.

#include "cim/prov/ListsFromTheCard.h"
#include "cim/prov/ProviderKit.h"
#include "vxk/dtype/InternalController.h"

#include <set>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

// One partition's values.
struct PartitionDetails {
    int emulationSupported = 0;  // 1: the controller supports emulated drives
    int emulatedBlockSize = 0;
    std::string systemName;      // the controller's SAS address
    std::string deviceId;        // the volume's target id, or "<enclosure>_<device>" of a drive
    std::string partitionIndex;  // its place in the host disk's table
    std::string name;            // the host disk's device name
    std::string bootable, numberOfBlocks, blockSize, classWord;
};

class DiskPartitionProvider : public cim::prov::kit::DetailProvider<PartitionDetails>,
                              public cim::prov::ListsFromTheCard {
public:
    explicit DiskPartitionProvider(cim::prov::ProviderFacade* facade);
    ~DiskPartitionProvider() override;

    // The partitions of the volumes and drives of one system (the tables are read before any hold).
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectListOfSystem(const fwk::dtype::OID& system) override;
    // Those of them whose StorageVolume_DeviceID is one of `values` (letter case aside): only
    // their volumes' and drives' tables are read. Null for another property.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectListRelatedBy(
        const std::string& property, const std::vector<std::string>& values, const fwk::dtype::OID& system) override;

    // Appends one details object per partition of `info` (index -1: all, else only that one) of
    // the volume or drive `object`. False when its controller has no inventory record. Under the
    // read hold; sends no card command.
    bool populatePartitionDetails(fwk::dtype::RepositoryObject* object, fwk::rep::RepositoryObjectList& list,
                                  const vxk::dtype::InternalController::_DiskPartitionInfo* info, long long index);

protected:
    // The partitions of every volume and drive, or of those a DeviceID names.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;

private:
    // Of the volumes and drives of `system` alone when it is set (every one when it is gone), and
    // of those whose StorageVolume_DeviceID `related` holds, lower-cased, when that is set too.
    cim::prov::kit::ObjectList partitions(const std::string* deviceId, const fwk::dtype::OID* system = nullptr,
                                          const std::set<std::string>* related = nullptr);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_DISKPARTITIONPROVIDER_H
