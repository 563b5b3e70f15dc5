#ifndef CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLESTORAGESERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLESTORAGESERVICEPROVIDER_H

// QVK_ImportableStorageService: one service per controller through which a client imports or
// clears all foreign configurations, or hands the controller the key of drives locked by a
// foreign key (the key is never traced, stored or echoed).
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>

namespace cim::prov::smi13::dod::import {

// What an instance shows of its controller.
struct ImportService {
    std::string sas;          // SystemName
    std::string systemClass;  // SystemCreationClassName: the controller's system class
};

class ImportableStorageServiceProvider : public base::ControllerRowProvider<ImportService> {
public:
    explicit ImportableStorageServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~ImportableStorageServiceProvider() override;

    static const int FOREIGN;
    // "importconfiguration", "clearconfiguration", "setforeignsecuritykey" (any case); every
    // failure is a return code.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

protected:
    ImportService keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The one non-key property is a constant: nothing of the object is read.
    ImportService snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::import

#endif
