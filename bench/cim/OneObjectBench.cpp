// The requests of one object, and the enumerations whose cost per instance must not grow with the
// storage beside it, over three shapes of the full server (bench/ServerTopology.h), every
// enclosure with its power supplies, fans, temperature sensors, alarm and enclosure processor:
// 1 controller of 24 drives, 1 of 240 and 8 of 240. Through the CIM host and the CMPI layer as a
// CIM server sends them:
//   - Associators, AssociatorNames, References and ReferenceNames of the first drive, pool and
//     volume of the first controller (no association class named: every provider answers);
//   - Associators and AssociatorNames of the first controller;
//   - EnumerateInstances of the extents, pools and drives, and GetInstance of one volume and of the
//     first controller.
// Counters per request: the items answered and the card's firmware requests; the enumerations
// add the time per instance. At the end the program prints, from the same run, the median time of
// each request at 8 x 240 over its median at 1 x 24 and at 1 x 240 (per instance for the
// enumerations): the median, since a request that another process or the machine's host delays
// now and then would move a mean by more than the storage beside the object does.
// Run in a Release build without sanitizers.

#include "bench/ServerTopology.h"
#include "bench/cim/ServerHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using benchsupport::CardTraffic;
using benchsupport::ServerHost;
using benchsupport::ServerShape;

// The three shapes, by the benchmark's argument.
constexpr int SHAPES = 3;
const ServerShape SHAPE[SHAPES] = {{1, 24, true}, {1, 240, true}, {8, 240, true}};
const char* const SHAPE_NAME[SHAPES] = {"1x24", "1x240", "8x240"};

ServerHost& hostOf(benchmark::State& state) { return ServerHost::over(SHAPE[state.range(0)]); }

// Median time per request (per instance for an enumeration) of each case at each shape, in ms.
std::map<std::string, double>& figures(int shape) {
    static std::map<std::string, double> byShape[SHAPES];
    return byShape[shape];
}

// The first name a path listing of `classPath` answers ("" when none).
std::string firstName(ServerHost& s, const char* classPath) {
    cimhost::Answer const names = s.host().enumerateInstanceNames(classPath);
    return names.items.empty() ? std::string() : names.items.front();
}

// The median of `times` (0 when empty).
double medianOf(std::vector<double> times) {
    if (times.empty())
        return 0;
    auto const middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    if (times.size() % 2 != 0)
        return *middle;
    return (*middle + *std::max_element(times.begin(), middle)) / 2;
}

// Runs `request` once per iteration after one warm-up and sets the counters; `perInstance` divides
// the median time kept for the ratios by the items answered.
void timed(benchmark::State& state, const std::string& name, const std::function<cimhost::Answer()>& request,
           bool perInstance = false) {
    ServerHost& s = hostOf(state);
    std::size_t items = 0;
    if (!benchsupport::answered(state, request(), items))
        return;
    CardTraffic const before = CardTraffic::read(s.cardControllers());
    std::vector<double> times;
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        cimhost::Answer const a = request();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!benchsupport::answered(state, a, items))
            return;
    }
    CardTraffic const used = CardTraffic::read(s.cardControllers()).since(before);
    double const requests = static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(items);
    state.counters["card_requests"] = static_cast<double>(used.requests) / requests;
    double perRequest = medianOf(times);
    if (perInstance) {
        state.counters["us_per_instance"] = items == 0 ? 0 : 1000.0 * perRequest / static_cast<double>(items);
        perRequest = items == 0 ? 0 : perRequest / static_cast<double>(items);
    }
    figures(static_cast<int>(state.range(0)))[name] = perRequest;
}

enum class Kind { ASSOCIATORS, ASSOCIATOR_NAMES, REFERENCES, REFERENCE_NAMES };

void ofOneObject(benchmark::State& state, const char* classPath, Kind kind) {
    ServerHost& s = hostOf(state);
    std::string const root = firstName(s, classPath);
    if (root.empty()) {
        state.SkipWithError("no such object in the topology");
        return;
    }
    static const char* const KIND_NAME[] = {"Associators", "AssociatorNames", "References", "ReferenceNames"};
    std::string const name = std::string(KIND_NAME[static_cast<int>(kind)]) + " " + classPath;
    timed(state, name, [&]() {
        switch (kind) {
        case Kind::ASSOCIATORS:
            return s.host().associators(root, nullptr, nullptr, nullptr, nullptr);
        case Kind::ASSOCIATOR_NAMES:
            return s.host().associatorNames(root, nullptr, nullptr, nullptr, nullptr);
        case Kind::REFERENCES:
            return s.host().references(root, nullptr, nullptr);
        case Kind::REFERENCE_NAMES:
            break;
        }
        return s.host().referenceNames(root, nullptr, nullptr);
    });
}

void controllerAssociators(benchmark::State& state, Kind kind) {
    ServerHost& s = hostOf(state);
    std::string const name = kind == Kind::ASSOCIATORS ? "Associators controller" : "AssociatorNames controller";
    timed(state, name, [&]() {
        return kind == Kind::ASSOCIATORS ? s.host().associators(s.root(), nullptr, nullptr, nullptr, nullptr)
                                         : s.host().associatorNames(s.root(), nullptr, nullptr, nullptr, nullptr);
    });
}

void enumerate(benchmark::State& state, const char* classPath) {
    ServerHost& s = hostOf(state);
    timed(state, std::string("EnumerateInstances ") + classPath, [&]() { return s.host().enumerateInstances(classPath); },
          true);
}

void getVolume(benchmark::State& state) {
    ServerHost& s = hostOf(state);
    std::string const volume = firstName(s, "root/qvk:QVK_StorageVolume");
    timed(state, "GetInstance volume", [&]() { return s.host().getInstance(volume); });
}

void getController(benchmark::State& state) {
    ServerHost& s = hostOf(state);
    timed(state, "GetInstance controller", [&]() { return s.host().getInstance(s.root()); });
}

// Every case at one shape after the other, so that each shape's host starts once.
void registerCases() {
    struct Object {
        const char* label;
        const char* classPath;
    };
    const Object objects[] = {{"drive", "root/qvk:QVK_DiskDrive"},
                              {"pool", "root/qvk:QVK_StoragePool"},
                              {"volume", "root/qvk:QVK_StorageVolume"}};
    const std::pair<const char*, Kind> kinds[] = {{"associators", Kind::ASSOCIATORS},
                                                  {"associator_names", Kind::ASSOCIATOR_NAMES},
                                                  {"references", Kind::REFERENCES},
                                                  {"reference_names", Kind::REFERENCE_NAMES}};
    const std::pair<const char*, const char*> enumerations[] = {{"disk_extents", "root/qvk:QVK_DiskExtent"},
                                                                {"storage_pools", "root/qvk:QVK_StoragePool"},
                                                                {"disk_drives", "root/qvk:QVK_DiskDrive"}};
    for (int shape = 0; shape < SHAPES; ++shape) {
        auto add = [shape](const std::string& name, auto&& run) {
            benchmark::RegisterBenchmark((name + "/" + SHAPE_NAME[shape]).c_str(), run)
                ->Arg(shape)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        for (Object const& o : objects)
            for (auto const& k : kinds)
                add(std::string(k.first) + "_" + o.label,
                    [o, k](benchmark::State& state) { ofOneObject(state, o.classPath, k.second); });
        add("associators_controller", [](benchmark::State& state) { controllerAssociators(state, Kind::ASSOCIATORS); });
        add("associator_names_controller",
            [](benchmark::State& state) { controllerAssociators(state, Kind::ASSOCIATOR_NAMES); });
        for (auto const& e : enumerations)
            add(std::string("enumerate_") + e.first, [e](benchmark::State& state) { enumerate(state, e.second); });
        add("get_volume", getVolume);
        add("get_controller", getController);
    }
}

// The ratios of the figures this run kept.
void printRatios() {
    std::map<std::string, double> const& small = figures(0);
    std::map<std::string, double> const& one = figures(1);
    std::map<std::string, double> const& full = figures(2);
    std::printf("\n%-48s %10s %10s %10s %9s %9s\n", "request (ms; enumerations per instance)", SHAPE_NAME[0],
                SHAPE_NAME[1], SHAPE_NAME[2], "8x240/1x24", "8x240/1x240");
    for (auto const& [name, at8] : full) {
        auto const s = small.find(name);
        auto const o = one.find(name);
        double const at24 = s == small.end() ? 0 : s->second;
        double const at240 = o == one.end() ? 0 : o->second;
        std::printf("%-48s %10.4f %10.4f %10.4f %9.2f %9.2f\n", name.c_str(), at24, at240, at8,
                    at24 == 0 ? 0 : at8 / at24, at240 == 0 ? 0 : at8 / at240);
    }
}

} // namespace

int main(int argc, char** argv) {
    registerCases();
    int const status = benchsupport::runBenchmarks(argc, argv);
    if (status == 0)
        printRatios();
    return status;
}
