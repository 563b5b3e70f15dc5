#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONSERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONSERVICEPROVIDER_H

// Provider of "QVK_StorageConfigurationService": one service per controller of the controller-line
// library family, keyed by the controller's SAS address, carrying the extrinsic methods that
// create, change and remove the controller's pools and volumes. Written on the provider kit: the
// four keys are rows, the methods rows of a frame whose handlers find their own targets; each
// handler converts its failures as its method's own table says (the stretches differ, so the
// conversions are data of this provider, not one policy of the frame).
//
// Threads: no state of its own; requests run on many threads at once. A handler reads the
// repository under short read holds of its own and copies what it needs; no hold is kept across a
// controller operation (they send card commands or open update transactions), nor across another
// provider's getInstance (which takes its own hold). Pointers to stored objects stay readable for
// the request (its scope); after a controller operation the objects are found again by OID.
// The listener part is called on the committing thread and does nothing.

#include "cim/prov/ProviderKit.h"
#include "fwk/rep/RepositoryEventListener.h"
#include "vxk/dtype/InternalController.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace fwk::dtype {
class TopLevelSystem;
} // namespace fwk::dtype

namespace vxk::dtype {
class Controller;
class PhysicalDrive;
class Pool;
class StorageJobComponent;
class VirtualDisk;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

struct GoalValues;
struct CacheSettings;

// What a service instance shows of its controller.
struct ConfigurationService {
    std::string sas;
};

class StorageConfigurationServiceProvider : public cim::prov::kit::RowProvider<ConfigurationService>,
                                            public fwk::rep::RepositoryEventListener {
public:
    using Call = cim::prov::kit::MethodCall<cim::adap::CimObjectPath>;
    using Descriptor = vxk::dtype::InternalController::PoolDescriptor;

    explicit StorageConfigurationServiceProvider(cim::prov::ProviderFacade* facade);
    ~StorageConfigurationServiceProvider() override;

    // The service of the controller the path's Name names (of any family), with the request's host
    // and class name and its own keys. A Name that names no controller, or a path naming a key of
    // another value, answers CIM status 6 "Object Path could not be resolved".
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    // The method named (compared lower-cased); "1" for a name the service does not have. Only
    // cim::adap::CimException leaves it.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;
    // Without a path: the controller-line Controller records. With one: the Controller records of
    // the SAS address before "_StorageConfigurationService" in its Name (none without the suffix,
    // no list without a Name), empty when the path names a key of another value (the key rule); a
    // Name naming no controller fails the check "controller Object is NULL". New list, owned by the
    // caller; the caller holds the read lock.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;

    // Listener registration for volume changes ("VolumeCreation"); ListeningProvider calls both.
    void registerAsListener();
    void unregisterAsListener();

    // ---- method handlers (rows of the method frame) ----
    cim::adap::CimValue createOrModifyStoragePool(Call& call);
    cim::adap::CimValue deleteStoragePool(Call& call);
    cim::adap::CimValue returnToStoragePool(Call& call);
    cim::adap::CimValue clearConfiguration(Call& call);
    cim::adap::CimValue createOrModifyElementFromStoragePool(Call& call);
    cim::adap::CimValue createOrModifyElementFromElements(Call& call);
    cim::adap::CimValue rejoinMirror(Call& call);
    cim::adap::CimValue viewMirrorBreak(Call& call);
    cim::adap::CimValue attachCacherail(Call& call);
    cim::adap::CimValue enableOrDisableAtomicWrite(Call& call);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ConfigurationService snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The controller object of the service a method was invoked on, looked up under a read hold of
    // its own; null when the path's Name names no controller. The methods that hand the service's
    // controller an element's number (pool creation and change, the cache attachment) refuse with
    // "5" what names an element of another controller, which the service's controller would take
    // for its own namesake. The methods that send their command to the element's own controller
    // take an element of any controller, whichever service was asked: the volume creations (the
    // pool's controller), the rename and growth, ReturnToStoragePool, DeleteStoragePool,
    // RejoinMirror, ViewMirrorBreak and EnableOrDisableAtomicWrite.
    vxk::dtype::InternalController* serviceController(const cim::adap::CimObjectPath& path);

    // ---- pool creation and change ----
    // Both run without a read hold; results as their methods say (0, 5, 4 or a controller status).
    std::uint32_t createPool(vxk::dtype::InternalController* controller, const cim::adap::CimObjectPath& goal,
                             std::list<std::string>& extents, long long size, std::string& poolName,
                             std::string& poolId, bool cachingPool, bool r1ecPool);
    std::uint32_t modifyPool(const fwk::dtype::OID& poolOid, std::string& poolName,
                             const cim::adap::CimObjectPath& goal, const std::list<std::string>& extents,
                             std::string& jobId, bool& jobStarted);

    // ---- goal ----
    // The setting instance a goal names (its provider's getInstance; no read hold may be held).
    std::unique_ptr<cim::adap::CimInstance> settingInstance(const cim::adap::CimObjectPath& goal, const char* context,
                                                            const char* noProvider, const char* noInstance);
    // The RAID level of the goal for `driveCount` drives, -1 for none; see StorageConfigurationRules.
    int getRaidLevelFromGoal(vxk::dtype::InternalController* controller, const cim::adap::CimObjectPath& goal,
                             unsigned& spanCount, int driveCount);
    int getPITypeFromGeneratedSetting(const cim::adap::CimObjectPath& goal, std::string& piType);
    static void setStripeSizeForPool(unsigned long long stripeDepth, Descriptor& descriptor);
    std::string getEncryptionFromSetting(const cim::adap::CimObjectPath& goal);

    // ---- security ----
    // Takes its own read holds; no hold may be held.
    std::uint32_t makePoolAndVdSecure(const fwk::dtype::OID& poolOid, const fwk::dtype::OID& volumeOid);
    // The caller holds the read lock.
    static bool isDrivesFdeEnable(const std::list<std::string>& descriptors, vxk::dtype::InternalController* controller);
    static std::unique_ptr<fwk::rep::RepositoryObjectList> getVdListfromPool(fwk::dtype::RepositoryObject* pool);
    static void getDriveListFromPool(vxk::dtype::Pool* pool, fwk::rep::RepositoryObjectList& drives);

    // ---- request validation (the caller holds the read lock unless said otherwise) ----
    void getPoolObjectFromPath(vxk::dtype::Pool*& pool, const cim::adap::CimObjectPath& path);
    void getDriveObjectFromPath(vxk::dtype::PhysicalDrive*& drive, const cim::adap::CimObjectPath& path);
    // The drive a disk-extent path names; null after a trace (at ERROR when `error`) when the path
    // is of another class ("Invalid Input Paramer") or names no drive (`notFound`, a format taking
    // the context and the path). A text that is not a path fails as the path parser does.
    vxk::dtype::PhysicalDrive* driveOfExtent(const std::string& extent, const char* context, bool error,
                                             const char* notFound);
    // The pool a pool reference names; null after a trace when the path is of another class (ERROR
    // "Invalid input parameter \" Pool\".") or names no pool (DEBUG `notFound`, a format taking the
    // context and the path).
    vxk::dtype::Pool* poolOfReference(
        const cim::adap::CimObjectPath& path, const char* context,
        const char* notFound = "%s -  Pool object not found for the input parameter Pool: %s");
    std::uint32_t verifyInputParamsForCreateOrModifyPool(const cim::adap::CimPropertyMap& inArgs, std::string& elementName,
                                                         vxk::dtype::Pool*& pool, std::list<std::string>& extents,
                                                         cim::adap::CimObjectPath& goal, long long& size,
                                                         bool& newPool);
    int verifyPDAllowedInPool(const std::list<std::string>& extents);
    // Whether a pool request that passed its checks names only elements of the service's
    // controller `own`: the pool to change (of `poolSystem`, null for a new pool), every drive of
    // `extents`, the parent pool; and no drive twice nor one a pool already holds (the pool being
    // changed included). Else false after an ERROR trace naming what is wrong: a controller knows
    // its drives by device id alone, so another controller's drive would reach this one's
    // namesake, and a drive cannot be in two places of the card's configuration. Takes its own
    // read hold; no hold may be held.
    bool namesOnlyItsOwn(Call& call, fwk::dtype::TopLevelSystem* own, fwk::dtype::TopLevelSystem* poolSystem,
                         const std::list<std::string>& extents);
    // Takes its own read hold (it reads the controller's records from the card first); no hold may
    // be held.
    std::uint32_t verifySettingForPItypeSupport(const cim::adap::CimObjectPath& path,
                                                const cim::adap::CimPropertyMap& inArgs,
                                                const std::list<std::string>& extents);

    // ---- answers ----
    // The reference of a created or changed element (a pool by OID text, a job by id and class
    // suffix); writes the pool's TotalManagedSpace into `size`. Takes no hold for a pool's
    // instance (its provider does); the look-ups take their own.
    void getObjectPathFromOid(int elementType, const std::string& identifier, cim::adap::CimObjectPath& path,
                              std::string& size, const std::string& jobClassSuffix, const std::string& nameSpace,
                              int targetId, fwk::dtype::TopLevelSystem* system);

    // ---- volumes ----
    // A volume creation's first step, before any of its checks: the controller of the pool the
    // request names (by "InPool", or by the free extents of "InElements") takes in what its card
    // deleted by itself and has not reported yet (InternalController::takeInVolumesGoneFromCard),
    // so that the checks read the pool's space, extents and volumes as the card holds them, as in
    // a provider started over the same card. Nothing when the request names no stored pool (its
    // reader then refuses it); a failure is traced and leaves the repository as it was. Takes its
    // own read hold; no hold may be held.
    void takeInBeforeCreation(const cim::adap::CimPropertyMap& inArgs);
    // The same for a pool request of the service's own controller (`target`, the service's path)
    // that names a drive a stored pool holds: the drives a card's clear or deletion freed are
    // free to its checks, as after a start. A request over free drives reads no card.
    void takeInBeforePoolChange(const cim::adap::CimObjectPath& target, const cim::adap::CimPropertyMap& inArgs);
    // The request readers: 0 when the request passes, else 5 (4097: a size beyond the free
    // extent). They take their own read holds; no hold may be held.
    std::uint32_t verifyInputParamsForCreateOrModifyElementFromPool(const cim::adap::CimPropertyMap& inArgs,
                                                                    std::string& name, vxk::dtype::Pool*& pool,
                                                                    cim::adap::CimObjectPath& goal,
                                                                    cim::adap::CimObjectPath& theElement,
                                                                    long long& size, int& elementType);
    std::uint32_t verifyInputParamsForCreateOrModifyElementFromElements(const cim::adap::CimPropertyMap& inArgs,
                                                                        std::string& name, vxk::dtype::Pool*& pool,
                                                                        cim::adap::CimObjectPath& goal,
                                                                        unsigned int& freeExtentIndex, long long& size);
    // The caller holds the read lock.
    static bool isPoolDegraded(vxk::dtype::Pool* pool);
    // 0 when the goal fits the pool's capabilities, else 5. No hold may be held.
    std::uint32_t validateGoalParameter(const cim::adap::CimObjectPath& goal, vxk::dtype::Pool*& pool);
    static bool getValueFromPropertyMap(const cim::adap::CimPropertyMap& properties, const std::string& name,
                                        std::string& value);
    // Builds the volume on the controller: 0, or 4, 5, 4097. The caller took in what the card
    // deleted by itself before its checks (takeInBeforeCreation): the controller does not again.
    // No hold may be held (it sends commands).
    std::uint32_t createVolume(vxk::dtype::Pool* pool, long long size, int& targetId, std::string name,
                               CacheSettings cache, long long stripeSize, std::string& jobId,
                               unsigned int freeExtentIndex, int typeOfVolume);
    // The caller holds the read lock for these three.
    static long long getVolumeSize(long long size, vxk::dtype::Pool* pool);
    // The usable free blocks of a pool of one volume; -1 for a pool of two or more volumes, which
    // has no count, and for a layout without data drives. A pool without volumes throws.
    static long long getconsumableBlocksFromPool(vxk::dtype::Pool* pool);
    static vxk::dtype::Pool* getPoolFromVD(vxk::dtype::VirtualDisk* volume);
    // The rename or growth road of CreateOrModifyElementFromStoragePool.
    cim::adap::CimValue modifyVolume(Call& call, const cim::adap::CimObjectPath& element,
                                     const cim::adap::CimObjectPath& goal, const std::string& name, long long size,
                                     int elementType);
    // The job a volume method started: its class suffix and repository type, the method recorded on
    // it, the trace of its id and (or null) of the number of jobs found.
    struct VolumeJob {
        const char* suffix;
        const std::type_info* type;
        const char* methodName;
        const char* idTrace;
        const char* countTrace;
    };
    // The volume's answers ("Size", "TheElement", "Job") and the call recorded on its job.
    void answerVolume(Call& call, int targetId, const std::string& jobId, fwk::dtype::TopLevelSystem* system,
                      int elementType, const VolumeJob& job);
    // The job of `type` whose id is `jobId` (compared as text); the caller holds the read lock.
    static vxk::dtype::StorageJobComponent* jobById(const std::type_info& type, const std::string& jobId);

    bool m_Registered = false;  // set and cleared on the start-up / unload thread only
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONSERVICEPROVIDER_H
