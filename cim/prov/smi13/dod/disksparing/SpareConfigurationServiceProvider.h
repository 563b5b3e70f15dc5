#ifndef CIM_PROV_SMI13_DOD_DISKSPARING_SPARECONFIGURATIONSERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKSPARING_SPARECONFIGURATIONSERVICEPROVIDER_H

// Provider of "QVK_SpareConfigurationService": one service per controller of every family, keyed
// by the controller's SAS address. Its methods make drives hot spares (global or dedicated to one
// drive group) and remove them, rebuild a drive, check and repair parity, copy data back from a
// spare, list the drives that could become spares, and start or configure the patrol read.
//
// The frame resolves the service's controller from the path's SystemName, refuses the methods the
// controller's family has not ("1") and answers every failure inside a method with "4" (ERROR
// "Caught QELA Exception....."); no method ends in a CIM error.
//
// Threads: no state of its own. A method copies what it needs under a read hold of its own and
// releases it before every controller operation (card commands and the controller's own update
// transactions); objects are kept valid by the request scope and found again by OID before a
// later command uses them.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Lasting.h"

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

namespace vxk::dtype {
class Controller;
class InternalController;
class PhysicalDrive;
class Pool;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::disksparing {

// What an instance shows of its controller.
struct SpareService {
    std::string sas;
    std::string systemClass;
};

// What the methods need of the service's controller, copied under one read hold.
struct SpareServiceTarget {
    vxk::dtype::Controller* controller = nullptr;      // kept by the request
    vxk::dtype::InternalController* system = nullptr;  // the controller's root object
    std::string sas;
    bool integrated = false;  // an integrated-RAID library family
    bool it = false;          // an initiator-target controller
};

// How a rebuild or a parity check answers a Target it cannot work on: whether a missing Target is
// traced, the check message of a drive found null, and the code for a drive in no redundancy set.
struct SpareTargetRule {
    bool traceMissing;
    const char* nullDrive;
    const std::string& notMember;
};

// One method call as the frame hands it to a body.
struct SpareCall {
    const SpareServiceTarget& target;
    const cim::adap::CimObjectPath& path;
    const std::string& lower;  // the method name lower-cased
    const std::string& sent;   // the method name as the client wrote it
    const cim::adap::CimPropertyMap& in;
    cim::adap::CimPropertyMap& out;
    const char* step;  // the frame's logger name
};

class SpareConfigurationServiceProvider : public base::ControllerRowProvider<SpareService> {
public:
    explicit SpareConfigurationServiceProvider(cim::prov::ProviderFacade* facade);
    ~SpareConfigurationServiceProvider() override;

    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    // ---- argument resolution (each takes a read hold of its own) ----
    // One drive per disk-extent reference, in order; empty when any reference is no disk extent
    // or names no drive. Any failure: CimException code 1 "pd not found".
    std::vector<vxk::dtype::PhysicalDrive*> getPdFromExtents(const std::vector<std::string>& extents);
    // One spare per reference, in order; empty when any is no disk extent or names no spare.
    // Failures pass on (a DeviceID without "_": env::QelaException code 4 "Invalid Object Path").
    std::vector<fwk::dtype::RepositoryObject*> getSparesFromExtents(const std::vector<std::string>& extents);
    // The pool with redundancy (raidLevel not 0) of the drive's own controller that holds it.
    bool isDriveMemberOfRedundancySet(fwk::dtype::RepositoryObject* drive, vxk::dtype::Pool*& pool);
    // The volumes that lie on the pool's first drive group, in query order (once per span there).
    std::vector<fwk::dtype::RepositoryObject*> getVdListfromPool(fwk::dtype::RepositoryObject* pool);

    // ---- method bodies ----
    cim::adap::CimValue assignSpares(const SpareCall& call);
    cim::adap::CimValue unassignSpares(const SpareCall& call);
    cim::adap::CimValue rebuildStorageExtent(const SpareCall& call);
    cim::adap::CimValue checkParity(const SpareCall& call);
    cim::adap::CimValue copyback(const SpareCall& call);

    cim::adap::CimValue getPatrolReadMode(const SpareCall& call);
    cim::adap::CimValue setPatrolReadMode(const SpareCall& call);
    cim::adap::CimValue checkStorageElement(const SpareCall& call);
    // Answers "0" with "DiskExtent" (the references of the drives that could become spares), or
    // the refusal; no failure leaves it (ERROR "Caught QELA Exception....." and "4").
    cim::adap::CimValue getAvailableSpareExtents(const SpareCall& call);

    // Texts of the available-spare-extents method.
    static inline const std::string& STORAGE_POOL = env::lastingText("Storage Pool");
    static inline const std::string& GET_AVAILABLE_SPARE_EXTENTS = env::lastingText("getavailablespareextents");
    static inline const std::string& REDUNDANCY_SET = env::lastingText("RedundancySet");
    static inline const std::string& DISK_EXTENT = env::lastingText("DiskExtent");
    // The drive-group reference of a global set: no pool holds it.
    static constexpr long long GLOBAL_ARRAY_REF = -1;

    // ---- helpers of the bodies ----
    // The controller root a patrol-read method's TargetElement names, which the method reads or
    // changes whichever controller's service was asked; null (ERROR `classTrace`) when it names no
    // controller-line controller instance.
    vxk::dtype::InternalController* patrolTarget(const SpareCall& call, const char* classTrace,
                                                 const char* controllerMessage);
    // The drive group `arrayRef` of the controller with `sas` (one or none). Caller holds the read lock.
    std::vector<fwk::dtype::RepositoryObject*> getArrayObjFromArrayRef(long long arrayRef, const std::string& sas,
                                                                       const char* context);
    // Whether the pool of `poolOid` holds drive group `arrayRef`. Caller holds the read lock.
    bool validatePool(const std::string& poolOid, long long arrayRef, const char* context);
    // The smallest coerced size of the drive group's drives on `system`; false when none resolves.
    bool getMinDiskCapacityFromArray(fwk::dtype::RepositoryObject* array, fwk::dtype::TopLevelSystem* system,
                                     long long& smallest, const char* context);
    // False when a member drive of the drive group has another interface than `drive`.
    bool isIOInterfaceValid(fwk::dtype::RepositoryObject* array, fwk::dtype::RepositoryObject* drive,
                            const char* context);
    // The pool of the drive group `arrayRef` of the controller with `sas`; null when none.
    vxk::dtype::Pool* getPoolFromArrayRef(long long arrayRef, const std::string& sas, const char* context);
    // The drive group `arrayRef` of that pool (one or none).
    std::vector<fwk::dtype::RepositoryObject*> getArrayListFromArrayRef(long long arrayRef, const std::string& sas,
                                                                        const char* context);
    // Whether a pool of the drive's controller that holds the drive keeps protection information.
    bool isDriveMemberPoolPIEnabled(fwk::dtype::RepositoryObject* drive);

protected:
    SpareService snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    using Body = cim::adap::CimValue (SpareConfigurationServiceProvider::*)(const SpareCall&);
    struct MethodRow {
        const char* name;
        bool refusedOnIntegrated;  // refused on the integrated-RAID families too (always on IT)
        const char* refusal;       // DEBUG "<refusal>" with the frame's name
        Body body;
        cim::prov::kit::Arguments arguments;  // what the method takes
    };
    static const MethodRow METHODS[];
    // The rows' signatures, in row order.
    static const cim::prov::kit::MethodSignatures SIGNATURES;

    SpareServiceTarget resolveTarget(const cim::adap::CimObjectPath& path, const char* step);
    // Fire the controller's spare requests, one per drive (spare) in order, up to the first refusal.
    bool fireMakeSpareOperation(const std::vector<vxk::dtype::PhysicalDrive*>& drives,
                                const std::vector<int>& arrayRefs, bool dedicated, const char* context);
    bool fireRemoveSpareOperation(const std::vector<fwk::dtype::RepositoryObject*>& spares, const char* context);
    // The job report of a started operation: "Job" (when `classWord` is set) and the method call
    // recorded on the job of `jobType` whose id is `jobId` (when there is one); answers `code`.
    cim::adap::CimValue reportJob(const SpareCall& call, const std::string& jobId, const char* classWord,
                                  const std::type_info& jobType, const std::string& code);
    // The drive a copyback parameter names through the disk extent provider `extents`; null when
    // the parameter is absent or NULL, names another class or no drive. A value that is not one
    // text fails as CimValue::getValue does.
    vxk::dtype::PhysicalDrive* copybackDrive(const SpareCall& call, cim::prov::InstanceProvider* extents,
                                             const char* name);
    // The drive the "Target" extent names on the service's own controller, with the pool of its
    // redundancy set in `pool`; null, with the method's answer in `answer` (after the traces `rule`
    // asks for), when there is no Target, it names no drive, the drive is in no redundancy set or
    // another controller's (tested in that order). A Target that is not one text fails as
    // CimValue::getValue does.
    vxk::dtype::PhysicalDrive* redundantTarget(const SpareCall& call, const SpareTargetRule& rule,
                                               vxk::dtype::Pool*& pool, cim::adap::CimValue& answer);
};

} // namespace cim::prov::smi13::dod::disksparing

#endif // CIM_PROV_SMI13_DOD_DISKSPARING_SPARECONFIGURATIONSERVICEPROVIDER_H
