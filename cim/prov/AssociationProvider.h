#ifndef CIM_PROV_ASSOCIATIONPROVIDER_H
#define CIM_PROV_ASSOCIATIONPROVIDER_H

// The engine of two-ended association classes. A provider derived from this class knows its
// association classes only through a cross-reference table: each row names the association (its
// lower-case class word without vendor prefix, or "" in a provider that serves one class), the
// classes at end A (the antecedent end) and end B (the dependent end), the key property of each
// end, and the role (reference property name) of each end. From a row the engine fetches every
// instance of both end classes from their providers (in this namespace, in another dispatcher's,
// or from the CIM server), pairs the instances whose key values agree and builds the association
// instances, whose keys are the two roles holding REF values with the ends' path texts.
//
// On top of the building blocks this class answers Associators, AssociatorNames, References,
// ReferenceNames and EnumerateInstanceNames from the subclass's own enumerateInstances. A
// concrete subclass fills the table in its constructor (addToXRefTable) and overrides
// getCreationClassName, the one-argument enumerateInstances and getInstance.
//
// Ownership: every collection or instance returned is new and the caller's; lists passed in stay
// the caller's. The table is written only while the subclass is constructed; every request works
// on copies of its rows, so a namespace found during a request never reaches a stored row.
//
// Errors: the request operations let only cim::adap::CimException leave (an env::QelaException
// becomes CIM status 1 with its texts, anything else status 1 "Unexpected system exception").
// The building blocks trace and pass on what they catch (AssociationSupport.h).
//
// Threads: after construction the provider is read-only; any number of request threads may run
// its operations at once without a lock. End providers take their own locks.

#include "cim/adap/CimAssociationInstance.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/AssociationRequests.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cim::prov {

class AssociationProvider : public AssociationRequests<AssociationProvider> {
public:
    // The function names the shared request operations trace under (AssociationRequests).
    static constexpr char GET_INSTANCE_TRACE[] = "AssociationProvider::getInstance";
    static constexpr char INSTANCE_NAMES_TRACE[] = "AssociationProvider::instanceNames";
    static constexpr char ASSOCIATOR_NAMES_TRACE[] = "AssociationProvider::AssociatorNames";
    static constexpr char REFERENCE_NAMES_TRACE[] = "AssociationProvider::ReferenceNames";

    // One row of the table; a value that never changes once stored.
    struct AssociationXRef {
        AssociationXRef(std::string relation, cim::adap::CimObjectPath classA, std::string keyA,
                        cim::adap::CimObjectPath classB, std::string keyB, std::string roleA,
                        std::string roleB);
        // The seven fields joined by ":" (class paths as their one-line text).
        std::string toStr() const;

        std::string m_relation;
        cim::adap::CimObjectPath m_classA;  // a bare class word, no namespace, host or keys
        std::string m_keyA;                 // "" is the wild card of the pairing
        cim::adap::CimObjectPath m_classB;
        std::string m_keyB;
        std::string m_roleA;
        std::string m_roleB;
        // Whether the far ends of a root are found from it (findFarEnds); false for a row that
        // lists the far end's class within the root's system and pairs every instance.
        bool m_fromRoot = true;
        // The class words of the two ends (trimClassNamePrefix, lower-cased: a row's class is a
        // bare word, so its whole name lower-cased) and the roles lower-cased, as the row was made:
        // the pairing compares the words for every pair it tests, the row selection the words and
        // roles for every request. The class names and roles are never changed after (a request
        // changes only a copy's namespaces).
        std::string m_wordA;
        std::string m_wordB;
        std::string m_lowerRoleA;
        std::string m_lowerRoleB;
        // Whether this is the one row of its relation over these two words (addToXRefTable keeps
        // it so; a row made otherwise counts as one of several): only then do the pairs of the
        // relation's two classes follow this row's keys alone.
        bool m_onlyOfItsWords = false;
    };
    // Association name to rows; rows under one name keep the order they were added in.
    using XRefTable = std::multimap<std::string, AssociationXRef>;

    // `dispatcher` is borrowed: the dispatcher owns the provider and outlives it.
    explicit AssociationProvider(ProviderFacade* dispatcher);
    ~AssociationProvider() override;

    // ---- request operations (the enumerations, the base get and the name forms:
    // AssociationRequests) ----
    // The far end of every reference of the root (References, or the filtering enumeration), each
    // fetched from its own provider; an entry whose far end cannot be had is skipped with an
    // ERROR trace. A far-end class that no dispatcher serves fails the request.
    std::unique_ptr<cim::adap::CimInstances> Associators(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        const std::string& resultClass, std::string role, std::string resultRole) override;
    // Copies of the enumerated association instances one of whose ends is the root, the role
    // naming the root's reference property (exact) when given. When the request names an
    // association class, a provider of one class answers only when its class is that class or a
    // subclass of it; otherwise it answers nothing.
    std::unique_ptr<cim::adap::CimInstances> References(
        const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass,
        std::string role) override;

    // ---- building blocks (virtual, so that a subclass may replace one) ----
    // Marks the row stored last under `relation` as one whose far ends are listed within the
    // root's system and pair-tested, never found from the root (AssociationXRef::m_fromRoot).
    void listFarEndsOfLastRow(const std::string& relation);
    // Stores one row unchanged under `relation`, after the rows already stored under it.
    virtual void addToXRefTable(std::string relation, cim::adap::CimObjectPath classA,
                                std::string keyA, cim::adap::CimObjectPath classB, std::string keyB,
                                std::string roleA, std::string roleB);
    // The provider of the class `classPath` names: this dispatcher's, else the first other
    // dispatcher's that maps the class word (then `classPath` gets that namespace); null when no
    // dispatcher maps it. A dispatcher that maps the word without a provider: env::QelaException
    // code 2. Callers pass row copies, never a stored row.
    virtual Provider* findProvider(cim::adap::CimObjectPath& classPath);
    // findProvider for both end classes of `row` (a copy); true.
    virtual bool getProviderPair(AssociationXRef& row, Provider*& providerA, Provider*& providerB);
    // The instance lists of both ends of `row` (a copy). A list null on entry is fetched (from the
    // end provider, or the CIM server for an end without one); a list present on entry is kept.
    // False when a list is missing, empty or holds a null entry. When both ends live in other
    // namespaces, the lists null on entry become empty lists and the answer is true. Lists in the
    // out-parameters are the caller's, also after a failure.
    virtual bool getInstanceListPair(AssociationXRef& row,
                                     std::unique_ptr<cim::adap::CimInstances>& listA,
                                     std::unique_ptr<cim::adap::CimInstances>& listB);
    // getInstanceListPair for the enumeration of the pairs of `row` (a copy) with both lists null on
    // entry: when B's provider can find them so (Provider::enumerateEveryInstanceRelatedBy), B's
    // list holds only its instances of every system that may meet a key value of A's instances,
    // in B's listing order, so that the pairs are the same, in the same order, without B's other
    // instances described (a volume's jobs, not every job kept). B is listed whole as before for a
    // row that lists its far ends, another row of the relation over its classes, a wild-card key
    // or value, and ends in other namespaces.
    virtual bool getEnumeratedListPair(AssociationXRef& row, std::unique_ptr<cim::adap::CimInstances>& listA,
                                       std::unique_ptr<cim::adap::CimInstances>& listB);
    // Appends to `instances` one association instance per (A, B) pair that the table associates,
    // on `path`'s host, namespace and class with the keys roleA and roleB. A pair whose instance
    // cannot be built is skipped with an ERROR trace. Returns `instances`.
    virtual cim::adap::CimInstances* defaultFilter(const AssociationXRef& row,
                                                   cim::adap::CimInstances* antecedentInstances,
                                                   cim::adap::CimInstances* dependentInstances,
                                                   cim::adap::CimObjectPath path,
                                                   cim::adap::CimInstances* instances);
    // Every association instance of every row of `table`, on the request path completed with the
    // dispatcher's namespace, the local host name and getCreationClassName where it has none.
    virtual std::unique_ptr<cim::adap::CimInstances> getBaseInstances(
        const cim::adap::CimObjectPath& path, const XRefTable& table);
    // The two end paths written in the keys of a plain instance of an association class.
    virtual void getAssociationPathData(cim::adap::CimInstance* instance,
                                        cim::adap::CimObjectPath& antecedent,
                                        cim::adap::CimObjectPath& dependent);
    // Fresh copies of the two ends an association instance refers to; the antecedent is stored
    // before the dependent is looked up. Both out-parameters are the caller's. The instance's
    // references then carry the ends' own paths (carryOwnEnd).
    virtual void getAssociationInstanceData(cim::adap::CimInstance* instance,
                                            std::unique_ptr<cim::adap::CimInstance>& antecedent,
                                            std::unique_ptr<cim::adap::CimInstance>& dependent);
    // Hook for a subclass's own properties; the base leaves the instance unchanged.
    virtual void addClassSpecificAttributes(std::unique_ptr<cim::adap::CimInstance>& instance);
    // For the only row of `name` over its two classes, with a key at each end: per antecedent (in
    // list order), the indexes of the dependents its key value can meet (equal lower-cased, or a
    // wild-card value at either end), ascending; the pairing test still decides each. False
    // (nothing found) for any other row, or when an antecedent is not of the row's class A or a
    // dependent not of its class B: every pair is then tried.
    bool keyedCandidates(const std::string& name, const AssociationXRef& row, const cim::adap::CimInstances& antecedents,
                         const cim::adap::CimInstances& dependents, std::vector<std::vector<std::size_t>>& candidates);
    // The far-end list of `row` (a copy) for a root at end A (`rootIsA`) or B whose instance is
    // `root`, found from the root: the far class's instances within the root's system that may
    // hold one of the root's key values in the far key property (RootScope::relatedInstancesOf).
    // Left null when the row lists its far ends (m_fromRoot false), a key of the row is the wild
    // card, the root offers no value or an empty one, or the far provider cannot find them so: the
    // far end is then fetched as before. The pairing still tests each instance found.
    void findFarEnds(const AssociationXRef& row, bool rootIsA, const cim::adap::CimInstance& root,
                     std::unique_ptr<cim::adap::CimInstances>& far);
    // The root alone as the provider of its row's class lists it (RootScope::namedInstancesOf);
    // left null when it cannot be found so.
    void findRootEnd(const AssociationXRef& row, bool rootIsA, const cim::adap::CimObjectPath& rootPath,
                     std::unique_ptr<cim::adap::CimInstances>& rootList);
    // True when a row stored under `assnClassName` fits both classes and the two key properties
    // share a value (lower-cased; an empty key name or an empty value is a wild card).
    virtual bool isInstancePairAssociated(std::string assnClassName,
                                          const cim::adap::CimInstance* antecedent,
                                          const cim::adap::CimInstance* dependent);
    // The association instance an association path names, after checking that both ends exist;
    // null when they do not, when the path has not exactly two references or no row fits.
    virtual std::unique_ptr<cim::adap::CimAssociationInstance> associationInstanceFromPath(
        const cim::adap::CimObjectPath& path);

    // ---- row selection ----
    // New table of copies of the rows that fit a request (association class, source, role,
    // result class, result role; each may be empty); never null.
    std::unique_ptr<XRefTable> filterXrefEntries(const cim::adap::CimObjectPath& assocClass,
                                                 const cim::adap::CimObjectPath& source,
                                                 std::string role,
                                                 const cim::adap::CimObjectPath& resultClass,
                                                 std::string resultRole);
    // What filterXrefEntries tests every row against, worked out once per request: the request's
    // texts lower-cased, and the class words (trimClassNamePrefix) of the source and result classes.
    struct RowQuery {
        std::string sourceClass;
        std::string sourceWord;
        std::string role;
        std::string resultClass;
        std::string resultWord;
        std::string resultRole;
    };
    // The row test of filterXrefEntries.
    bool rowMatches(const AssociationXRef& row, const RowQuery& query);

    // The stored table, read-only.
    const XRefTable& getXRefTable() const { return m_XRefTable; }
    // A role of a row of the class word of `className` (of any row for a provider of one class).
    bool isRole(const std::string& className, const std::string& key) const override;
    // True when such a row exists.
    bool knowsKeysOf(const std::string& className) const override;

protected:
    // The association instances of every row of the table (getBaseInstances over the request
    // path `assocClass`) that have the root at an end, the same and in the same order, found from
    // the root: per row that may hold the root, the end lists are those of the root's managed
    // system (RootScope), the root's own list is cut down to the root, and only then are pairs
    // tested. Rows whose ends are both of the root's class keep the enumeration's order of
    // pairs. Failures as getBaseInstances.
    std::unique_ptr<cim::adap::CimInstances> instancesKeyedFromRoot(const cim::adap::CimObjectPath& rootPath,
                                                                    const cim::adap::CimObjectPath& assocClass);

    // Whether an end of the association instance `instance` is gone: its provider no longer has
    // it (CIM status 6 or nothing), the object having been deleted while the request ran. Traces
    // (INFO, in `name`) the end that is gone. Asked only after completing the instance failed, so
    // that such an instance is left out of an answer instead of failing it.
    bool endGone(const cim::adap::CimInstance& instance, const char* name);
    // The answer of a get whose association no longer holds (an end deleted, or the pair no
    // longer associated): CIM status 6 "Object Path could not be resolved", traced.
    [[noreturn]] static void associationGone(const char* name, const cim::adap::CimObjectPath& path);

    XRefTable m_XRefTable;

private:
    // getInstanceListPair, or with `relatedOnly` getEnumeratedListPair.
    bool listPair(AssociationXRef& row, std::unique_ptr<cim::adap::CimInstances>& listA,
                  std::unique_ptr<cim::adap::CimInstances>& listB, bool relatedOnly);
};

} // namespace cim::prov

#endif // CIM_PROV_ASSOCIATIONPROVIDER_H
