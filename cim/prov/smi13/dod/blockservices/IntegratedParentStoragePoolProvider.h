#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDPARENTSTORAGEPOOLPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDPARENTSTORAGEPOOLPROVIDER_H

// Provider of "QVK_IntegratedParentStoragePool": the one primordial pool of every integrated-RAID
// and initiator-target controller, keyed by the controller's SAS address, with the space of its
// usable drives and the part of it that no pool holds. Methods: the pool sizes a goal allows
// (GetSupportedSizes), the disk extents free for a new pool (GetAvailableExtents), and
// GetSupportedSizeRange, which points to GetSupportedSizes. Initiator-target controllers answer the
// two working methods as not supported.
//
// Threads: no state of its own. Instance operations run under the template's read lock; the
// methods take a read hold per look-up step and release it before calling another provider's
// template operations or the controller.

#include "cim/adap/CimValue.h"
#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"

#include <string>
#include <vector>

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

// What an instance shows of its controller.
struct IntegratedParentPool {
    std::string sas;
    long long total = 0;      // bytes of the counted drives
    long long remaining = 0;  // bytes of the counted drives in no pool
};

class IntegratedParentStoragePoolProvider : public base::ControllerRowProvider<IntegratedParentPool> {
public:
    explicit IntegratedParentStoragePoolProvider(cim::prov::ProviderFacade* facade);
    ~IntegratedParentStoragePoolProvider() override;

    // Return code as UINT32; every failure inside a method answers "4".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    using Call = cim::prov::kit::MethodCall<cim::adap::CimObjectPath>;
    cim::adap::CimValue getSupportedSizeRange(Call& call);
    cim::adap::CimValue getSupportedSizes(Call& call);
    cim::adap::CimValue getAvailableExtents(Call& call);

    // The RAID level a goal setting stands for on the controller of `sas`: 0, 1, 18 (RAID 1E) or
    // 207 when the controller supports it, -1 otherwise.
    int getRaidLevelForGoal(const cim::adap::CimObjectPath& goal, const std::string& sas) const;
    // Fewest drives of a RAID level (0, 1 and 207: 2; 18: 3); -1 for another level.
    static int getMinDrivesForRaidLevel(int level);
    // The pool sizes in bytes that `blocks` (the free extents' block counts, any order) offer for
    // the level, with `blockSize` bytes per block: for the i-th smallest extent, min, min + step,
    // ... drives of its size (step 2 for RAID 1, else 1). Distinct, ascending; empty when there
    // are fewer extents than `minDrives`.
    static std::vector<long long> possibleSizes(std::vector<long long> blocks, int level, int minDrives,
                                                long long blockSize);

protected:
    IntegratedParentPool snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    IntegratedParentPool keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDPARENTSTORAGEPOOLPROVIDER_H
