// What a topology file tells the simulated card beyond its storage, read back through the card
// library: the state file that keeps the card between processes, the image components' build
// dates, the patrol read's running window, backplanes on real connectors, and the enclosure
// services' page 01h laid out as each enclosure line lays it out.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cardlib/records/Opcodes.h"
#include "cardlib/records/PassthruRecords.h"
#include "tests/cardlib/CmdTestSupport.h"
#include "tests/env/AfterExit.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

using SimCardTopology = CmdTest;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A topology naming a state file loaded again plays the next process of the host: it finds what
// the commands changed (a spare made, a logical drive deleted, a drive rebuilding half-way, the
// event log). Another topology meanwhile does not disturb the file; a topology of another shape
// naming it starts afresh.
TEST_F(SimCardTopology, AStateFileKeepsWhatTheCommandsChanged) {
    std::string const state = m_dir.file("card-state.json");
    std::string const topology = "{\"stateFile\": " + quoted(state) + "}";  // the built-in controllers
    ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
    ASSERT_EQ(0u, pdCmd(10, 10, 1));                        // drive 10 a global hot spare
    ASSERT_EQ(0u, ldCmd(3, 2, ldInfo(2).ldConfig.properties.seqNum));  // logical drive 2 deleted
    ASSERT_EQ(0, sim().failDrive(0, 1));
    ASSERT_EQ(0u, pdCmd(5, 1, pdInfo(1).seqNum));           // its rebuild starts
    uint8_t progress[32] = {};
    ASSERT_EQ(0u, pdCmd(7, 1, 0, progress, sizeof progress));
    uint32_t const newest = newestEvent();
    std::ifstream written(state);
    ASSERT_TRUE(written.good()) << "the first change writes the file";

    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers":[{}]})"));
    EXPECT_EQ(1u, sim().controllerCount());
    ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
    EXPECT_EQ(2u, sim().controllerCount());
    EXPECT_EQ(QV_PD_STATE_HOT_SPARE, pdState(10));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(4)) << "the deleted logical drive's drives are free";
    std::vector<uint8_t> const lds = ldList();
    EXPECT_EQ(2u, qvLe32(lds.data(), 0));
    EXPECT_EQ(QV_PD_STATE_REBUILD, pdState(1));
    EXPECT_EQ(0x4000, pdInfo(1).progress[0]) << "the rebuild goes on where it was";
    EXPECT_EQ(3, runPdToEnd(1));
    // The event log goes on: the rebuild's end, the drive's state change and those of the two
    // logical drives of its array.
    EXPECT_EQ(newest + 4, newestEvent());

    std::string const other = "{\"stateFile\": " + quoted(state) + ", \"controllers\": [{}]}";
    ASSERT_EQ(0, sim().loadTopologyText(other.c_str())) << sim().lastError();
    EXPECT_EQ(1u, sim().controllerCount());
    EXPECT_EQ(0u, newestEvent());
}

// A log that wrapped (more events logged than the card holds) is found by the next process as this
// one shows it: the same newest and oldest sequence numbers, so the same count, and the same
// events from the oldest on. The card holds its newest 1024 events, and its state file all of them.
TEST_F(SimCardTopology, TheNextProcessFindsTheWrappedLogThisOneShows) {
    std::string const state = m_dir.file("card-state.json");
    std::string const topology = "{\"stateFile\": " + quoted(state) + "}";
    ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
    using LogFn = uint32_t (*)(uint32_t, uint16_t, uint16_t, int8_t, const char*);
    auto const logEvent = reinterpret_cast<LogFn>(simSymbol("DrovSimLogEvent"));
    for (int i = 0; i < 1024 + 40; ++i) logEvent(0, static_cast<uint16_t>(500 + i % 50), 0x20, 0, "logged");
    ASSERT_EQ(0u, pdCmd(10, 10, 1));  // a global hot spare: the file is written, with the log
    struct Log {
        _QV_EVT_LOG_INFO info;
        std::vector<uint32_t> seqNums;  // the first 64 from the oldest on
    };
    auto const log = [this] {
        Log l{};
        EXPECT_EQ(0u, send(7, 0, 0, &l.info, sizeof l.info));
        for (const _QV_EVT_DETAIL& e : events(l.info.oldestSeqNum)) l.seqNums.push_back(e.seqNum);
        return l;
    };
    Log const running = log();
    EXPECT_EQ(1024u, running.info.newestSeqNum - running.info.oldestSeqNum + 1) << "the card's log holds 1024";
    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers":[{}]})"));
    ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
    Log const next = log();
    EXPECT_EQ(running.info.newestSeqNum, next.info.newestSeqNum);
    EXPECT_EQ(running.info.oldestSeqNum, next.info.oldestSeqNum);
    ASSERT_FALSE(running.seqNums.empty());
    EXPECT_EQ(running.info.oldestSeqNum, running.seqNums.front());
    EXPECT_EQ(running.seqNums, next.seqNums);
}

// The card's state as a forced serialisation of its model gives it, and the times it wrote its
// state file (the card's test controls).
std::string serialisedState() {
    using StateText = uint32_t (*)(char*, uint32_t);
    auto const stateText = reinterpret_cast<StateText>(simSymbol("DrovSimStateText"));
    std::string text(stateText(nullptr, 0) + 1, '\0');
    text.resize(stateText(&text[0], static_cast<uint32_t>(text.size())));
    return text;
}
uint64_t stateWrites() {
    using Writes = uint64_t (*)();
    return reinterpret_cast<Writes>(simSymbol("DrovSimStateWrites"))();
}
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// "" when the texts are the same, else where they part (a state's text runs to 300 KB).
std::string difference(const std::string& a, const std::string& b) {
    if (a == b) return "";
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    size_t const from = at < 80 ? 0 : at - 80;
    return "they part at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " +
           std::to_string(b.size()) + ":\n" + a.substr(from, 160) + "\n---\n" + b.substr(from, 160);
}

// A command that reads (a listing, a drive's or logical drive's information, the configuration,
// the event log, properties) leaves the state file as it is: not written again, whatever the
// commands before changed. The first read of a logical drive's running operations records that
// none runs (a change of the state the file holds), so the reads run twice, the second time
// counted.
TEST_F(SimCardTopology, ReadsLeaveTheStateFileAlone) {
    std::string const state = m_dir.file("card-state.json");
    std::string const topology = "{\"stateFile\": " + quoted(state) + "}";
    ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
    ASSERT_EQ(0u, pdCmd(10, 10, 1));  // a global hot spare: the file is written
    ASSERT_TRUE(std::ifstream(state).good());
    auto const reads = [this] {
        std::vector<uint8_t> list(QV_PD_LIST_BUF_SIZE, 0);
        EXPECT_EQ(0u, send(1, 4, 0, list.data(), static_cast<uint32_t>(list.size())));
        std::vector<uint8_t> enclosures(QV_ENCL_LIST_SIZE, 0);
        EXPECT_EQ(0u, send(1, 5, 0, enclosures.data(), static_cast<uint32_t>(enclosures.size())));
        ldList();
        readConfig();
        readConfig(1);
        for (uint16_t d = 0; d < 12; ++d) pdInfo(d);
        for (uint8_t t = 0; t < 3; ++t) ldInfo(t);
        uint8_t props[32] = {};
        EXPECT_EQ(0u, ldCmd(1, 0, 1, props, sizeof props));
        std::vector<uint8_t> patrol(208, 0);
        EXPECT_EQ(0u, send(1, 15, 0, patrol.data(), 208));
        _QV_CTRL_INFO info{};
        EXPECT_EQ(0u, dcmd(0, 0x01010000, VK_DIR_FROM_DEVICE, &info, sizeof info));
        newestEvent();
        events(1);
    };
    reads();
    uint64_t const writes = stateWrites();
    std::string const written = fileText(state);
    reads();
    EXPECT_EQ(writes, stateWrites()) << "a read wrote the state file";
    EXPECT_EQ("", difference(written, fileText(state)));
    EXPECT_EQ("", difference(written, serialisedState()));
    ASSERT_EQ(0u, pdCmd(13, 10, 1));  // the spare removed
    EXPECT_EQ(writes + 1, stateWrites());
    EXPECT_NE("", difference(written, fileText(state)));
}

// Every kind of change reaches the state file the moment its command ends, as a forced
// serialisation of the whole model has it, and is what the next process finds: the file loaded
// again serialises to the same text. A change the card misses would leave the file behind the
// model here. The changes follow one another on one card, each on what the ones before made.
TEST_F(SimCardTopology, EveryChangeReachesTheStateFile) {
    std::string const state = m_dir.file("card-state.json");
    std::string const topology = "{\"stateFile\": " + quoted(state) + "}";
    ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
    using Volume = int (*)(uint32_t, uint8_t, const uint16_t*, uint32_t);
    auto const createVolume = reinterpret_cast<Volume>(simSymbol("DrovSimCreateVolume"));
    using Reinsert = int (*)(uint32_t, uint16_t);
    auto const reinsert = reinterpret_cast<Reinsert>(simSymbol("DrovSimReinsertDrive"));
    struct Row {
        const char* change;
        std::function<void()> make;
    };
    uint8_t ldProps[32] = {};
    std::vector<uint8_t> patrol(208, 0);
    int made = -1;  // the volume's target id
    // A suspend (flag 0) or resume (1) of the patrol read, and of drive 1's rebuild.
    auto const patrolPause = [&](uint8_t flag) {
        uint8_t mbox[12] = {flag};
        return dcmd(0, QV_DCMD_PR_SUSPEND_RESUME, 0, nullptr, 0, nullptr, mbox);
    };
    auto const rebuildPause = [&](uint8_t flag) {
        uint8_t mbox[12] = {1, 0};
        qvSetLe16(mbox, 2, pdInfo(1).seqNum);
        mbox[4] = flag;
        return dcmd(0, QV_DCMD_PD_REBUILD_SUSPEND_RESUME, 0, nullptr, 0, nullptr, mbox);
    };
    const Row rows[] = {
        {"a global hot spare made", [&] { ASSERT_EQ(0u, pdCmd(10, 10, 1)); }},
        {"a dedicated hot spare made",
         [&] {
             uint8_t dedicated[33] = {};
             dedicated[0] = 1;
             qvSetLe16(dedicated, 1, 1);  // array 1
             ASSERT_EQ(0u, pdCmd(11, 9, 1, dedicated, sizeof dedicated));
         }},
        {"a hot spare removed", [&] { ASSERT_EQ(0u, pdCmd(13, 10, 1)); }},
        {"a logical drive's properties (its name) set",
         [&] {
             ASSERT_EQ(0u, ldCmd(1, 0, 1, ldProps, sizeof ldProps));
             std::memcpy(ldProps + 4, "renamed\0", 8);
             ASSERT_EQ(0u, ldCmd(2, 0, ldInfo(0).ldConfig.properties.seqNum, ldProps, sizeof ldProps));
         }},
        {"the controller's alarm disabled (its properties)", [&] { ASSERT_EQ(0u, send(1, 9, 0, nullptr, 0)); }},
        {"the patrol read's properties set",
         [&] {
             ASSERT_EQ(0u, send(1, 15, 0, patrol.data(), 208));
             patrol[0] = 1;
             qvSetLe32(patrol.data(), 200, 4321);
             ASSERT_EQ(0u, send(1, 16, 0, patrol.data(), 208));
         }},
        {"a patrol read started", [&] { ASSERT_EQ(0u, send(1, 17, 0, nullptr, 0)); }},
        {"a patrol read's status read, its window going on",
         [&] {
             uint8_t status[16] = {};
             ASSERT_EQ(0u, send(1, 14, 0, status, 16));
         }},
        {"the patrol read suspended", [&] { ASSERT_EQ(0u, patrolPause(0)); }},
        {"the patrol read resumed", [&] { ASSERT_EQ(0u, patrolPause(1)); }},
        {"the patrol read suspended again, to stay so", [&] { ASSERT_EQ(0u, patrolPause(0)); }},
        {"a drive failed", [&] { ASSERT_EQ(0, sim().failDrive(0, 1)); }},
        {"its rebuild started", [&] { ASSERT_EQ(0u, pdCmd(5, 1, pdInfo(1).seqNum)); }},
        {"the rebuild's progress read, the rebuild going on",
         [&] {
             uint8_t progress[32] = {};
             ASSERT_EQ(0u, pdCmd(7, 1, 0, progress, sizeof progress));
         }},
        {"the rebuild suspended", [&] { ASSERT_EQ(0u, rebuildPause(0)); }},
        {"the rebuild resumed", [&] { ASSERT_EQ(0u, rebuildPause(1)); }},
        {"the rebuild suspended again, to stay so", [&] { ASSERT_EQ(0u, rebuildPause(0)); }},
        {"a logical drive deleted", [&] { ASSERT_EQ(0u, ldCmd(3, 2, ldInfo(2).ldConfig.properties.seqNum)); }},
        {"a volume made by the firmware's own command",
         [&] {
             uint16_t const drives[] = {4, 5};
             ASSERT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(4));
             ASSERT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(5));
             made = createVolume(0, 1, drives, 2);
             ASSERT_LE(0, made) << sim().lastError();
         }},
        {"its fast initialisation started",
         [&] {
             uint8_t const target = static_cast<uint8_t>(made);
             ASSERT_EQ(0u, ldCmd(9, target, ldInfo(target).ldConfig.properties.seqNum, nullptr, 0, 0));
         }},
        {"the clock moved on past the initialisation",
         [&] {
             std::vector<_QV_EVT_DETAIL> const logged = events(newestEvent());
             ASSERT_FALSE(logged.empty());
             ASSERT_EQ(0, simCmd().setFirmwareTime(0, logged.back().timeStamp + 3600));
         }},
        {"a drive pulled", [&] { ASSERT_EQ(0, sim().pullDrive(0, 11)); }},
        {"the drive inserted again", [&] { ASSERT_EQ(0, reinsert(0, 11)); }},
        {"a change on the second controller", [&] { ASSERT_EQ(0u, pdCmd(10, 1, 1, nullptr, 0, 0, 1)); }},
        {"the event log cleared", [&] { ASSERT_EQ(0u, send(7, 2, 0, nullptr, 0)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        std::string const before = serialisedState();
        uint64_t const writes = stateWrites();
        row.make();
        if (HasFatalFailure()) return;
        std::string const model = serialisedState();
        ASSERT_NE("", difference(before, model)) << "the row changes nothing the file keeps";
        EXPECT_LT(writes, stateWrites()) << "not written";
        EXPECT_EQ("", difference(model, fileText(state))) << "the file is not the model's state";
        ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
        EXPECT_EQ("", difference(model, serialisedState())) << "the next process finds another state";
    }
}

// A server may end its process while a request still runs on the card: what the request changes
// after exit() has run its handlers is still written, to the state file the topology named (the
// card's model, the file's name included, is never destroyed).
TEST_F(SimCardTopology, AChangeWhileTheProcessEndsReachesTheStateFile) {
    std::string const state = m_dir.file("card-state.json");
    std::string const topology = "{\"stateFile\": " + quoted(state) + "}";
    auto const load = sim().loadTopologyText;
    auto const failDrive = sim().failDrive;
    int const status = envtest::runThroughExit(
        [load, topology] {
            if (load(topology.c_str()) != 0)
                _exit(2);
        },
        [failDrive] {
            if (failDrive(0, 1) != 0)
                _exit(3);
        });
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    ASSERT_EQ(0, WEXITSTATUS(status));
    ASSERT_TRUE(std::ifstream(state).good()) << "only the change after exit() writes the file";
    ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
    EXPECT_EQ(QV_PD_STATE_FAILED, pdState(1));
    EXPECT_EQ(QV_PD_STATE_ONLINE, pdState(0));
}

// The image components' build dates and times come from the topology, and a patrol read stays
// active for the topology's window of status reads (0: until it is stopped); a test may change the
// window of the one that runs.
TEST_F(SimCardTopology, BuildDatesAndThePatrolReadWindow) {
    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers":[{"firmwareBuildDate":"Jun 14 2024",
        "firmwareBuildTime":"09:30:00","biosBuildDate":"Feb 01 2023","biosBuildTime":"23:59:59",
        "patrolReadWindow":0}]})"))
        << sim().lastError();
    _QV_CTRL_INFO info{};
    ASSERT_EQ(0u, dcmd(0, 0x01010000, VK_DIR_FROM_DEVICE, &info, sizeof info));
    EXPECT_STREQ("Jun 14 2024", info.imageComponent[0].buildDate);
    EXPECT_STREQ("09:30:00", info.imageComponent[0].buildTime);
    EXPECT_STREQ("Feb 01 2023", info.imageComponent[1].buildDate);
    EXPECT_STREQ("23:59:59", info.imageComponent[1].buildTime);

    uint8_t status[16] = {};
    ASSERT_EQ(0u, send(1, 17, 0, nullptr, 0));
    for (int read = 0; read < 10; ++read) {
        ASSERT_EQ(0u, send(1, 14, 0, status, 16));
        ASSERT_EQ(2, status[4]) << "read " << read;
    }
    EXPECT_NE(0u, send(1, 17, 0, nullptr, 0)) << "a patrol read runs already";
    using SetWindow = int (*)(uint32_t, uint32_t);
    auto const setWindow = reinterpret_cast<SetWindow>(simSymbol("DrovSimCmdSetPatrolReadWindow"));
    ASSERT_EQ(0, setWindow(0, 2));
    ASSERT_EQ(0u, send(1, 14, 0, status, 16));
    EXPECT_EQ(2, status[4]);
    ASSERT_EQ(0u, send(1, 14, 0, status, 16));
    EXPECT_EQ(1, status[4]) << "the window of two reads is over";
    EXPECT_EQ(-1, setWindow(7, 0));
}

// A backplane hangs on one of the controller's connectors (its list entry names it) and holds no
// expander; an enclosure on connector 255 is a backplane as before.
TEST_F(SimCardTopology, BackplanesHangOnRealConnectors) {
    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers":[{"enclosures":[
        {"deviceId":20,"connector":1,"backplane":true,"slots":4,"product":"BACKPLANE"},
        {"deviceId":21,"connector":255,"slots":2},
        {"deviceId":22,"connector":0,"slots":2}]}]})"))
        << sim().lastError();
    std::vector<uint8_t> list(QV_ENCL_LIST_SIZE, 0);
    ASSERT_EQ(0u, send(1, 5, 0, list.data(), static_cast<uint32_t>(list.size())));
    struct Row {
        size_t entry;
        uint8_t type, connector;
    } const rows[] = {{0, 0xFF, 1}, {1, 0xFF, 255}, {2, 1, 0}};
    auto const encl = recordAt<_QV_ENCL_LIST>(list, 0);
    for (Row const& r : rows) {
        SCOPED_TRACE(r.entry);
        EXPECT_EQ(r.type, encl.entries[r.entry].enclType);
        EXPECT_EQ(r.connector, encl.entries[r.entry].connectorIndex);
    }
}

// Page 01h of an enclosure's services device: the FRU text in bytes 8-15, and the serial number
// where the enclosure's line keeps it: a KLX module's six characters in bytes 26-31, a chassis'
// twelve in bytes 20-31. Texts wider than their fields are refused with the topology.
TEST_F(SimCardTopology, PageOneHoldsTheSerialNumberWhereTheLineKeepsIt) {
    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers":[{"enclosures":[
        {"deviceId":20,"slots":2,"vendor":"KLX","product":"QDA3308","sku":"FRU-4711","serialNo":"ESM-01"},
        {"deviceId":21,"slots":2,"vendor":"SIMENC","sku":"CHASSIS","serialNo":"CHASSIS-0042"}]}]})"))
        << sim().lastError();
    auto page = [&](uint16_t device) {
        std::vector<uint8_t> buf(64 + 64, 0);
        auto* r = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(buf.data());
        r->target = device;
        r->targetType = 1;
        r->direction = VK_DIR_FROM_DEVICE;
        r->cdbLength = 6;
        const uint8_t cdb[6] = {0x12, 0x01, 0x01, 0x00, 64, 0x00};
        std::memcpy(r->cdb, cdb, sizeof cdb);
        r->dataSize = 64;
        EXPECT_EQ(0u, send(6, 0, 0, buf.data(), static_cast<uint32_t>(buf.size())));
        return std::string(reinterpret_cast<const char*>(buf.data()) + 64, 64);
    };
    std::string const klx = page(20);
    EXPECT_EQ("FRU-4711", klx.substr(8, 8));
    EXPECT_EQ("ESM-01", klx.substr(26, 6));
    std::string const chassis = page(21);
    EXPECT_EQ("CHASSIS ", chassis.substr(8, 8));
    EXPECT_EQ("CHASSIS-0042", chassis.substr(20, 12));
    struct Refusal {
        const char* name;
        const char* json;
    } const refusals[] = {
        {"a KLX serial of seven", R"({"controllers":[{"enclosures":[{"deviceId":20,"vendor":"KLX","serialNo":"ESMSN-01"}]}]})"},
        {"a chassis serial of thirteen", R"({"controllers":[{"enclosures":[{"deviceId":20,"serialNo":"CHASSIS-00421"}]}]})"},
        {"a zoning text of five", R"({"controllers":[{"enclosures":[{"deviceId":20,"zoning":"ZONED"}]}]})"},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(-1, sim().loadTopologyText(r.json));
        EXPECT_NE(std::string(), std::string(sim().lastError()));
    }
}

}  // namespace
}  // namespace cardlibtest
