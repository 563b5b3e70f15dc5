#ifndef CIM_PROV_TERNARYASSOCIATIONPROVIDER_H
#define CIM_PROV_TERNARYASSOCIATIONPROVIDER_H

// The engine of three-ended association classes: the twin of AssociationProvider whose rows join
// end A (the antecedent), end B (the dependent) and end C (the logical unit). A triple is
// associated when B's key-B value meets C's key-C value and then A's key-A value meets B's value
// of the property named key A (values compared lower-cased; an empty value or key name is a wild
// card). Association instances are CimTernaryAssociationInstance objects with one REF key per
// role.
//
// A concrete subclass fills the table in its constructor and overrides getCreationClassName, the
// one-argument enumerateInstances and getInstance; Associators, References, their name forms and
// instanceNames are answered here on top of that enumeration. A root at the logical-unit end
// yields both other ends in Associators.
//
// Ownership, errors and threads as AssociationProvider: results are new and the caller's; only
// cim::adap::CimException leaves a request operation; the table is read-only after construction
// and requests work on row copies without a lock.

#include "cim/adap/CimAssociationInstance.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/AssociationRequests.h"

#include <map>
#include <memory>
#include <string>

namespace cim::prov {

class TernaryAssociationProvider : public AssociationRequests<TernaryAssociationProvider> {
public:
    // The function names the shared request operations trace under (AssociationRequests).
    static constexpr char GET_INSTANCE_TRACE[] = "TernaryAssociationProvider::getInstance";
    static constexpr char INSTANCE_NAMES_TRACE[] = "TernaryAssociationProvider::instanceNames";
    static constexpr char ASSOCIATOR_NAMES_TRACE[] = "TernaryAssociationProvider::AssociatorNames";
    static constexpr char REFERENCE_NAMES_TRACE[] = "TernaryAssociationProvider::ReferenceNames";

    struct AssociationTXRef {
        AssociationTXRef(std::string relation, cim::adap::CimObjectPath classA, std::string keyA,
                         cim::adap::CimObjectPath classB, std::string keyB,
                         cim::adap::CimObjectPath classC, std::string keyC, std::string roleA,
                         std::string roleB, std::string roleC);
        // The ten fields joined by ":".
        std::string toStr() const;

        std::string m_relation;
        cim::adap::CimObjectPath m_classA;
        std::string m_keyA;
        cim::adap::CimObjectPath m_classB;
        std::string m_keyB;
        cim::adap::CimObjectPath m_classC;
        std::string m_keyC;
        std::string m_roleA;
        std::string m_roleB;
        std::string m_roleC;
    };
    using TXRefTable = std::multimap<std::string, AssociationTXRef>;

    // `dispatcher` is borrowed: the dispatcher owns the provider and outlives it.
    explicit TernaryAssociationProvider(ProviderFacade* dispatcher);
    ~TernaryAssociationProvider() override;

    // ---- request operations (the enumerations, the base get and the name forms:
    // AssociationRequests) ----
    // The other ends of every reference of the root, fetched from their providers; an end that
    // cannot be built is skipped with an ERROR trace.
    std::unique_ptr<cim::adap::CimInstances> Associators(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        const std::string& resultClass, std::string role, std::string resultRole) override;
    // Copies of the enumerated instances one of whose three ends is the root (tested antecedent,
    // dependent, logical unit in that order), the role naming the root's reference when given;
    // nothing when the request names an association class this provider's class does not derive
    // from.
    std::unique_ptr<cim::adap::CimInstances> References(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        std::string role) override;

    // ---- building blocks ----
    virtual void addToXRefTable(std::string relation, cim::adap::CimObjectPath classA,
                                std::string keyA, cim::adap::CimObjectPath classB, std::string keyB,
                                cim::adap::CimObjectPath classC, std::string keyC,
                                std::string roleA, std::string roleB, std::string roleC);
    virtual Provider* findProvider(cim::adap::CimObjectPath& classPath);
    virtual bool getProviderPair(AssociationTXRef& row, Provider*& providerA, Provider*& providerB,
                                 Provider*& providerC);
    virtual bool getInstanceListPair(AssociationTXRef& row,
                                     std::unique_ptr<cim::adap::CimInstances>& listA,
                                     std::unique_ptr<cim::adap::CimInstances>& listB,
                                     std::unique_ptr<cim::adap::CimInstances>& listC);
    virtual cim::adap::CimInstances* defaultFilter(const AssociationTXRef& row,
                                                   cim::adap::CimInstances* antecedentInstances,
                                                   cim::adap::CimInstances* dependentInstances,
                                                   cim::adap::CimInstances* logInstances,
                                                   cim::adap::CimObjectPath path,
                                                   cim::adap::CimInstances* instances);
    virtual std::unique_ptr<cim::adap::CimInstances> getBaseInstances(
        const cim::adap::CimObjectPath& path, const TXRefTable& table);
    // The logical-unit path is empty when the instance's path has no key of that role.
    virtual void getAssociationPathData(cim::adap::CimInstance* instance,
                                        cim::adap::CimObjectPath& antecedent,
                                        cim::adap::CimObjectPath& dependent,
                                        cim::adap::CimObjectPath& logicalUnit);
    // Fresh copies of the three ends the instance refers to; its references then carry the ends'
    // own paths (carryOwnEnd).
    virtual void getAssociationInstanceData(cim::adap::CimInstance* instance,
                                            std::unique_ptr<cim::adap::CimInstance>& antecedent,
                                            std::unique_ptr<cim::adap::CimInstance>& dependent,
                                            std::unique_ptr<cim::adap::CimInstance>& logicalUnit);
    virtual void addClassSpecificAttributes(std::unique_ptr<cim::adap::CimInstance>& instance);
    virtual bool isInstancePairAssociated(std::string assnClassName,
                                          const cim::adap::CimInstance* antecedent,
                                          const cim::adap::CimInstance* dependent,
                                          const cim::adap::CimInstance* logicalUnit);
    virtual std::unique_ptr<cim::adap::CimTernaryAssociationInstance> associationInstanceFromPath(
        const cim::adap::CimObjectPath& path);

    // ---- row selection: the three ends of one association path, each with its role ----
    std::unique_ptr<TXRefTable> filterXrefEntries(const cim::adap::CimObjectPath& assocClass,
                                                  const cim::adap::CimObjectPath& path1,
                                                  std::string role1,
                                                  const cim::adap::CimObjectPath& path2,
                                                  std::string role2,
                                                  const cim::adap::CimObjectPath& path3,
                                                  std::string role3);
    // Source (class1, role1), logical unit (class2, role2), result (class3, role3); lower-cased.
    bool rowMatches(const AssociationTXRef& row, const std::string& class1, const std::string& role1,
                    const std::string& class2, const std::string& role2, const std::string& class3,
                    const std::string& role3);

    const TXRefTable& getXRefTable() const { return m_XRefTable; }
    // A role of a row of the class word of `className` (of any row for a provider of one class).
    bool isRole(const std::string& className, const std::string& key) const override;
    // True when such a row exists.
    bool knowsKeysOf(const std::string& className) const override;

protected:
    // The association instances of every row (getBaseInstances over the request path
    // `assocClass`) that have the root at an end, found from the root as
    // AssociationProvider::instancesKeyedFromRoot does: end lists within the root's managed
    // system, the root's own list cut down to the root. A row with more than one end of the
    // root's class keeps its whole lists (within the system), and References then picks.
    std::unique_ptr<cim::adap::CimInstances> instancesKeyedFromRoot(const cim::adap::CimObjectPath& rootPath,
                                                                    const cim::adap::CimObjectPath& assocClass);
    // For a root at the dependent end alone: the root as its provider lists it (`dependents`), and
    // the logical units found from its key values as the row pairs them (`units`, the unit class's
    // instances of the root's system that may hold one in their key property). Either stays null
    // where it cannot be found so, and is then listed.
    void findFromDependent(AssociationTXRef& row, const cim::adap::CimObjectPath& rootPath,
                           std::unique_ptr<cim::adap::CimInstances>& dependents,
                           std::unique_ptr<cim::adap::CimInstances>& units);

    TXRefTable m_XRefTable;
};

} // namespace cim::prov

#endif // CIM_PROV_TERNARYASSOCIATIONPROVIDER_H
