#ifndef TESTS_FWK_DTYPE_FAKEREPOSITORY_H
#define TESTS_FWK_DTYPE_FAKEREPOSITORY_H

// A stand-in for the repository's query side, installed behind the static query facade while it
// lives: it answers the managed systems, their jobs and lookups by OID from what the test gives it.

#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <atomic>
#include <map>
#include <vector>

namespace dtypetest {

class FakeRepository : public fwk::rep::RepositoryQueryIntf {
public:
    typedef fwk::rep::RepositoryObjectList List;

    FakeRepository() : m_Previous(m_RepositoryQueryIntf_Instance) { m_RepositoryQueryIntf_Instance = this; }
    ~FakeRepository() { m_RepositoryQueryIntf_Instance = m_Previous; }

    // Not owned: the test keeps the objects alive.
    void addSystem(fwk::dtype::TopLevelSystem* system) { m_Systems.push_back(system); }
    void addJob(fwk::dtype::TopLevelSystem* system, fwk::dtype::RepositoryObject* job) {
        m_Jobs[system].push_back(job);
    }
    void addObject(fwk::dtype::RepositoryObject* object) { m_Objects.push_back(object); }

    std::atomic<int> jobQueries{0};

    fwk::dtype::RepositoryObject* getInstanceImpl(fwk::dtype::OID oid, bool) override {
        for (fwk::dtype::RepositoryObject* object : m_Objects) {
            fwk::dtype::OID const held = object->getOID();
            if (!(held < oid) && !(oid < held))
                return object;
        }
        return nullptr;
    }
    List* getAllTopLevelSystemsImpl() override {
        return new List(m_Systems.begin(), m_Systems.end());
    }
    List* getJobsImpl(fwk::dtype::TopLevelSystem* system) override {
        ++jobQueries;
        auto it = m_Jobs.find(system);
        return it == m_Jobs.end() ? new List() : new List(it->second.begin(), it->second.end());
    }

    // Not used by the value types.
    List* getActiveJobsOfImpl(fwk::dtype::TopLevelSystem*, std::string const&) override { return new List(); }
    List* getJobsOfImpl(fwk::dtype::TopLevelSystem*, std::string const&) override { return new List(); }
    std::string toStrImpl(std::string) override { return std::string(); }
    List* getAllObjectsForTLSImpl(fwk::dtype::TopLevelSystem*) override { return new List(); }
    List* getAllExpiredObjectsImpl() override { return new List(); }
    void getJobCensusImpl(fwk::dtype::TopLevelSystem*, long long, long long, std::size_t,
                          std::vector<fwk::dtype::OID> const&, fwk::rep::JobCensus& census) override {
        census = fwk::rep::JobCensus();
    }
    List* getAllObjectsByTypeImpl(std::type_info const&) override { return new List(); }
    List* getAllObjectsByTypeImpl(std::string) override { return new List(); }
    List* getAllObjectsByTypeImpl(fwk::dtype::TopLevelSystem*, std::type_info const&) override { return new List(); }
    List* getAllObjectsByTypeImpl(fwk::dtype::TopLevelSystem*, std::string) override { return new List(); }
    List* getObjectsByAttributeImpl(fwk::dtype::ValueAttribute const&, int, std::type_info const&) override {
        return new List();
    }
    List* getObjectsByAttributeImpl(fwk::dtype::ValueAttribute const&, int, std::string) override { return new List(); }
    List* getObjectsByAttributeImpl(fwk::dtype::TopLevelSystem*, fwk::dtype::ValueAttribute const&, int,
                                    std::type_info const&) override {
        return new List();
    }
    List* getObjectsByAttributeImpl(fwk::dtype::TopLevelSystem*, fwk::dtype::ValueAttribute const&, int,
                                    std::string) override {
        return new List();
    }
    void buildIndexImpl(int, std::string) override {}

private:
    fwk::rep::RepositoryQueryIntf* m_Previous;
    std::vector<fwk::dtype::RepositoryObject*> m_Systems;
    std::map<fwk::dtype::TopLevelSystem*, std::vector<fwk::dtype::RepositoryObject*>> m_Jobs;
    std::vector<fwk::dtype::RepositoryObject*> m_Objects;
};

} // namespace dtypetest

#endif
