#ifndef CIM_PROV_SMI13_DOD_ASSOCIATION_SPECIFICASSOCIATIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_ASSOCIATION_SPECIFICASSOCIATIONPROVIDER_H

// The common shape of the association classes that have a provider class of their own instead of
// a place in the default association table. A member files its own rows (all under the empty
// relation) at construction, answers EnumerateInstances and GetInstance through the engine's
// pairing of end instances, and adds its class's own properties to every association instance it
// hands out (addOwnProperties). Each member stays a class of its own: the dispatchers tell
// providers apart by their run-time type.
//
// Ownership: every collection or instance returned is new and the caller's. The shape a member
// passes in is a constant of static storage.
//
// Threads: after construction a member is read-only; any number of request threads may run its
// operations at once. End providers take their own locks.

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/AssociationProvider.h"
#include "cim/prov/smi13/dod/association/QuorvanHBAAssociationDefaultProvider.h"

#include <cstddef>
#include <memory>
#include <string>

namespace cim::prov::smi13::dod::association {

// The adapter's names every member of the folder writes with.
using cim::adap::CimExceptionStep;
using cim::adap::CimInstance;
using cim::adap::CimInstances;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using cim::adap::cimBoundary;

// How a member answers GetInstance when the request fails: shape A passes a CimException on
// unchanged (traced), shape B turns it into status 1 like any other failure.
enum class GetInstanceShape { A, B };

// What tells one member from another: its names, its rows and its failure handling.
struct MemberShape {
    const char* providerClass;          // "MediaPresentProvider": the function-logger prefix
    const char* classWord;              // "MediaPresent": the CIM class is "<vendor>_<word>"
    const DefaultAssociationRow* rows;  // in order of addition, relation "" in every row
    std::size_t rowCount;
    GetInstanceShape getShape;
    const char* getLoggerOperation;     // "getInstance", or "getInstances" for some members
    // How addClassSpecificAttributes passes on a CimException raised beneath it.
    cim::adap::CimExceptionStep addStep;
};

// The shape of a member that files `rows`; the row count is the table's.
template <std::size_t N>
constexpr MemberShape memberShape(const char* providerClass, const char* classWord,
                                  const DefaultAssociationRow (&rows)[N], GetInstanceShape getShape,
                                  const char* getLoggerOperation, cim::adap::CimExceptionStep addStep) {
    return MemberShape{providerClass, classWord, rows, N, getShape, getLoggerOperation, addStep};
}

class SpecificAssociationProvider : public AssociationProvider {
public:
    // `dispatcher` is borrowed (the owner); `shape` must outlive the provider. Files the rows; a
    // failure leaves the constructor with the rows filed so far destroyed.
    SpecificAssociationProvider(ProviderFacade* dispatcher, const MemberShape& shape);
    ~SpecificAssociationProvider() override;

    // "<vendor>_<class word>", new on every call.
    std::string getCreationClassName() override;

    // Every association instance of the member's rows, each completed by
    // addClassSpecificAttributes. An instance one of whose ends was deleted while the request ran
    // is left out (traced); any other failure fails the whole request with CIM status 1.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(
        const cim::adap::CimObjectPath& path) override;

    // The association instance `path` names when both ends exist, a row fits them and the pair
    // passes the pairing test, completed by addClassSpecificAttributes; otherwise CIM status 6
    // "Object Path could not be resolved".
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;

    // The instances enumerateInstances lists that have the root at an end, found from the root
    // (instancesKeyedFromRoot) and completed by addClassSpecificAttributes; failures as
    // enumerateInstances.
    std::unique_ptr<cim::adap::CimInstances> instancesForRoot(const cim::adap::CimObjectPath& rootPath,
                                                              const cim::adap::CimObjectPath& assocClass,
                                                              const std::string& role) override;

    // Adds the member's own properties to `instance` (a property already present keeps its
    // value). Failures leave as CimException status 1 (shape A members pass a CimException on
    // unchanged); the instance is then unchanged.
    void addClassSpecificAttributes(std::unique_ptr<cim::adap::CimInstance>& instance) override;

protected:
    // The member's properties for one association instance, put into `properties` (a copy of the
    // instance's map) with insertion that keeps what is present. The default adds nothing.
    virtual void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties);

    // Fresh copies of both ends of `instance` (end A, end B), fetched through the dispatchers.
    void fetchEnds(cim::adap::CimInstance& instance, std::unique_ptr<cim::adap::CimInstance>& endA,
                   std::unique_ptr<cim::adap::CimInstance>& endB);

    // "<provider class>::<operation>".
    std::string loggerName(const char* operation) const;

    // `instances`, each completed by addClassSpecificAttributes, without those one of whose ends
    // was deleted since they were paired (endGone); other failures pass on.
    std::unique_ptr<cim::adap::CimInstances> completed(std::unique_ptr<cim::adap::CimInstances> instances,
                                                       const char* name);

    const MemberShape& shape() const { return m_Shape; }

private:
    // The body of getInstance: the association `path` names, or CIM status 6 when it names none.
    std::unique_ptr<cim::adap::CimInstance> associationOf(const cim::adap::CimObjectPath& path, const char* name);
    // Files the member's rows in order; called by the constructor only.
    void populateXRefTable();

    const MemberShape& m_Shape;
};

// Inserts `name` = `text` of `type` unless the map holds the name already.
void putProperty(cim::adap::CimPropertyMap& properties, const std::string& name, const std::string& text,
                 cim::adap::CimValueType type);

} // namespace cim::prov::smi13::dod::association

#endif // CIM_PROV_SMI13_DOD_ASSOCIATION_SPECIFICASSOCIATIONPROVIDER_H
