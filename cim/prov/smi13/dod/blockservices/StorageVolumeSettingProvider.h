#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMESETTINGPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMESETTINGPROVIDER_H

// Provider of "QVK_StorageVolumeSetting": one read-only setting per logical drive, telling its RAID
// level by name, redundancy, stripe depth and length, cache policies and, on the card library's
// controllers, encryption, protection information and parity layout. Keys are built from, and
// resolved through, the storage volume provider of the same namespace.
//
// Threads: stateless; runs on request threads under the template's read lock.

#include "cim/prov/InstanceProvider.h"

#include <string>

namespace cim::prov::smi13::dod::blockservices {

class StorageVolumeSettingProvider : public cim::prov::InstanceProvider {
public:
    explicit StorageVolumeSettingProvider(cim::prov::ProviderFacade* facade);
    ~StorageVolumeSettingProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;

    // The volume's RAID level by name ("RAID 5", "Cache Rail RAID 1", "R1-EC", ...); a level
    // outside the table throws env::QelaException code 2 "Unknown RAID level".
    std::string getElementName(fwk::dtype::RepositoryObject* controller, fwk::dtype::RepositoryObject* volume);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMESETTINGPROVIDER_H
