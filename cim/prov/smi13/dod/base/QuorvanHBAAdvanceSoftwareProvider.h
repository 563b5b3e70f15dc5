#ifndef CIM_PROV_SMI13_DOD_BASE_QUORVANHBAADVANCESOFTWAREPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_QUORVANHBAADVANCESOFTWAREPROVIDER_H

// QVK_QuorvanHBAAdvanceSoftware: per controller-line controller, a read-only record of its
// personality (read live when it can change), its high-availability peer situation, its
// external logical-drive limit and its peer-compatibility data.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/InstanceProvider.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace base {

class QuorvanHBAAdvanceSoftwareProvider : public cim::prov::InstanceProvider {
public:
    explicit QuorvanHBAAdvanceSoftwareProvider(cim::prov::ProviderFacade* dispatcher);
    ~QuorvanHBAAdvanceSoftwareProvider() override;

    // The alarm-capabilities class name, as this class has always answered: instance paths take
    // the request's class instead, so only callers asking for the name see it.
    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
};

} // namespace base
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BASE_QUORVANHBAADVANCESOFTWAREPROVIDER_H
