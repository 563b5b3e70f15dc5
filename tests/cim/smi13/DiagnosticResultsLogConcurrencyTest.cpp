// The diagnostic results log under concurrent clients, through the CIM host stand-in over the
// simulated card: clients that open a job's log at once, before its records were ever read, all
// walk the one list that was kept, each from a position of its own (clients that open it within
// the same millisecond shared one before); and while a log's list is being read from the card, the other
// logs are read and the repository's writers commit (neither the caches' mutex nor a repository
// lock is held across the card command).

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/LogTestSupport.h"
#include "tests/cim/smi13/SelfCheckRunFixture.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace resultslogconcurrency {
namespace {

using ctrltest::contains;
using ctrltest::prop;
using logtest::outputs;
using logtest::returned;

constexpr uint32_t OP_EVENT_LIST = 0x01040300;
constexpr int HOLD_WAIT_MS = 30000;
constexpr int CLIENTS = 6;

class DiagnosticResultsLogConcurrencyTest : public diagtest::SelfCheckRunTest {
protected:
    // A self-check whose report the controller's event handling is done with, so that no event
    // read of the handler's own follows.
    std::string settledRun(uint32_t ctrlId) {
        std::string const job = runSelfCheck(ctrlId);
        EXPECT_TRUE(adaptertest::settleControllerEvents(ctrlId, 120));
        return job;
    }
    static std::string logPath(const std::string& jobId) { return resultsLogPath(jobId); }
    // Opens an iteration on the job's log and reads it to its end: the record texts in order,
    // or a single "<failed ...>" entry.
    std::vector<std::string> walk(const std::string& jobId) {
        cimhost::Answer const opened = m_Host->invokeMethod(logPath(jobId), "PositionToFirstRecord", {});
        if (opened.rc != 0 || returned(opened) != "0")
            return {"<failed open: " + opened.message + ">"};
        std::string const iteration = outputs(opened)["IterationIdentifier"];
        std::vector<std::string> texts;
        for (;;) {
            cimhost::Answer const read = m_Host->invokeMethod(logPath(jobId), "GetRecord",
                                                              {"IterationIdentifier=" + iteration, "PositionToNext=TRUE"});
            if (read.rc != 0)
                return {"<failed read: " + read.message + ">"};
            if (returned(read) != "0")
                break;  // on the last record, which cannot be read moving on
            texts.push_back(logtest::bytesText(outputs(read)["RecordData"]));
        }
        cimhost::Answer const last = m_Host->invokeMethod(logPath(jobId), "GetRecord",
                                                          {"IterationIdentifier=" + iteration, "PositionToNext=FALSE"});
        texts.push_back(logtest::bytesText(outputs(last)["RecordData"]));
        return texts;
    }
};

TEST_F(DiagnosticResultsLogConcurrencyTest, ClientsOpeningANewLogAtOnceAllWalkTheOneListKept) {
    ctrltest::setFirmwareTime(0, 0x30000000);
    std::string const job = settledRun(0);
    std::vector<std::future<std::vector<std::string>>> walks;
    for (int i = 0; i < CLIENTS; ++i)
        walks.push_back(std::async(std::launch::async, [&]() { return walk(job); }));
    std::vector<std::vector<std::string>> results;
    for (auto& w : walks)
        results.push_back(w.get());

    // The identity record, then the run's pass and done events.
    ASSERT_EQ(3u, results[0].size()) << results[0].front();
    EXPECT_TRUE(contains(results[0][0], ";9999;INFO;0x1000;")) << results[0][0];
    EXPECT_TRUE(contains(results[0][1], ";215;")) << results[0][1];
    EXPECT_TRUE(contains(results[0][2], ";217;")) << results[0][2];
    for (int i = 1; i < CLIENTS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[0], results[i]);
    }
    cimhost::Answer const log = m_Host->getInstance(logPath(job));
    ASSERT_EQ(0, log.rc) << log.message;
    EXPECT_EQ("3", prop(log.items.front(), "CurrentNumberOfRecords"));
}

TEST_F(DiagnosticResultsLogConcurrencyTest, OtherLogsAndWritersGoOnWhileAListIsReadFromTheCard) {
    std::string const first = settledRun(0);
    std::vector<std::string> const before = walk(first);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(std::string::npos, before.front().find("<failed")) << before.front();
    std::string const second = settledRun(1);

    adaptertest::SimCard& card = adaptertest::SimCard::get();
    card.holdRequest(1, OP_EVENT_LIST);
    std::future<std::vector<std::string>> held = std::async(std::launch::async, [&]() { return walk(second); });
    ASSERT_EQ(0, card.waitHeld(HOLD_WAIT_MS));
    // Meanwhile: the cached log of the other job is walked (the caches' mutex is free) and a
    // creation commits (no read hold is kept across the command).
    EXPECT_EQ(before, walk(first));
    EXPECT_EQ(0, m_Host->createInstance("root/qvk:QVK_SelfCheckSettings",
                                        {"InstanceID=meanwhile", "LoopControlParameter:string[]=3"})
                     .rc);
    card.releaseRequest();
    std::vector<std::string> const read = held.get();
    ASSERT_FALSE(read.empty());
    EXPECT_TRUE(contains(read[0], ";9999;INFO;0x1000;")) << read[0];
    EXPECT_EQ(read, walk(second));
}

} // namespace
} // namespace resultslogconcurrency
