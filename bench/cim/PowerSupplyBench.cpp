// EnumerateInstances and EnumerateInstanceNames of QVK_PowerSupply over one controller with eight
// enclosures of eight power supplies (64 supplies), through the CIM host and the CMPI layer. Each
// supply listed with its properties costs two card commands (its thresholds and the enclosure's
// status), sent after the repository's read hold is released; a listing of names sends none.
// Counter: the instances one request returns. Run in a Release build without sanitizers.

#include "bench/cim/ServerHost.h"
#include "standins/cimhost/CimHost.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int ENCLOSURES = 8;
constexpr int SUPPLIES_PER_ENCLOSURE = 8;

std::string topology() {
    std::string enclosures;
    std::string drives;
    for (int e = 0; e < ENCLOSURES; ++e) {
        enclosures += std::string(e == 0 ? "" : ",") + "{\"deviceId\": " + std::to_string(10 + e) +
                      ", \"connector\": 0, \"slots\": 2, \"powerSupplies\": " + std::to_string(SUPPLIES_PER_ENCLOSURE) +
                      ", \"currentSensors\": " + std::to_string(SUPPLIES_PER_ENCLOSURE) + ", \"sims\": 1}";
        drives += std::string(e == 0 ? "" : ",") + "{\"deviceId\": " + std::to_string(e) +
                  ", \"enclosure\": " + std::to_string(10 + e) + ", \"slot\": 0}";
    }
    return "{\"controllers\": [{\"sasAddress\": \"0x500605B000000000\", \"enclosures\": [" + enclosures +
           "], \"drives\": [" + drives + "]}]}";
}

template <bool NAMES>
void enumerateSupplies(benchmark::State& state) {
    // The provider in the host over that card, started once for all the benchmarks.
    cimhost::Host& host = benchsupport::ServerHost::overTopology(topology()).host();
    std::size_t found = 0;
    for (auto _ : state) {
        cimhost::Answer const a = NAMES ? host.enumerateInstanceNames("root/qvk:QVK_PowerSupply")
                                        : host.enumerateInstances("root/qvk:QVK_PowerSupply");
        if (a.rc != 0) {
            state.SkipWithError(("request failed: " + a.message).c_str());
            return;
        }
        found = a.items.size();
    }
    state.counters["instances"] = static_cast<double>(found);
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(found) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(enumerateSupplies<false>)->Name("EnumerateInstances/QVK_PowerSupply/64")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(enumerateSupplies<true>)->Name("EnumerateInstanceNames/QVK_PowerSupply/64")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
