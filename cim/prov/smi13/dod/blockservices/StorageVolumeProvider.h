#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEPROVIDER_H

// Provider of "QVK_StorageVolume": one instance per logical drive (vxk::dtype::VirtualDisk) of
// every controller, with identity, layout, capacity, redundancy, cache flags, status and the
// high-availability, atomic-write and DLC properties; its life-cycle indications as a logical
// drive listener; and the methods that act on one volume (locate, default cache policy,
// initialisation, protection-information disable, high-availability sharing, bad-block clearing,
// secure erase start and stop).
//
// A volume that cannot be described is left out of enumerations with an ERROR trace, so one bad
// logical drive does not hide the others.
//
// Threads: no state of its own; instance operations run on request threads under the template's
// read lock, indication operations on the committing thread, methods on the request thread.

#include "cim/prov/IndicationProvider.h"
#include "cim/prov/InstanceProvider.h"

#include <string>

namespace vxk {
namespace dtype {
class InternalController;
class VirtualDisk;
} // namespace dtype
} // namespace vxk

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

class StorageVolumeProvider : public cim::prov::InstanceProvider, public cim::prov::IndicationProvider {
public:
    static const char* const STORAGEVOLUME;

    explicit StorageVolumeProvider(cim::prov::ProviderFacade* facade);
    ~StorageVolumeProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;
    bool skipsUnfillableObjects() const override { return true; }

    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;

    void populateIndicationEvent(fwk::dtype::OID oid, cim::adap::CimObjectPath& path,
                                 cim::adap::CimPropertyMap& properties, std::string& idText) override;
    void populateIndicationChangeEvent(fwk::dtype::RepositoryObject* previous,
                                       cim::adap::CimPropertyMap& properties) override;
    void registerAsListener() override;
    // 1: the volume left the optimal state; 0: it became optimal; -1: neither.
    int stateChanged(fwk::dtype::RepositoryObject* previous, cim::adap::CimPropertyMap& properties) override;
    static bool isGoodEvent(long long state) { return state == 3; }
    static bool isBadEvent(long long state) { return !isGoodEvent(state); }

    // The logical drive's creation time (firmware seconds) from bytes 8 to 11 of its VPD page 0x83.
    long long getLDCreationTime(fwk::dtype::RepositoryObject* object);

    using Method = cim::adap::CimValue (StorageVolumeProvider::*)(vxk::dtype::VirtualDisk*&,
                                                                  const cim::adap::CimPropertyMap&,
                                                                  cim::adap::CimPropertyMap&);
    cim::adap::CimValue setLocationIndicator(vxk::dtype::VirtualDisk*& volume, const cim::adap::CimPropertyMap& inArgs,
                                             cim::adap::CimPropertyMap& outArgs);
    cim::adap::CimValue setdefaultCachePolicy(vxk::dtype::VirtualDisk*& volume, const cim::adap::CimPropertyMap& inArgs,
                                              cim::adap::CimPropertyMap& outArgs);
    cim::adap::CimValue startInitialization(vxk::dtype::VirtualDisk*& volume, const cim::adap::CimPropertyMap& inArgs,
                                            cim::adap::CimPropertyMap& outArgs);
    cim::adap::CimValue setPIStateDisable(vxk::dtype::VirtualDisk*& volume, const cim::adap::CimPropertyMap& inArgs,
                                          cim::adap::CimPropertyMap& outArgs);
    cim::adap::CimValue ShareHAStorageVolume(vxk::dtype::VirtualDisk*& volume, const cim::adap::CimPropertyMap& inArgs,
                                             cim::adap::CimPropertyMap& outArgs);
    cim::adap::CimValue clearBadBlocks(vxk::dtype::VirtualDisk*& volume, const cim::adap::CimPropertyMap& inArgs,
                                       cim::adap::CimPropertyMap& outArgs);
    cim::adap::CimValue secureEraseStart(vxk::dtype::VirtualDisk*& volume, const cim::adap::CimPropertyMap& inArgs,
                                         cim::adap::CimPropertyMap& outArgs);
    cim::adap::CimValue secureEraseStop(vxk::dtype::VirtualDisk*& volume, const cim::adap::CimPropertyMap& inArgs,
                                        cim::adap::CimPropertyMap& outArgs);

private:
    // The status, high-availability and feature properties (after the cache flags).
    void populateStatusAttributes(cim::adap::CimPropertyMap& properties, vxk::dtype::VirtualDisk* volume,
                                  vxk::dtype::InternalController* controller, long long arrayRef);
};

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEPROVIDER_H
