// The raw command services while other clients commit: a card command of a method is caught in
// flight at the simulated card, and the repository's writers go on meanwhile (no repository lock
// is held across it); a stored request changed or deleted while it runs keeps the later values or
// stays gone.

#include "cardlib/records/CtrlRecords.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/LogTestSupport.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

using cimtest::property;
using logtest::returned;

constexpr uint32_t OP_TTY_READ = 0x01090200;
constexpr uint32_t OP_CTRL_INFO = 0x01010000;
constexpr int HOLD_WAIT_MS = 30000;
constexpr char SUPPORT_PATH[] =
    "root/qvk:QVK_SupportService.CreationClassName=\"QVK_SupportService\",Name=\"500605B000000000 Support "
    "Service\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"500605B000000000\"";
constexpr char SERVICE_PATH[] =
    "root/qvk:QVK_VexKitCommandService.CreationClassName=\"QVK_VexKitCommandService\","
    "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"500605B000000000\",Name=\"vexkit\"";

class RawCommandConcurrencyTest : public cimtest::SimCardHostTest {
protected:
    void SetUp() override {
        SimCardHostTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        envtest::writeFile(m_Sandbox->dataDir() + "/providerTraceLog.properties", "DIRECTCMD=true\n");
    }
    // Runs the method on a request thread while the card holds its command `key`; `meanwhile`
    // runs here during the hold. The method's answer.
    cimhost::Answer held(const std::string& path, const std::string& method, const std::vector<std::string>& args,
                         uint32_t key, const std::function<void()>& meanwhile) {
        adaptertest::SimCard::get().holdRequest(0, key);
        std::future<cimhost::Answer> answer =
            std::async(std::launch::async, [&]() { return m_Host->invokeMethod(path, method, args); });
        EXPECT_EQ(0, adaptertest::SimCard::get().waitHeld(HOLD_WAIT_MS));
        meanwhile();
        adaptertest::SimCard::get().releaseRequest();
        return answer.get();
    }
    static std::string requestPath(const std::string& id) {
        return "root/qvk:QVK_VexKitCmd.InstanceID=\"" + id + "\"";
    }
};

TEST_F(RawCommandConcurrencyTest, WritersCommitWhileAMethodsCardCommandIsInFlight) {
    cimhost::Answer const read = held(SUPPORT_PATH, "getdevicesupportprofile", {}, OP_TTY_READ, [&]() {
        // A creation commits a transaction: it would wait for a read hold kept across the command.
        EXPECT_EQ(0, m_Host->createInstance("root/qvk:QVK_VexKitCmd", {"InstanceID=meanwhile", "CmdType=1", "Cmd=0"}).rc);
    });
    EXPECT_EQ(0, read.rc) << read.message;
    EXPECT_EQ("0", returned(read));
    EXPECT_EQ(0, m_Host->getInstance(requestPath("meanwhile")).rc);
}

TEST_F(RawCommandConcurrencyTest, AStoredRequestChangedOrDeletedWhileItRunsKeepsTheLaterWrite) {
    std::string const size = std::to_string(sizeof(_QV_CTRL_INFO));
    ASSERT_EQ(0, m_Host->createInstance("root/qvk:QVK_VexKitCmd",
                                        {"InstanceID=run", "CmdType=1", "Cmd=0", "DataSize=" + size})
                     .rc);
    // Changed meanwhile: the change stays; the run's answer (size, status, data) lands after it.
    cimhost::Answer const changed = held(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath("run")}, OP_CTRL_INFO, [&]() {
        EXPECT_EQ(0, m_Host->modifyInstance(requestPath("run"),
                                            {"CmdType=1", "Cmd=0", "DataSize=" + size, "CmdParam=77"})
                         .rc);
    });
    EXPECT_EQ("0", returned(changed));
    cimhost::Answer const after = m_Host->getInstance(requestPath("run"));
    ASSERT_EQ(0, after.rc) << after.message;
    EXPECT_EQ("77", property(after.items.front(), "CmdParam"));
    EXPECT_EQ("0", property(after.items.front(), "ReturnCode"));
    EXPECT_NE("<absent>", property(after.items.front(), "PData"));

    // Deleted meanwhile: the answer has nothing to land on; the request stays gone.
    cimhost::Answer const deleted = held(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath("run")}, OP_CTRL_INFO, [&]() {
        EXPECT_EQ(0, m_Host->deleteInstance(requestPath("run")).rc);
    });
    EXPECT_EQ(0, deleted.rc) << deleted.message;
    EXPECT_EQ("4", returned(deleted));
    EXPECT_EQ(6, m_Host->getInstance(requestPath("run")).rc);
}

} // namespace
