#ifndef CIM_PROV_SMI13_DOD_BASE_DATAENCRYPTIONSERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_DATAENCRYPTIONSERVICEPROVIDER_H

// QVK_DataEncryptionService: the drive-security service of each controller-line controller that
// supports security, with initialize (create or replace the lock key) and disable (remove it,
// refused while a volume is encrypted). Keys, key identifiers and pass phrases reach only the
// controller object: never a trace, message, exception text or the repository.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/MethodService.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <optional>

namespace cim::prov::smi13::dod::base {

// What a method needs of its controller, copied under the read hold.
struct EncryptionTarget {
    vxk::dtype::InternalController* root;   // the controller object (lives as long as the service); null when none
    std::optional<long long> lockKeyAssigned;  // when the Controller says
};

// Methods "initialize" and "disable" (any case); every failure is a return code.
class DataEncryptionServiceProvider
    : public cim::prov::kit::MethodService<ControllerSasProvider, DataEncryptionServiceProvider, EncryptionTarget> {
public:
    explicit DataEncryptionServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~DataEncryptionServiceProvider() override;

    // The method target of a mapped controller (under the read hold).
    EncryptionTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    cim::adap::CimValue initialize(Call& call);
    cim::adap::CimValue disable(Call& call);

protected:
    // The controller-line controllers that support security; with a key, the controller of the
    // SystemName's SAS address.
    cim::prov::kit::ObjectList all() override;
};

} // namespace cim::prov::smi13::dod::base

#endif
