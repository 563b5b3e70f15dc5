// The card library against the simulated card: firmware records, pass-through targets, fault
// injection and topology files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cardlib/core/TestHooks.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/PassthruRecords.h"
#include "tests/cardlib/CardlibFixture.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

// The same opcode is sent by info() and names the command that the fault tests count and inject
// statuses for.
constexpr uint32_t INFO = 0x01010000;


class SimCard : public SimCardTest {
protected:
    // Zeroing the record first gives callers defined bytes even when the command is expected to
    // fail and fills nothing in. A wrong status is reported with EXPECT, since ASSERT cannot be
    // used in a function that returns a value, so the test goes on with whatever the record holds.
    _QV_CTRL_INFO info(uint32_t ctrlId, uint32_t expectedStatus = 0) {
        _QV_CTRL_INFO out;
        std::memset(&out, 0, sizeof(out));
        EXPECT_EQ(expectedStatus, dcmd(ctrlId, INFO, VK_DIR_FROM_DEVICE, &out, sizeof(out)));
        return out;
    }
};

TEST_F(SimCard, DefaultTopologyInControllerInformation) {
    const _QV_CTRL_INFO c0 = info(0);
    EXPECT_STREQ("Sim RAID 8i", c0.productName);
    EXPECT_EQ(QV_HW_PRESENT_BATTERY, c0.hwPresent & QV_HW_PRESENT_BATTERY);
    EXPECT_EQ(3, c0.ldPresentCount);
    EXPECT_EQ(0, c0.ldDegradedCount);
    EXPECT_EQ(12, c0.pdDiskPresentCount);
    EXPECT_EQ(2u, c0.imageComponentCount);
    EXPECT_STREQ("APP", c0.imageComponent[0].name);
    EXPECT_EQ(16, c0.maxLdsPerArray);

    const _QV_CTRL_INFO c1 = info(1);
    EXPECT_STREQ("Sim RAID 4i", c1.productName);
    EXPECT_EQ(0, c1.hwPresent & QV_HW_PRESENT_BATTERY);
    EXPECT_EQ(0, c1.ldPresentCount);
    EXPECT_EQ(4, c1.pdDiskPresentCount);
    // The log prints the opcode without padding, so 0x01010000 appears as 0x1010000.
    EXPECT_TRUE(logHas("SendDCMD: Entry ctrlId 1, dcmd->opcode 0x1010000"));
}

TEST_F(SimCard, PropertiesRoundTripWholeRecord) {
    _QV_CTRL_PROP props;
    // ASSERT rather than EXPECT: props is not initialised, so nothing below may read it unless the
    // command filled it in.
    ASSERT_EQ(0u, dcmd(0, QV_DCMD_CTRL_GET_PROP, VK_DIR_FROM_DEVICE, &props, sizeof(props)));
    EXPECT_EQ(30, props.spinDownTime);
    props.rebuildRate = 77;
    // A nonzero reserved byte makes the comparison below cover bytes without a meaning of their
    // own, so a card that stored only the fields it knows would fail.
    props.reserved35[1] = 0x5A;
    ASSERT_EQ(0u, dcmd(0, QV_DCMD_CTRL_SET_PROP, VK_DIR_TO_DEVICE, &props, sizeof(props)));
    _QV_CTRL_PROP back;
    ASSERT_EQ(0u, dcmd(0, QV_DCMD_CTRL_GET_PROP, VK_DIR_FROM_DEVICE, &back, sizeof(back)));
    EXPECT_EQ(0, std::memcmp(&props, &back, sizeof(back)));
    // The controller information embeds the properties, so the new rate has to show there too.
    EXPECT_EQ(77, info(0).properties.rebuildRate);
}

TEST_F(SimCard, UnknownOpcodeAnswersFirmwareStatus) {
    uint8_t buf[4];
    EXPECT_EQ(0x01u, dcmd(0, 0x7F7F7F7F, VK_DIR_FROM_DEVICE, buf, sizeof(buf)));
}

TEST_F(SimCard, InjectedStatusesAndSilence) {
    const uint32_t before = sim().commandCount(0, INFO);
    // A count of 1 uses the status up on the first command: info() sees 0x0C, then 0. Both
    // commands are counted, the refused one included, hence before + 2.
    sim().injectStatus(0, INFO, 0x0C, 1);
    info(0, 0x0C);
    info(0, 0);
    EXPECT_EQ(before + 2, sim().commandCount(0, INFO));

    // A count of -1 keeps the status in force for every following command, until the injection
    // with count 0 takes it away.
    sim().injectStatus(1, INFO, 0x2D, -1);
    info(1, 0x2D);
    info(1, 0x2D);
    sim().injectStatus(1, INFO, 0, 0);
    info(1, 0);

    // Silence belongs to one controller and shows as the library's own error instead of a firmware
    // status; controller 1 still answers. clearFaults() ends it.
    ASSERT_EQ(0, sim().setSilent(0, 1));
    info(0, VK_ERR_OS_CALL_FAILED);
    info(1, 0);
    sim().clearFaults();
    info(0, 0);
}

// The steps build on one another. Losing drive 1 degrades logical drives 0 and 1; pulling drive 4
// degrades the mirror as well, making 3. The present count falls from 12 to 11 only, because a
// failed drive still counts as present and a pulled one does not. A second loss in the RAID 5
// array takes its two logical drives offline.
TEST_F(SimCard, FailedAndPulledDrivesDegradeLogicalDrives) {
    ASSERT_EQ(0, sim().failDrive(0, 1));  // array 0 holds logical drives 0 and 1
    _QV_CTRL_INFO c = info(0);
    EXPECT_EQ(2, c.ldDegradedCount);
    EXPECT_EQ(1, c.pdDiskFailedCount);
    ASSERT_EQ(0, sim().pullDrive(0, 4));  // one of the mirror's two drives
    c = info(0);
    EXPECT_EQ(3, c.ldDegradedCount);
    EXPECT_EQ(11, c.pdDiskPresentCount);
    ASSERT_EQ(0, sim().failDrive(0, 2));  // a second drive of the RAID 5 array
    c = info(0);
    EXPECT_EQ(2, c.ldOfflineCount);
    EXPECT_EQ(-1, sim().failDrive(0, 99));
    EXPECT_EQ(-1, sim().pullDrive(5, 0));
}

TEST_F(SimCard, TopologyFiles) {
    struct Row {
        const char* name;
        const char* json;
        bool valid;
    };
    // Each refused row breaks one rule; in the size row, a mirror of two 10 GiB drives is asked
    // for 20 GiB. The valid row must stay last: the checks after the loop read the card it leaves
    // loaded.
    const Row rows[] = {
        {"not JSON", "{controllers:", false},
        {"no controllers", R"({"controllers":[]})", false},
        {"unknown enclosure", R"({"controllers":[{"drives":[{"deviceId":1,"enclosure":9}]}]})", false},
        {"drive used twice", R"({"controllers":[{"drives":[{"deviceId":1},{"deviceId":2}],
            "arrays":[{"ref":0,"drives":[1]},{"ref":1,"drives":[1,2]}]}]})", false},
        {"copyback drive in no array", R"({"controllers":[{"drives":[{"deviceId":1,"state":"copyback"}]}]})", false},
        {"logical drive too large", R"({"controllers":[{"drives":[{"deviceId":1,"sizeGiB":10},{"deviceId":2,"sizeGiB":10}],
            "arrays":[{"ref":0,"drives":[1,2]}],
            "logicalDrives":[{"targetId":0,"raidLevel":1,"arrays":[0],"sizeGiB":20}]}]})", false},
        {"small valid card", R"({"controllers":[{"productName":"Tiny","sasAddress":"0x5001",
            "drives":[{"deviceId":1,"sizeGiB":10},{"deviceId":2,"sizeGiB":10}],
            "arrays":[{"ref":0,"drives":[1,2]}],
            "logicalDrives":[{"targetId":0,"raidLevel":1,"arrays":[0],"sizeGiB":5},
                             {"targetId":1,"raidLevel":1,"arrays":[0]}]}]})", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const uint32_t before = sim().controllerCount();
        const int result = sim().loadTopologyText(r.json);
        EXPECT_EQ(r.valid ? 0 : -1, result);
        if (!r.valid) {
            EXPECT_NE(std::string(), std::string(sim().lastError()));
            EXPECT_EQ(before, sim().controllerCount()) << "a bad file leaves the model as it was";
        }
    }
    EXPECT_EQ(1u, sim().controllerCount());
    EXPECT_STREQ("Tiny", info(0).productName);
    EXPECT_EQ(2, info(0).ldPresentCount);
    // Empty controller objects are accepted. A count of 3, not 4, shows that a load replaces the
    // model instead of adding to it.
    m_dir.write("topo.json", R"({"controllers":[{},{},{}]})");
    EXPECT_EQ(0, sim().loadTopologyFile(m_dir.file("topo.json").c_str()));
    EXPECT_EQ(3u, sim().controllerCount());
    EXPECT_EQ(-1, sim().loadTopologyFile(m_dir.file("absent.json").c_str()));
}

// Builds a request in one buffer: a 64-byte header, then 96 bytes for the answer. The length in
// cdb[4], dataSize and the space behind the header must agree. Target type 1 addresses a drive, 0
// a logical drive.
std::vector<uint8_t> inquiry(uint16_t target, uint8_t targetType, uint8_t opcode = 0x12) {
    std::vector<uint8_t> buf(64 + 96, 0);
    auto* r = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(buf.data());
    r->target = target;
    r->targetType = targetType;
    r->direction = VK_DIR_FROM_DEVICE;
    r->cdbLength = 6;
    r->cdb[0] = opcode;
    r->cdb[4] = 96;
    r->dataSize = 96;
    return buf;
}

TEST_F(SimCard, ScsiPassthroughReachesDrivesAndLogicalDrives) {
    std::vector<uint8_t> buf = inquiry(3, 1);
    ASSERT_EQ(0u, send(6, 0, 0, buf.data(), static_cast<uint32_t>(buf.size())));
    // Answer data starts at byte 64; inquiry data has the vendor at offset 8 and the product at
    // offset 16.
    EXPECT_EQ(0, std::memcmp(buf.data() + 64 + 8, "SIMDISK ", 8));
    EXPECT_EQ(96u, reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(buf.data())->dataSize);

    buf = inquiry(2, 0);
    ASSERT_EQ(0u, send(6, 0, 0, buf.data(), static_cast<uint32_t>(buf.size())));
    EXPECT_EQ(0, std::memcmp(buf.data() + 64 + 16, "SIM-VIRTUAL", 11));

    buf = inquiry(9, 0);
    EXPECT_EQ(0x0Cu, send(6, 0, 0, buf.data(), static_cast<uint32_t>(buf.size()))) << "no logical drive 9";

    buf = inquiry(3, 1, 0x5A);  // not supported by the drive
    EXPECT_EQ(0x2Du, send(6, 0, 0, buf.data(), static_cast<uint32_t>(buf.size())));
    // Taken only now, because assigning a new vector to buf may replace the storage an earlier
    // pointer referred to. The sense data reads as an illegal request (key 5) with an invalid
    // operation code (0x20).
    const auto* r = reinterpret_cast<const _VK_SCSI_PASSTHRU_T*>(buf.data());
    EXPECT_EQ(0x02, r->scsiStatus);
    EXPECT_EQ(0x05, r->sense[2]);
    EXPECT_EQ(0x20, r->sense[12]);
    EXPECT_TRUE(logHas("SendDCDB: DCDB data transfer length was returned as zero!!! length returned pScsi->length 0, length sent psp->dataSize 96"));
}

TEST_F(SimCard, SmpAndStpPassthrough) {
    _QV_CTRL_INFO c = info(0);
    (void)c;
    // Header, 28 response bytes, then 8 request bytes, so the request starts at 24 + 28 = 52 and
    // the response at 24.
    std::vector<uint8_t> smp(24 + 28 + 8, 0);
    auto* s = reinterpret_cast<_VK_SMP_PASSTHRU_T*>(smp.data());
    s->sasAddress = 0x500605B000000000ull + 0x100 + 252;  // the enclosure's expander
    s->direction = VK_DIR_FROM_DEVICE | VK_DIR_TO_DEVICE;
    s->responseLen = 28;
    s->requestLen = 8;
    smp[24 + 28] = 0x40;  // SMP request, REPORT GENERAL
    ASSERT_EQ(0u, send(6, 1, 0, smp.data(), static_cast<uint32_t>(smp.size())));
    EXPECT_EQ(0x41, smp[24]);
    EXPECT_EQ(16, smp[24 + 9]) << "12 slots and 4 more phys";

    // Header, 20 bytes of response FIS, then one 512-byte sector, so data starts at byte 60.
    std::vector<uint8_t> stp(40 + 20 + 512, 0);
    auto* t = reinterpret_cast<_VK_STP_PASSTHRU_T*>(stp.data());
    t->targetId = 8;  // a SATA drive of the default topology
    t->direction = VK_DIR_FROM_DEVICE;
    // A host-to-device register FIS carrying IDENTIFY DEVICE (0xEC); the drive answers with a
    // device-to-host FIS, type 0x34.
    t->fis[0] = 0x27;
    t->fis[2] = 0xEC;
    t->responseLen = 20;
    t->dataLen = 512;
    ASSERT_EQ(0u, send(6, 2, 0, stp.data(), static_cast<uint32_t>(stp.size())));
    EXPECT_EQ(0x34, stp[40]);
    EXPECT_EQ(512u, t->dataLen);
    // The serial number starts at word 10, byte 20 of the data. ATA strings swap the bytes of each
    // word, so "SI" arrives as "IS".
    EXPECT_EQ('I', stp[60 + 20]) << "serial \"SIMD1-8\" with swapped bytes";

    t->targetId = 0;  // a SAS drive takes no STP
    EXPECT_EQ(0x0Cu, send(6, 2, 0, stp.data(), static_cast<uint32_t>(stp.size())));
}

}  // namespace
}  // namespace cardlibtest
