#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLCAPABILITIESPROVIDER_H

// Provider of "QVK_StoragePoolCapabilities": one capabilities instance per concrete pool, with the
// redundancy of the pool's RAID level, its stripe defaults, the controller's cache settings and the
// encryption and PI state. Methods: CreateSetting (stores a generated volume setting built from
// these capabilities) and the stripe-depth and stripe-length queries.
//
// Written on the provider kit: its properties are rows over one snapshot of the pool and its
// controller's Controller object, its methods rows over a target snapshot.
//
// Threads: no state of its own besides the setting counter. Instance operations run under the
// template's read lock; methods copy what they need of the pool under a read lock of their own,
// release it before reading their instance back, and store a setting under the generated-setting
// creators' mutex.

#include "cim/prov/ProviderKit.h"

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vxk::dtype {
class Pool;
class VirtualDisk;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

// What an instance shows of one pool's capabilities, copied under the read hold.
struct PoolCapabilityValues {
    std::string poolId;     // the pool's InstanceID
    std::string settingId;  // the predefined setting of the pool's level
    std::string noSpof;
    std::string data;
    std::string package;
    std::string stripeLength;
    bool controllerLine = false;
    std::string encryption;           // the controller line's only
    std::optional<std::string> piType;  // the families with protection information only
    std::string readPolicy;
    std::string writePolicy;
    std::string accessPolicy;
};

class StoragePoolCapabilitiesProvider : public cim::prov::kit::RowProvider<PoolCapabilityValues> {
public:
    explicit StoragePoolCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~StoragePoolCapabilitiesProvider() override;

    // Result as UINT32 text; failures inside a method answer "4".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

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

protected:
    // Every pool; the pool a key names as the concrete pool provider finds it.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // The pools a StoragePool_InstanceID of `values` names, as byKey finds them; null for another
    // property.
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;
    PoolCapabilityValues keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // A pool whose controller has no Controller object by its SAS address fails with
    // CimException code 1 "controller not found".
    PoolCapabilityValues snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The pool's InstanceID as the concrete pool provider writes it.
    std::string poolInstanceId(fwk::dtype::RepositoryObject* pool);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEPOOLCAPABILITIESPROVIDER_H
