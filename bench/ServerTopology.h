#ifndef BENCH_SERVERTOPOLOGY_H
#define BENCH_SERVERTOPOLOGY_H

// The full server the scale benchmarks model on the simulated card: per controller 240 drives in
// 10 enclosures of 24 slots, 60 four-drive RAID 5 arrays and 64 logical drives (arrays 0-3 carry
// two each), and smaller or element-filled shapes of it. And the firmware traffic the card counted, read before and after what a benchmark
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

// A server of `controllers` controllers of `drives` drives each (a multiple of SERVER_SLOTS): an
// enclosure per SERVER_SLOTS drives, a four-drive RAID 5 array per four drives and a logical drive
// per array plus one more on each of the first four arrays (SERVER_LOGICAL_DRIVES at most). With
// `enclosureElements` every enclosure carries two power supplies, three fans, two temperature
// sensors, an alarm and an enclosure processor.
struct ServerShape {
    int controllers;
    int drives = SERVER_DRIVES;
    bool enclosureElements = false;
    // Logical drives per controller: 0 for the rule above; else that many (one per array, then
    // one more on each array from the first on), at most SERVER_LOGICAL_DRIVES.
    int logicalDrives = 0;
};

// The card's topology text for `shape`.
inline std::string serverTopology(ServerShape const& shape) {
    int const enclosures = shape.drives / SERVER_SLOTS;
    int const arrays = shape.drives / 4;
    int const asked = shape.logicalDrives != 0 ? shape.logicalDrives : arrays + 4;
    int const logicalDrives = asked < SERVER_LOGICAL_DRIVES ? asked : SERVER_LOGICAL_DRIVES;
    std::ostringstream json;
    json << "{\"controllers\":[";
    for (int c = 0; c < shape.controllers; ++c) {
        if (c != 0)
            json << ",";
        json << "{\"productName\":\"Sim RAID 16e\",\"serialNo\":\"BENCH" << c << "\",\"maxLogicalDrives\":64,";
        json << "\"enclosures\":[";
        for (int e = 0; e < enclosures; ++e) {
            json << (e ? "," : "") << "{\"deviceId\":" << 240 + e << ",\"index\":" << e + 1 << ",\"position\":" << e + 1
                 << ",\"slots\":" << SERVER_SLOTS;
            if (shape.enclosureElements)
                json << ",\"powerSupplies\":2,\"fans\":3,\"tempSensors\":2,\"alarms\":1,\"sims\":1";
            json << "}";
        }
        json << "],\"drives\":[";
        for (int d = 0; d < shape.drives; ++d)
            json << (d ? "," : "") << "{\"deviceId\":" << d << ",\"enclosure\":" << 240 + d / SERVER_SLOTS
                 << ",\"slot\":" << d % SERVER_SLOTS << "}";
        json << "],\"arrays\":[";
        for (int a = 0; a < arrays; ++a)
            json << (a ? "," : "") << "{\"ref\":" << a << ",\"drives\":[" << 4 * a << "," << 4 * a + 1 << ","
                 << 4 * a + 2 << "," << 4 * a + 3 << "]}";
        json << "],\"logicalDrives\":[";
        for (int l = 0; l < logicalDrives; ++l) {
            int const array = l < arrays ? l : l - arrays;
            json << (l ? "," : "") << "{\"targetId\":" << l << ",\"name\":\"ld" << l << "\",\"raidLevel\":5,\"arrays\":["
                 << array << "],\"sizeGiB\":400}";
        }
        json << "]}";
    }
    json << "]}";
    return json.str();
}

// The card's topology text for `controllers` full controllers (240 drives each, no enclosure
// elements).
inline std::string serverTopology(int controllers) { return serverTopology(ServerShape{controllers}); }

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
