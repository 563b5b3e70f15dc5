#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_CONTROLLERPRODUCTPROVIDERS_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_CONTROLLERPRODUCTPROVIDERS_H

// The product record of each controller, keyed by its SAS address ("IdentifyingNumber", the same
// text as the card's or chip's "Tag"): "QVK_QuorvanProduct" for the controller line, and the
// twins "QVK_IntegratedRaidProduct" and "QVK_InitiatorTargetProduct" (four key properties, no
// others) for the other two families, whose differences are a row of IntegratedProductTraits.
// A get finds the controller by its SAS address alone, whatever its family. A controller that
// cannot be described is left out of an enumeration (ERROR trace) instead of ending it.
//
// Threads: no state of their own; instance operations may run on several request threads at once.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>

namespace cim::prov::smi13::dod::physical {

struct ControllerProduct {
    std::string sas;
    std::string product;        // the controller's product name
    std::string driverVersion;  // the controller line only
};

class QuorvanProductProvider : public base::ControllerRowProvider<ControllerProduct> {
public:
    explicit QuorvanProductProvider(ProviderFacade* dispatcher);
    ~QuorvanProductProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // Lists the controller-line controllers (library type 0).

    ControllerProduct snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    ControllerProduct keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The product of Controller `object`, checked and traced under the step `step`.
    static ControllerProduct read(fwk::dtype::RepositoryObject* object, const char* step);
};

struct IntegratedProductTraits {
    const char* providerName;  // "IntegratedRaidProductProvider"
    const char* classWord;     // "IntegratedRaidProduct"
    long long personality;     // the controllers an enumeration lists (Controller attribute 248)
};

class IntegratedProductProvider : public base::ControllerRowProvider<ControllerProduct> {
public:
    IntegratedProductProvider(ProviderFacade* dispatcher, const IntegratedProductTraits& traits,
                              const cim::prov::kit::ClassRows<ControllerProduct>& rows);
    ~IntegratedProductProvider() override;

    bool skipsUnfillableObjects() const override { return true; }
    // The class has no properties beside its keys: nothing is read.
    void populateNonKeyAttributes(cim::adap::CimPropertyMap&, fwk::dtype::RepositoryObject*) override {}

protected:
    ControllerProduct snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    const IntegratedProductTraits& m_Traits;
};

class IntegratedRaidProductProvider : public IntegratedProductProvider {
public:
    explicit IntegratedRaidProductProvider(ProviderFacade* dispatcher);
};

class InitiatorTargetProductProvider : public IntegratedProductProvider {
public:
    explicit InitiatorTargetProductProvider(ProviderFacade* dispatcher);
};

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_CONTROLLERPRODUCTPROVIDERS_H
