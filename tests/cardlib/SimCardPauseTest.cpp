// Suspend and resume of the simulated card's background operations, through the card library's
// pass-through of the firmware's own commands: a suspend holds an operation that runs where it is,
// a resume lets a paused one go on, and anything else is refused as a card refuses it (status 50)
// and changes nothing. A paused operation is logged, stays active in the records with its progress
// held, does not finish on its own, and the state file keeps it paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cardlib/records/EventCodes.h"
#include "cardlib/records/Opcodes.h"
#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

constexpr uint8_t SUSPEND = 0;
constexpr uint8_t RESUME = 1;
// The firmware's status for an object or operation that is not in the state the command needs.
constexpr uint32_t WRONG_STATE = 0x32;
constexpr uint32_t INVALID_PARAMETER = 0x03;
constexpr uint32_t SEQUENCE_OUT_OF_SYNC = 0x04;
constexpr uint32_t NOT_FOUND = 0x0C;

// What the record that reports an operation shows of it: whether it is active, and its pair.
struct Seen {
    bool active = false;
    uint16_t progress = 0;
    uint16_t elapsed = 0;
};

// One kind of operation that can pause: how it starts, how its suspend or resume request names it,
// the read of the record that reports it (which moves it on while it runs), how many reads after
// its resume still find it running when its first read was followed by the pause, and the events
// of its pause and resume, which name the object it runs on at argument byte 0 (-1: the
// controller's own, naming none).
struct Kind {
    const char* name;
    std::function<void()> start;
    std::function<uint32_t(uint8_t flag)> request;
    std::function<Seen()> read;
    int runningReadsAfterResume;
    uint32_t suspended, resumed;
    int object;
};

class SimCardPause : public CmdTest {
protected:
    void SetUp() override {
        CmdTest::SetUp();
        m_state = m_dir.file("card-state.json");
        m_topology = "{\"stateFile\": \"" + m_state + "\"}";  // the built-in controllers
    }
    // The card as a new one of the built-in topology, its state file written afresh.
    void freshCard() {
        std::remove(m_state.c_str());
        ASSERT_EQ(0, sim().loadTopologyText(m_topology.c_str())) << sim().lastError();
    }
    // The next process of the host: the card as its state file keeps it.
    void nextProcess() { ASSERT_EQ(0, sim().loadTopologyText(m_topology.c_str())) << sim().lastError(); }

    // A suspend or resume of a logical drive's operation (target id, sequence number, flag) or a
    // drive's (device id, sequence number, flag), and of the patrol read (the flag alone).
    uint32_t ldRequest(uint32_t opcode, uint8_t target, uint8_t flag, int seqOffset = 0) {
        uint8_t mbox[12] = {};
        mbox[0] = target;
        qvSetLe16(mbox, 2, static_cast<uint16_t>(ldInfo(target).ldConfig.properties.seqNum + seqOffset));
        mbox[4] = flag;
        return dcmd(0, opcode, 0, nullptr, 0, nullptr, mbox);
    }
    uint32_t pdRequest(uint32_t opcode, uint16_t device, uint8_t flag, int seqOffset = 0) {
        uint8_t mbox[12] = {};
        qvSetLe16(mbox, 0, device);
        qvSetLe16(mbox, 2, static_cast<uint16_t>(pdInfo(device).seqNum + seqOffset));
        mbox[4] = flag;
        return dcmd(0, opcode, 0, nullptr, 0, nullptr, mbox);
    }
    uint32_t prRequest(uint8_t flag) {
        uint8_t mbox[12] = {};
        mbox[0] = flag;
        return dcmd(0, QV_DCMD_PR_SUSPEND_RESUME, 0, nullptr, 0, nullptr, mbox);
    }
    // The progress records (their active bit and the pair at `pair`) and the patrol read's status.
    Seen ldRead(uint8_t target, uint8_t bit, size_t pair) {
        uint8_t r[36] = {};
        EXPECT_EQ(0u, ldCmd(8, target, 0, r, sizeof r));
        return Seen{(r[0] & bit) != 0, qvLe16(r, pair), qvLe16(r, pair + 2)};
    }
    Seen pdRead(uint16_t device, uint8_t bit, size_t pair) {
        uint8_t r[32] = {};
        EXPECT_EQ(0u, pdCmd(7, device, 0, r, sizeof r));
        return Seen{(r[0] & bit) != 0, qvLe16(r, pair), qvLe16(r, pair + 2)};
    }
    Seen prRead() {
        uint8_t status[16] = {};
        EXPECT_EQ(0u, send(1, 14, 0, status, sizeof status));
        return Seen{status[4] == 2, 0, 0};
    }
    static int finishOperations() {
        using Finish = int (*)(uint32_t);
        return reinterpret_cast<Finish>(simSymbol("DrovSimCmdFinishOperations"))(0);
    }
    // The events logged after the one numbered `mark`.
    std::vector<_QV_EVT_DETAIL> loggedSince(uint32_t mark) { return events(mark + 1); }

    std::vector<Kind> kinds();

    std::string m_state;
    std::string m_topology;
};

std::vector<Kind> SimCardPause::kinds() {
    return {
        {"patrol read", [] { ASSERT_EQ(0u, send(1, 17, 0, nullptr, 0)); },  // a window of two status reads
         [this](uint8_t flag) { return prRequest(flag); }, [this] { return prRead(); }, 0, QV_EVT_CTRL_PR_PAUSE,
         QV_EVT_CTRL_PR_RESUME, -1},
        {"consistency check", [this] { ASSERT_EQ(0u, ldCmd(6, 0, ldInfo(0).ldConfig.properties.seqNum)); },
         [this](uint8_t flag) { return ldRequest(QV_DCMD_LD_CC_SUSPEND_RESUME, 0, flag); },
         [this] { return ldRead(0, 0x01, 4); }, 2, QV_EVT_LD_CC_SUSPENDED, QV_EVT_LD_CC_RESUMED, 0},
        {"background initialisation, by the check's command",
         [this] {
             // The card starts none by a command of its own: a state whose logical drive 0 runs one,
             // made of a check's state by moving the check's operation into its place.
             ASSERT_EQ(0u, ldCmd(6, 0, ldInfo(0).ldConfig.properties.seqNum));
             ldRead(0, 0x01, 4);
             std::string text = readFile(m_state);
             size_t const entry = text.find("[", text.find("\"0\": [", text.find("\"ldOps\"")) + 5);
             size_t const check = text.find('[', entry + 1);
             size_t const checkEnd = text.find(']', check) + 1;
             size_t const background = text.find('[', checkEnd);
             size_t const backgroundEnd = text.find(']', background) + 1;
             ASSERT_NE(std::string::npos, backgroundEnd) << text.substr(0, 400);
             std::string const moved = text.substr(background, backgroundEnd - background) +
                                       text.substr(checkEnd, background - checkEnd) +
                                       text.substr(check, checkEnd - check);
             text.replace(check, backgroundEnd - check, moved);
             m_dir.write("card-state.json", text);
             nextProcess();
         },
         [this](uint8_t flag) { return ldRequest(QV_DCMD_LD_CC_SUSPEND_RESUME, 0, flag); },
         [this] { return ldRead(0, 0x02, 8); }, 1, QV_EVT_LD_BGI_SUSPENDED, QV_EVT_LD_BGI_RESUMED, 0},
        {"reconstruction",
         [this] {
             std::vector<uint8_t> record(136, 0);
             ASSERT_EQ(0u, ldCmd(12, 2, ldInfo(2).ldConfig.properties.seqNum, record.data(), 136));
         },
         [this](uint8_t flag) { return ldRequest(QV_DCMD_LD_RECON_SUSPEND_RESUME, 2, flag); },
         [this] { return ldRead(2, 0x08, 16); }, 2, QV_EVT_LD_RECON_SUSPENDED, QV_EVT_LD_RECON_RESUME, 2},
        {"rebuild",
         [this] {
             ASSERT_EQ(0, sim().failDrive(0, 1));
             ASSERT_EQ(0u, pdCmd(5, 1, pdInfo(1).seqNum));
         },
         [this](uint8_t flag) { return pdRequest(QV_DCMD_PD_REBUILD_SUSPEND_RESUME, 1, flag); },
         [this] { return pdRead(1, 0x01, 4); }, 2, QV_EVT_PD_RBLD_SUSPENDED, QV_EVT_PD_RBLD_RESUME, 1},
        {"copyback onto a free drive",
         [this] {
             uint8_t mbox[12] = {};
             qvSetLe32(mbox, 0, 10u | 1u << 16);  // the destination, then the source
             qvSetLe32(mbox, 4, 0u | 1u << 16);
             ASSERT_EQ(0u, dcmd(0, QV_DCMD_PD_COPYBACK_START, 0, nullptr, 0, nullptr, mbox));
         },
         [this](uint8_t flag) { return pdRequest(QV_DCMD_PD_COPYBACK_SUSPEND_RESUME, 10, flag); },
         [this] { return pdRead(10, 0x08, 4); }, 2, QV_EVT_PD_COPYBACK_SUSPENDED, QV_EVT_PD_COPYBACK_RESUME, 10},
    };
}

// Each kind through its life: refused before it runs; a resume of the running one refused; the
// suspend accepted once and logged; the paused one held where it is over reads, the card's finish
// of its operations and the next process; the resume accepted once and logged; the operation then
// running to its end in the reads it had left; and once ended, a suspend and a resume refused again.
TEST_F(SimCardPause, ASuspendHoldsARunningOperationAndAResumeLetsAPausedOneGoOn) {
    for (Kind const& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        freshCard();
        uint32_t mark = newestEvent();
        EXPECT_EQ(WRONG_STATE, kind.request(SUSPEND)) << "nothing runs";
        EXPECT_EQ(WRONG_STATE, kind.request(RESUME)) << "nothing is paused";
        EXPECT_TRUE(loggedSince(mark).empty());

        kind.start();
        if (HasFatalFailure()) return;
        Seen const first = kind.read();
        ASSERT_TRUE(first.active);
        EXPECT_EQ(WRONG_STATE, kind.request(RESUME)) << "it runs: it is not paused";
        EXPECT_EQ(INVALID_PARAMETER, kind.request(2)) << "a flag neither suspends nor resumes";

        mark = newestEvent();
        ASSERT_EQ(0u, kind.request(SUSPEND));
        std::vector<_QV_EVT_DETAIL> logged = loggedSince(mark);
        ASSERT_EQ(1u, logged.size());
        EXPECT_EQ(kind.suspended, logged[0].code);
        if (kind.object >= 0) {
            EXPECT_EQ(kind.object, qvLe16(logged[0].args, 0));
        }
        EXPECT_EQ(WRONG_STATE, kind.request(SUSPEND)) << "paused already";

        auto const held = [&](const char* when) {
            for (int read = 0; read < 6; ++read) {
                Seen const now = kind.read();
                EXPECT_TRUE(now.active) << when << ", read " << read;
                EXPECT_EQ(first.progress, now.progress) << when << ", read " << read;
                EXPECT_EQ(first.elapsed, now.elapsed) << when << ", read " << read;
            }
        };
        held("paused");
        EXPECT_EQ(0, finishOperations()) << "a paused operation does not finish on its own";
        held("after the card's finish of its operations");
        nextProcess();
        held("in the next process");

        mark = newestEvent();
        ASSERT_EQ(0u, kind.request(RESUME));
        logged = loggedSince(mark);
        ASSERT_EQ(1u, logged.size());
        EXPECT_EQ(kind.resumed, logged[0].code);
        if (kind.object >= 0) {
            EXPECT_EQ(kind.object, qvLe16(logged[0].args, 0));
        }
        EXPECT_EQ(WRONG_STATE, kind.request(RESUME)) << "it runs again";

        int reads = 0;
        while (kind.read().active && reads < 10) ++reads;
        EXPECT_EQ(kind.runningReadsAfterResume, reads) << "it goes on from where it was held";
        EXPECT_EQ(WRONG_STATE, kind.request(SUSPEND)) << "it has ended";
        EXPECT_EQ(WRONG_STATE, kind.request(RESUME)) << "it has ended: nothing to resume";
    }
}

// A paused operation ends as a running one does when it is stopped, and a new one of its kind does
// not start over it; a card's finish of its operations finishes the others (the check) and leaves
// the paused ones (a rebuild, the patrol read) paused.
TEST_F(SimCardPause, APausedOperationIsStoppedAsARunningOneAndOutlastsTheFinish) {
    freshCard();
    ASSERT_EQ(0u, send(1, 17, 0, nullptr, 0));
    ASSERT_EQ(0u, prRequest(SUSPEND));
    EXPECT_NE(0u, send(1, 17, 0, nullptr, 0)) << "a patrol read is there, paused";
    ASSERT_EQ(0u, send(1, 18, 0, nullptr, 0));
    EXPECT_FALSE(prRead().active);
    EXPECT_EQ(WRONG_STATE, prRequest(RESUME)) << "the stop ended it";
    ASSERT_EQ(0u, send(1, 17, 0, nullptr, 0));
    EXPECT_EQ(0u, prRequest(SUSPEND)) << "a new one runs, not paused";

    ASSERT_EQ(0, sim().failDrive(0, 1));
    ASSERT_EQ(0u, pdCmd(5, 1, pdInfo(1).seqNum));
    ASSERT_EQ(0u, pdRequest(QV_DCMD_PD_REBUILD_SUSPEND_RESUME, 1, SUSPEND));
    ASSERT_EQ(0u, ldCmd(6, 2, ldInfo(2).ldConfig.properties.seqNum));
    EXPECT_LT(0, finishOperations());
    EXPECT_FALSE(ldRead(2, 0x01, 4).active);
    EXPECT_TRUE(pdRead(1, 0x01, 4).active);
    EXPECT_TRUE(prRead().active);
    EXPECT_EQ(QV_PD_STATE_REBUILD, pdState(1));
    ASSERT_EQ(0u, pdCmd(6, 1, pdInfo(1).seqNum)) << "the paused rebuild is stopped";
    EXPECT_FALSE(pdRead(1, 0x01, 4).active);
    EXPECT_EQ(QV_PD_STATE_OFFLINE, pdState(1));
    EXPECT_EQ(WRONG_STATE, pdRequest(QV_DCMD_PD_REBUILD_SUSPEND_RESUME, 1, RESUME));
}

// The references of the requests are checked first, as before: an unknown logical drive or drive,
// and a sequence number that is not the object's, whatever runs there.
TEST_F(SimCardPause, AnUnknownObjectOrAStaleReferenceIsRefusedFirst) {
    freshCard();
    ASSERT_EQ(0u, ldCmd(6, 0, ldInfo(0).ldConfig.properties.seqNum));
    ASSERT_EQ(0, sim().failDrive(0, 4));
    ASSERT_EQ(0u, pdCmd(5, 4, pdInfo(4).seqNum));
    auto const byTarget = [this](uint32_t opcode, uint8_t target, uint16_t seq) {
        uint8_t mbox[12] = {};
        mbox[0] = target;
        qvSetLe16(mbox, 2, seq);
        return dcmd(0, opcode, 0, nullptr, 0, nullptr, mbox);
    };
    struct Row {
        const char* name;
        std::function<uint32_t()> request;
        uint32_t status;
    } const rows[] = {
        {"the check of an unknown logical drive", [&] { return byTarget(QV_DCMD_LD_CC_SUSPEND_RESUME, 9, 1); }, NOT_FOUND},
        {"the check under a stale sequence number",
         [&] { return ldRequest(QV_DCMD_LD_CC_SUSPEND_RESUME, 0, SUSPEND, 1); }, SEQUENCE_OUT_OF_SYNC},
        {"the reconstruction of an unknown logical drive",
         [&] { return byTarget(QV_DCMD_LD_RECON_SUSPEND_RESUME, 9, 1); }, NOT_FOUND},
        {"the rebuild of an unknown drive",
         [&] {
             uint8_t mbox[12] = {};
             qvSetLe16(mbox, 0, 99);
             return dcmd(0, QV_DCMD_PD_REBUILD_SUSPEND_RESUME, 0, nullptr, 0, nullptr, mbox);
         },
         NOT_FOUND},
        {"the rebuild under a stale sequence number",
         [&] { return pdRequest(QV_DCMD_PD_REBUILD_SUSPEND_RESUME, 4, SUSPEND, 1); }, SEQUENCE_OUT_OF_SYNC},
        {"the copyback under a stale sequence number",
         [&] { return pdRequest(QV_DCMD_PD_COPYBACK_SUSPEND_RESUME, 4, RESUME, 1); }, SEQUENCE_OUT_OF_SYNC},
    };
    uint32_t const mark = newestEvent();
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.status, row.request());
    }
    EXPECT_EQ(mark, newestEvent()) << "nothing paused, nothing logged";
    EXPECT_EQ(0x4000, ldRead(0, 0x01, 4).progress) << "the check still runs";
    EXPECT_EQ(0x4000, pdRead(4, 0x01, 4).progress) << "the rebuild still runs";
}

// A state file written before operations could pause (every operation three numbers, no mark on the
// patrol read) still loads: what ran runs on, and can be paused.
TEST_F(SimCardPause, AStateWrittenBeforeOperationsCouldPauseStillLoads) {
    freshCard();
    ASSERT_EQ(0, sim().failDrive(0, 1));
    ASSERT_EQ(0u, pdCmd(5, 1, pdInfo(1).seqNum));
    ASSERT_EQ(0x4000, pdRead(1, 0x01, 4).progress);
    ASSERT_EQ(0u, send(1, 17, 0, nullptr, 0));
    std::string const written = readFile(m_state);
    EXPECT_EQ(std::string::npos, written.find("paused"));
    size_t const rebuild = written.find("\"rebuild\": [", written.find("\"1\": {", written.find("\"pdOps\"")));
    ASSERT_NE(std::string::npos, rebuild);
    std::string const op = written.substr(rebuild, written.find(']', rebuild) - rebuild);
    EXPECT_EQ(2, std::count(op.begin(), op.end(), ',')) << op;

    nextProcess();
    EXPECT_EQ(0x8000, pdRead(1, 0x01, 4).progress) << "the rebuild goes on";
    EXPECT_TRUE(prRead().active);
    EXPECT_EQ(0u, pdRequest(QV_DCMD_PD_REBUILD_SUSPEND_RESUME, 1, SUSPEND));
    EXPECT_EQ(0u, prRequest(SUSPEND));
}

}  // namespace
}  // namespace cardlibtest
