#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLCAPABILITIESPROVIDER_H

// Provider of "QVK_StoragePoolCapabilities": one capabilities instance per concrete pool, with the
// redundancy of the pool's RAID level, its stripe defaults, the controller's cache settings and the
// encryption and PI state. Methods: CreateSetting (stores a generated volume setting built from
// these capabilities) and the stripe-depth and stripe-length queries.
//
// Threads: no state of its own besides the setting counter. Instance operations run under the
// template's read lock; methods copy what they need of the pool under a read lock of their own,
// release it before reading their instance back, and store a setting under the generated-setting
// creators' mutex.

#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderKit.h"

#include <list>
#include <memory>
#include <string>

namespace vxk::dtype {
class Pool;
class VirtualDisk;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

class StoragePoolCapabilitiesProvider : public cim::prov::InstanceProvider {
public:
    explicit StoragePoolCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~StoragePoolCapabilitiesProvider() override;

    // Result as UINT32 text; failures inside a method answer "4".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;

    // The pool's virtual disks (one entry per span on the pool's first array), owned by the caller.
    std::unique_ptr<std::list<vxk::dtype::VirtualDisk*>> getVdListfromPool(fwk::dtype::RepositoryObject* pool);

    // What the methods need of one pool, copied while the repository is read-locked.
    struct PoolFacts {
        long long raidLevel = -1;
        unsigned driveCount = 0;
        std::string poolOid;
        long long isSpanned = 0;
        long long spanDepth = 0;
        fwk::dtype::TopLevelSystem* controller = nullptr; // lives as long as the service
        std::string systemOid;
        std::string sas;
        bool controllerLine = false;
        bool hasInventory = false;  // a Controller object has the controller's id
        long long stripeMin = 0;
        long long stripeMax = -1;
        std::uint32_t blockSize = 0;
    };

    // The method target of a mapped pool (under the read hold), and the methods (the source's
    // POOL_CAPABILITIES_METHODS).
    PoolFacts target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request);
    using Call = cim::prov::kit::MethodCall<PoolFacts>;
    cim::adap::CimValue createSetting(Call& call);
    cim::adap::CimValue getSupportedStripeDepths(Call& call);
    cim::adap::CimValue getSupportedStripeDepthRange(Call& call);

private:
    std::string poolInstanceId(fwk::dtype::RepositoryObject* pool);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLCAPABILITIESPROVIDER_H
