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

#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ListsFromTheCard.h"
#include "fwk/dtype/Component.h"
#include "vxk/dtype/InternalController.h"

#include <string>

namespace cim::prov::smi13::dod::blockservices {

class DiskPartitionProvider : public cim::prov::InstanceProvider, public cim::prov::ListsFromTheCard {
public:
    // One partition's values; never handed to the repository.
    class PartitionDetails : public fwk::dtype::Component {
    public:
        PartitionDetails() : fwk::dtype::Component(fwk::dtype::OID(), false, nullptr) {}
        char const* getAttributeName(int) override { return nullptr; }
        fwk::dtype::Attribute* getAttributeByName(char const*) override { return nullptr; }

        int emulationSupported = 0;
        int emulatedBlockSize = 0;
        std::string blockSize;
        std::string systemName;
        std::string deviceId;
        std::string partitionIndex;
        std::string name;
        std::string bootable;
        std::string numberOfBlocks;
        std::string classWord;
    };

    explicit DiskPartitionProvider(cim::prov::ProviderFacade* facade);
    ~DiskPartitionProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;
    void do_cleanup(fwk::rep::RepositoryObjectList* list) override;

    // Appends one details object per partition of `info` (index -1: all, else only that one) of
    // the volume or drive `object`. False when its controller has no inventory record. Under the
    // read hold; sends no card command.
    bool populatePartitionDetails(fwk::dtype::RepositoryObject* object, fwk::rep::RepositoryObjectList& list,
                                  const vxk::dtype::InternalController::_DiskPartitionInfo* info, long long index);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_DISKPARTITIONPROVIDER_H
