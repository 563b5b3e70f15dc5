#ifndef CIM_PROV_ASSOCIATIONDEFAULTPROVIDER_H
#define CIM_PROV_ASSOCIATIONDEFAULTPROVIDER_H

// The table-driven association provider: one object answers every association class that has rows
// in its cross-reference table, filed by its dispatcher under each of those classes' keys. It
// keeps no association class of its own (getCreationClassName is ""): the instance operations take
// the association from the class of the request path and name their instances as the request
// does (class and namespace as the request spells them: behind a server, as it registered them),
// and References names each row's class "<vendor>_<relation>" (for instance QVK_systemdevice).
// Every reference names its end by the end's own path. The subclass fills the table in its own
// constructor (populateXRefTable); this class's populateXRefTable adds nothing.
//
// Row by row: enumeration and References fetch both ends of each row and pair them (an enumeration
// asks end B only for the instances that may meet the values of end A's, where B's provider can
// find them so: getEnumeratedListPair); Associators pairs the root instance with the other end's
// instances. Rows are selected by filterXrefEntries:
// a named association class with rows is looked up by its word, any other named class keeps the
// rows whose association class the CIM server reports as that class or a subclass (answers
// cached, see SubClassCache), and no class keeps every row that fits the root.
//
// Ownership, errors and threads as AssociationProvider: results are new and the caller's; only
// cim::adap::CimException leaves a request operation; the table is read-only after construction
// and every request works on row copies, so requests run concurrently without a lock.

#include "cim/prov/AssociationProvider.h"

namespace cim::prov {

class AssociationDefaultProvider : public AssociationProvider {
public:
    // `facade` is borrowed: the owning dispatcher. Calls this class's populateXRefTable.
    explicit AssociationDefaultProvider(ProviderFacade* facade);
    // Clears the single-instance pointer when it names this object; deletes nothing else.
    ~AssociationDefaultProvider() override;

    // The single object made on the first call with `facade`; later calls return it whatever they
    // pass. The object is the caller's to delete (deleting it clears the pointer). The dispatchers
    // do not use it: each creates and owns its own object.
    static AssociationDefaultProvider* Instance(ProviderFacade* facade);

    // Every association instance of the path's association class, row by row in table order, on
    // the request's host, in its namespace (the dispatcher's where it gives none) and class
    // spelling.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(
        const cim::adap::CimObjectPath& path) override;
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(
        const cim::adap::CimObjectPath& path) override;
    // The association instance the path names when both ends exist and the table associates them,
    // on the request path's host, namespace and class spelling, keyed by the ends' own paths;
    // otherwise (an end deleted, the pair no longer associated, a key that is no role of the
    // class) CIM status 6 "Object Path could not be resolved". An end that its provider reports
    // missing fails with that provider's status.
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    // Copies of the instances the rows of the request associate with the root; duplicates kept.
    std::unique_ptr<cim::adap::CimInstances> Associators(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        const std::string& resultClass, std::string role, std::string resultRole) override;
    std::unique_ptr<cim::adap::CimInstanceNames> AssociatorNames(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        const std::string& resultClass, std::string role, std::string resultRole) override;
    // The association instances of the rows of the request that reference the root, each of class
    // "<vendor>_<relation>" in the root's namespace and host.
    std::unique_ptr<cim::adap::CimInstances> References(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        std::string role) override;
    std::unique_ptr<cim::adap::CimInstanceNames> ReferenceNames(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        std::string role) override;
    std::string getCreationClassName() override { return ""; }

    // Fills the table; adds nothing here.
    virtual void populateXRefTable() {}

private:
    static AssociationDefaultProvider* m_Instance;
};

} // namespace cim::prov

#endif // CIM_PROV_ASSOCIATIONDEFAULTPROVIDER_H
