#ifndef CIM_PROV_SMI13_DOD_BASE_DATAENCRYPTIONSERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_DATAENCRYPTIONSERVICEPROVIDER_H

// QVK_DataEncryptionService: the drive-security service of each controller-line controller that
// supports security, with initialize (create or replace the lock key) and disable (remove it,
// refused while a volume is encrypted). Keys, key identifiers and pass phrases reach only the
// controller object: never a trace, message, exception text or the repository.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/InstanceProvider.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace base {

class DataEncryptionServiceProvider : public cim::prov::InstanceProvider {
public:
    explicit DataEncryptionServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~DataEncryptionServiceProvider() override;

    // "initialize" and "disable" (any case); every failure is a return code.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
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

#endif
