// The configuration pass: packets marked with a pass read the controller's configuration (and the
// information records the allowed-operation computations read again and again) once, and share
// what they read; a command that may change the configuration makes it stale; unmarked packets
// and a new pass read afresh. The answers are those of the unmarked commands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cardlib/records/VkPacket.h"
#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

constexpr uint32_t OP_CONFIG_READ = 0x04010000;  // two of them make one whole read
constexpr uint32_t OP_LD_INFO = 0x03020000;

// Drives of the default topology: 0-3 array 0 (RAID 5 logical drives 0 and 1), 4-5 array 1 (RAID 1
// logical drive 2), 7 global hot spare, 6 and 8-11 unconfigured good.
class ConfigPass : public CmdTest {
protected:
    uint32_t mark = VK_PACKET_PASS_NONE;

    uint32_t marked(uint8_t cmdType, uint8_t cmd, uint16_t device, void* data, uint32_t size) {
        _VK_LIB_CMD_PARAM_T p = packet(cmdType, cmd, 0, data, size);
        if (cmdType == 3) {
            p.devRef.ld.ldTargetId = static_cast<uint8_t>(device);
        } else {
            p.devRef.pd.pdDeviceId = device;
            p.devRef.pd.pdSeqNum = 1;
        }
        p.passMark = static_cast<uint8_t>(mark);
        if (mark == VK_PACKET_PASS_BEGIN)
            mark = VK_PACKET_PASS_CONTINUE;
        return run(p);
    }
    // What the allowed-operation computations of three drives and a logical drive answer, and
    // the whole configuration as the caller reads it (size, then record).
    std::vector<uint32_t> workOfAPass() {
        std::vector<uint32_t> answers;
        for (uint16_t device : {uint16_t{0}, uint16_t{6}, uint16_t{7}}) {
            uint32_t ops = 0;
            EXPECT_EQ(0u, marked(2, 20, device, &ops, sizeof ops));
            answers.push_back(ops);
            uint8_t ldOfPd[__QVK_VELTOLIB__::LD_OF_PD_SIZE] = {};
            answers.push_back(marked(2, 16, device, ldOfPd, sizeof ldOfPd));
            answers.push_back(ldOfPd[0]);
        }
        uint32_t ldOps = 0;
        EXPECT_EQ(0u, marked(3, 14, 2, &ldOps, sizeof ldOps));
        answers.push_back(ldOps);
        std::vector<uint8_t> probe(QV_CONFIG_PROBE_SIZE, 0);
        EXPECT_EQ(0u, marked(4, 0, 0, probe.data(), QV_CONFIG_PROBE_SIZE));
        std::vector<uint8_t> config(cfgHeader(probe).size, 0);
        EXPECT_EQ(0u, marked(4, 0, 0, config.data(), static_cast<uint32_t>(config.size())));
        answers.push_back(cfgHeader(config).arrayCount);
        answers.push_back(cfgHeader(config).ldCount);
        answers.push_back(cfgHeader(config).spareCount);
        return answers;
    }
    uint32_t configReads() { return sim().commandCount(0, OP_CONFIG_READ); }
    uint32_t ldInfoReads() { return sim().commandCount(0, OP_LD_INFO); }
};

TEST_F(ConfigPass, OnePassReadsTheConfigurationOnceAndAnswersAsWithout) {
    uint32_t const before = configReads();
    std::vector<uint32_t> const unmarked = workOfAPass();
    uint32_t const unmarkedReads = configReads() - before;
    EXPECT_GT(unmarkedReads, 2u * 4) << "without a pass every computation reads the configuration";

    mark = VK_PACKET_PASS_BEGIN;
    uint32_t const passStart = configReads();
    uint32_t const ldStart = ldInfoReads();
    std::vector<uint32_t> const inAPass = workOfAPass();
    EXPECT_EQ(unmarked, inAPass);
    EXPECT_EQ(2u, configReads() - passStart) << "one whole-configuration read for the pass";
    uint32_t const ldReads = ldInfoReads() - ldStart;
    EXPECT_LE(ldReads, 3u) << "each logical drive's information read once";

    // The same work again in the same pass reads nothing more; a new pass reads afresh.
    EXPECT_EQ(unmarked, workOfAPass());
    EXPECT_EQ(2u, configReads() - passStart);
    mark = VK_PACKET_PASS_BEGIN;
    uint32_t const secondPass = configReads();
    EXPECT_EQ(unmarked, workOfAPass());
    EXPECT_EQ(2u, configReads() - secondPass);
}

TEST_F(ConfigPass, ACommandThatChangesTheConfigurationMakesThePassReadAgain) {
    mark = VK_PACKET_PASS_BEGIN;
    std::vector<uint32_t> const first = workOfAPass();
    uint32_t const afterFirst = configReads();
    // Drive 8 becomes a global hot spare (a direct command that writes): the pass's configuration
    // is stale, and the next read shows the spare.
    ASSERT_EQ(0u, marked(2, 10, 8, nullptr, 0));
    std::vector<uint32_t> const second = workOfAPass();
    EXPECT_EQ(2u, configReads() - afterFirst);
    EXPECT_EQ(first.back() + 1, second.back()) << "one spare more";
    // The same holds for a change made outside the pass, on another thread's behalf.
    uint32_t const afterSecond = configReads();
    mark = VK_PACKET_PASS_NONE;
    ASSERT_EQ(0u, marked(2, 13, 8, nullptr, 0));  // the spare is removed again, unmarked
    mark = VK_PACKET_PASS_CONTINUE;
    std::vector<uint32_t> const third = workOfAPass();
    EXPECT_EQ(first.back(), third.back());
    EXPECT_EQ(2u, configReads() - afterSecond);
}

TEST_F(ConfigPass, UnmarkedPacketsAndAFailedReadNeverUseWhatAPassKept) {
    mark = VK_PACKET_PASS_BEGIN;
    workOfAPass();
    // Unmarked, the caller's reads go to the firmware, and a failure is the firmware's.
    mark = VK_PACKET_PASS_NONE;
    uint32_t const before = configReads();
    std::vector<uint8_t> probe(QV_CONFIG_PROBE_SIZE, 0);
    EXPECT_EQ(0u, marked(4, 0, 0, probe.data(), QV_CONFIG_PROBE_SIZE));
    EXPECT_EQ(1u, configReads() - before);
    sim().injectStatus(0, OP_CONFIG_READ, 0x03, 1);
    EXPECT_NE(0u, marked(4, 0, 0, probe.data(), QV_CONFIG_PROBE_SIZE));
    // A new pass whose first read fails keeps nothing: its next read goes to the firmware.
    mark = VK_PACKET_PASS_BEGIN;
    sim().injectStatus(0, OP_CONFIG_READ, 0x03, 1);
    EXPECT_NE(0u, marked(4, 0, 0, probe.data(), QV_CONFIG_PROBE_SIZE));
    uint32_t const retried = configReads();
    EXPECT_EQ(0u, marked(4, 0, 0, probe.data(), QV_CONFIG_PROBE_SIZE));
    EXPECT_EQ(1u, configReads() - retried);
}

} // namespace
} // namespace cardlibtest
