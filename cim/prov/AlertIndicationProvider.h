#ifndef CIM_PROV_ALERTINDICATIONPROVIDER_H
#define CIM_PROV_ALERTINDICATIONPROVIDER_H

// Base of the provider that turns controller events into CIM alert indications. It is a provider
// (so a dispatcher files it under its alert class) and a repository listener for every object
// type. It ignores creation, deletion and modification events (DEBUG trace only) and leaves the
// informational object event, which carries a controller event, to the derived class, together
// with the alert class name (getCreationClassName). Every request operation keeps the Provider
// default.
//
// Construct the derived provider as ListeningProvider<Derived>: the registration (every type,
// "Alert Indications on any/all objects") is made once the derived object is complete and removed
// before any part of it is destroyed, so no event reaches a half-built or half-destroyed provider.
//
// Threads: event operations on the committing thread, one transaction at a time; registration
// and removal take the distributor's lock.

#include "cim/prov/IndicationProvider.h"
#include "cim/prov/Provider.h"

#include <string>

namespace cim::prov {

class AlertIndicationProvider : public Provider, public IndicationProvider {
public:
    explicit AlertIndicationProvider(ProviderFacade* dispatcher);
    ~AlertIndicationProvider() override;

    void populateIndicationEvent(fwk::dtype::OID oid, cim::adap::CimObjectPath& path,
                                 cim::adap::CimPropertyMap& properties,
                                 std::string& idText) override;
    void populateIndicationChangeEvent(fwk::dtype::RepositoryObject* previous,
                                       cim::adap::CimPropertyMap& properties) override;
    void processCreationEvent(fwk::dtype::OID oid) override;
    void processDeletionEvent(fwk::dtype::OID oid) override;
    void processChangeEvent(fwk::dtype::RepositoryObject* previous) override;
    void registerAsListener() override;
    void unregisterAsListener() override;
    std::string getListenerName() override { return "AlertIndicationProvider"; }
    // Supplied by the derived alert provider; `object` is valid during the call only.
    void processInformationalEvent(fwk::dtype::OID oid,
                                   fwk::dtype::RepositoryObject* object) override = 0;
};

} // namespace cim::prov

#endif // CIM_PROV_ALERTINDICATIONPROVIDER_H
