// The card funnel: every command a facade sends passes VexKitFacade::callLibrary, where one sent
// while the thread holds a repository read hold or tells a commit's listeners is a contract fault
// (vxk/adap/CardFunnel.h). The facade sends to a counting library entry; the controller object's
// operations name themselves as the callers.

#include "tests/vxk/CardFunnelFaults.h"
#include "tests/vxk/VxkTestSupport.h"

#include "env/Trace.h"
#include "cardlib/records/LibCommands.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkStatus.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/ChangeHold.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryEventListener.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/adap/CardFunnel.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/QuorvanHba.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace vxktest {
namespace {

using vxk::adap::CardFunnel;

std::atomic<unsigned> g_FunnelSent{0};  // packets the library entry received

uint32_t countingEntry(_VK_LIB_CMD_PARAM_T*) {
    ++g_FunnelSent;
    return 0;
}

class CountingFacade : public vxk::adap::VexKitFacade {
public:
    CountingFacade() { m_commandEntry = &countingEntry; }
};

// Sends the card command of `send` from a listener of the test's systems, inside the commit that
// stores one.
class CommandingListener : public fwk::rep::RepositoryEventListener {
public:
    explicit CommandingListener(std::function<void()> send) : m_Send(std::move(send)) {}
    void processCreationEvent(fwk::dtype::OID) override { m_Send(); }

private:
    std::function<void()> m_Send;
};

class CardFunnelTest : public RepositoryFixture {
protected:
    void SetUp() override {
        RepositoryFixture::SetUp();
        vxk::adap::VexkitAdapter::registerFacade(0, &m_Facade);
        m_Controller = new vxk::dtype::QuorvanHba(textOid("ctl0"));
        m_Controller->addAttribute(vxk::dtype::InternalController::KEY_CONTROLLER_ID,
                                   new fwk::dtype::IntegralValue(0));
        commitCreation(m_Controller);
        g_FunnelSent = 0;
    }
    void TearDown() override {
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        RepositoryFixture::TearDown();
    }
    // The controller operation the old volume road sent under the instance template's hold.
    void readSmart() {
        _QV_LD_SMART_INFO info;
        std::memset(&info, 0, sizeof info);
        EXPECT_EQ(0u, m_Controller->getLDSmartInfo(0, info));
    }

    CountingFacade m_Facade;
    vxk::dtype::InternalController* m_Controller = nullptr;
};

constexpr char SMART_UNDER_HOLD[] =
    "card command 6/3 (direct command 0x03040060) from VexKitFacade::fireDCMDPassthru in "
    "InternalController::getLDSmartInfo sent while the thread holds a repository read hold";

TEST_F(CardFunnelTest, ACommandUnderAReadHoldIsAFaultNamingTheCommandAndItsCaller) {
    funneltest::FaultRecorder const faults;
    struct Row {
        const char* name;
        int holds;  // read holds open around the command (nested holds share the outer one)
        std::function<void()> send;
        std::vector<std::string> reports;
    };
    Row const rows[] = {
        {"a controller operation with no hold", 0, [this] { readSmart(); }, {}},
        {"a controller operation under the hold", 1, [this] { readSmart(); }, {SMART_UNDER_HOLD}},
        {"under nested holds", 2, [this] { readSmart(); }, {SMART_UNDER_HOLD}},
        {"an operation of the controller inside another", 1,
         [this] {
             CardFunnel::Caller const outer("StorageVolumeProvider::populateNonKeyAttributes");
             std::string guid;
             EXPECT_EQ(0u, m_Controller->getAssociatedGUID(0, guid));
         },
         {"card command 6/3 (direct command 0x03010200) from VexKitFacade::fireDCMDPassthru in "
          "StorageVolumeProvider::populateNonKeyAttributes sent while the thread holds a repository read hold"}},
        {"a facade command outside the controller's operations", 1,
         [this] {
             _QV_CTRL_INFO info{};
             EXPECT_EQ(0u, m_Facade.getControllerInfo(0, info));
         },
         {"card command 1/0 from VexKitFacade::getControllerInfo sent while the thread holds a repository read "
          "hold"}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        unsigned const before = g_FunnelSent;
        {
            std::vector<std::unique_ptr<fwk::rep::RepositoryReadLock>> holds;
            for (int i = 0; i < row.holds; ++i)
                holds.push_back(std::make_unique<fwk::rep::RepositoryReadLock>());
            row.send();
        }
        EXPECT_EQ(row.reports, funneltest::FaultRecorder::take());
        // A handler that returns lets the command go: the card was asked once.
        EXPECT_EQ(before + 1, g_FunnelSent.load());
    }
    // The caller's name lives as long as its scope.
    EXPECT_EQ(nullptr, CardFunnel::Caller::current());
}

// A test build answers a fault by failing at once: the report on standard error, then abort.
using CardFunnelDeathTest = CardFunnelTest;
TEST_F(CardFunnelDeathTest, AFaultStopsTheTestProgramWithItsReport) {
    ASSERT_EQ(CardFunnel::Answer::FAIL, CardFunnel::answer());
    EXPECT_DEATH(
        {
            fwk::rep::RepositoryReadLock const hold;
            readSmart();
        },
        "contract fault: card command 6/3 \\(direct command 0x03040060\\) from VexKitFacade::fireDCMDPassthru in "
        "InternalController::getLDSmartInfo sent while the thread holds a repository read hold");
}

TEST_F(CardFunnelTest, ACommandOfAListenerInsideACommitIsAFault) {
    funneltest::FaultRecorder const faults;
    CommandingListener listener([this] { readSmart(); });
    fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener(typeid(TestSystem).name(), &listener,
                                                                             "card funnel test");
    addSystem("sys1");
    fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &listener);
    EXPECT_EQ(std::vector<std::string>{"card command 6/3 (direct command 0x03040060) from "
                                       "VexKitFacade::fireDCMDPassthru in InternalController::getLDSmartInfo sent "
                                       "while the thread delivers a commit's events to listeners"},
              funneltest::FaultRecorder::take());
    EXPECT_EQ(1u, g_FunnelSent.load());
    // Once the commit has ended, the same thread may talk to the card.
    readSmart();
    EXPECT_TRUE(funneltest::FaultRecorder::take().empty());
    EXPECT_EQ(nullptr, CardFunnel::breach());
}

TEST_F(CardFunnelTest, ABreachIsTheCallingThreadsOwn) {
    funneltest::FaultRecorder const faults;
    fwk::rep::RepositoryReadLock const hold;
    EXPECT_STREQ("holds a repository read hold", CardFunnel::breach());
    // Another thread sends while this one holds the hold: no fault.
    std::thread other([this] { readSmart(); });
    other.join();
    EXPECT_TRUE(funneltest::FaultRecorder::take().empty());
    EXPECT_EQ(1u, g_FunnelSent.load());
}

TEST_F(CardFunnelTest, TheReleaseAnswerTracesEachCallSiteOnceAndSendsEveryCommand) {
    funneltest::TracedFaults const releaseAnswer;
    CardFunnel::forgetTracedSitesForTesting();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    envtest::removeLog();
    {
        fwk::rep::RepositoryReadLock const hold;
        readSmart();
        readSmart();
        std::string guid;
        EXPECT_EQ(0u, m_Controller->getAssociatedGUID(0, guid));
    }
    readSmart();  // no hold: no fault
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    EXPECT_EQ(4u, g_FunnelSent.load());
    std::vector<std::string> traced;
    for (std::string const& line : envtest::logLines())
        if (line.find("ERROR") != std::string::npos && line.find("CardFunnel::check: contract fault: ") != std::string::npos)
            traced.push_back(line.substr(line.find("card command")));
    EXPECT_EQ((std::vector<std::string>{SMART_UNDER_HOLD,
                                        "card command 6/3 (direct command 0x03010200) from "
                                        "VexKitFacade::fireDCMDPassthru in InternalController::getAssociatedGUID sent "
                                        "while the thread holds a repository read hold"}),
              traced);
}

// A change hold on the thread holds back every command that may change the card (answered as the
// library answers a command it cannot use, counted on the innermost hold, never received) and lets
// the reads through: library commands by their class and code, direct commands by their opcode,
// any other pass-through held back whatever it carries; another thread's commands go as always.
TEST_F(CardFunnelTest, AChangeHoldHoldsBackWhatMayChangeTheCardAndLetsReadsThrough) {
    struct Row {
        const char* name;
        uint8_t cmdType;
        uint8_t cmd;
        uint32_t opcode;  // for a direct command
        bool heldBack;
    };
    const Row rows[] = {
        {"a controller information read", VK_CTRL_CMD_TYPE, VK_CTRL_GET_INFO, 0, false},
        {"an event log read", VK_EVENT_CMD_TYPE, VK_EVENT_GET_DETAILS, 0, false},
        {"an event log clear", VK_EVENT_CMD_TYPE, VK_EVENT_CLEAR, 0, true},
        {"a volume deletion", VK_LD_CMD_TYPE, VK_LD_DELETE, 0, true},
        {"a configuration read", VK_CONFIG_CMD_TYPE, VK_CONFIG_READ, 0, false},
        {"a configuration clear", VK_CONFIG_CMD_TYPE, VK_CONFIG_CLEAR, 0, true},
        {"a flash", VK_CTRL_CMD_TYPE, VK_CTRL_FLASH_FIRMWARE, 0, true},
        {"a code no row knows", VK_BBU_CMD_TYPE, 200, 0, true},
        {"a direct SMART read", VK_PASSTHRU_CMD_TYPE, VK_PASSTHRU_DCMD, QV_DCMD_LD_GET_SMART, false},
        {"a direct volume deletion", VK_PASSTHRU_CMD_TYPE, VK_PASSTHRU_DCMD, QV_DCMD_LD_DELETE, true},
        {"a direct command known only by its mailbox rule", VK_PASSTHRU_CMD_TYPE, VK_PASSTHRU_DCMD,
         QV_DCMD_CTRL_0114_02, true},
        {"a SCSI request", VK_PASSTHRU_CMD_TYPE, VK_PASSTHRU_SCSI, 0, true},
    };
    auto send = [](const Row& row) {
        _VK_DCMD_INPUT_T input{};
        input.opcode = row.opcode;
        _VK_LIB_CMD_PARAM_T packet{};
        packet.cmdType = row.cmdType;
        packet.cmd = row.cmd;
        if (row.opcode != 0) {
            packet.pData = &input;
            packet.dataSize = sizeof input;
        }
        return vxk::adap::VexKitFacade::callLibrary(&countingEntry, packet, "CardFunnelTest::send");
    };
    {
        fwk::dvapi::ChangeHold const outer;
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            g_FunnelSent = 0;
            fwk::dvapi::ChangeHold const hold;
            EXPECT_EQ(row.heldBack ? __QVK_VELTOLIB__::VK_ERR_INVALID_PARAM : 0u, send(row));
            EXPECT_EQ(row.heldBack ? 0u : 1u, g_FunnelSent.load());
            EXPECT_EQ(row.heldBack ? 1u : 0u, hold.held());
            // Another thread holds nothing back.
            g_FunnelSent = 0;
            std::thread([&] { EXPECT_EQ(0u, send(row)); }).join();
            EXPECT_EQ(1u, g_FunnelSent.load());
        }
        EXPECT_EQ(0u, outer.held()) << "the innermost hold counts";
    }
    // Without a hold everything goes.
    g_FunnelSent = 0;
    for (Row const& row : rows)
        EXPECT_EQ(0u, send(row));
    EXPECT_EQ(std::size(rows), g_FunnelSent.load());
}

} // namespace
} // namespace vxktest
