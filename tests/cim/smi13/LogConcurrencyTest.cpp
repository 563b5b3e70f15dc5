// The logs under concurrent clients, through the CIM host stand-in over the simulated card:
// iterations, bulk reads and instance requests of the event log from several threads at once,
// and configuration-log records of two controllers read at the same time, each from a record of
// its own.

#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/LogTestSupport.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using logtest::outputs;
using logtest::returned;

constexpr int EVENTS = 12;

// Two controllers with a logical drive each, of different names and sizes, and EVENTS events.
std::string twoControllers() {
    auto controller = [](const char* serial, const char* sas, const char* volume, int gib) {
        std::string const extra = std::string("\"drives\":[{\"deviceId\":0,\"sizeGiB\":4},{\"deviceId\":1,\"sizeGiB\":4}],"
                                              "\"arrays\":[{\"ref\":0,\"drives\":[0,1]}],"
                                              "\"logicalDrives\":[{\"targetId\":0,\"name\":\"") +
                                  volume + "\",\"raidLevel\":1,\"arrays\":[0],\"sizeGiB\":" + std::to_string(gib) + "}]";
        return logtest::controllerJson(serial, sas, logtest::numberedEvents(EVENTS), extra);
    };
    return logtest::topology({controller("SIM00000001", "0x500605B000000000", "first", 1),
                              controller("SIM00000002", "0x500605B000000001", "second", 2)});
}

class LogConcurrencyTest : public cimtest::SimCardHostTest {
protected:
    void SetUp() override {
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(twoControllers().c_str()))
            << adaptertest::SimCard::get().lastError();
        startHost();
    }
    static std::string eventLog(const std::string& sas) {
        return "root/qvk:QVK_EventLog.CreationClassName=\"QVK_EventLog\",Name=\"QVK_EventLog_" + sas + "\"";
    }
    static std::string configLog(const std::string& serial) {
        return "root/qvk:QVK_ConfigLog.CreationClassName=\"QVK_ConfigLog\",Name=\"QVK_ConfigLog_" + serial + "\"";
    }
    std::string document(const std::string& serial) {
        cimhost::Answer const answer = m_Host->invokeMethod(configLog(serial), "GetRecord", {"IterationIdentifier=0"});
        if (answer.rc != 0 || returned(answer) != "0")
            return "<failed>";
        return logtest::bytesText(outputs(answer)["RecordData"]);
    }
    // Opens an iteration, reads it to its end and cancels it; the record numbers read, in order.
    std::vector<int> walk(const std::string& sas) {
        std::vector<int> read;
        std::string id = outputs(m_Host->invokeMethod(eventLog(sas), "PositionToFirstRecord", {}))["IterationIdentifier"];
        for (int step = 0; step <= EVENTS; ++step) {
            cimhost::Answer const answer = m_Host->invokeMethod(
                eventLog(sas), "GetRecord", {"IterationIdentifier=" + id, "PositionToNext:boolean=true"});
            auto out = outputs(answer);
            read.push_back(std::stoi(out["RecordNumber"]));
            if (returned(answer) != "0")
                break;
            id = out["IterationIdentifier"];
        }
        m_Host->invokeMethod(eventLog(sas), "CancelIteration", {"IterationIdentifier=" + id});
        return read;
    }
};

TEST_F(LogConcurrencyTest, ClientsIterateAndReadTheEventLogsAtOnce) {
    std::vector<int> all;
    for (int n = 1; n <= EVENTS; ++n)
        all.push_back(n);
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&, c]() {
            std::string const sas = c % 2 == 0 ? "500605B000000000" : "500605B000000001";
            for (int round = 0; round < 5; ++round)
                if (walk(sas) != all)
                    ++wrong;
        });
    clients.emplace_back([&]() {
        for (int round = 0; round < 10; ++round) {
            cimhost::Answer const answer = m_Host->invokeMethod(
                eventLog("500605B000000001"), "GetRecords", {"NumberOfRecords:uint32=3", "IterationDirection:uint16=1"});
            if (returned(answer) != "0" || outputs(answer)["PositionOfRecord"] != std::to_string(EVENTS - 2))
                ++wrong;
            if (m_Host->enumerateInstances("root/qvk:QVK_EventLog").rc != 0)
                ++wrong;
        }
    });
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(0, wrong.load());
}

// Each GetRecord fills a record of its own: two controllers' documents read at the same moment
// never mix.
TEST_F(LogConcurrencyTest, TwoControllersRecordsReadAtOnceStayApart) {
    std::string const first = document("SIM00000001");
    std::string const second = document("SIM00000002");
    ASSERT_NE(first, second);
    ASSERT_NE(std::string::npos, first.find("<NAME>first</NAME>"));
    std::atomic<int> mixed{0};
    auto reader = [&](const std::string& serial, const std::string& expected) {
        for (int round = 0; round < 8; ++round)
            if (document(serial) != expected)
                ++mixed;
    };
    std::thread a(reader, "SIM00000001", first);
    std::thread b(reader, "SIM00000002", second);
    a.join();
    b.join();
    EXPECT_EQ(0, mixed.load());
}

} // namespace
