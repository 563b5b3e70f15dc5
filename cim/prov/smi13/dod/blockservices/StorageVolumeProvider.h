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
// Written on the provider kit for its methods (one row each over a target snapshot) and its
// lifecycle indications (the kit's default hooks).
//
// Threads: no state of its own; instance operations run on request threads under the template's
// read lock, indication operations on the committing thread, methods on the request thread with
// no repository lock once the target snapshot is taken.

#include "cim/prov/IndicationProvider.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderKit.h"
#include "fwk/dtype/OID.h"

#include <string>

namespace vxk::dtype {
class InternalController;
class VirtualDisk;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

// What a method needs of its volume, copied under the read hold.
struct VolumeTarget {
    fwk::dtype::OID oid;
    vxk::dtype::InternalController* controller;  // null when the volume has none (the method's check answers)
    long long targetId;
    long long ref;
    long long piType;
};

class StorageVolumeProvider : public cim::prov::InstanceProvider, public cim::prov::kit::LifecycleHooks {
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
    // A volume of a family other than the controller line: the card names its drives once the read
    // hold is released, and a drive whose bad-block table is full adds "7" ("NonRecoverableError")
    // to the status populateNonKeyAttributes wrote. A volume of the controller line: the card's
    // GUID (more than one HA node) and host-written data (write atomicity), read after the hold.
    DeferredProperties deferNonKeyAttributes(fwk::dtype::RepositoryObject* object) override;
    bool skipsUnfillableObjects() const override { return true; }

    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;

    // 1: the volume left the optimal state; 0: it became optimal; -1: neither.
    int stateChanged(fwk::dtype::RepositoryObject* previous, cim::adap::CimPropertyMap& properties) override;
    static bool isGoodEvent(long long state) { return state == 3; }
    static bool isBadEvent(long long state) { return !isGoodEvent(state); }

    // The logical drive's creation time (firmware seconds) from bytes 8 to 11 of its VPD page 0x83.
    long long getLDCreationTime(fwk::dtype::RepositoryObject* object);

    // The method target of a mapped volume (under the read hold).
    VolumeTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request);
    // The methods, one row each (the source's VOLUME_METHODS).
    using Call = cim::prov::kit::MethodCall<VolumeTarget>;
    cim::adap::CimValue setLocationIndicator(Call& call);
    cim::adap::CimValue setdefaultCachePolicy(Call& call);
    cim::adap::CimValue startInitialization(Call& call);
    cim::adap::CimValue setPIStateDisable(Call& call);
    cim::adap::CimValue ShareHAStorageVolume(Call& call);
    cim::adap::CimValue clearBadBlocks(Call& call);
    cim::adap::CimValue secureEraseStart(Call& call);
    cim::adap::CimValue secureEraseStop(Call& call);

private:
    // The deferred card reads of a controller-line volume (none when its controller shows neither).
    DeferredProperties lineCardReads(vxk::dtype::VirtualDisk* volume, vxk::dtype::InternalController* controller);
    // The status, high-availability and feature properties (after the cache flags).
    void populateStatusAttributes(cim::adap::CimPropertyMap& properties, vxk::dtype::VirtualDisk* volume,
                                  vxk::dtype::InternalController* controller, long long arrayRef);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEPROVIDER_H
