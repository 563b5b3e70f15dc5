#ifndef CIM_PROV_ASSOCIATIONREQUESTS_H
#define CIM_PROV_ASSOCIATIONREQUESTS_H

// The request operations the two association engines (AssociationProvider, two ends;
// TernaryAssociationProvider, three) answer alike, written once: the base enumeration (nothing),
// the filtering enumeration (the one-argument enumeration of the association class), the base
// get (always refused), the instances References looks through for a root, and the three name
// forms, each the names of its instance form taken with no card read for the ends
// (kit::NamesOnly). Associators, References and the engine's own building blocks stay with each
// engine.
//
// `Engine` only names the traces: each operation traces under the engine's own function name
// (Engine::GET_INSTANCE_TRACE, INSTANCE_NAMES_TRACE, ASSOCIATOR_NAMES_TRACE and
// REFERENCE_NAMES_TRACE, string literals). The members are instantiated for the two engines in
// AssociationRequests.cpp and nowhere else.
//
// Errors and threads as the engines': only cim::adap::CimException leaves an operation, and any
// number of request threads may run them at once.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/Provider.h"

#include <memory>
#include <string>

namespace cim::prov {

template <class Engine>
class AssociationRequests : public Provider {
public:
    using Provider::Provider;

    // The base answers an empty collection; a concrete subclass returns every association instance
    // of its class.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(
        const cim::adap::CimObjectPath& path) override;
    // The filtering enumeration; the base returns the one-argument enumeration of `assocClass`.
    virtual std::unique_ptr<cim::adap::CimInstances> enumerateInstances(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        const std::string& resultClass, std::string role, std::string resultRole);
    // The base always fails with CIM status 1 "Innvalid Superclass method called".
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(
        const cim::adap::CimObjectPath& path) override;
    std::unique_ptr<cim::adap::CimInstanceNames> AssociatorNames(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        const std::string& resultClass, std::string role, std::string resultRole) override;
    std::unique_ptr<cim::adap::CimInstanceNames> ReferenceNames(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        std::string role) override;
    bool isAssociationProvider() const override { return true; }

    // Whether References and Associators look through the filtering enumeration; the base does not.
    virtual bool isFilteringInstances() { return false; }
    // The association instances References looks through for the root: the base gives the
    // filtering enumeration when the provider filters, else the one-argument enumeration of
    // `assocClass`. A provider whose enumeration is the rows' pairing answers with the engine's
    // instancesKeyedFromRoot instead.
    virtual std::unique_ptr<cim::adap::CimInstances> instancesForRoot(const cim::adap::CimObjectPath& rootPath,
                                                                      const cim::adap::CimObjectPath& assocClass,
                                                                      const std::string& role);
};

class AssociationProvider;
class TernaryAssociationProvider;
extern template class AssociationRequests<AssociationProvider>;
extern template class AssociationRequests<TernaryAssociationProvider>;

} // namespace cim::prov

#endif // CIM_PROV_ASSOCIATIONREQUESTS_H
