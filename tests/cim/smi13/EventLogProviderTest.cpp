// The event log of every controller through the CIM host stand-in, over the real storage adapter,
// the simulated card and the integrated-RAID stand-in, on a host whose local time is UTC: the
// instances and their live log figures, the iteration methods, the bulk methods, the summary and
// ClearLog, with the figures of a log whose last boot is event 100 and newest 104.

#include "cim/adap/CimException.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/dod/logs/EventLogProvider.h"
#include "env/Constants.h"
#include "env/Trace.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/LogTestSupport.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/ScopedTimeZone.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/InternalController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using cimtest::contains;
using cimtest::itemWith;
using cimtest::pathOf;
using logtest::outputs;
using logtest::returned;

constexpr uint32_t OP_EVENT_CLEAR = 0x01040200;
constexpr uint32_t IR_ID = 0x02000000;
constexpr uint32_t IT_ID = 0x02000001;

constexpr char SAS0[] = "500605B000000000";
constexpr char CATALOGUE_CAPTION[] = "Eventlog for the Quorvan PCI RAID card";
constexpr char SAS1[] = "500605B000000001";

// Controller 0: the fan event first (time 0: 2000-01-01 00:00:00), a warning a day later, and an
// event stamped in seconds since power-on. Controller 1: two numbered events. Controller 2: none.
std::string threeControllers() {
    using logtest::TopologyEvent;
    std::vector<TopologyEvent> const first = {{113, 0, 0x20, "Fan failed; bay 2", 0},
                                              {91, 1, 0x02, "Drive 3 removed", 86400},
                                              {200, 2, 0x01, "Volume 0 degraded", 0xFF000E10LL}};
    return logtest::topology({logtest::controllerJson("SIM00000001", "0x500605B000000000", first),
                              logtest::controllerJson("SIM00000002", "0x500605B000000001", logtest::numberedEvents(2)),
                              logtest::controllerJson("SIM00000003", "0x500605B000000002", {})});
}

std::vector<std::string> sequenceNumbers(const std::string& eventLogs) {
    std::vector<std::string> numbers;
    std::regex const seq("Seq No : ([0-9]+);");
    for (std::sregex_iterator it(eventLogs.begin(), eventLogs.end(), seq), end; it != end; ++it)
        numbers.push_back((*it)[1]);
    return numbers;
}

class EventLogProviderTest : public cimtest::SimCardHostTest {
protected:
    // Each test loads its card, then starts the host.
    void SetUp() override { m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>(); }
    void start(const std::string& topology, uint32_t boot = 0) {
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(topology.c_str()))
            << adaptertest::SimCard::get().lastError();
        if (boot != 0) {
            ASSERT_EQ(0, adaptertest::SimCard::get().setBootEventSeq(0, boot));
        }
        startHost();
    }
    static std::string logPath(const std::string& sas) {
        return "root/qvk:QVK_EventLog.CreationClassName=\"QVK_EventLog\",Name=\"QVK_EventLog_" + sas + "\"";
    }
    cimhost::Answer call(const std::string& sas, const std::string& method, const std::vector<std::string>& args = {}) {
        return m_Host->invokeMethod(logPath(sas), method, args);
    }
    // A method that must answer: its return value and outputs.
    std::map<std::string, std::string> ok(const cimhost::Answer& answer, const std::string& expected = "0") {
        EXPECT_EQ(0, answer.rc) << answer.message;
        EXPECT_EQ(expected, returned(answer));
        return outputs(answer);
    }
    std::string firstIteration(const std::string& sas) {
        auto const out = ok(call(sas, "PositionToFirstRecord"));
        auto const id = out.find("IterationIdentifier");
        return id == out.end() ? std::string() : id->second;
    }
    std::string getRecord(const std::string& identifier, bool next, std::map<std::string, std::string>& out) {
        cimhost::Answer const answer = call(SAS0, "GetRecord",
                                            {"IterationIdentifier=" + identifier,
                                             std::string("PositionToNext:boolean=") + (next ? "true" : "false")});
        EXPECT_EQ(0, answer.rc) << answer.message;
        out = outputs(answer);
        return returned(answer);
    }

    envtest::ScopedTimeZone m_Utc{"UTC0"};
};

TEST_F(EventLogProviderTest, EveryControllerHasAnEventLogWithItsLiveFigures) {
    // The controller line's caption is the message catalogue's, as shipped in the data directory.
    std::filesystem::copy_file(QVK_CATALOGUE_PATH, m_Sandbox->dataDir() + "/resource_default.properties");
    start(threeControllers());
    cimhost::Answer const all = m_Host->enumerateInstances("root/qvk:QVK_EventLog");
    ASSERT_EQ(0, all.rc) << all.message;
    EXPECT_EQ(5u, all.items.size());  // three controllers of the card, the integrated-RAID and initiator-target ones

    struct Row {
        std::string sas;
        std::string elementName;
        std::string caption;
        std::string recordLastChanged;
        std::string currentNumber;
        std::string lastChange;
        std::string timeOfLastChange;
    };
    std::string const ir = vxk::dtype::InternalController::getControllerSasAddress(IR_ID);
    std::string const it = vxk::dtype::InternalController::getControllerSasAddress(IT_ID);
    Row const rows[] = {
        // The newest record of controller 0 is stamped in seconds since power-on: a CIM interval.
        {SAS0, "Quorvan Event Log", CATALOGUE_CAPTION, "3", "3", "1", "00000000010000.000000+000"},
        {SAS1, "Quorvan Event Log", CATALOGUE_CAPTION, "2", "2", "1", "20000102000000.000000+000"},
        {"500605B000000002", "Quorvan Event Log", CATALOGUE_CAPTION, "0", "0", "<absent>", "<absent>"},
        {ir, "IntegratedRAID Event Log", "Eventlog for the IntegratedRAID PCI RAID card", "0", "0", "<absent>", "<absent>"},
        {it, "InitiatorTargetController Event Log", "Eventlog for the InitiatorTarget PCI card", "0", "0", "<absent>",
         "<absent>"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.sas);
        std::string const instance = itemWith(all.items, "Name=\"QVK_EventLog_" + row.sas + "\"\n");
        ASSERT_FALSE(instance.empty());
        std::string const path = pathOf(instance);
        EXPECT_EQ(logPath(row.sas).substr(logPath(row.sas).find(':')), path.substr(path.find(':')));
        std::string const expected = "\n  Capabilities = {4,6,7,8}\n  Caption = " + row.caption +
                                     "\n  CharacterSet = 2\n  CreationClassName = QVK_EventLog"
                                     "\n  CurrentNumberOfRecords = " + row.currentNumber +
                                     "\n  ElementName = " + row.elementName + "\n  IsFrozen = false" +
                                     (row.lastChange == "<absent>" ? "" : "\n  LastChange = " + row.lastChange) +
                                     "\n  MaxLogSize = 12800000\n  MaxNumberOfRecords = 0\n  MaxRecordSize = 256"
                                     "\n  Name = QVK_EventLog_" + row.sas + "\n  OverwritePolicy = 2"
                                     "\n  RecordLastChanged = " + row.recordLastChanged +
                                     "\n  SizeOfHeader = 0\n  SizeOfRecordHeader = 0\n  SystemName = " + row.sas +
                                     (row.timeOfLastChange == "<absent>" ? "" : "\n  TimeOfLastChange = " + row.timeOfLastChange);
        EXPECT_EQ(expected, instance.substr(instance.find('\n')));
    }
}

// LastChange says "4" while the newest record is the one at the clear's sequence number, "1" once
// another follows.
TEST_F(EventLogProviderTest, TheLastChangeIsTheClearWhileItsRecordIsTheNewest) {
    start(threeControllers());
    auto lastChange = [this]() {
        std::string const instance = itemWith(m_Host->enumerateInstances("root/qvk:QVK_EventLog").items,
                                              "Name=\"QVK_EventLog_" + std::string(SAS1) + "\"\n");
        return cimtest::contains(instance, "\n  LastChange = ") ? instance.substr(instance.find("\n  LastChange = ") + 16, 1)
                                                               : std::string("<absent>");
    };
    auto const summary = ok(call(SAS1, "GetRecordsSummary"));
    ok(call(SAS1, "ClearLog"));
    EXPECT_EQ("<absent>", lastChange());  // nothing left to read
    std::string const clearSeq = ok(call(SAS1, "GetRecordsSummary"))["ClearSequenceNumber"];
    EXPECT_EQ(summary.at("NewestSequenceNumber"), clearSeq);
    auto& card = adaptertest::SimCard::get();
    ASSERT_EQ(0, card.setNextEventSeq(1, static_cast<uint32_t>(std::stoul(clearSeq))));
    ASSERT_NE(0u, card.logEvent(1, 60, 0x20, 0, "event log cleared"));
    EXPECT_EQ("4", lastChange());
    ASSERT_NE(0u, card.logEvent(1, 61, 0x20, 0, "after the clear"));
    EXPECT_EQ("1", lastChange());
}

TEST_F(EventLogProviderTest, NamesResolveByTheTextAfterTheClassNameOnly) {
    start(threeControllers());
    struct Row {
        const char* name;
        std::string path;
        int rc;
    } const rows[] = {
        {"exact", logPath(SAS0), 0},
        // The look-up reads the text after the class name; the log answers only to its own keys.
        {"another class key", "root/qvk:QVK_EventLog.CreationClassName=\"other\",Name=\"QVK_EventLog_" + std::string(SAS0) + "\"", 6},
        {"text before the class name", "root/qvk:QVK_EventLog.Name=\"xyzQVK_EventLog_" + std::string(SAS0) + "\"", 6},
        {"a trailing blank", "root/qvk:QVK_EventLog.Name=\"QVK_EventLog_" + std::string(SAS0) + " \"", 6},
        {"no Name", "root/qvk:QVK_EventLog.CreationClassName=\"QVK_EventLog\"", 6},
        {"no class name", "root/qvk:QVK_EventLog.Name=\"" + std::string(SAS0) + "\"", 6},
        {"nothing after it", "root/qvk:QVK_EventLog.Name=\"QVK_EventLog_\"", 6},
        {"an unknown controller", logPath("5000000000000000"), 6},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        cimhost::Answer const one = m_Host->getInstance(row.path);
        EXPECT_EQ(row.rc, one.rc) << one.message;
        if (row.rc == 0) {
            EXPECT_TRUE(contains(one.items.at(0), "\n  SystemName = " + std::string(SAS0) + "\n"));
        }
    }
}

TEST_F(EventLogProviderTest, AnIterationIsWalkedToItsEnd) {
    start(threeControllers());
    std::string id = firstIteration(SAS0);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(id, parts, std::regex(std::string(SAS0) + "_([0-9]+)_1"))) << id;
    unsigned long const counter = std::stoul(parts[1]);

    std::string const texts[] = {"1;Sat Jan 01 00:00:00 2000;113;INFO;CONTROLLER;Fan failed: bay 2",
                                 "2;Sun Jan 02 00:00:00 2000;91;WARNING;DRIVE;Drive 3 removed",
                                 "3;00000000010000.000000:000;200;CRITICAL;VOLUME;Volume 0 degraded"};
    std::map<std::string, std::string> out;
    // Without a move the same record comes back with the identifier unchanged.
    EXPECT_EQ("0", getRecord(id, false, out));
    EXPECT_EQ(texts[0], logtest::bytesText(out["RecordData"]));
    EXPECT_EQ(id, out["IterationIdentifier"]);
    for (int record = 1; record <= 3; ++record) {
        SCOPED_TRACE(record);
        std::string const answer = getRecord(id, true, out);
        EXPECT_EQ(std::to_string(record), out["RecordNumber"]);
        EXPECT_EQ(texts[record - 1], logtest::bytesText(out["RecordData"]));
        if (record < 3) {
            EXPECT_EQ("0", answer);
            std::string const next = std::string(SAS0) + "_" + std::to_string(counter) + "_" + std::to_string(record + 1);
            EXPECT_EQ(next, out["IterationIdentifier"]);
            // The identifier before the move is stale now.
            std::map<std::string, std::string> stale;
            EXPECT_EQ("5", getRecord(id, false, stale));
            EXPECT_TRUE(stale.empty());
            id = next;
        } else {
            EXPECT_EQ("4", answer);  // the last record comes with "4" and no identifier
            EXPECT_EQ(0u, out.count("IterationIdentifier"));
        }
    }
    EXPECT_EQ("0", getRecord(id, false, out));  // still on the last record
    EXPECT_EQ("3", out["RecordNumber"]);
    // The bulk read writes the same event with labels, ";" in values turned into ":".
    EXPECT_TRUE(contains(ok(call(SAS0, "GetAllRecords"))["EventLogs"],
                         "{Seq No : 1;TIME : Sat Jan 01 00:00:00 2000;CODE : 113;CLASS : INFO;LOCALE : CONTROLLER;"
                         "DESCRIPTION : Fan failed: bay 2;,Seq No : 2;"));

    // A second iteration takes the next number; cancelling the first leaves it readable.
    std::string const second = firstIteration(SAS0);
    EXPECT_EQ(std::string(SAS0) + "_" + std::to_string(counter + 1) + "_1", second);
    ok(call(SAS0, "CancelIteration", {"IterationIdentifier=" + id}));
    EXPECT_EQ("5", returned(call(SAS0, "CancelIteration", {"IterationIdentifier=" + id})));
    EXPECT_EQ("5", getRecord(id, false, out));
    EXPECT_EQ("0", getRecord(second, false, out));
    EXPECT_EQ(texts[0], logtest::bytesText(out["RecordData"]));
    EXPECT_EQ("5", returned(call(SAS0, "CancelIteration", {"IterationIdentifier=nounderscore"})));

    // A log without events opens nothing and spends no number.
    cimhost::Answer const none = call("500605B000000002", "PositionToFirstRecord");
    EXPECT_EQ("6", returned(none));
    EXPECT_TRUE(outputs(none).empty());
    EXPECT_EQ(std::string(SAS0) + "_" + std::to_string(counter + 2) + "_1", firstIteration(SAS0));
}

TEST_F(EventLogProviderTest, AbsoluteAndRelativeMoves) {
    start(logtest::topology({logtest::controllerJson("SIM00000001", "0x500605B000000000", logtest::numberedEvents(6))}));
    struct Row {
        const char* name;
        long long from;  // the record the iteration stands on first
        std::vector<std::string> args;
        std::string answer;
        std::string to;  // the record number afterwards ("" when no move)
    } const rows[] = {
        {"absolute to the last", 1, {"RecordNumber:sint64=6"}, "0", "6"},
        {"absolute past the last", 1, {"RecordNumber:sint64=7"}, "4", ""},
        {"absolute backwards", 5, {"RecordNumber:sint64=2"}, "0", "2"},
        {"relative forwards", 2, {"MoveAbsolute:boolean=false", "RecordNumber:sint64=3"}, "0", "5"},
        {"relative past the last", 6, {"MoveAbsolute:boolean=false", "RecordNumber:sint64=1"}, "4", ""},
        {"2^32 + 1 absolute", 1, {"RecordNumber:uint64=4294967297"}, "4", ""},
        {"2^32 + 1 relative", 1, {"MoveAbsolute:boolean=false", "RecordNumber:uint64=4294967297"}, "4", ""},
        {"as far as 64 bits go, relative", 2, {"MoveAbsolute:boolean=false", "RecordNumber:sint64=9223372036854775807"}, "4", ""},
        {"zero", 3, {"RecordNumber:sint64=0"}, "3", ""},
        {"negative, relative", 3, {"MoveAbsolute:boolean=false", "RecordNumber:sint64=-1"}, "3", ""},
        {"FaLsE as text is relative", 2, {"MoveAbsolute=FaLsE", "RecordNumber=1"}, "0", "3"},
        {"no as text stays absolute", 2, {"MoveAbsolute=no", "RecordNumber=1"}, "0", "1"},
        {"0 as text stays absolute", 2, {"MoveAbsolute=0", "RecordNumber=4"}, "0", "4"},
        {"no RecordNumber goes to the first", 4, {}, "0", "1"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string id = firstIteration(SAS0);
        if (row.from > 1) {
            auto const out = ok(call(SAS0, "PositionAtRecord", {"IterationIdentifier=" + id,
                                                                "RecordNumber:sint64=" + std::to_string(row.from)}));
            id = out.at("IterationIdentifier");
        }
        std::vector<std::string> args = row.args;
        args.push_back("IterationIdentifier=" + id);
        cimhost::Answer const moved = call(SAS0, "PositionAtRecord", args);
        auto const out = ok(moved, row.answer);
        std::string const base = id.substr(0, id.rfind('_'));
        std::map<std::string, std::string> record;
        if (row.to.empty()) {
            EXPECT_TRUE(out.empty());
            EXPECT_EQ("0", getRecord(id, false, record));  // the identifier still works
            EXPECT_EQ(std::to_string(row.from), record["RecordNumber"]);
        } else {
            EXPECT_EQ(row.to, out.at("RecordNumber"));
            EXPECT_EQ(base + "_" + row.to, out.at("IterationIdentifier"));
            EXPECT_EQ("0", getRecord(out.at("IterationIdentifier"), false, record));
            EXPECT_EQ(row.to + ";Sun Jan 02 00:00:00 2000;" + row.to + ";INFO;CONTROLLER;event " + row.to,
                      logtest::bytesText(record["RecordData"]));
        }
    }
    // A null parameter is refused with CIM status 4; GetRecord skips it.
    std::string const id = firstIteration(SAS0);
    cimhost::Answer const nul = call(SAS0, "PositionAtRecord", {"IterationIdentifier=" + id, "RecordNumber:null="});
    EXPECT_EQ(4, nul.rc);
    EXPECT_TRUE(contains(nul.message, "Could not parse NULL parameter")) << nul.message;
    cimhost::Answer const skipped = call(SAS0, "GetRecord", {"IterationIdentifier=" + id, "PositionToNext:null="});
    EXPECT_EQ("0", returned(skipped));
    EXPECT_EQ(id, outputs(skipped).at("IterationIdentifier"));
}

TEST_F(EventLogProviderTest, BulkReadsOfAllRecordsAndOfWindows) {
    start(logtest::topology({logtest::controllerJson("SIM00000001", "0x500605B000000000", logtest::numberedEvents(104)),
                             logtest::controllerJson("SIM00000002", "0x500605B000000001", {})}),
          100);
    auto all = ok(call(SAS0, "GetAllRecords"));
    EXPECT_EQ((std::vector<std::string>{"100", "101", "102", "103", "104"}), sequenceNumbers(all["EventLogs"]));
    EXPECT_TRUE(contains(all["EventLogs"], "{Seq No : 100;TIME : Sun Jan 02 00:00:00 2000;CODE : 100;CLASS : INFO;"
                                           "LOCALE : CONTROLLER;DESCRIPTION : event 100;,"))
        << all["EventLogs"];
    // No event: the NUL EventLogs is left out, as no CIM server can write a value of type null.
    EXPECT_EQ(0u, ok(call(SAS1, "GetAllRecords")).count("EventLogs"));

    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> expected;
        std::string position;  // "" when no output is set
    } const rows[] = {
        {"newest three", {"NumberOfRecords:uint32=3", "IterationDirection:uint16=1"}, {"104", "103", "102"}, "102"},
        {"the next older window", {"NumberOfRecords:uint32=3", "IterationDirection:uint16=1", "PositionOfRecord:uint32=102"},
         {"101", "100"}, "100"},
        {"older to newer from the boot", {"NumberOfRecords:uint32=3", "IterationDirection:uint16=0", "PositionOfRecord:sint32=-1"},
         {"100", "101", "102"}, "102"},
        {"no such direction", {"NumberOfRecords:uint32=3", "IterationDirection:uint16=2"}, {}, ""},
        {"position 0 backwards", {"NumberOfRecords:uint32=3", "IterationDirection:uint16=1", "PositionOfRecord:uint32=0"}, {}, ""},
        {"a null position counts as none", {"NumberOfRecords:uint32=1", "IterationDirection:uint16=1", "PositionOfRecord:null="},
         {"104"}, "104"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto out = ok(call(SAS0, "GetRecords", row.args));
        if (row.position.empty()) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        EXPECT_EQ(row.expected, sequenceNumbers(out["EventLogs"]));
        EXPECT_EQ(row.position, out["PositionOfRecord"]);
    }
    // A missing or null count or direction is an invalid parameter.
    for (auto const& args : std::vector<std::vector<std::string>>{{"IterationDirection:uint16=1"},
                                                                  {"NumberOfRecords:null=", "IterationDirection:uint16=1"},
                                                                  {"NumberOfRecords:uint32=3"},
                                                                  {"NumberOfRecords:uint32=3", "IterationDirection:null="}}) {
        SCOPED_TRACE(args.front());
        cimhost::Answer const refused = call(SAS0, "GetRecords", args);
        EXPECT_EQ("5", returned(refused)) << refused.message;
        EXPECT_TRUE(outputs(refused).empty());
    }
}

TEST_F(EventLogProviderTest, SummaryOfTheSequenceNumbers) {
    start(logtest::topology({logtest::controllerJson("SIM00000001", "0x500605B000000000", logtest::numberedEvents(104))}),
          100);
    auto const out = ok(call(SAS0, "GetRecordsSummary"));
    std::map<std::string, std::string> const expected = {
        {"OldestSequenceNumber", "1"}, {"NewestSequenceNumber", "104"}, {"BootSequenceNumber", "100"},
        {"ClearSequenceNumber", "0"},  {"ShutDownSequenceNumber", "0"}, {"EventCount", "104"},
        {"TotalEventCount", "5"}};
    EXPECT_EQ(expected, out);
    cimhost::Answer const withInput = call(SAS0, "GetRecordsSummary", {"Anything=1"});
    EXPECT_EQ("5", returned(withInput));
    EXPECT_TRUE(outputs(withInput).empty());
}

TEST_F(EventLogProviderTest, ClearLogEndsEveryIterationOnEveryControllerUnlessTheCardRefuses) {
    start(threeControllers());
    std::string const first = firstIteration(SAS0);
    std::string const second = outputs(call(SAS1, "PositionToFirstRecord"))["IterationIdentifier"];
    ASSERT_FALSE(second.empty());
    std::map<std::string, std::string> out;

    adaptertest::SimCard::get().injectStatus(0, OP_EVENT_CLEAR, 0x03, 1);
    EXPECT_EQ("6", returned(call(SAS0, "ClearLog")));
    EXPECT_EQ("0", getRecord(first, false, out));
    EXPECT_EQ("0", returned(call(SAS1, "GetRecord", {"IterationIdentifier=" + second})));

    ok(call(SAS0, "ClearLog"));
    EXPECT_EQ("5", getRecord(first, false, out));
    EXPECT_EQ("5", returned(call(SAS1, "GetRecord", {"IterationIdentifier=" + second})));
    // Controller 0's log is empty now; controller 1 keeps its events.
    EXPECT_EQ("6", returned(call(SAS0, "PositionToFirstRecord")));
    EXPECT_EQ("0", returned(call(SAS1, "PositionToFirstRecord")));
}

// Each controller keeps at most MAX_OPEN_ITERATIONS open iterations: opening one more drops, with
// its snapshot, the one a client named longest ago (an unknown identifier from then on), never one
// of another controller; a cancelled one makes room.
TEST_F(EventLogProviderTest, EachControllerKeepsItsBoundOfOpenIterations) {
    start(threeControllers());
    std::string const other = firstIteration(SAS1);
    std::vector<std::string> opened;
    for (std::size_t i = 0; i < cim::prov::smi13::dod::logs::EventLogProvider::MAX_OPEN_ITERATIONS; ++i)
        opened.push_back(firstIteration(SAS0));
    std::map<std::string, std::string> out;
    // Naming the first makes the second the one named longest ago.
    EXPECT_EQ("0", getRecord(opened[0], false, out));
    std::string const newest = firstIteration(SAS0);
    EXPECT_EQ("5", getRecord(opened[1], false, out)) << "dropped";
    for (std::string const& kept : {opened[0], opened[2], opened.back(), newest})
        EXPECT_EQ("0", getRecord(kept, false, out)) << kept;
    EXPECT_EQ("0", returned(call(SAS1, "GetRecord", {"IterationIdentifier=" + other})));
    ok(call(SAS0, "CancelIteration", {"IterationIdentifier=" + opened[2]}));
    firstIteration(SAS0);
    EXPECT_EQ("0", getRecord(opened[3], false, out)) << "the cancelled one made the room";
}

// The paths of the event cache that no client request takes, reached through the test hooks: a
// snapshot another iteration still walks is kept when one of its iterations ends, an iteration
// whose snapshot the cache lost cannot move and ends without deleting one; each is told by its
// trace text. isValidMove refuses what it must, each refusal with its own text.
TEST_F(EventLogProviderTest, TheEventCacheTellsSnapshotsItKeepsAndOnesItLacks) {
    start(threeControllers());
    cim::prov::ProviderFacade* const dispatcher =
        cim::prov::ProviderFacade::getDispatcher(cim::adap::CimObjectPath("", env::INTERNAL_NAMESPACE, "x", {}));
    ASSERT_NE(nullptr, dispatcher);
    auto* provider = dynamic_cast<cim::prov::smi13::dod::logs::EventLogProvider*>(
        dispatcher->getProvider(cim::adap::CimObjectPath("", env::INTERNAL_NAMESPACE, "QVK_EventLog", {})));
    ASSERT_NE(nullptr, provider);
    // The DEBUG and ERROR lines that `step` traces.
    auto tracedBy = [](const std::function<void()>& step) {
        std::size_t const before = envtest::logLines().size();
        env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
        step();
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        std::vector<std::string> lines = envtest::logLines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, lines.size())));
        return lines;
    };
    auto has = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return contains(l, text); });
    };
    std::string const cancel = "EventLogProvider::cancelIteration: ";
    std::map<std::string, std::string> out;

    // Two iterations on one snapshot: ending the first keeps it for the second, ending that deletes it.
    std::string const first = firstIteration(SAS0);
    std::string const twin = provider->twinIterationForTesting(first);
    ASSERT_FALSE(twin.empty());
    // A read names its iteration (by its id) and the record it stands on.
    std::vector<std::string> lines = tracedBy([&] { EXPECT_EQ("0", getRecord(first, false, out)); });
    EXPECT_TRUE(has(lines, "EventLogProvider::getRecord: iterIndex: " + first.substr(0, first.rfind('_')) + " recordNumber: 1"));
    lines = tracedBy([&] { ok(call(SAS0, "CancelIteration", {"IterationIdentifier=" + first})); });
    EXPECT_TRUE(has(lines, cancel + "cannot delete event list"));
    EXPECT_FALSE(has(lines, cancel + "deleting the event list"));
    EXPECT_EQ("0", getRecord(twin, true, out)) << "the twin still walks the snapshot";
    std::string const moved = out["IterationIdentifier"];
    ASSERT_FALSE(moved.empty());
    lines = tracedBy([&] { ok(call(SAS0, "CancelIteration", {"IterationIdentifier=" + moved})); });
    EXPECT_TRUE(has(lines, cancel + "deleting the event list"));
    EXPECT_FALSE(has(lines, cancel + "cannot delete event list"));
    EXPECT_FALSE(has(lines, cancel + "Cannot delete the event list"));

    // An iteration whose snapshot the cache lost: it still reads its record, moves nowhere, and
    // its end finds no snapshot to delete.
    std::string const lost = firstIteration(SAS0);
    ASSERT_TRUE(provider->forgetSnapshotForTesting(lost));
    lines = tracedBy([&] {
        EXPECT_EQ("4", returned(call(SAS0, "PositionAtRecord", {"IterationIdentifier=" + lost, "RecordNumber:sint64=2"})));
    });
    EXPECT_TRUE(has(lines, "EventLogProvider::isValidMove: object not found in event cache"));
    EXPECT_EQ("4", getRecord(lost, true, out));
    EXPECT_EQ("1", out["RecordNumber"]);
    lines = tracedBy([&] { ok(call(SAS0, "CancelIteration", {"IterationIdentifier=" + lost})); });
    EXPECT_TRUE(has(lines, cancel + "deleting the event list"));
    EXPECT_TRUE(has(lines, cancel + "Cannot delete the event list"));

    // isValidMove's refusals, each with its text.
    cim::prov::smi13::dod::logs::LogIterator const unknown("nobody_1", "no such snapshot", 1, {});
    struct Row {
        const char* name;
        const cim::prov::smi13::dod::logs::LogIterator* iterator;
        long long target;
        const char* text;
    } const rows[] = {
        {"no iterator", nullptr, 1, "EventLogProvider::isValidMove: NULL DiagIter pointer passed in"},
        {"a negative target", &unknown, -1, "EventLogProvider::isValidMove:record number is negative (-1)"},
        {"a snapshot the cache lacks", &unknown, 0, "EventLogProvider::isValidMove: object not found in event cache"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        bool valid = true;
        lines = tracedBy([&] { valid = provider->isValidMove(row.iterator, row.target); });
        EXPECT_FALSE(valid);
        EXPECT_TRUE(has(lines, row.text));
    }
}

TEST_F(EventLogProviderTest, MethodNamesPathsAndFailures) {
    start(threeControllers());
    // Any letter case reaches the method; another name answers "1" with nothing else.
    EXPECT_EQ("0", returned(call(SAS0, "GETALLRECORDS")));
    cimhost::Answer const other = call(SAS0, "GetAllRecords ");
    EXPECT_EQ(0, other.rc);
    EXPECT_EQ("1", returned(other));
    EXPECT_TRUE(outputs(other).empty());

    // The router asks for the instance first: a path that names no controller's log never reaches
    // the method. Called directly, the methods answer by their own rules.
    cim::prov::smi13::dod::logs::EventLogProvider direct(nullptr);
    struct Row {
        const char* name;
        const char* key;  // Name, or none
        int rc;
        const char* message;
    } const rows[] = {
        {"no controller key", "QVK_EventLog_", 4, "Failed to parse the controller's SAS address from object path"},
        {"no Name", nullptr, 4, "Failed to parse the controller's SAS address from object path"},
        {"an unknown controller", "QVK_EventLog_5000000000000000", 1, "Failed to find controller in repository"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        cim::adap::CimPropertyMap keys{{"CreationClassName", cim::adap::CimValue("QVK_EventLog", cim::adap::STRING)}};
        std::string hostPath = "root/qvk:QVK_EventLog.CreationClassName=\"QVK_EventLog\"";
        if (row.key != nullptr) {
            keys["Name"] = cim::adap::CimValue(row.key, cim::adap::STRING);
            hostPath += std::string(",Name=\"") + row.key + "\"";
        }
        cim::adap::CimObjectPath const path("", "root/qvk", "QVK_EventLog", keys);
        cimhost::Answer const routed = m_Host->invokeMethod(hostPath, "GetAllRecords", {});
        EXPECT_EQ(6, routed.rc) << routed.message;
        for (const char* method : {"PositionToFirstRecord", "GetAllRecords", "GetRecords", "GetRecordsSummary", "ClearLog"}) {
            SCOPED_TRACE(method);
            cim::adap::CimPropertyMap in;
            if (std::string(method) == "GetRecords")
                in = {{"NumberOfRecords", cim::adap::CimValue("1", cim::adap::UINT32)},
                      {"IterationDirection", cim::adap::CimValue("0", cim::adap::UINT16)}};
            cim::adap::CimPropertyMap out;
            std::size_t const before = envtest::logLines().size();
            env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
            try {
                direct.executeMethod(path, method, in, out);
                ADD_FAILURE() << "no exception";
            } catch (cim::adap::CimException& e) {
                EXPECT_EQ(row.rc, e.getErrorCode());
                EXPECT_EQ(row.message, e.getErrorString());
            }
            env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
            EXPECT_TRUE(out.empty());
            // The method and the frame around it each trace the failure as a QelaException (a
            // CimException is one).
            std::vector<std::string> const lines = envtest::logLines();
            auto const traced = [&](const char* text) {
                return std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, lines.size())),
                                     lines.end(), [&](const std::string& line) { return contains(line, text); });
            };
            EXPECT_EQ(2, traced(": caught QelaException: "));
            EXPECT_EQ(1, traced("EventLogProvider::executeMethod: caught QelaException: "));
            EXPECT_EQ(0, traced("caught CimException"));
        }
    }
}

} // namespace
