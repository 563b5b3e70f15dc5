#ifndef CIM_PROV_SMI13_DOD_ERASURE_ERASURESERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_ERASURE_ERASURESERVICEPROVIDER_H

// QVK_ErasureService: one erasure service per controller-line controller (a key finds the
// controller of its SystemName whatever its family). Erase overwrites a volume (element type 1
// or 2: a full foreground initialization) or a drive (3: the drive's format) with zeros. The
// controller starts the work and files its job; Erase answers "0" with the reference of that
// QVK_ForegroundInitializationJob in Job and records the call on the job. An Element of another
// controller than the service's is refused ("5") before anything is sent: the controller
// addresses an element by its id alone, and the same id on the service's controller is another
// element.
//
// Threads: no state of its own. Erase copies the element's id and the controller object under one
// read hold, sends the erase without any repository lock (the controller commits the job in an
// update transaction of its own), then finds the job again by its id under a new read hold.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>

namespace cim::prov::smi13::dod::erasure {

class ErasureServiceProvider : public base::ControllerRowProvider<base::ControllerSas> {
public:
    explicit ErasureServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~ErasureServiceProvider() override;

    // "Erase" in any case; every failure is a return code.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

protected:
    base::ControllerSas snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The return code of Erase; throws for the failures the frame answers "4".
    std::string erase(const cim::adap::CimObjectPath& path, const std::string& methodName,
                      const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs, const char* step);
};

} // namespace cim::prov::smi13::dod::erasure

#endif // CIM_PROV_SMI13_DOD_ERASURE_ERASURESERVICEPROVIDER_H
