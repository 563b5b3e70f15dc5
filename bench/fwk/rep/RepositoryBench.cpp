// Repository costs at 1,000 and 100,000 objects: a transaction that modifies one non-persistent
// object, queries by OID, by type and by an indexed attribute; and restoring and writing a file of
// 10,000 persistent objects, and a transaction that changes one of them (journalled and flushed).
// Runs in a temporary data directory (never /etc/qvk or /opt/qvk).

#include "bench/BenchDataDir.h"
#include "env/System.h"
#include "env/TraceImpl.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

using fwk::dtype::IntegralValue;
using fwk::dtype::OID;
using fwk::dvapi::UpdateDeliveryIntf;
using fwk::dvapi::UpdateTransaction;
using fwk::rep::Repository;
using fwk::rep::RepositoryQueryIntf;

// The top-level system the benchmark objects belong to. Whether it is persistent is chosen per
// instance: Populated leaves the flag off, while the benchmarks with a repository file turn it on.
// The default constructor serves getObjectInstance, which has no OID to give.
class BenchSystem : public fwk::dtype::TopLevelSystem {
public:
    BenchSystem() = default;
    explicit BenchSystem(OID oid) : TopLevelSystem(oid) {}
    bool persist() override { return m_Persist; }
    fwk::dtype::Component* returnDeepCopy(OID oid, bool, fwk::dtype::TopLevelSystem*) override {
        auto* copy = new BenchSystem(oid);
        // The flag must travel with the copy; otherwise a copy of a persistent system would fall
        // back to the default and report itself as not persistent.
        copy->m_Persist = m_Persist;
        return copy;
    }
    bool m_Persist = false;
};

// The plain object that Populated creates in bulk. It is a type of its own, so a query by
// typeid(BenchObject) can pick out exactly these objects.
class BenchObject : public fwk::dtype::Component {
public:
    BenchObject() = default;
    BenchObject(OID oid, fwk::dtype::TopLevelSystem* system) : Component(oid, true, system) {}
};

// The counterpart that goes into the repository file. getObjectInstance must know this type by
// name, which is why it has a default constructor.
class BenchPersistent : public fwk::dtype::Component {
public:
    BenchPersistent() = default;
    BenchPersistent(OID oid, fwk::dtype::TopLevelSystem* system) : Component(oid, true, system) {}
    bool persist() override { return true; }
    fwk::dtype::Component* returnDeepCopy(OID oid, bool, fwk::dtype::TopLevelSystem* system) override {
        return new BenchPersistent(oid, system);
    }
};

// Maps a number to a fixed OID, so a benchmark can address any object without keeping a pointer to
// it. For example, 7 gives the five bytes "OBJ-7", without a terminating zero.
OID oidOf(long long n) {
    std::string text = "OBJ-" + std::to_string(n);
    return OID(text.data(), static_cast<int>(text.size()));
}

std::string g_DataDir;

void setUpDataDirectory() { g_DataDir = benchsupport::dataDirectory("/tmp/qvk-rep-bench-XXXXXX"); }

// A repository of `count` objects (non-persistent), each with a unique integer under key 1.
class Populated {
public:
    explicit Populated(long long count) {
        setUpDataDirectory();
        // Removes any file already in the directory before the repository is created, so that it
        // starts without earlier contents.
        std::remove((g_DataDir + "/repository.xml").c_str());
        Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        m_System = new BenchSystem(OID("SYS", 3));
        UpdateTransaction t;
        // The system is delivered ahead of the objects, since each of them refers to it.
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), m_System);
        for (long long i = 0; i < count; ++i) {
            auto* obj = new BenchObject(oidOf(i), m_System);
            // Key 1 equals the object's number, so a query for value n matches object n. Key 2
            // starts at 0 and is the one BM_ModifyTransaction changes, which leaves the key 1
            // values as they are.
            obj->addAttribute(1, new IntegralValue(i));
            obj->addAttribute(2, new IntegralValue(0));
            UpdateDeliveryIntf::deliverCreationEvent(t.id(), obj);
        }
        t.end();
    }
    // Takes the singletons down in the reverse of the order in which they were created, so that
    // the next benchmark can create its own.
    ~Populated() {
        fwk::rep::EventDistributor::cleanup();
        Repository::cleanup();
    }
    // Lent to the benchmarks as the parent of their changes and the scope of their queries; this
    // class does not delete it.
    BenchSystem* m_System;
};

void BM_ModifyTransaction(benchmark::State& state) {
    long long count = state.range(0);
    Populated repository(count);
    long long i = 0;
    for (auto _ : state) {
        // 7919 shares no factor with the powers of ten used as `count`, so the steps visit every
        // object once before repeating, in scattered order. With 1,000 objects the first numbers
        // are 0, 919 and 838.
        auto* change = new BenchObject(oidOf((i * 7919) % count), repository.m_System);
        // The value grows with each iteration and starts at 1, so it always differs from what key
        // 2 held for this object and each transaction makes a real change.
        change->addAttribute(2, new IntegralValue(++i));
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverModificationEvent(t.id(), change);
        t.end();
    }
}

void BM_QueryByOid(benchmark::State& state) {
    long long count = state.range(0);
    Populated repository(count);
    // The loop increments before use, so with 1,000 objects the first lookup is for number 919.
    // Building the OID text is part of the measured time.
    long long i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RepositoryQueryIntf::getInstance(oidOf((++i * 7919) % count), true));
}

// The same queries, confined to 1,000 objects of the repository: the memory they touch stays the
// same at every size, so what grows here is the cost of the lookup itself, not cache misses.
void BM_QueryByOidHotSet(benchmark::State& state) {
    long long count = state.range(0);
    Populated repository(count);
    long long i = 0;
    // Spreads the 1,000 chosen objects evenly over the repository: at 100,000 the stride is 100
    // and the first lookup is for object 91900. The count must be at least 1,000, as a smaller one
    // gives a stride of 0 and every lookup would hit object 0.
    const long long stride = count / 1000;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            RepositoryQueryIntf::getInstance(oidOf(((++i * 7919) % 1000) * stride), true));
}

void BM_QueryByIndexedAttributeHotSet(benchmark::State& state) {
    long long count = state.range(0);
    Populated repository(count);
    long long i = 0;
    const long long stride = count / 1000;
    for (auto _ : state) {
        // Key 1 holds the object's number, so each value asked for exists and belongs to one
        // object.
        fwk::dtype::ValueAttribute value(((++i * 7919) % 1000) * stride);
        std::unique_ptr<fwk::rep::RepositoryObjectList> list(
            RepositoryQueryIntf::getObjectsByAttribute(repository.m_System, value, 1, typeid(BenchObject)));
        benchmark::DoNotOptimize(list->size());
    }
}

void BM_QueryByType(benchmark::State& state) {
    Populated repository(state.range(0));
    for (auto _ : state) {
        // The caller owns the returned list. Freeing it at the end of each iteration is part of
        // the measured time.
        std::unique_ptr<fwk::rep::RepositoryObjectList> list(
            RepositoryQueryIntf::getAllObjectsByType(repository.m_System, typeid(BenchObject)));
        benchmark::DoNotOptimize(list->size());
    }
}

// Looks values up across the whole repository, so unlike the hot set variant its times include the
// cache misses of a larger one.
void BM_QueryByIndexedAttribute(benchmark::State& state) {
    long long count = state.range(0);
    Populated repository(count);
    long long i = 0;
    for (auto _ : state) {
        fwk::dtype::ValueAttribute value((++i * 7919) % count);
        std::unique_ptr<fwk::rep::RepositoryObjectList> list(
            RepositoryQueryIntf::getObjectsByAttribute(repository.m_System, value, 1, typeid(BenchObject)));
        benchmark::DoNotOptimize(list->size());
    }
}

// Used both to write the file and to choose objects in BM_PersistentModifyTransaction. The two
// must agree, or changes would name objects that do not exist.
constexpr long long FILE_OBJECTS = 10000;

// Fills a repository with a persistent system and FILE_OBJECTS persistent objects and writes it.
void writeFileOfTenThousand() {
    setUpDataDirectory();
    std::remove((g_DataDir + "/repository.xml").c_str());
    Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
    auto* system = new BenchSystem(OID("SYS", 3));
    // Set before the creation event is delivered, because the flag is off by default.
    system->m_Persist = true;
    {
        // The block destroys the transaction before the distributor is cleaned up below.
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), system);
        for (long long i = 0; i < FILE_OBJECTS; ++i) {
            auto* obj = new BenchPersistent(oidOf(i), system);
            obj->addAttribute(1, new IntegralValue(i));
            obj->addAttribute(2, new fwk::dtype::StringValue("pool attribute text"));
            UpdateDeliveryIntf::deliverCreationEvent(t.id(), obj);
        }
    }
    // Only the distributor is taken down. The repository stays up, and each caller decides whether
    // to close it, write it or go on changing it.
    fwk::rep::EventDistributor::cleanup();
}

void BM_Restore10k(benchmark::State& state) {
    writeFileOfTenThousand();
    // Closes the instance that wrote the file, so that the first createInstance in the loop has a
    // file to restore.
    Repository::cleanup();
    for (auto _ : state) {
        Repository::createInstance();
        // Only createInstance is timed; the clean-up that makes the next iteration possible runs
        // with the clock stopped.
        state.PauseTiming();
        benchmark::DoNotOptimize(Repository::Instance());
        // Clean-up writes the file again: not part of the restore's cost.
        Repository::cleanup();
        state.ResumeTiming();
    }
}

void BM_Write10k(benchmark::State& state) {
    writeFileOfTenThousand();
    // Nothing changes between iterations, so each call has the same contents to write.
    for (auto _ : state)
        Repository::Instance()->persistData();
    Repository::cleanup();
}

// A transaction that changes one persistent object of a repository of 10,000 (the repository
// file written at the start): the record journalled and flushed, as a client's change is before
// its answer (the journal folded whenever it outgrows the file).
void BM_PersistentModifyTransaction(benchmark::State& state) {
    writeFileOfTenThousand();
    // writeFileOfTenThousand has cleaned up its distributor, so a new one is needed before
    // modifications are delivered.
    fwk::rep::EventDistributor::createInstance();
    // The pointer used while filling the repository was local to that function, so the system is
    // found again by its OID.
    auto* system = dynamic_cast<BenchSystem*>(RepositoryQueryIntf::getInstance(OID("SYS", 3), false));
    long long i = 0;
    for (auto _ : state) {
        // Scattered order again: 7919 and 10,000 share no factor, so all objects are changed once
        // before any is changed twice. The first numbers are 0, 7919 and 5838.
        auto* change = new BenchPersistent(oidOf((i * 7919) % FILE_OBJECTS), system);
        change->addAttribute(1, new IntegralValue(++i));
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverModificationEvent(t.id(), change);
        t.end();
    }
    fwk::rep::EventDistributor::cleanup();
    Repository::cleanup();
}

} // namespace

// The framework declares this function and the program supplies its body. It turns a type name
// into an empty object, comparing against typeid names, and returns null for any other type.
// BenchObject is left out because its objects are not persistent. The caller receives a newly
// allocated object.
fwk::dtype::RepositoryObject* fwk::dvapi::DeviceAdapterIntf::getObjectInstance(std::string typeName) {
    if (typeName == typeid(BenchSystem).name()) {
        auto* system = new BenchSystem();
        // A default-constructed system has the flag off; without this line a system made here
        // would report itself as not persistent.
        system->m_Persist = true;
        return system;
    }
    if (typeName == typeid(BenchPersistent).name())
        return new BenchPersistent();
    return nullptr;
}

BENCHMARK(BM_ModifyTransaction)->Arg(1000)->Arg(100000);
BENCHMARK(BM_QueryByOid)->Arg(1000)->Arg(10000)->Arg(100000);
// The hot set sizes must be multiples of 1,000 for the stride to cover the repository evenly.
BENCHMARK(BM_QueryByOidHotSet)->Arg(1000)->Arg(100000);
BENCHMARK(BM_QueryByType)->Arg(1000)->Arg(100000);
BENCHMARK(BM_QueryByIndexedAttribute)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_QueryByIndexedAttributeHotSet)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Restore10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersistentModifyTransaction)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
