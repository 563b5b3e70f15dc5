// The adapter's start-up discovery against a large simulated topology: per controller 240 drives
// in 10 enclosures of 24 slots, 60 four-drive RAID 5 arrays and 64 logical drives (arrays 0-3
// carry two each), with 1 and with 8 such controllers. Each iteration starts from an empty
// repository and data directory and ends with the adapter's unload. The counter "per_drive" is
// the CPU time per discovered drive. Run in a Release build without sanitizers.

#include <benchmark/benchmark.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/vxk/adapter/AdapterSandbox.h"

namespace {

constexpr int ENCLOSURES = 10;
constexpr int SLOTS = 24;
constexpr int DRIVES = ENCLOSURES * SLOTS;  // 240
constexpr int ARRAYS = 60;
constexpr int LOGICAL_DRIVES = 64;

std::string topology(int controllers) {
    std::ostringstream json;
    json << "{\"controllers\":[";
    for (int c = 0; c < controllers; ++c) {
        if (c != 0)
            json << ",";
        json << "{\"productName\":\"Sim RAID 16e\",\"serialNo\":\"BENCH" << c << "\",\"maxLogicalDrives\":64,";
        json << "\"enclosures\":[";
        for (int e = 0; e < ENCLOSURES; ++e)
            json << (e ? "," : "") << "{\"deviceId\":" << 240 + e << ",\"index\":" << e + 1 << ",\"position\":" << e + 1
                 << ",\"slots\":" << SLOTS << "}";
        json << "],\"drives\":[";
        for (int d = 0; d < DRIVES; ++d)
            json << (d ? "," : "") << "{\"deviceId\":" << d << ",\"enclosure\":" << 240 + d / SLOTS
                 << ",\"slot\":" << d % SLOTS << "}";
        json << "],\"arrays\":[";
        for (int a = 0; a < ARRAYS; ++a)
            json << (a ? "," : "") << "{\"ref\":" << a << ",\"drives\":[" << 4 * a << "," << 4 * a + 1 << ","
                 << 4 * a + 2 << "," << 4 * a + 3 << "]}";
        json << "],\"logicalDrives\":[";
        for (int l = 0; l < LOGICAL_DRIVES; ++l) {
            int const array = l < ARRAYS ? l : l - ARRAYS;
            json << (l ? "," : "") << "{\"targetId\":" << l << ",\"name\":\"ld" << l << "\",\"raidLevel\":5,\"arrays\":["
                 << array << "],\"sizeGiB\":400}";
        }
        json << "]}";
    }
    json << "]}";
    return json.str();
}

void discovery(benchmark::State& state) {
    int const controllers = static_cast<int>(state.range(0));
    std::string const json = topology(controllers);
    for (auto _ : state) {
        state.PauseTiming();
        auto* sandbox = new adaptertest::AdapterSandbox(adaptertest::AdapterSandbox::CARD_ONLY);
        if (adaptertest::SimCard::get().loadTopologyText(json.c_str()) != 0)
            throw std::runtime_error(adaptertest::SimCard::get().lastError());
        state.ResumeTiming();
        sandbox->startup();
        state.PauseTiming();
        delete sandbox;
        state.ResumeTiming();
    }
    state.counters["drives"] = controllers * DRIVES;
    state.counters["per_drive"] =
        benchmark::Counter(controllers * DRIVES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(discovery)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
