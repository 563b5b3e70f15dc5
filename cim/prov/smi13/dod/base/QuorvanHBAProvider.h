#ifndef CIM_PROV_SMI13_DOD_BASE_QUORVANHBAPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_QUORVANHBAPROVIDER_H

// QVK_QuorvanHBA: every controller of the controller-line family as a CIM computer system, with
// its rolled-up health, its patrol-read iteration count read live, its three spin-down settings
// writable through ModifyInstance, and lifecycle indications for its Controller objects.
//
// Threads: stateless beyond the indication base; the instance operations and updateInstance may
// run on several request threads at once, the indication hooks on the committing thread.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/InstanceProvider.h"

namespace cim::prov::smi13::dod::base {

extern const char PROPERTY_QUORVANHBA[];

class QuorvanHBAProvider : public cim::prov::InstanceProvider, public cim::prov::kit::LifecycleHooks {
public:
    explicit QuorvanHBAProvider(cim::prov::ProviderFacade* dispatcher);
    ~QuorvanHBAProvider() override;

    // Changes only "EnableSpinDownUG", "DisableSpinDownHS" and "SpinDownTime"; the record is
    // written once, after every given value passed its check. Every failure: CimException code 1
    // "update operation failed". Returns a copy of `path`.
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;
    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    // "NumberOfPatrolReadIterations", which the card answers: read once the read hold is released.
    DeferredProperties deferNonKeyAttributes(fwk::dtype::RepositoryObject* object) override;

};

} // namespace cim::prov::smi13::dod::base

#endif // CIM_PROV_SMI13_DOD_BASE_QUORVANHBAPROVIDER_H
