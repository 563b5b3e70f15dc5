#ifndef BENCH_SERVERTOPOLOGY_H
#define BENCH_SERVERTOPOLOGY_H

// The full server the scale benchmarks model on the simulated card: per controller 240 drives in
// 10 enclosures of 24 slots, 60 four-drive RAID 5 arrays and 64 logical drives (arrays 0-3 carry
// two each). And the firmware traffic the card counted, read before and after what a benchmark
// measures.
//
// Threads: call from the benchmark's thread.

#include "standins/drovlib/DrovLib.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace benchsupport {

constexpr int SERVER_ENCLOSURES = 10;
constexpr int SERVER_SLOTS = 24;
constexpr int SERVER_DRIVES = SERVER_ENCLOSURES * SERVER_SLOTS;  // 240 per controller
constexpr int SERVER_ARRAYS = 60;
constexpr int SERVER_LOGICAL_DRIVES = 64;

// The card's topology text for `controllers` such controllers.
inline std::string serverTopology(int controllers) {
    std::ostringstream json;
    json << "{\"controllers\":[";
    for (int c = 0; c < controllers; ++c) {
        if (c != 0)
            json << ",";
        json << "{\"productName\":\"Sim RAID 16e\",\"serialNo\":\"BENCH" << c << "\",\"maxLogicalDrives\":64,";
        json << "\"enclosures\":[";
        for (int e = 0; e < SERVER_ENCLOSURES; ++e)
            json << (e ? "," : "") << "{\"deviceId\":" << 240 + e << ",\"index\":" << e + 1 << ",\"position\":" << e + 1
                 << ",\"slots\":" << SERVER_SLOTS << "}";
        json << "],\"drives\":[";
        for (int d = 0; d < SERVER_DRIVES; ++d)
            json << (d ? "," : "") << "{\"deviceId\":" << d << ",\"enclosure\":" << 240 + d / SERVER_SLOTS
                 << ",\"slot\":" << d % SERVER_SLOTS << "}";
        json << "],\"arrays\":[";
        for (int a = 0; a < SERVER_ARRAYS; ++a)
            json << (a ? "," : "") << "{\"ref\":" << a << ",\"drives\":[" << 4 * a << "," << 4 * a + 1 << ","
                 << 4 * a + 2 << "," << 4 * a + 3 << "]}";
        json << "],\"logicalDrives\":[";
        for (int l = 0; l < SERVER_LOGICAL_DRIVES; ++l) {
            int const array = l < SERVER_ARRAYS ? l : l - SERVER_ARRAYS;
            json << (l ? "," : "") << "{\"targetId\":" << l << ",\"name\":\"ld" << l << "\",\"raidLevel\":5,\"arrays\":["
                 << array << "],\"sizeGiB\":400}";
        }
        json << "]}";
    }
    json << "]}";
    return json.str();
}

// Firmware requests the simulated card received from its first `controllers` controllers.
struct CardTraffic {
    uint64_t requests = 0;
    uint64_t configRequests = 0;  // two make one whole-configuration read

    static CardTraffic read(int controllers) {
        CardTraffic t;
        adaptertest::SimCard& card = adaptertest::SimCard::get();
        for (int c = 0; c < controllers; ++c) {
            t.requests += card.commandTotal(static_cast<uint32_t>(c));
            t.configRequests += card.commandCount(static_cast<uint32_t>(c), DROV_CONFIG_READ_KEY);
        }
        return t;
    }
    CardTraffic since(CardTraffic const& before) const {
        CardTraffic d;
        d.requests = requests - before.requests;
        d.configRequests = configRequests - before.configRequests;
        return d;
    }
    double wholeConfigReads() const { return static_cast<double>(configRequests) / 2.0; }
};

} // namespace benchsupport

#endif // BENCH_SERVERTOPOLOGY_H
