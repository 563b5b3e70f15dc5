// Firmware traffic per pass, as the simulated card counts it: a discovery pass reads each
// controller's configuration once and sends a pinned number of requests per controller; one drive
// state-change event does likewise. A change to what a pass sends shows here first: when it is
// meant, the pinned numbers are updated with it.

#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/Endian.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexkitAdapter.h"

namespace adaptertest {
namespace {

// One controller of 24 drives: 4 two-drive RAID 1 arrays with a volume each, the rest unconfigured.
std::string topology() {
    std::ostringstream json;
    json << "{\"controllers\":[{\"serialNo\":\"PASS\",\"maxLogicalDrives\":64,\"drives\":[";
    for (int d = 0; d < 24; ++d)
        json << (d ? "," : "") << "{\"deviceId\":" << d << "}";
    json << "],\"arrays\":[";
    for (int a = 0; a < 4; ++a)
        json << (a ? "," : "") << "{\"ref\":" << a << ",\"drives\":[" << 2 * a << "," << 2 * a + 1 << "]}";
    json << "],\"logicalDrives\":[";
    for (int l = 0; l < 4; ++l)
        json << (l ? "," : "") << "{\"targetId\":" << l << ",\"raidLevel\":1,\"arrays\":[" << l << "]}";
    json << "]}]}";
    return json.str();
}

struct Traffic {
    uint32_t requests;
    uint32_t configReads;  // whole-configuration reads (two requests each)
};

Traffic traffic() {
    SimCard& card = SimCard::get();
    return Traffic{card.commandTotal(0), card.commandCount(0, DROV_CONFIG_READ_KEY) / 2};
}

// The firmware requests a pass of each kind sends over the topology above (the firmware answers
// each logical drive's allowed operations itself).
constexpr uint32_t DISCOVERY_REQUESTS = 171;
constexpr uint32_t STATE_CHANGE_REQUESTS = 8;

class PassTraffic : public ::testing::Test {
protected:
    PassTraffic() : m_Sandbox(AdapterSandbox::CARD_ONLY) {
        if (SimCard::get().loadTopologyText(topology().c_str()) != 0)
            throw std::runtime_error(SimCard::get().lastError());
    }
    AdapterSandbox m_Sandbox;
};

TEST_F(PassTraffic, DiscoveryAndAnEventEachReadTheConfigurationOnce) {
    Traffic const before = traffic();
    m_Sandbox.startup();
    ASSERT_TRUE(settleControllerEvents(0));
    Traffic const discovery = traffic();
    EXPECT_EQ(1u, discovery.configReads - before.configReads);
    EXPECT_EQ(DISCOVERY_REQUESTS, discovery.requests - before.requests);

    // Drive 0 (array 0) changes state, as the controller reports it.
    _VK_EVENT_DETAIL_T event;
    std::memset(&event, 0, sizeof event);
    event.evtDetail.code = 114;
    event.evtDetail.classLocale = qvEvtClassLocale(0, 0x02);
    event.evtDetail.argType = 10;
    qvSetLe16(event.evtDetail.args, 0, 0);
    qvSetLe32(event.evtDetail.args, 8, 24);
    std::strcpy(event.evtDetail.description, "state change");
    vxk::adap::VexkitAdapter::getAENHandler()->processEvent(event);
    Traffic const after = traffic();
    EXPECT_EQ(1u, after.configReads - discovery.configReads);
    EXPECT_EQ(STATE_CHANGE_REQUESTS, after.requests - discovery.requests);
}

} // namespace
} // namespace adaptertest
