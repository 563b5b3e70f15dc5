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
// Written on the provider kit: its properties are rows over one volume snapshot, its methods one
// row each over a target snapshot, its lifecycle indications the kit's default hooks. The values
// only the card tells (the GUID with several high-availability nodes, the data the host wrote
// with write atomicity, and off the controller line the drives of the volume, one of which may
// have a full bad-block table) are asked once the read hold is released (readCard); an
// indication, built inside a commit's delivery, shows the stored values without them.
//
// Threads: no state of its own; instance operations run on request threads, the snapshot under
// the template's read hold and the card's questions after it, indication operations on the
// committing thread, methods on the request thread with no repository lock once the target
// snapshot is taken.

#include "cim/prov/ProviderKit.h"
#include "fwk/dtype/OID.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vxk::dtype {
class InternalController;
class VirtualDisk;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

// What an instance shows of one volume, copied under the read hold; the card's answers are added
// after it. Kept small: every listed volume keeps one until its instance is built.
struct VolumeValues {
    // Keys.
    std::string systemClass;  // empty for an initiator-target controller
    std::string sas;
    std::string targetId;
    // The properties every volume shows.
    std::string creationTime;  // DATETIME text
    std::string foregroundJob;
    std::string pool;
    std::string stripeDepth;
    std::string drives;
    std::string elementName;
    std::string blockSize;
    // The others; only when the controller's Controller object was found by its SAS address.
    bool inventoryFound = false;
    bool emulation = false;
    bool emulated = false;
    std::string size;
    std::string level;  // primary RAID level
    bool optimal = false;  // state 3
    std::string parityBlocks;  // empty for a level without
    std::string vpdName;
    bool ssdCache = false;
    bool ssdCacheSecond = false;
    std::string keelPath;
    bool cacheEnabled = false;
    bool ldCached = false;
    std::vector<std::string> status;
    std::vector<std::string> descriptions;
    std::vector<std::string> extentStatus;
    std::string health;
    bool exclusiveNotSupported = false;  // NonShareVD "1"
    bool highAvailability = false;       // more than one HA node
    std::string nonShared;
    std::string owned;
    bool haShared = false;  // HostAccessPolicy "Yes", else "No"
    std::string peerNoAccess;
    bool atomicity = false;
    std::string atomicityType;
    bool dlc = false;
    std::string dlcEnabled;
    // For the card's questions after the hold: the controller (found again by its OID) and,
    // off the controller line, whether the bad-block table of each of its drives is full (by
    // device id; nothing when the drive lacks the attribute).
    fwk::dtype::OID controller;
    bool askDrives = false;
    std::map<int, std::optional<long long>> badBlockFull;
    // The card's answers.
    std::optional<std::string> guid;
    std::optional<std::string> hostWritten;
};

// What a method needs of its volume, copied under the read hold.
struct VolumeTarget {
    fwk::dtype::OID oid;
    vxk::dtype::InternalController* controller;  // null when the volume has none (the method's check answers)
    long long targetId;
    long long ref;
    long long piType;
};

class StorageVolumeProvider : public cim::prov::kit::RowProvider<VolumeValues>, public cim::prov::kit::LifecycleHooks {
public:
    static const char* const STORAGEVOLUME;

    explicit StorageVolumeProvider(cim::prov::ProviderFacade* facade);
    ~StorageVolumeProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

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

protected:
    cim::prov::kit::ObjectList all() override;
    // The volumes of `system` only: a request within one controller (its associations) lists its
    // own volumes, not every controller's.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    // The volume of the target id after the first "_" of the DeviceID on the controller whose SAS
    // address is the SystemName (empty when the path has none); a DeviceID without "_" names
    // nothing, and no list is answered.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // The volumes of `system` with a span on an array of the pool a StoragePool_InstanceID
    // ("<SAS>_Storage Pool_<pool OID>") of `values` names; null for another property.
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;
    VolumeValues keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    VolumeValues snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    bool readsCard() const override { return true; }
    // The GUID and the host's written data, then off the controller line the volume's drives: a
    // drive whose bad-block table is full adds "7" ("NonRecoverableError") to the status. A
    // controller deleted meanwhile is not asked, and its values are left out.
    void readCard(VolumeValues& volume) override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEPROVIDER_H
