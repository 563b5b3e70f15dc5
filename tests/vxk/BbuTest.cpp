// The battery object: filling from the battery records (bit fields, the signed current, texts that
// fill their fields, the battery type rule, the pack-missing rule), the 30000 ms refresh with a
// test clock, the reclamation of what refreshes replace, and the status roll-up.

#include "tests/vxk/EnclBbuSupport.h"
#include "tests/vxk/VxkTestSupport.h"

#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

using vxk::dtype::BBU;

namespace vxktest {
namespace {

// The time carries over from test to test, as neither fixture sets it back, so tests step it
// relative to its present value. It starts far above the 30000 ms interval, so an object whose
// last refresh is still 0 is overdue.
std::atomic<unsigned long long> g_Now{1000000};
unsigned long long testClock() { return g_Now.load(); }

// Battery records with a value in every field the object reads.
void fillBattery(EnclFakeFacade& f) {
    f.properties.autoLearnPeriod = 2592000;
    // The top bit is set on purpose: read as signed, this would come out as -2147483647 and not
    // 2147483649.
    f.properties.nextLearnPeriod = 0x80000001u;
    f.properties.learnDelayInterval = 7;
    f.properties.autoLearnMode = 2;
    f.capacity.relChargeState = 97;
    f.capacity.absoluteChargeState = 95;
    f.capacity.remainingCapacity = 1150;
    f.capacity.fullChargeCapacity = 1180;
    f.capacity.runTimeOnEmpty = 600;
    f.capacity.avgTimeToEmpty = 601;
    f.capacity.avgTimeToFull = 0xFFFF;
    f.capacity.cycleCount = 12;
    f.capacity.maxError = 2;
    f.capacity.remainingCacheAlarm = 3;
    f.capacity.remainingTimeAlarm = 4;
    // Day in the low five bits, month in the next four, the full year from bit 9 up: 1036288 + 352
    // + 30 = 1036670, which needs more than 16 bits.
    f.design.mfgDate = (2024u << 9) | (11u << 5) | 30u;
    f.design.designCapacity = 1215;
    f.design.designVoltage = 3700;
    f.design.specificationInfo = 0x21;
    f.design.serialNo = 4711;
    f.design.packStatConfig = 0x55;
    // Twelve characters with a tab and a blank. The expected text is SIMPOWERCO, so the blank goes
    // as well as the tab.
    putText(f.design.mfgName, 12, std::string("SIM\tPOWER CO"));  // fills its field: no terminator
    putText(f.design.deviceName, 8, "SIMBBU");
    putText(f.design.deviceChemistry, 5, "LION");
    putText(f.design.mfgData, 25, "DATA");
    // With type 1, keys 6 and 7 come from the capacity record; type 6 has a test of its own.
    f.status.batteryType = 1;
    f.status.voltage = 4050;
    f.status.current = -300;
    f.status.temperature = 28;
    f.status.fwStatus = (1u << 3) | (1u << 6) | (1u << 10) | (1u << 13) | (1u << 15);
    // The low four bits are an error number, here 10, and the rest are flags. Bits 5, 7, 9 and 15
    // are set and bits 4, 6 and 8 left clear, so a key that read a neighbouring bit would show;
    // the word is 0x82AA.
    f.status.gasGaugeStatus = 0x0000 | 0x000A | (1u << 5) | (1u << 7) | (1u << 9) | (1u << 15);
    // Each word here has a different value because several are read under two keys, and a read at
    // the wrong offset must not pass by chance.
    f.status.detail.charger.iBBURelStateOfCharge = 0x1122;
    f.status.detail.charger.iBBUChargerSystemState = 0x3344;
    f.status.detail.charger.iBBUChargerSystemCtrl = 0x5566;
    f.status.detail.charger.iBBUChargingCurrent = 0x7788;
    // Key 50 reads one byte of this word: 0x0199 gives 0x99, or 153, and the upper byte is left
    // out.
    f.status.detail.charger.iBBUAbsoluteChargeState = 0x0199;
    f.status.detail.charger.iBBUMaxError = 0x0A0B;
    f.status.detail.charger.retentionTime = 48;
    putText(f.fru, 32, std::string(32, 'F'));  // fills the area: no terminator
}

// The container as the adapter's discovery fills it from the facade's records.
_QV_BBU_CONTAINER containerOf(EnclFakeFacade const& f) {
    _QV_BBU_CONTAINER c;
    // Clearing comes first, so that whatever the copies below leave alone has a defined value.
    vxk::dtype::clearBbuContainer(c);
    c.properties = f.properties;
    c.capacityInfo = f.capacity;
    c.designInfo = f.design;
    c.status = f.status;
    // This works on the container alone, so the status record must already be in it. The battery
    // type decides whether the gas gauge word is copied too. The facade's result codes are not
    // carried over: a container is filled the same way after a failed read.
    vxk::dtype::copyBbuStatusWords(c, vxk::dtype::bbuTypeCopiesGasGauge(f.status.batteryType));
    std::memcpy(c.fruText, f.fru, sizeof c.fruText);
    return c;
}

class BbuTest : public ::testing::Test {
protected:
    BbuTest() : controller(newController(textOid("SIM RAID:0x500605B000000000"), 0)), scope(&facade) {
        // The clock must be in place before a battery is built, since building one from a
        // container stamps it with the current time. It is shared by all batteries, so the
        // destructor takes it away again.
        BBU::setClockForTesting(&testClock);
        fillBattery(facade);
    }
    ~BbuTest() override { BBU::setClockForTesting(nullptr); }

    fwk::dtype::OID oid() { return computl::Util::makeOid(controller->getOID(), "Controller 0:BBU 4711"); }
    // Reads the facade's records as they are now, so a test that wants other values at discovery
    // must set them before this call. The constructor may write to the container, which is why it
    // gets a named local.
    std::unique_ptr<BBU> discovered() {
        _QV_BBU_CONTAINER c = containerOf(facade);
        return std::unique_ptr<BBU>(new BBU(oid(), controller.get(), c));
    }

    std::unique_ptr<vxk::dtype::InternalController> controller;
    EnclFakeFacade facade;
    // Holds the facade's address, so it is declared after the facade: built later and destroyed
    // earlier.
    FacadeScope scope;
};

TEST_F(BbuTest, FillsEveryRow) {
    std::unique_ptr<BBU> b = discovered();
    struct Row {
        char const* name;
        int key;
        std::string expected;
    };
    // The firmware status flags run from key 51 for bit 0, so bit 3 is key 54 and bit 6 is key 57;
    // bits 10, 13 and 15 lie outside that run at keys 71, 75 and 72. Values are compared as
    // decimal text, flags as 0 or 1.
    Row const rows[] = {
        {"autoLearnPeriod", 0, "2592000"},
        {"nextLearnPeriod: unsigned, not sign-extended", 1, "2147483649"},
        {"learnDelayInterval", 2, "7"},
        {"autoLearnMode", 3, "2"},
        {"relChargeState", 4, "97"},
        {"remainingCapacity: type rule, capacity record", 6, "1150"},
        {"fullChargeCapacity: type rule, capacity record", 7, "1180"},
        {"avgTimeToFull", 10, "65535"},
        {"remainingTimeAlarm", 14, "4"},
        {"mfgDay: bits 0-4", 15, "30"},
        {"mfgMonth: bits 5-8", 16, "11"},
        {"mfgYear: bits 9-24", 17, "2024"},
        {"designCapacity", 18, "1215"},
        {"serialNo", 21, "4711"},
        {"gasGaugeStatusError: bits 0-3", 27, "10"},
        {"gasGaugeFullyDischarged: bit 4", 28, "0"},
        {"gasGaugeFullyCharged: bit 5", 29, "1"},
        {"gasGaugeInitialized: bit 7", 31, "1"},
        {"gasGaugeRemainingTimeAlarm: bit 8", 32, "0"},
        {"gasGaugeRemainingCapacityAlarm: bit 9", 33, "1"},
        {"gasGaugeOverchargedAlarm: bit 15", 37, "1"},
        {"iBBURelStateOfCharge", 39, std::to_string(0x1122)},
        {"iBBUMaxError", 44, std::to_string(0x0A0B)},
        {"relativeStateOfCharge: same bytes", 46, std::to_string(0x1122)},
        {"remainingCapacity (second reading)", 48, std::to_string(0x5566)},
        {"fullChargeCapacity (second reading)", 49, std::to_string(0x7788)},
        {"isSOHGood: one byte at 42", 50, std::to_string(0x99)},
        {"isPackMissing", 51, "0"},
        {"isChargeActive: bit 3", 54, "1"},
        {"isLearnCycleActive: bit 6", 57, "1"},
        {"key 71 ends with replacePack: bit 10", 71, "1"},
        {"predictiveFailure: bit 15", 72, "1"},
        {"transparentLearn: bit 13", 75, "1"},
        {"QV_BBU_FW_STATUS_W: whole word", 69, std::to_string((1u << 3) | (1u << 6) | (1u << 10) | (1u << 13) | (1u << 15))},
        {"batteryType", 61, "1"},
        {"voltage", 62, "4050"},
        {"current: sign-extended", 63, "-300"},
        {"temperature", 64, "28"},
        {"key 73: type rule", 73, "0"},
        {"key 74: type rule", 74, "0"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, intOf(*b, row.key));
    }
    // Key 23 is written more than once and the last write stands: the number 0x55 gives way to the
    // maker's name. Key 71 goes the same way, from a retention time of 48 to the replace-pack
    // flag.
    Row const texts[] = {
        {"key 23 ends with mfgName: field-long, tab removed", 23, "SIMPOWERCO"},
        {"deviceName", 24, "SIMBBU"},
        {"deviceChemistry", 25, "LION"},
        {"mfgData", 26, "DATA"},
        {"bbuOid", 65, "SIM RAID:0x500605B000000000Controller 0:BBU 4711"},
        {"topLevelSystemOid", 66, "SIM RAID:0x500605B000000000"},
        {"eventString", 67, ""},
        {"batteryFRU: the whole area, no terminator", 70, std::string(32, 'F')},
    };
    for (Row const& row : texts) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, strOf(*b, row.key));
    }
    // Gaps in the numbering: these keys get no attribute even when every record is filled.
    for (int key : {22, 38, 45, 68})
        EXPECT_EQ("<absent>", intOf(*b, key)) << key;
    // The dump labels keys 23 and 71 by their first rows.
    EXPECT_STREQ("packStatConfig", b->getAttributeName(23));
    EXPECT_STREQ("retentionTime", b->getAttributeName(71));
    EXPECT_STREQ("", b->getAttributeName(73));
    // The lookup by name also accepts the later row's name, although getAttributeName answers with
    // the first.
    EXPECT_EQ(b->getAttribute(23), b->getAttributeByName("mfgName"));
    // The count is not a bound on the keys: keys 74 and 75 hold values above.
    EXPECT_EQ(74, BBU::numAttributes);
    // Building from a container counts as a read, so the first refresh is due only after the
    // interval has passed.
    EXPECT_EQ(1000000u, b->getLastRefreshMillis());
    EXPECT_TRUE(b->isVolatile());
}

TEST_F(BbuTest, TypeSixReadsTheStatusBytesAndTheDesignCapacity) {
    facade.status.batteryType = 6;
    // Key 6 takes its low byte from byte 32 and its high byte from byte 35: 0x10 and 0x02 make
    // 0x0210, or 528. Byte 33 between them is a value of its own, key 74. The bytes are set after
    // fillBattery, whose values they replace.
    uint8_t* raw = reinterpret_cast<uint8_t*>(&facade.status);
    raw[32] = 0x10;
    raw[33] = 0x44;
    raw[35] = 0x02;
    std::unique_ptr<BBU> b = discovered();
    EXPECT_EQ(std::to_string(0x0210), intOf(*b, 6));
    EXPECT_EQ(std::to_string(0x0210), intOf(*b, 73));
    EXPECT_EQ(std::to_string(0x44), intOf(*b, 74));
    // The design capacity stands in for the capacity record's 1180.
    EXPECT_EQ("1215", intOf(*b, 7));

    // The refresh of a type-6 battery does not read the capacity record.
    g_Now += BBU::REFRESH_INTERVAL_MS + 1;
    int const capacityReads = facade.capacityReads;
    b->refresh();
    EXPECT_EQ(capacityReads, facade.capacityReads.load());
    EXPECT_EQ(std::to_string(0x0210), intOf(*b, 6));
}

TEST_F(BbuTest, MissingPackMarksTheBitsAndEmptiesTheRecords) {
    facade.statusResult = QV_STATUS_BBU_NOT_PRESENT;
    facade.status.fwStatus = (1u << 1) | (1u << 2) | (1u << 9);
    // Bits 4 to 7 are set. A missing pack clears 4, 5 and 6, the charge states, and leaves 7, so
    // 0xF0 becomes 0x80.
    facade.status.gasGaugeStatus = 0x0070 | 0x0080;
    _QV_BBU_CONTAINER c = containerOf(facade);
    c.gasGaugeStatus = facade.status.gasGaugeStatus;
    BBU b(oid(), controller.get(), c);
    EXPECT_EQ("1", intOf(b, BBU::KEY_PACK_MISSING));
    // Counting from key 51 for bit 0, keys 52, 53 and 60 belong to bits 1, 2 and 9, which were set
    // above; key 54 was clear from the start.
    for (int key : {52, 53, 54, 60})
        EXPECT_EQ("0", intOf(b, key)) << key;
    EXPECT_EQ("1", intOf(b, 69));  // the whole word is bit 0 now
    EXPECT_EQ("0", intOf(b, 28));
    EXPECT_EQ("0", intOf(b, 29));
    EXPECT_EQ("0", intOf(b, 30));
    EXPECT_EQ("1", intOf(b, 31));  // other gas gauge bits stay
    // The capacity and design records held 1150 and 1215, so these zeros show that the records
    // themselves were emptied.
    EXPECT_EQ("0", intOf(b, 6));
    EXPECT_EQ("0", intOf(b, 18));
    EXPECT_EQ("", strOf(b, BBU::KEY_DEVICE_CHEMISTRY));
    EXPECT_EQ("", strOf(b, BBU::KEY_MFG_NAME));
    // The container was changed as well.
    EXPECT_EQ(1u, c.fwStatus);
}

TEST_F(BbuTest, RefreshRule) {
    std::unique_ptr<BBU> b = discovered();
    // One design read per refresh makes this counter a measure of whether a refresh went to the
    // card or was skipped.
    int const before = facade.designReads;
    facade.status.voltage = 3900;

    g_Now += BBU::REFRESH_INTERVAL_MS;  // exactly 30000 ms later: skipped
    // A skipped refresh returns the object as well, so the result does not tell whether anything
    // was read.
    EXPECT_EQ(b.get(), b->refresh());
    EXPECT_EQ(before, facade.designReads.load());
    EXPECT_EQ("4050", intOf(*b, 62));

    g_Now += 1;  // 30001 ms: read
    EXPECT_EQ(b.get(), b->refresh());
    EXPECT_EQ(before + 1, facade.designReads.load());
    EXPECT_EQ("3900", intOf(*b, 62));
    EXPECT_EQ(g_Now.load(), b->getLastRefreshMillis());

    // A clock set back gives a huge unsigned difference: read.
    facade.status.voltage = 3800;
    g_Now -= 1000;
    b->refresh();
    EXPECT_EQ("3800", intOf(*b, 62));

    // A bare or copied object has never been read: its first refresh reads.
    std::unique_ptr<fwk::dtype::Component> copy(b->deepCopy(false));
    auto* copied = dynamic_cast<BBU*>(copy.get());
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(0u, copied->getLastRefreshMillis());
    facade.status.voltage = 3700;
    copied->refresh();
    EXPECT_EQ("3700", intOf(*copied, 62));
}

// Each record is read on its own, and a failed read leaves zeros or empty text, not the values
// from before: the voltage falls from 4050 to 0 while the learn delay is still 7. The zeroed
// status also makes the battery type 0, which still takes key 6 from the capacity record.
TEST_F(BbuTest, RefreshFailuresLeaveZerosOrThePackMissingBits) {
    std::unique_ptr<BBU> b = discovered();
    facade.statusResult = 0x0C;  // a failed status read, not "no battery"
    facade.designResult = 1;
    facade.fruResult = 1;
    g_Now += BBU::REFRESH_INTERVAL_MS + 1;
    b->refresh();
    EXPECT_EQ("1", intOf(*b, BBU::KEY_PACK_MISSING));
    EXPECT_EQ("1", intOf(*b, 69));
    EXPECT_EQ("0", intOf(*b, 62));     // status zero
    EXPECT_EQ("1150", intOf(*b, 6));   // capacity read (type 0 now)
    EXPECT_EQ("0", intOf(*b, 18));     // design zero
    EXPECT_EQ("", strOf(*b, BBU::KEY_DEVICE_CHEMISTRY));
    EXPECT_EQ("", strOf(*b, BBU::KEY_FRU));
    EXPECT_EQ("7", intOf(*b, 2));      // properties read
}

TEST_F(BbuTest, OwnerMustBeTheControllerObject) {
    fwk::dtype::TopLevelSystem other(textOid("plain"));
    _QV_BBU_CONTAINER c = containerOf(facade);
    EXPECT_EQ(1, failureCode([&] { BBU b(oid(), &other, c); }));
    // Construction without a container does not check the owner; the check comes with the first
    // refresh.
    BBU bare(oid(), &other);
    EXPECT_EQ(1, failureCode([&] { bare.refresh(); }));
    // The refresh time was advanced before the check failed.
    EXPECT_EQ(g_Now.load(), bare.getLastRefreshMillis());
}

// A reader holding attributes across refreshes: they stay valid while its section is open, and
// the refresh after it closed frees them.
TEST_F(BbuTest, RefreshReclaimsWhatNoReaderHolds) {
    std::unique_ptr<BBU> b = discovered();
    // Set after discovery, so the attribute the reader picks up holds 4050 and the refreshes below
    // have something to replace.
    facade.varyVoltage = true;
    std::promise<void> held;
    std::promise<void> release;
    std::promise<long long> seen;
    std::thread reader([&] {
        // The section must be open before the pointer is fetched, and it lasts until the lambda
        // ends, past the read of the value.
        fwk::dtype::AttributeGrace::ReaderSection section;
        fwk::dtype::ValueAttribute* voltage = b->getValueAttribute(62);
        held.set_value();
        release.get_future().wait();
        seen.set_value(voltage->getIntValue());  // ASan: still allocated
    });
    // Without this wait a refresh could replace and free the attribute before the reader had
    // opened its section.
    held.get_future().wait();
    for (int i = 0; i < 3; ++i) {
        g_Now += BBU::REFRESH_INTERVAL_MS + 1;
        b->refresh();
        (void)b->getValueAttribute(62);  // this thread's reads expose the new attribute too
    }
    // At least one, not an exact number: how many attributes wait depends on how many the
    // refreshes replaced.
    EXPECT_GE(b->retiredCountForTesting(), 1u);
    release.set_value();
    EXPECT_EQ(4050, seen.get_future().get());
    // The value arrives while the reader's section is still open. Only the join shows that it has
    // closed, so the last refresh must come after it.
    reader.join();
    g_Now += BBU::REFRESH_INTERVAL_MS + 1;
    b->refresh();
    // Only what this last refresh replaced could still be held: nothing, no section is open.
    EXPECT_EQ(0u, b->retiredCountForTesting());
}

// ---- roll-up ----

class BbuStatusTest : public RepositoryFixture {
protected:
    void SetUp() override {
        RepositoryFixture::SetUp();
        BBU::setClockForTesting(&testClock);
        // Registered before the controller and the batteries exist, and withdrawn in TearDown,
        // before the facade member is destroyed.
        vxk::adap::VexkitAdapter::setFacadeInstance(0, &facade);
        controller = newController(textOid("ctl0"), 0);
        commitCreation(controller);
        inventory = new vxk::dtype::Controller(computl::Util::makeOid(controller->getOID(), ":Ctrl"), controller);
        // The roll-up is handed just the inventory object, so this attribute has to name the
        // controller before the object is committed.
        inventory->addAttribute(vxk::dtype::Controller::KEY_TOP_LEVEL_SYSTEM_OID,
                                computl::Util::makeOidStringValue(controller->getOID()));
        commitCreation(inventory);
    }
    void TearDown() override {
        vxk::adap::VexkitAdapter::setFacadeInstance(0, nullptr);
        BBU::setClockForTesting(nullptr);
        RepositoryFixture::TearDown();
    }
    // The read lock covers the whole lookup and ends with the return, so the commits that follow
    // in the test do not run under it.
    std::string status() {
        fwk::rep::RepositoryReadLock lock;
        return BBU::getBbuStatus(inventory);
    }
    EnclFakeFacade facade;
    vxk::dtype::InternalController* controller = nullptr;
    vxk::dtype::Controller* inventory = nullptr;
};

TEST_F(BbuStatusTest, RollUp) {
    EXPECT_EQ("2", status());  // no battery
    struct Case {
        char const* name;
        uint32_t fwStatus;
        uint16_t gasGauge;
        std::string expected;
    };
    // The rows fix the order of the tests: pack missing, then charging, then the fault bits. Bits
    // 0 and 2 together give 2, though bit 2 alone gives 6. Voltage low counts as a fault just when
    // gas gauge bit 6, discharging, is set too.
    Case const cases[] = {
        {"no fault bit", 0, 0, "2"},
        {"pack missing wins", 1u | (1u << 2), 0, "2"},
        {"charging", 1u << 3, 0, "3"},
        {"charging with a failed learn cycle: the charge test comes first", (1u << 3) | (1u << 7), 0, "3"},
        {"temperature high", 1u << 2, 0, "6"},
        {"learn cycle timeout", 1u << 8, 0, "6"},
        {"I2C error", 1u << 9, 0, "6"},
        {"voltage low and discharging", 1u << 1, 1u << 6, "6"},
        {"voltage low alone", 1u << 1, 0, "2"},
        {"discharging without a fault bit", 0, 1u << 6, "2"},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A source of records only: it is not registered, and the facade set in SetUp stays the
        // one in use.
        EnclFakeFacade f;
        fillBattery(f);
        f.status.fwStatus = c.fwStatus;
        f.status.gasGaugeStatus = c.gasGauge;
        // For type 1 containerOf copies the gas gauge word, on which the discharging rows depend.
        f.status.batteryType = 1;
        _QV_BBU_CONTAINER container = containerOf(f);
        // The counter gives each battery an OID of its own below the same controller.
        auto* battery = new BBU(computl::Util::makeOid(controller->getOID(), std::to_string(++n).c_str()),
                                controller, container);
        commitCreation(battery);
        EXPECT_EQ(c.expected, status());
        // The battery is removed before the next case, whose roll-up would otherwise find it
        // beside the new one. The check above is an EXPECT, so this also runs when a case fails.
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), battery);
        transaction.end();
    }
}

} // namespace
} // namespace vxktest
