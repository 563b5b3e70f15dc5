// The diagnostic results log through the CIM host stand-in over the simulated card: one log per
// self-check job, its records (the identity record, then the run's diagnostic events between the
// job's start and the controller's clock at the first request), frozen once built, and the record
// methods with their moves and refusals.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/LogTestSupport.h"
#include "tests/cim/smi13/SelfCheckRunFixture.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticResultsLogProvider.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace resultslogtest {
namespace {

using ctrltest::contains;
using ctrltest::prop;
using logtest::outputs;
using logtest::returned;

// A firmware time well after the simulated card's own fixed clock.
constexpr uint32_t T0 = 0x30000000;
constexpr uint16_t CODE_SELF_CHECK_FAIL = 216;
constexpr uint16_t CODE_SELF_CHECK_DONE = 217;
constexpr uint16_t LOCALE_CONTROLLER = 0x20;

class DiagnosticResultsLogTest : public diagtest::SelfCheckRunTest {
protected:
    static std::string logPath(const std::string& jobId) { return resultsLogPath(jobId); }
    std::string logInstance(const std::string& jobId) {
        cimhost::Answer const got = m_Host->getInstance(logPath(jobId));
        EXPECT_EQ(0, got.rc) << got.message;
        return got.items.empty() ? std::string() : got.items.front();
    }
    std::string open(const std::string& jobId) {
        cimhost::Answer const opened = m_Host->invokeMethod(logPath(jobId), "PositionToFirstRecord", {});
        EXPECT_EQ(0, opened.rc) << opened.message;
        EXPECT_EQ("0", returned(opened));
        return outputs(opened)["IterationIdentifier"];
    }
    cimhost::Answer getRecord(const std::string& jobId, const std::string& iteration, const std::string& next) {
        return m_Host->invokeMethod(logPath(jobId), "GetRecord",
                                    {"IterationIdentifier=" + iteration, "PositionToNext=" + next});
    }
    cimhost::Answer move(const std::string& jobId, const std::string& iteration, const std::string& absolute,
                         const std::string& number) {
        return m_Host->invokeMethod(logPath(jobId), "PositionAtRecord",
                                    {"IterationIdentifier=" + iteration, "MoveAbsolute=" + absolute, "RecordNumber=" + number});
    }
    // The record the iteration stands on, as "<number>|<text>"; "<failed>" when GetRecord refuses.
    std::string current(const std::string& jobId, const std::string& iteration) {
        cimhost::Answer const read = getRecord(jobId, iteration, "FALSE");
        if (read.rc != 0 || returned(read) != "0")
            return "<failed>";
        auto out = outputs(read);
        return out["RecordNumber"] + "|" + logtest::bytesText(out["RecordData"]);
    }
    static std::string date(uint32_t firmwareTime) {
        return vxk::dtype::InternalController::convertFirmwareTimeToDateTime(firmwareTime);
    }
    // A self-check of controller `ctrlId` at T0 with events around it: a diagnostic event before the
    // start and another event at the start (neither in the log), the run's own events at the start,
    // a failure event at T0 + 75. The controller's clock then reads T0 + 75. The job number.
    std::string runAmidEvents(uint32_t ctrlId) {
        adaptertest::SimCard& card = adaptertest::SimCard::get();
        ctrltest::setFirmwareTime(ctrlId, T0 - 10);
        card.logEvent(ctrlId, CODE_SELF_CHECK_DONE, LOCALE_CONTROLLER, 0, "before the run");
        ctrltest::setFirmwareTime(ctrlId, T0);
        std::string const job = runSelfCheck(ctrlId);
        card.logEvent(ctrlId, 16, LOCALE_CONTROLLER, 0, "not a diagnostic event");
        ctrltest::setFirmwareTime(ctrlId, T0 + 75);
        m_LastFailure = card.logEvent(ctrlId, CODE_SELF_CHECK_FAIL, LOCALE_CONTROLLER, 1, "memory test failed");
        return job;
    }
    uint32_t m_LastFailure = 0;

    // The running provider of the logs.
    static cim::prov::smi13::dod::diagnostics::DiagnosticResultsLogProvider& provider() {
        cim::adap::CimObjectPath const path("", "root/qvk", "QVK_DiagnosticResultsLog", {});
        auto* found = dynamic_cast<cim::prov::smi13::dod::diagnostics::DiagnosticResultsLogProvider*>(
            cim::prov::ProviderFacade::getDispatcher(path)->getProvider(path));
        EXPECT_NE(nullptr, found);
        return *found;
    }
    // Removes the self-check job `jobId` from the repository, as the job monitor removes an ended job.
    static void removeJob(const std::string& jobId) {
        // The controllers' reports of their runs are handled first: none changes the job after.
        for (uint32_t ctrl : {0u, 1u})
            ASSERT_TRUE(adaptertest::settleControllerEvents(ctrl, 120)) << ctrl;
        vxk::dtype::SelfCheckJobComponent* job = nullptr;
        for (auto* candidate : cimtest::objectsOf<vxk::dtype::SelfCheckJobComponent>())
            if (candidate->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) == jobId)
                job = candidate;
        ASSERT_NE(nullptr, job) << jobId;
        cimtest::inTransaction([job](fwk::dvapi::TransactionId id) {
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
                id, new vxk::dtype::SelfCheckJobComponent(job->getOID(), job->getTopLevelSystem()));
        });
    }
    // How each method answers the iteration `iteration` of the job's log: "<GetRecord return>,
    // <PositionAtRecord rc>, <CancelIteration rc>"; an open iteration on record 0 reads "0,0,0"
    // and is cancelled by it.
    std::string answersTo(const std::string& jobId, const std::string& iteration) {
        cimhost::Answer const read = getRecord(jobId, iteration, "FALSE");
        if (returned(read) == "4") {
            EXPECT_TRUE(outputs(read).empty());
        }
        cimhost::Answer const moved = move(jobId, iteration, "TRUE", "0");
        if (moved.rc == 4) {
            EXPECT_TRUE(contains(moved.message, "IterationIdentifier not found")) << moved.message;
        }
        cimhost::Answer const cancelled =
            m_Host->invokeMethod(logPath(jobId), "CancelIteration", {"IterationIdentifier=" + iteration});
        if (cancelled.rc == 4) {
            EXPECT_TRUE(contains(cancelled.message, "IterationIdentifier not found internally")) << cancelled.message;
        }
        return returned(read) + "," + std::to_string(moved.rc) + "," + std::to_string(cancelled.rc);
    }
};

// The answers of an iteration the provider no longer holds: those of an unknown identifier.
constexpr char DROPPED_ITERATION[] = "4,4,4";
constexpr char OPEN_ITERATION[] = "0,0,0";

TEST_F(DiagnosticResultsLogTest, EachSelfCheckHasALogOfItsIdentityRecordAndItsWindowOfDiagnosticEvents) {
    envtest::writeFile(m_Sandbox->dataDir() + "/resource_default.properties",
                       "DIAGRESULTS_PROPERTY_CAPTION=Results caption\nDIAGRESULTS_PROPERTY_DESCRIPTION=Results text\n");
    std::string const job = runAmidEvents(0);
    std::string const other = runSelfCheck(1);

    cimhost::Answer const listed = instances("QVK_DiagnosticResultsLog");
    ASSERT_EQ(0, listed.rc) << listed.message;
    ASSERT_EQ(2u, listed.items.size());  // the self-checks only; drive diagnostics have no results log
    EXPECT_FALSE(ctrltest::itemWith(listed.items, "Name=\"" + other + "\"").empty());
    std::string const log = ctrltest::itemWith(listed.items, "Name=\"" + job + "\"");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("QVK_DiagnosticResultsLog", prop(log, "CreationClassName"));
    EXPECT_EQ(sasOf(0) + " Results", prop(log, "ElementName"));
    EXPECT_EQ(sasOf(0), prop(log, "TestName"));  // pairs with the self-check test's SystemName
    EXPECT_EQ("Results caption", prop(log, "Caption"));
    EXPECT_EQ("Results text", prop(log, "Description"));
    // The identity record, the run's pass and done events at the start, the failure at the end.
    EXPECT_EQ("4", prop(log, "CurrentNumberOfRecords"));
    EXPECT_EQ(std::to_string(m_LastFailure), prop(log, "RecordLastChanged"));
    EXPECT_EQ(date(T0 + 75), prop(log, "TimeOfLastChange"));
    struct Row {
        const char* name;
        const char* value;
    };
    for (Row const row : {Row{"Capabilities", "{4,7,8}"}, Row{"MaxNumberOfRecords", "0"}, Row{"MaxLogSize", "0"},
                          Row{"SizeOfHeader", "0"}, Row{"MaxRecordSize", "256"}, Row{"SizeOfRecordHeader", "0"},
                          Row{"OverwritePolicy", "7"}, Row{"LastChange", "1"}, Row{"IsFrozen", "false"},
                          Row{"CharacterSet", "2"}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value, prop(log, row.name));
    }

    // Read one by one from record 0: what the card logged in the window, in its order.
    std::string const iteration = open(job);
    EXPECT_EQ(job + "_", iteration.substr(0, job.size() + 1));
    EXPECT_EQ("0|0;" + date(T0 + 75) + ";9999;INFO;0x1000;75", current(job, iteration));
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i) {
        cimhost::Answer const read = getRecord(job, iteration, "TRUE");
        ASSERT_EQ("0", returned(read)) << i;
        auto out = outputs(read);
        EXPECT_EQ(std::to_string(i), out["RecordNumber"]);
        EXPECT_EQ(iteration, out["IterationIdentifier"]);
        if (i == 0) {  // one element per character: "0" is 48, ";" is 59
            EXPECT_EQ("48,59", logtest::firstElements(out["RecordData"], 2));
        }
        texts.push_back(logtest::bytesText(out["RecordData"]));
    }
    EXPECT_TRUE(contains(texts[1], ";" + date(T0) + ";215;INFO;CONTROLLER;")) << texts[1];
    EXPECT_TRUE(contains(texts[2], ";" + date(T0) + ";217;INFO;CONTROLLER;Self check done")) << texts[2];
    // The last record cannot be read moving on: "4" with nothing else, and it stays current.
    cimhost::Answer const past = getRecord(job, iteration, "TRUE");
    EXPECT_EQ("4", returned(past));
    EXPECT_TRUE(outputs(past).empty());
    EXPECT_EQ("3|" + std::to_string(m_LastFailure) + ";" + date(T0 + 75) + ";216;WARNING;CONTROLLER;memory test failed",
              current(job, iteration));

    // Frozen: events logged later, and a later request, change nothing.
    ctrltest::setFirmwareTime(0, T0 + 100);
    adaptertest::SimCard::get().logEvent(0, CODE_SELF_CHECK_DONE, LOCALE_CONTROLLER, 0, "later");
    std::string const again = logInstance(job);
    EXPECT_EQ("4", prop(again, "CurrentNumberOfRecords"));
    EXPECT_EQ(date(T0 + 75), prop(again, "TimeOfLastChange"));
    EXPECT_EQ("0|0;" + date(T0 + 75) + ";9999;INFO;0x1000;75", current(job, open(job)));
}

TEST_F(DiagnosticResultsLogTest, AClockSetBackLeavesTheIdentityRecordAloneWithTheUnsignedRemainder) {
    ctrltest::setFirmwareTime(1, T0);
    std::string const job = runSelfCheck(1);
    ctrltest::setFirmwareTime(1, T0 - 5);
    std::string const log = logInstance(job);
    EXPECT_EQ("1", prop(log, "CurrentNumberOfRecords"));
    EXPECT_EQ("0", prop(log, "RecordLastChanged"));
    EXPECT_EQ(date(T0 - 5), prop(log, "TimeOfLastChange"));
    EXPECT_EQ("0|0;" + date(T0 - 5) + ";9999;INFO;0x1000;4294967291", current(job, open(job)));
}

TEST_F(DiagnosticResultsLogTest, MovesLandOnlyOnRecordsOfTheLog) {
    std::string const job = runAmidEvents(0);
    std::string const iteration = open(job);
    struct Row {
        const char* name;
        int from;
        const char* absolute;
        const char* number;
        int lands;  // -1: refused, the iteration stays on `from`
    };
    Row const rows[] = {
        {"absolute to the last record", 0, "TRUE", "3", 3},
        {"absolute to the number of records", 0, "TRUE", "4", -1},
        {"absolute below 0", 2, "TRUE", "-1", -1},
        {"relative back from record 0", 0, "FALSE", "-1", -1},
        {"relative back from record 2", 2, "FALSE", "-1", 1},
        {"relative in mixed case", 1, "fAlSe", "2", 3},
        {"any other word is absolute", 3, "no", "1", 1},
        {"a digit is absolute too", 3, "0", "2", 2},
        {"a number without leading digits is 0", 2, "TRUE", "x7", 0},
        {"a number beyond 32 bits is taken modulo 2^32", 0, "TRUE", "4294967297", 1},
        {"a relative move that wraps", 1, "FALSE", "2147483647", -1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ("0", returned(move(job, iteration, "TRUE", std::to_string(row.from))));
        cimhost::Answer const moved = move(job, iteration, row.absolute, row.number);
        if (row.lands < 0) {
            EXPECT_EQ(4, moved.rc);
            EXPECT_TRUE(contains(moved.message, "Invalid move requested")) << moved.message;
            EXPECT_EQ(std::to_string(row.from) + "|", current(job, iteration).substr(0, std::to_string(row.from).size() + 1));
            continue;
        }
        ASSERT_EQ(0, moved.rc) << moved.message;
        EXPECT_EQ("0", returned(moved));
        EXPECT_EQ(std::to_string(row.lands), outputs(moved)["RecordNumber"]);
        EXPECT_EQ(iteration, outputs(moved)["IterationIdentifier"]);
        EXPECT_EQ(std::to_string(row.lands) + "|", current(job, iteration).substr(0, std::to_string(row.lands).size() + 1));
    }
    // Record number and position move together: record 3 is the failure event.
    ASSERT_EQ("0", returned(move(job, iteration, "TRUE", "3")));
    EXPECT_TRUE(contains(current(job, iteration), ";216;WARNING;")) << current(job, iteration);
}

TEST_F(DiagnosticResultsLogTest, TheMethodsRefuseWhatNamesNoIterationOrLacksAParameter) {
    std::string const job = runSelfCheck(0);
    std::string const iteration = open(job);
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> arguments;
        int rc;               // 0: answered, with `answer`
        const char* text;     // the message (rc != 0) or the return value
    };
    Row const rows[] = {
        {"an unknown method", "ClearLog", {}, 7, "method not supported"},
        {"a move of no iteration", "PositionAtRecord", {"IterationIdentifier=none", "MoveAbsolute=TRUE", "RecordNumber=0"}, 4, "IterationIdentifier not found"},
        {"a move without its number", "PositionAtRecord", {"IterationIdentifier=" + iteration, "MoveAbsolute=TRUE"}, 4, "Required parameter not found"},
        {"a move with a null parameter", "PositionAtRecord", {"IterationIdentifier=" + iteration, "MoveAbsolute=TRUE", "RecordNumber=0", "Other:null="}, 4, "Could not parse NULL parameter"},
        {"a read of no iteration", "GetRecord", {"IterationIdentifier=none", "PositionToNext=TRUE"}, 0, "4"},
        {"a read without PositionToNext", "GetRecord", {"IterationIdentifier=" + iteration}, 0, "4"},
        {"a read skips a null parameter", "getrecord", {"IterationIdentifier=" + iteration, "PositionToNext=FALSE", "Other:null="}, 0, "0"},
        {"a cancel without identifier", "CancelIteration", {}, 4, "IterationIdentifier not found in parameters"},
        {"a cancel with a null identifier", "CancelIteration", {"IterationIdentifier:null="}, 4, "IterationIdentifier value is NULL"},
        {"a cancel of no iteration", "CancelIteration", {"IterationIdentifier=none"}, 4, "IterationIdentifier not found internally"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        cimhost::Answer const answer = m_Host->invokeMethod(logPath(job), row.method, row.arguments);
        ASSERT_EQ(row.rc, answer.rc) << answer.message;
        if (row.rc != 0) {
            EXPECT_TRUE(contains(answer.message, row.text)) << answer.message;
            continue;
        }
        EXPECT_EQ(row.text, returned(answer));
        if (std::string(row.text) == "4") {
            EXPECT_TRUE(outputs(answer).empty());
        }
    }

    // A log named by no job, and a path without its Name, name no instance: refused before the
    // method runs.
    std::string const noName = "root/qvk:QVK_DiagnosticResultsLog.CreationClassName=\"QVK_DiagnosticResultsLog\"";
    EXPECT_EQ(6, m_Host->invokeMethod(logPath("987654"), "PositionToFirstRecord", {}).rc);
    EXPECT_EQ(6, m_Host->invokeMethod(noName, "PositionToFirstRecord", {}).rc);
    EXPECT_EQ(6, m_Host->getInstance(logPath("987654")).rc);
    EXPECT_EQ(6, m_Host->getInstance(noName).rc);

    // Cancelled once: the second cancel finds nothing; the log stays and opens again.
    cimhost::Answer const cancelled = m_Host->invokeMethod(logPath(job), "CancelIteration", {"IterationIdentifier=" + iteration});
    ASSERT_EQ(0, cancelled.rc) << cancelled.message;
    EXPECT_EQ("0", returned(cancelled));
    EXPECT_EQ(4, m_Host->invokeMethod(logPath(job), "CancelIteration", {"IterationIdentifier=" + iteration}).rc);
    EXPECT_EQ("<failed>", current(job, iteration));
    EXPECT_EQ("0|", current(job, open(job)).substr(0, 2));
}

TEST_F(DiagnosticResultsLogTest, AJobWhoseControllerObjectIsGoneShowsTheStandByFiguresAndCachesNothing) {
    std::string const job = runSelfCheck(1);
    ASSERT_TRUE(adaptertest::settleControllerEvents(1, 120));
    fwk::dtype::RepositoryObject* inventory = nullptr;
    for (auto* controller : cimtest::objectsOf<vxk::dtype::Controller>())
        if (controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS) == sasOf(1))
            inventory = controller;
    ASSERT_NE(nullptr, inventory);
    cimtest::inTransaction([inventory](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
            id, new vxk::dtype::Controller(inventory->getOID(), inventory->getTopLevelSystem()));
    });
    std::string const log = logInstance(job);
    EXPECT_EQ("1", prop(log, "CurrentNumberOfRecords"));
    EXPECT_EQ("0", prop(log, "RecordLastChanged"));
    EXPECT_EQ("", date(0));
    EXPECT_EQ("<absent>", prop(log, "TimeOfLastChange"));  // firmware time 0 has no date; no empty text is sent
    EXPECT_EQ("<absent>", prop(log, "TestName"));  // names no controller, so pairs with none
    // Nothing was filed: the methods still find no records.
    cimhost::Answer const opened = m_Host->invokeMethod(logPath(job), "PositionToFirstRecord", {});
    EXPECT_EQ(1, opened.rc) << opened.message;
    EXPECT_TRUE(contains(opened.message, "Failed to find or obtain firmware events for log")) << opened.message;
}

TEST_F(DiagnosticResultsLogTest, AListStaysWhileItsJobExistsAndGoesWithItsIterationsOnceTheJobIsGone) {
    using cim::prov::smi13::dod::diagnostics::ResultsLogCacheSize;
    std::string const gone = runAmidEvents(0);
    std::string const kept = runSelfCheck(1);
    std::string const goneIteration = open(gone);
    std::string const keptIteration = open(kept);
    std::string const keptLog = logInstance(kept);
    ResultsLogCacheSize const before = provider().cacheSize();
    EXPECT_EQ(2u, before.lists);
    EXPECT_EQ(2u, before.iterations);

    removeJob(gone);
    // Nothing is dropped before a list is filed next: the cache shrinks, it never rebuilds.
    EXPECT_EQ(2u, provider().cacheSize().lists);
    std::string const next = runSelfCheck(0);
    std::string const nextIteration = open(next);

    ResultsLogCacheSize const after = provider().cacheSize();
    EXPECT_EQ(2u, after.lists);  // the kept job's and the new one's
    EXPECT_EQ(2u, after.iterations);
    // The gone job's log has no instance, so its path is refused before a method runs (status 6);
    // through a log that exists, its iteration's identifier names nothing. The others walk on.
    EXPECT_EQ(6, m_Host->invokeMethod(logPath(gone), "GetRecord",
                                      {"IterationIdentifier=" + goneIteration, "PositionToNext=FALSE"}).rc);
    EXPECT_EQ(DROPPED_ITERATION, answersTo(kept, goneIteration));
    EXPECT_EQ(OPEN_ITERATION, answersTo(kept, keptIteration));
    EXPECT_EQ(OPEN_ITERATION, answersTo(next, nextIteration));
    // The kept job's list is the one built first (frozen), not a new one.
    std::string const keptAgain = logInstance(kept);
    for (const char* name : {"CurrentNumberOfRecords", "RecordLastChanged", "TimeOfLastChange"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(prop(keptLog, name), prop(keptAgain, name));
    }
    // The gone job has no log to open any more.
    EXPECT_EQ(6, m_Host->invokeMethod(logPath(gone), "PositionToFirstRecord", {}).rc);
}

TEST_F(DiagnosticResultsLogTest, EachControllerKeepsItsNewestIterationsAndDropsTheOneUsedLongestAgo) {
    using Provider = cim::prov::smi13::dod::diagnostics::DiagnosticResultsLogProvider;
    std::string const first = runSelfCheck(0);
    std::string const second = runSelfCheck(0);
    std::string const other = runSelfCheck(1);
    ASSERT_NE(first, second);
    // The controller's limit filled over its two jobs' logs, oldest first.
    std::vector<std::string> opened;
    for (std::size_t i = 0; i < Provider::MAX_OPEN_ITERATIONS; ++i)
        opened.push_back(open(i % 2 == 0 ? first : second));
    auto jobOf = [&](std::size_t i) { return i % 2 == 0 ? first : second; };
    // The oldest one read now is used last; the second opened is the one used longest ago.
    EXPECT_EQ("0|", current(first, opened[0]).substr(0, 2));
    // Another controller's iterations count on their own.
    std::string const elsewhere = open(other);
    EXPECT_EQ(Provider::MAX_OPEN_ITERATIONS + 1, provider().cacheSize().iterations);

    std::string const newest = open(first);
    EXPECT_EQ(Provider::MAX_OPEN_ITERATIONS + 1, provider().cacheSize().iterations);
    EXPECT_EQ(DROPPED_ITERATION, answersTo(jobOf(1), opened[1]));
    for (std::size_t i : {std::size_t{0}, std::size_t{2}, Provider::MAX_OPEN_ITERATIONS - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(OPEN_ITERATION, answersTo(jobOf(i), opened[i]));
    }
    EXPECT_EQ(OPEN_ITERATION, answersTo(other, elsewhere));
    EXPECT_EQ(OPEN_ITERATION, answersTo(first, newest));
    // Cancelled ones make room: nothing more is dropped while the controller is below its limit.
    std::string const again = open(second);
    EXPECT_EQ(OPEN_ITERATION, answersTo(jobOf(3), opened[3]));
    EXPECT_EQ(OPEN_ITERATION, answersTo(second, again));
}

} // namespace
} // namespace resultslogtest
