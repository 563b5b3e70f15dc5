#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDSTORAGECONFIGURATIONSERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDSTORAGECONFIGURATIONSERVICEPROVIDER_H

// Provider of "QVK_IntegratedStorageConfigurationService": one configuration service per
// integrated-RAID controller, keyed by the controller's SAS address. Its methods create a pool of
// whole unconfigured drives (recorded only in the repository until a volume is made in it), create
// a volume in a pool or in one free extent (with its initialisation job), delete a volume or a pool
// with its volumes, and clear the controller's configuration. The controller object does the work;
// this class checks the requests and answers them.
//
// Threads: no state of its own besides the pool-creation mutex, which makes the pool limit, the
// name check and the creation one step. Methods copy the controller under one read hold, take a
// read hold per further look-up step and release it before another provider's template operation
// or a controller operation.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationSupport.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace vxk::dtype {
class Controller;
class InternalController;
class PhysicalDrive;
class Pool;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

// What the methods need of the service's controller, copied under one read hold.
struct IntegratedServiceTarget {
    vxk::dtype::Controller* controller = nullptr;       // kept by the request
    vxk::dtype::InternalController* system = nullptr;   // the controller's root object
    std::string sas;
    std::uint32_t controllerId = 0;
    long long maxArrays = 0;
    long long libtype = 0;
    bool withPI = false;  // an IR2 or IR3 controller
};

// How the service and its pool creation answer a failure: a CimException or any other
// env::QelaException answers "4" (traced at ERROR and DEBUG), anything else leaves as CIM
// status 1 "unexpected exception".
inline constexpr cim::prov::kit::FailurePolicy IR_FAILURE_ANSWERS_4 = cim::prov::kit::catching()
                                                                          .cimAt(env::TRACE_ERROR)
                                                                          .qelaAt(env::TRACE_DEBUG)
                                                                          .otherAt(env::TRACE_DEBUG)
                                                                          .answering("4")
                                                                          .otherAs("unexpected exception");

class IntegratedStorageConfigurationServiceProvider : public base::ControllerSasProvider {
public:
    explicit IntegratedStorageConfigurationServiceProvider(cim::prov::ProviderFacade* facade);
    ~IntegratedStorageConfigurationServiceProvider() override;

    // Return code as UINT32; a failure inside answers "4".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    using Target = IntegratedServiceTarget;

    // ---- pools ----
    cim::adap::CimValue createOrModifyStoragePool(const Target& target, const cim::adap::CimPropertyMap& in,
                                                  cim::adap::CimPropertyMap& out);
    // 0, 5 or 4097; collects the name, the drives (in InExtents order), the extent texts and the goal.
    int verifyInputParamsForCreateOrModifyPool(const cim::adap::CimPropertyMap& in, std::string& poolName,
                                               std::vector<vxk::dtype::PhysicalDrive*>& drives,
                                               std::vector<std::string>& extentPaths,
                                               cim::adap::CimObjectPath& goalPath);
    // The stripe-size code of a stripe depth in bytes; 7 (64 KiB) for a depth that has none.
    static std::uint32_t getStripeSize(std::uint32_t depth);
    // 0 when the goal's protection-information type may be used on the controller and drives, else 5.
    int verifySettingForPItypeSupport(const Target& target, const cim::adap::CimPropertyMap& in,
                                      const std::vector<std::string>& extentPaths);
    // The goal's protection-information type as text: a generated setting's ("0" when it has none),
    // "0" for any other goal.
    void getPITypeFromGeneratedSetting(const cim::adap::CimObjectPath& goalPath, std::string& piType);
    // The drive a disk-extent path names, or null.
    void getDriveObjectFromPath(vxk::dtype::PhysicalDrive*& drive, const cim::adap::CimObjectPath& path);

    // ---- volumes ----
    // 0 valid, 1 the pool is degraded, 5 invalid, 4097 too large; fills the pool, the goal, the size
    // in bytes and the goal's stripe depth.
    int verifyInputParamsForCreateVolume(const Target& target, const cim::adap::CimPropertyMap& in,
                                         vxk::dtype::Pool*& pool, cim::adap::CimObjectPath& goalPath,
                                         std::uint64_t& size, std::uint32_t& stripeDepth,
                                         const std::string& methodName);
    cim::adap::CimValue createVolume(const std::string& methodName, vxk::dtype::Pool* pool, std::uint64_t size,
                                     std::uint32_t stripeDepth, const cim::adap::CimPropertyMap& in,
                                     cim::adap::CimPropertyMap& out);
    bool isPoolDegraded(vxk::dtype::Pool* pool);
    int validateGoalParameter(const cim::adap::CimObjectPath& goalPath, vxk::dtype::Pool* pool,
                              std::uint32_t& stripeDepth);
    static bool getValueFromPropertyMap(const cim::adap::CimPropertyMap& properties, const std::string& name,
                                        std::string& value);

    // ---- removal ----
    cim::adap::CimValue returnToStoragePool(const Target& target, const cim::adap::CimPropertyMap& in,
                                            cim::adap::CimPropertyMap& out);
    cim::adap::CimValue deleteStoragePool(const Target& target, const cim::adap::CimPropertyMap& in,
                                          cim::adap::CimPropertyMap& out);
    cim::adap::CimValue clearConfiguration(const Target& target, const cim::adap::CimPropertyMap& in,
                                           cim::adap::CimPropertyMap& out);

private:
    // The objects the provider of the path's class maps the path to (empty when none), looked up
    // under a read hold of their own; the request keeps the stored ones valid afterwards,
    // and what the provider made for the request (the details of a setting, say) it frees when
    // the value goes. Without such a provider: code 1 `message`.
    cim::prov::MappedObjects mappedBy(const cim::adap::CimObjectPath& path, const char* context, const char* message);
    // The instance provider of "QVK_<classWord>" (code 1 `message` when there is none).
    cim::prov::InstanceProvider* providerOf(const std::string& className, const char* context, const char* message);
    // "//host/namespace:QVK_<classWord>.<keys>" of a stored object, its keys filled by the class's
    // provider; the caller holds the read lock.
    std::string pathTextOf(const std::string& classWord, fwk::dtype::RepositoryObject* object, const char* context);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDSTORAGECONFIGURATIONSERVICEPROVIDER_H
