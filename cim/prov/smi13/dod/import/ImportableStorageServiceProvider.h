#ifndef CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLESTORAGESERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLESTORAGESERVICEPROVIDER_H

// QVK_ImportableStorageService: one service per controller through which a client imports or
// clears all foreign configurations, or hands the controller the key of drives locked by a
// foreign key (the key is never traced, stored or echoed).
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/InstanceProvider.h"

namespace cim::prov::smi13::dod::import {

class ImportableStorageServiceProvider : public cim::prov::InstanceProvider {
public:
    explicit ImportableStorageServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~ImportableStorageServiceProvider() override;

    static const int FOREIGN;
    // "importconfiguration", "clearconfiguration", "setforeignsecuritykey" (any case); every
    // failure is a return code.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
};

} // namespace cim::prov::smi13::dod::import

#endif
