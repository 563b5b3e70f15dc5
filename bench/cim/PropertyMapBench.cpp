// The property container of the CIM side (cim::adap::CimPropertyMap) against the tree map it
// replaced (std::map<std::string, CimValue>), on what an enumeration does with an instance's
// properties: some forty names added in a class's row order (not name order), each looked up once
// (the conversion's key check) and all walked in name order (the conversion), then freed.
//   - one_instance: one instance at a time, as an enumeration that converts each instance as it is
//     made does;
//   - answer_of/N: N instances made first, then each walked and freed, as an answer built whole
//     is (1,920 is a full server's drives): the time per instance grows once they leave the cache.

#include "cim/adap/CimPropertyMap.h"
#include "cim/adap/CimValue.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using TreeMap = std::map<std::string, CimValue>;

// Names and values of a disk drive's instance, in the order its rows add them.
const std::vector<std::pair<std::string, CimValue>>& driveProperties() {
    static const std::vector<std::pair<std::string, CimValue>> rows = [] {
        const char* const names[] = {
            "SystemCreationClassName", "SystemName", "CreationClassName", "DeviceID", "ElementName", "Name",
            "OperationalStatus", "StatusDescriptions", "HealthState", "EnabledState", "RequestedState",
            "Availability", "MaxMediaSize", "DefaultBlockSize", "Capabilities", "CapabilityDescriptions",
            "SecurityCapabilities", "InterfaceType", "FormFactor", "Caption", "Description", "InstallDate",
            "StatusInfo", "LastErrorCode", "ErrorDescription", "ErrorCleared", "PowerManagementSupported",
            "PowerOnHours", "TotalPowerOnHours", "IdentifyingDescriptions", "AdditionalAvailability",
            "MaxQuiesceTime", "OtherIdentifyingInfo", "Temperature", "DiagnosticTime", "EmergencySpare",
            "CommissionedSpare", "FlashCard", "SmartSupported", "NativeBlockSize"};
        std::vector<std::pair<std::string, CimValue>> made;
        int i = 0;
        for (const char* name : names)
            made.emplace_back(name, ++i % 5 == 0 ? CimValue(std::vector<std::string>{"2", "32768"}, cim::adap::UINT16)
                                               : CimValue("500605B000000000_252_" + std::to_string(i), cim::adap::STRING));
        return made;
    }();
    return rows;
}

template <typename Map>
Map build() {
    Map map;
    for (auto const& row : driveProperties())
        map.emplace(row.first, row.second);
    return map;
}

template <typename Map>
std::size_t use(const Map& map) {
    std::size_t seen = 0;
    for (auto const& key : {"CreationClassName", "DeviceID", "SystemCreationClassName", "SystemName"})
        seen += map.find(key) != map.end() ? 1 : 0;
    for (auto const& entry : map)
        seen += entry.second.isEmpty() ? 0 : entry.first.size();
    return seen;
}

template <typename Map>
void oneInstance(benchmark::State& state) {
    for (auto _ : state) {
        Map const map = build<Map>();
        benchmark::DoNotOptimize(use(map));
    }
}

template <typename Map>
void answerOf(benchmark::State& state) {
    std::size_t const count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<Map> answer;
        answer.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            answer.push_back(build<Map>());
        std::size_t seen = 0;
        for (Map& map : answer) {
            seen += use(map);
            Map().swap(map);
        }
        benchmark::DoNotOptimize(seen);
    }
    // Time per instance (printed in seconds with an SI prefix, "7.1us").
    state.counters["per_instance"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(oneInstance, CimPropertyMap)->Name("one_instance/flat");
BENCHMARK_TEMPLATE(oneInstance, TreeMap)->Name("one_instance/tree");
BENCHMARK_TEMPLATE(answerOf, CimPropertyMap)->Name("answer_of/flat")->Arg(24)->Arg(240)->Arg(1920)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(answerOf, TreeMap)->Name("answer_of/tree")->Arg(24)->Arg(240)->Arg(1920)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
