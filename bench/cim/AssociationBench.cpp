// One association request over the simulated card's default topology (two controllers with their
// drives, pools and volumes), through the CIM host and the CMPI layer as a CIM server sends it, to
// the providers the internal dispatcher's own creation table makes: the controllers, port
// controllers, drives, extents, pools, volumes, settings and capabilities read the repository
// that the real storage adapter filled at start-up. The root is the first controller; the request
// names no association class (every relation of the default table that has the controller at an
// end, the interop namespace's profiles included), the system-device class (a keyed lookup), or a
// standard parent class without provider (every row through the server's subclass test, answered
// from the cache after the first request). Each case reports the instances one request returns
// and the heap in use (mallinfo2) before and after its timed requests.
//
// The last case names a class the server has never heard of in every request, so that every
// answer of the subclass test is new: the answers the provider keeps must stay bounded. It reports
// heap in use and peak resident memory (getrusage) before and after, and the most answers kept.
//
// The full-server cases ask the same of the first controller of 1 and of 8 controllers of 240
// drives each (bench/ServerTopology.h), and enumerate the spared association of such a server.
//
// Run in a Release build without sanitizers.

#include "bench/ServerTopology.h"
#include "bench/cim/ServerHost.h"
#include "cim/prov/AssociationSupport.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using benchsupport::CardTraffic;
using benchsupport::ServerHost;

long heapInUseKb() { return static_cast<long>(::mallinfo2().uordblks / 1024); }

long peakResidentKb() {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

constexpr int WARM_UP = 20;

// Sends `request` (a cimhost::Answer) once per iteration; a failed answer ends the benchmark with
// its message. The items of the last answer.
template <typename Request>
std::size_t timedRequests(benchmark::State& state, Request&& request) {
    std::size_t found = 0;
    for (auto _ : state)
        if (!benchsupport::answered(state, request(), found))
            break;
    return found;
}

void associators(benchmark::State& state, const char* assocClass) {
    ServerHost& s = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY);
    if (s.root().empty()) {
        state.SkipWithError("no controller in the simulated topology");
        return;
    }
    std::size_t found = 0;
    for (int i = 0; i < WARM_UP; ++i)
        found = s.host().associators(s.root(), assocClass, nullptr, nullptr, nullptr).items.size();
    long const heapBefore = heapInUseKb();
    found = timedRequests(state, [&] { return s.host().associators(s.root(), assocClass, nullptr, nullptr, nullptr); });
    state.counters["instances"] = static_cast<double>(found);
    state.counters["heap_before_kB"] = static_cast<double>(heapBefore);
    state.counters["heap_after_kB"] = static_cast<double>(heapInUseKb());
}

void BM_AssociatorsOfAControllerEveryRelation(benchmark::State& state) { associators(state, nullptr); }
BENCHMARK(BM_AssociatorsOfAControllerEveryRelation)->Unit(benchmark::kMicrosecond);

void BM_AssociatorsOfAControllerSystemDevice(benchmark::State& state) {
    associators(state, "QVK_SystemDevice");
}
BENCHMARK(BM_AssociatorsOfAControllerSystemDevice)->Unit(benchmark::kMicrosecond);

void BM_AssociatorsOfAControllerParentClass(benchmark::State& state) {
    associators(state, "CIM_Component");
}
BENCHMARK(BM_AssociatorsOfAControllerParentClass)->Unit(benchmark::kMicrosecond);

// Every request names a class no one has asked about before; each provider of the dispatcher is
// asked, and the default table tests each of its rows against the new class.
constexpr int FRESH_CLASS_REQUESTS = 3000;

void BM_AssociatorsNamingANewClassEachTime(benchmark::State& state) {
    ServerHost& s = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY);
    if (s.root().empty()) {
        state.SkipWithError("no controller in the simulated topology");
        return;
    }
    int serial = 0;
    auto request = [&]() {
        std::string const assocClass = "CIM_Unheard" + std::to_string(serial++);
        return s.host().associators(s.root(), assocClass.c_str(), nullptr, nullptr, nullptr);
    };
    // Enough to fill the answer store and have it emptied at least once before the first reading.
    for (int i = 0; i < 200; ++i)
        request();
    long const heapBefore = heapInUseKb();
    long const rssBefore = peakResidentKb();
    std::size_t mostKept = 0;
    for (auto _ : state) {
        cimhost::Answer const a = request();
        benchmark::DoNotOptimize(a.items.data());
        mostKept = std::max(mostKept, cim::prov::SubClassCache::size());
    }
    state.counters["heap_before_kB"] = static_cast<double>(heapBefore);
    state.counters["heap_after_kB"] = static_cast<double>(heapInUseKb());
    state.counters["rss_before_kB"] = static_cast<double>(rssBefore);
    state.counters["rss_after_kB"] = static_cast<double>(peakResidentKb());
    state.counters["answers_kept_max"] = static_cast<double>(mostKept);
    state.counters["answer_limit"] = static_cast<double>(cim::prov::SubClassCache::ANSWER_LIMIT);
}
BENCHMARK(BM_AssociatorsNamingANewClassEachTime)->Iterations(FRESH_CLASS_REQUESTS)->Unit(benchmark::kMicrosecond);

// Associators of the first controller of a full server (ServerTopology.h) with 1 and with 8
// controllers, naming no association class or the system-device class: the cost of one
// controller's relations must not grow with the controllers beside it. Counters per request: the
// instances returned, the firmware requests and whole-configuration reads of the card.
void associatorsOfAServerController(benchmark::State& state, const char* assocClass) {
    ServerHost& s = ServerHost::over(static_cast<int>(state.range(0)));
    if (s.root().empty()) {
        state.SkipWithError("no controller in the simulated topology");
        return;
    }
    std::size_t found = s.host().associators(s.root(), assocClass, nullptr, nullptr, nullptr).items.size();
    CardTraffic const before = CardTraffic::read(s.cardControllers());
    found = timedRequests(state, [&] { return s.host().associators(s.root(), assocClass, nullptr, nullptr, nullptr); });
    CardTraffic const used = CardTraffic::read(s.cardControllers()).since(before);
    double const requests = static_cast<double>(state.iterations());
    state.counters["instances"] = static_cast<double>(found);
    state.counters["card_requests"] = static_cast<double>(used.requests) / requests;
    state.counters["config_reads"] = used.wholeConfigReads() / requests;
}
BENCHMARK_CAPTURE(associatorsOfAServerController, every_relation, nullptr)
    ->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(associatorsOfAServerController, system_device, "QVK_SystemDevice")
    ->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// EnumerateInstances of the spared association (a row whose two ends are the disk extents) over a
// full server of 1 and 8 controllers: the extents pair by their pool ids through an index, not each
// with every other, so the time grows with the extents, not with their square. Counters: the
// instances one request returns (none: no drive stands in for another) and the extents.
void enumerateSpared(benchmark::State& state) {
    ServerHost& s = ServerHost::over(static_cast<int>(state.range(0)));
    std::size_t const found = timedRequests(state, [&] { return s.host().enumerateInstances("root/qvk:QVK_Spared"); });
    state.counters["instances"] = static_cast<double>(found);
    state.counters["extents"] = static_cast<double>(s.host().enumerateInstanceNames("root/qvk:QVK_DiskExtent").items.size());
}
BENCHMARK(enumerateSpared)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
