#ifndef FWK_REP_REPOSITORYQUERYINTF_H
#define FWK_REP_REPOSITORYQUERYINTF_H

// The read side of the repository: queries by OID, by type, by managed system, for jobs, for
// expired objects and by attribute value. Every subsystem reads the repository through the static
// operations here; they forward to the one implementation (fwk::rep::Repository) registered in
// m_RepositoryQueryIntf_Instance when the repository is created.
//
// Results: every list is a new std::list that the caller deletes; the objects in it stay the
// repository's and must not be freed. They stay valid until a committed transaction deletes them,
// which cannot happen while the caller holds a fwk::rep::RepositoryReadLock; a caller that keeps
// using the objects after the query holds one meanwhile.
//
// Type names: the run-time type name of an object's most derived class (typeid(*obj).name()).
//
// Threads: every query may run on any thread; each holds the repository's map mutex only while it
// builds its list. The static operations must only be called while the repository exists
// (between Repository::createInstance and Repository::cleanup).

#include <cstddef>
#include <list>
#include <string>
#include <typeinfo>
#include <vector>

#include "fwk/dtype/OID.h"

namespace fwk {
namespace dtype {
class RepositoryObject;
class TopLevelSystem;
class ValueAttribute;
} // namespace dtype

namespace rep {

typedef std::list<fwk::dtype::RepositoryObject*> RepositoryObjectList;

// What the keep rule of a system's jobs reads (KeepRules.h), as RepositoryQueryIntf::getJobCensus
// finds it. A value the caller owns; the objects are the repository's, as in every query result.
struct JobCensus {
    RepositoryObjectList unfinished;      // every job not finished (JobComponent::isFinished), entered order
    RepositoryObjectList startedOutside;  // the finished ones whose start lies outside the range asked, entered order
    RepositoryObjectList oldestInside;    // the ones entered first of the other finished ones, entered order
    std::size_t inside = 0;               // how many other finished ones there are
};

class RepositoryQueryIntf {
public:
    RepositoryQueryIntf() = default;
    RepositoryQueryIntf(RepositoryQueryIntf const&) = delete;
    RepositoryQueryIntf& operator=(RepositoryQueryIntf const&) = delete;

    virtual std::string toStrImpl(std::string options) = 0;
    virtual fwk::dtype::RepositoryObject* getInstanceImpl(fwk::dtype::OID oid, bool refresh) = 0;
    virtual RepositoryObjectList* getAllTopLevelSystemsImpl() = 0;
    virtual RepositoryObjectList* getAllObjectsForTLSImpl(fwk::dtype::TopLevelSystem* system) = 0;
    virtual RepositoryObjectList* getAllExpiredObjectsImpl() = 0;
    virtual RepositoryObjectList* getJobsImpl(fwk::dtype::TopLevelSystem* system) = 0;
    virtual RepositoryObjectList* getActiveJobsOfImpl(fwk::dtype::TopLevelSystem* system,
                                                      std::string const& elementKey) = 0;
    virtual RepositoryObjectList* getJobsOfImpl(fwk::dtype::TopLevelSystem* system,
                                                std::string const& elementKey) = 0;
    virtual void getJobCensusImpl(fwk::dtype::TopLevelSystem* system, long long keptFrom, long long keptTo,
                                  std::size_t oldest, std::vector<fwk::dtype::OID> const& passedOver,
                                  JobCensus& census) = 0;
    virtual RepositoryObjectList* getAllObjectsByTypeImpl(std::type_info const& type) = 0;
    virtual RepositoryObjectList* getAllObjectsByTypeImpl(std::string typeName) = 0;
    virtual RepositoryObjectList* getAllObjectsByTypeImpl(fwk::dtype::TopLevelSystem* system,
                                                          std::type_info const& type) = 0;
    virtual RepositoryObjectList* getAllObjectsByTypeImpl(fwk::dtype::TopLevelSystem* system,
                                                          std::string typeName) = 0;
    virtual RepositoryObjectList* getObjectsByAttributeImpl(fwk::dtype::ValueAttribute const& value,
                                                            int key, std::type_info const& type) = 0;
    virtual RepositoryObjectList* getObjectsByAttributeImpl(fwk::dtype::ValueAttribute const& value,
                                                            int key, std::string typeName) = 0;
    virtual RepositoryObjectList* getObjectsByAttributeImpl(fwk::dtype::TopLevelSystem* system,
                                                            fwk::dtype::ValueAttribute const& value,
                                                            int key, std::type_info const& type) = 0;
    virtual RepositoryObjectList* getObjectsByAttributeImpl(fwk::dtype::TopLevelSystem* system,
                                                            fwk::dtype::ValueAttribute const& value,
                                                            int key, std::string typeName) = 0;
    virtual void buildIndexImpl(int key, std::string typeName) = 0;

    // The stored object of the OID, or null. With `refresh`, a volatile object is refreshed first.
    static fwk::dtype::RepositoryObject* getInstance(fwk::dtype::OID oid, bool refresh);
    // Every managed system (top-level system), in the order the queries over every system
    // (getAllObjectsByType, getObjectsByAttribute) answer theirs.
    static RepositoryObjectList* getAllTopLevelSystems();
    // The job components of a stored system, in creation order; empty for a system not held.
    static RepositoryObjectList* getJobs(fwk::dtype::TopLevelSystem* system);
    // Its job components at work on the element of `elementKey` (their
    // JobComponent::activeElementKey, not empty), in the order they took it, found without a walk
    // of the others; empty for a system not held.
    static RepositoryObjectList* getActiveJobsOf(fwk::dtype::TopLevelSystem* system, std::string const& elementKey);
    // Its job components naming the element of `elementKey` (their JobComponent::elementKey, not
    // empty), at work or finished, in the order they took it, found without a walk of the others;
    // empty for a system not held.
    static RepositoryObjectList* getJobsOf(fwk::dtype::TopLevelSystem* system, std::string const& elementKey);
    // The jobs of a stored system as its keep rule reads them, found without a walk of its
    // finished jobs: in `census` (replaced whole) every job not finished; of the finished ones
    // those whose start time (JobComponent::startTime) lies outside [keptFrom, keptTo], the
    // `oldest` entered first of the others, and how many others there are (a finished job without
    // a start time is among the others). Jobs marked deleted, and those whose OID is in
    // `passedOver`, are in none of it. Empty for a system not held (by pointer). Asks no job to
    // refresh: what the jobs hold.
    static void getJobCensus(fwk::dtype::TopLevelSystem* system, long long keptFrom, long long keptTo,
                             std::size_t oldest, std::vector<fwk::dtype::OID> const& passedOver, JobCensus& census);
    // Every held object, not marked deleted, whose isExpired() answers true, in OID order. The
    // objects are asked after the repository's map mutex is released (a job reads its
    // controller's clock): a caller that wants no card command holds no read lock.
    static RepositoryObjectList* getAllExpiredObjects();
    // The objects of exactly that type (not subclasses) not marked deleted, system by system, each
    // system's in OID order; volatile objects are refreshed first.
    static RepositoryObjectList* getAllObjectsByType(std::type_info const& type);
    static RepositoryObjectList* getAllObjectsByType(std::string typeName);
    // The same within one system. A null system, or one the repository does not hold (by pointer
    // or by OID), throws env::QelaException code 1.
    static RepositoryObjectList* getAllObjectsByType(fwk::dtype::TopLevelSystem* system,
                                                     std::type_info const& type);
    static RepositoryObjectList* getAllObjectsByType(fwk::dtype::TopLevelSystem* system,
                                                     std::string typeName);
    // The objects of the type whose scalar attribute under `key` equals `value` (marked deleted
    // ones included), in OID order per system; answered from an index built on first use.
    static RepositoryObjectList* getObjectsByAttribute(fwk::dtype::ValueAttribute const& value,
                                                       int key, std::type_info const& type);
    static RepositoryObjectList* getObjectsByAttribute(fwk::dtype::TopLevelSystem* system,
                                                       fwk::dtype::ValueAttribute const& value,
                                                       int key, std::type_info const& type);
    // The text dump ("summary_only" leaves out the per-object and per-type lines).
    static std::string toStr(std::string options);

    // The implementation the static operations use.
    static RepositoryQueryIntf* m_RepositoryQueryIntf_Instance;
    // m_RepositoryQueryIntf_Instance; fails the check "Invalid m_RepositoryQueryIntf_Instance"
    // (code 1) when there is none.
    static RepositoryQueryIntf* queryInstance();

protected:
    // Never deleted through this interface.
    ~RepositoryQueryIntf() = default;
};

// The static operations forward in line: this interface's library then needs nothing of the
// value types' libraries, which call it.
inline fwk::dtype::RepositoryObject* RepositoryQueryIntf::getInstance(fwk::dtype::OID oid,
                                                                     bool refresh) {
    return queryInstance()->getInstanceImpl(oid, refresh);
}

inline RepositoryObjectList* RepositoryQueryIntf::getAllTopLevelSystems() {
    return queryInstance()->getAllTopLevelSystemsImpl();
}

inline RepositoryObjectList* RepositoryQueryIntf::getJobs(fwk::dtype::TopLevelSystem* system) {
    return queryInstance()->getJobsImpl(system);
}

inline RepositoryObjectList* RepositoryQueryIntf::getActiveJobsOf(fwk::dtype::TopLevelSystem* system,
                                                                  std::string const& elementKey) {
    return queryInstance()->getActiveJobsOfImpl(system, elementKey);
}

inline RepositoryObjectList* RepositoryQueryIntf::getJobsOf(fwk::dtype::TopLevelSystem* system,
                                                            std::string const& elementKey) {
    return queryInstance()->getJobsOfImpl(system, elementKey);
}

inline void RepositoryQueryIntf::getJobCensus(fwk::dtype::TopLevelSystem* system, long long keptFrom,
                                              long long keptTo, std::size_t oldest,
                                              std::vector<fwk::dtype::OID> const& passedOver, JobCensus& census) {
    queryInstance()->getJobCensusImpl(system, keptFrom, keptTo, oldest, passedOver, census);
}

inline RepositoryObjectList* RepositoryQueryIntf::getAllExpiredObjects() {
    return queryInstance()->getAllExpiredObjectsImpl();
}

inline RepositoryObjectList* RepositoryQueryIntf::getAllObjectsByType(std::type_info const& type) {
    return queryInstance()->getAllObjectsByTypeImpl(type);
}

inline RepositoryObjectList* RepositoryQueryIntf::getAllObjectsByType(std::string typeName) {
    return queryInstance()->getAllObjectsByTypeImpl(typeName);
}

inline RepositoryObjectList* RepositoryQueryIntf::getAllObjectsByType(fwk::dtype::TopLevelSystem* system,
                                                               std::type_info const& type) {
    return queryInstance()->getAllObjectsByTypeImpl(system, type);
}

inline RepositoryObjectList* RepositoryQueryIntf::getAllObjectsByType(fwk::dtype::TopLevelSystem* system,
                                                               std::string typeName) {
    return queryInstance()->getAllObjectsByTypeImpl(system, typeName);
}

inline RepositoryObjectList* RepositoryQueryIntf::getObjectsByAttribute(
    fwk::dtype::ValueAttribute const& value, int key, std::type_info const& type) {
    return queryInstance()->getObjectsByAttributeImpl(value, key, type);
}

inline RepositoryObjectList* RepositoryQueryIntf::getObjectsByAttribute(
    fwk::dtype::TopLevelSystem* system, fwk::dtype::ValueAttribute const& value, int key,
    std::type_info const& type) {
    return queryInstance()->getObjectsByAttributeImpl(system, value, key, type);
}

inline std::string RepositoryQueryIntf::toStr(std::string options) {
    return queryInstance()->toStrImpl(options);
}

} // namespace rep
} // namespace fwk

#endif // FWK_REP_REPOSITORYQUERYINTF_H
