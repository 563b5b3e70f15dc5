#ifndef CIM_PROV_SMI13_DOD_BASE_QUORVANHBASERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_QUORVANHBASERVICEPROVIDER_H

// QVK_QuorvanHBAService: one service per controller-line controller, keyed by its SAS address,
// with six methods that set the default spin-down time, set one PHY's link speed, and set or read
// the protection-information settings. Method failures are return codes; no CIM error leaves
// executeMethod.
//
// Threads: stateless; safe for concurrent use. Each handler holds the repository read lock from
// its look-up to its last use of the controller (the operations it calls commit nothing).

#include "cim/prov/InstanceProvider.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace base {

class QuorvanHBAServiceProvider : public cim::prov::InstanceProvider {
public:
    explicit QuorvanHBAServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~QuorvanHBAServiceProvider() override;

    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;

private:
    using Args = cim::adap::CimPropertyMap;
    std::string SetSpinDownTime(const cim::adap::CimObjectPath& path, const Args& in, Args& out);
    std::string SetLinkSpeed(const cim::adap::CimObjectPath& path, const Args& in, Args& out);
    std::string setEnablePI(const cim::adap::CimObjectPath& path, const Args& in, Args& out);
    std::string getEnablePI(const cim::adap::CimObjectPath& path, const Args& in, Args& out);
    std::string setPreventPIImport(const cim::adap::CimObjectPath& path, const Args& in, Args& out);
    std::string getPreventPIImport(const cim::adap::CimObjectPath& path, const Args& in, Args& out);
};

} // namespace base
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BASE_QUORVANHBASERVICEPROVIDER_H
