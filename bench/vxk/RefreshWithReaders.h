#ifndef BENCH_VXK_REFRESHWITHREADERS_H
#define BENCH_VXK_REFRESHWITHREADERS_H

// What the refresh benchmarks share: storing an object as the event handler does, and the timed
// loop of refreshes of one stored object through the repository while readers take its attributes
// by pointer inside their read locks and use them after a pause, with the memory counters around
// it. Run in a Release build without sanitizers.
//
// Threads: the benchmark's thread, and the readers it starts and joins.

#include "fwk/dtype/OID.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/LifetimeScope.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>
#include <vector>

namespace benchsupport {

// Stores `object` (the repository owns it) in one transaction with a creation event.
inline void commit(fwk::dtype::RepositoryObject* object) {
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), object);
    transaction.end();
}

inline long peakResidentKb() {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline long heapInUseKb() { return static_cast<long>(::mallinfo2().uordblks / 1024); }

// How a refresh of the timed loop runs: under the repository's read lock, as a battery provider
// refreshes its battery (which asks the card after the hold), or in a lifetime scope without a
// hold, as the job classes' requests refresh a job (whose refresh asks the card itself).
enum class RefreshHold { READ_LOCK, LIFETIME_SCOPE };

// Refreshes the stored object `oid` once per iteration of `state` as `hold` says, while `readers`
// threads read its attributes 0 to `lastKey` by pointer under their read locks and use them after
// a pause. Counters: resident memory (peak) and heap in use before and after the timed loop, and
// the retired attributes the object still holds at the end.
inline void refreshWithReaders(benchmark::State& state, fwk::dtype::OID const& oid, int readers, int lastKey,
                               RefreshHold hold) {
    using fwk::rep::RepositoryQueryIntf;
    std::atomic<bool> stop(false);
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                fwk::rep::RepositoryReadLock lock;
                fwk::dtype::RepositoryObject* held = RepositoryQueryIntf::getInstance(oid, false);
                std::vector<fwk::dtype::ValueAttribute*> values;
                for (int key = 0; key <= lastKey; ++key) {
                    auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(held->getAttribute(key));
                    if (value != nullptr)
                        values.push_back(value);
                }
                std::this_thread::yield();
                long long sum = 0;
                for (fwk::dtype::ValueAttribute* value : values)
                    sum += value->getKind() == fwk::dtype::ValueAttribute::KIND_INTEGER ? value->getIntValue() : 0;
                benchmark::DoNotOptimize(sum);
            }
        });
    }

    auto refreshOnce = [&] {
        if (hold == RefreshHold::READ_LOCK) {
            fwk::rep::RepositoryReadLock lock;
            benchmark::DoNotOptimize(RepositoryQueryIntf::getInstance(oid, true));
        } else {
            fwk::rep::LifetimeScope scope;
            benchmark::DoNotOptimize(RepositoryQueryIntf::getInstance(oid, true));
        }
    };
    for (int i = 0; i < 1000; ++i)  // warm-up: allocator and maps at their working size
        refreshOnce();
    long const rssBefore = peakResidentKb();
    long const heapBefore = heapInUseKb();
    for (auto _ : state)
        refreshOnce();
    long const rssAfter = peakResidentKb();
    long const heapAfter = heapInUseKb();
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();

    fwk::dtype::RepositoryObject* stored = RepositoryQueryIntf::getInstance(oid, false);
    state.counters["rss_before_kB"] = static_cast<double>(rssBefore);
    state.counters["rss_after_kB"] = static_cast<double>(rssAfter);
    state.counters["heap_before_kB"] = static_cast<double>(heapBefore);
    state.counters["heap_after_kB"] = static_cast<double>(heapAfter);
    state.counters["retired_at_end"] = static_cast<double>(stored->retiredCountForTesting());
}

} // namespace benchsupport

#endif // BENCH_VXK_REFRESHWITHREADERS_H
