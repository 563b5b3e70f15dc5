// The controller inventory object filled from the card library's records: the awkward rows (bit
// fields, byte order, counts past their arrays, texts without terminator), the family flags and
// the predicates.

#include "tests/vxk/CtrlRecordBuilder.h"
#include "tests/vxk/VxkTestSupport.h"

#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vxk::dtype::Controller;
using vxktest::CtrlRecords;
using vxktest::intOf;
using vxktest::strOf;
using vxktest::textOid;

// Writes `value` little-endian over `width` bytes at `offset` of the record.
template <class Record>
void putLe(Record& record, size_t offset, unsigned long long value, int width) {
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

template <size_t N>
void putText(char (&field)[N], char const* text, size_t len) {
    std::memcpy(field, text, len);
}

struct Row {
    int id;
    char const* expected;
};

void expectRows(Controller& c, std::vector<Row> const& rows) {
    for (Row const& row : rows) {
        SCOPED_TRACE(std::to_string(row.id) + " " + c.getAttributeName(row.id));
        int const kind = vxktest::kindOf(c, row.id);
        if (kind == fwk::dtype::ValueAttribute::KIND_INTEGER)
            EXPECT_EQ(row.expected, intOf(c, row.id));
        else
            EXPECT_EQ(row.expected, strOf(c, row.id));
    }
}

class ControllerFill : public ::testing::Test {
protected:
    void SetUp() override {
        _QV_CTRL_INFO& i = r.info;
        i.maxLDs = 32;
        putLe(i, offsetof(_QV_CTRL_INFO, pciSubVendorId), 0x1028, 2);
        // Byte order: the u16 at 1920 and the u32 at 1468 written bytewise.
        putLe(i, offsetof(_QV_CTRL_INFO, maxPds), 0x1234, 2);
        putLe(i, offsetof(_QV_CTRL_INFO, maxRequestSize), 0xA1B2C3D4, 4);
        i.hostInterface = 0x0A;      // bits 1 and 3
        i.hostPortCount = 200;       // past the 8 addresses the block holds
        for (int k = 0; k < 8; ++k)
            putLe(i, offsetof(_QV_CTRL_INFO, hostPortAddr) + 8 * k, 0x5000000000000000ull + k, 8);
        i.deviceInterface = 0x30;    // 6G and 12G
        i.devicePortCount = 2;
        putLe(i, offsetof(_QV_CTRL_INFO, devicePortAddr), 0xFFFFFFFFFFFFFFFEull, 8);
        putLe(i, offsetof(_QV_CTRL_INFO, devicePortAddr) + 8, 7, 8);
        i.adapterOperations9 = 0x23;  // personality 3, extended LDs
        // Image components: a count far past the array; names with BIOS, APP and both.
        putLe(i, offsetof(_QV_CTRL_INFO, imageComponentCount), 0xFFFFFFFF, 4);
        putText(i.imageComponent[0].name, "BIOS", 4);
        putText(i.imageComponent[0].version, "1.0", 3);
        putText(i.imageComponent[1].name, "APPL", 4);
        putText(i.imageComponent[1].version, "app-1", 5);
        putText(i.imageComponent[1].buildDate, "2024-01-02", 10);
        putText(i.imageComponent[2].name, "APP+BIOS", 8);  // fills the name: no terminator
        std::memset(i.imageComponent[2].version, 'v', sizeof i.imageComponent[2].version);
        putText(i.imageComponent[2].buildDate, "D2", 2);
        putText(i.imageComponent[2].buildTime, "T2", 2);
        i.pendingImageComponentCount = 1;
        putText(i.pendingImageComponent[0].name, "APP", 3);
        putText(i.pendingImageComponent[0].version, "p-2", 3);
        putText(i.pendingImageComponent[1].name, "BIOS", 4);  // past the count: ignored
        // Serial number filling its 32 bytes, with blanks and control characters.
        std::memset(i.serialNo, 'S', sizeof i.serialNo);
        i.serialNo[0] = ' ';
        i.serialNo[5] = '\x01';
        std::memset(i.productName, 'P', sizeof i.productName);
        i.hwPresent = 0x21;   // battery, flash
        i.hwPresent2 = 0x14;  // ROC sensor, SSM
        i.maxHANodes = 2;
        i.haStatus = 0x89;    // peer present, fw mismatch, exclusive LD not supported
        i.haStatus2 = 0x01;
        i.clusterId[0] = 0x0A;
        i.clusterId[1] = 0xFF;
        i.clusterId[2] = 0x10;
        i.raidLevels = 0x81;
        i.raidLevels2 = 0x14;
        i.raidLevels3 = 0x01;
        i.adapterOperations = 0x03;
        i.adapterOperations2 = 0x21;
        i.adapterOperations3 = 0x80;
        i.adapterOperations4 = 0x06;
        i.ldOperations2 = 0x05;
        i.ldOperations3 = 0xC4;
        i.pdOperations2 = 0x1B;
        i.ctrlStatus = 0x22;
        i.ctrlStatus2 = 0x04;
        i.adapterOperations5 = 0xA0;
        i.adapterOperations6 = 0x01;
        i.adapterOperations7 = 0xA3;
        i.adapterOperations8 = 0x11;
        i.properties.clusterEnable = 1;
        putLe(i, offsetof(_QV_CTRL_INFO, properties) + offsetof(_QV_CTRL_PROP, spinDownTime), 0x0102, 2);
        i.properties.propFlags = 0x82;
        i.properties.propFlags2 = 0x13;
        i.properties.propFlags3 = 0x9D;
        putText(i.packageVersion, "23.1.0-0042", 11);
        putLe(r.mfg, offsetof(_QV_MFC_MFG, mfgDate), 17 | (9 << 5) | (23 << 9), 2);
        putText(r.mfg.boardVersion, "B\x7f" "C 1", 5);
        putText(r.driverVersion.driverVersion, "07.7\x02.1", 7);
        r.sasAddress = "500605B012345678";
    }

    CtrlRecords r;
};

TEST_F(ControllerFill, AwkwardRows) {
    auto c = r.build(textOid("sys:500605B012345678"), nullptr, 0x00000003);
    expectRows(*c, {
        {173, "0"}, {248, "1"}, {146, "sys:500605B012345678"}, {147, ""}, {148, "3"},
        {2, "4136"}, {169, "0"},                                  // two ids, one name; PCI header type 0
        {195, "4660"}, {44, "2712847316"},                        // byte order
        {4, "0"}, {5, "1"}, {6, "0"}, {7, "1"}, {8, "200"},
        {186, "1"}, {232, "1"}, {10, "0"}, {14, "2"}, {270, "3"}, {265, "1"},
        {17, "4294967295"}, {23, "1"},
        {216, std::string(32, 'v').c_str()}, {217, "D2"}, {218, "T2"},   // "APP+BIOS" counts as BIOS, later wins
        {219, "app-1"}, {220, "2024-01-02"}, {221, ""},
        {225, "p-2"}, {222, ""},                                  // pending: count 1
        {34, std::string(30, 'S').c_str()},                       // blank and control character removed
        {33, std::string(80, 'P').c_str()},                       // fills its 80 bytes, unchanged
        {35, "1"}, {36, "0"}, {40, "1"}, {239, "1"}, {196, "1"}, {197, "0"},
        {237, "2"}, {58, "1"}, {243, "1"}, {267, "1"}, {244, "0"}, {264, "1"},
        {236, "0a1000000000000000000000000000"},
        {60, "1"}, {67, "1"}, {61, "0"}, {68, "1"}, {228, "1"}, {247, "1"}, {69, "1"}, {70, "1"},
        {77, "1"}, {82, "1"}, {184, "1"}, {185, "0"}, {188, "1"}, {180, "1"},
        {181, "1"}, {211, "1"}, {259, "1"}, {272, "1"}, {273, "1"},
        {214, "1"}, {215, "1"}, {200, "1"}, {274, "1"}, {210, "1"},
        {179, "1"}, {183, "1"}, {263, "1"},
        {203, "1"}, {208, "1"}, {209, "1"}, {246, "1"}, {266, "1"}, {238, "1"}, {269, "1"}, {268, "1"}, {262, "1"},
        {133, "1"}, {213, "258"}, {191, "1"}, {194, "1"}, {176, "0"},
        {212, "1"}, {192, "1"}, {193, "1"}, {234, "1"}, {235, "0"}, {205, "1"}, {206, "1"}, {207, "1"}, {275, "1"},
        {144, "23.1.0-0042"}, {149, ""}, {150, "17"}, {151, "9"}, {152, "23"},
        {153, "500605B012345678"}, {172, "BC1"}, {154, "07.7.1"}, {174, "0"}, {249, "0"},
    });
    EXPECT_EQ(std::vector<long long>({0x5000000000000000ll, 0x5000000000000001ll, 0x5000000000000002ll,
                                      0x5000000000000003ll, 0x5000000000000004ll, 0x5000000000000005ll,
                                      0x5000000000000006ll, 0x5000000000000007ll}),
              vxktest::collectionOf(*c, 9));
    EXPECT_EQ(std::vector<long long>({-2, 7}), vxktest::collectionOf(*c, 15));  // u64 bit pattern kept
    EXPECT_EQ(8u, vxktest::collectionOf(*c, 145).size());
    EXPECT_EQ(std::vector<long long>({0, 0, 0, 0, 0, 0}), vxktest::collectionOf(*c, 167));
    for (int id : {18, 19, 20, 21, 22, 24, 25, 26, 27, 28, 57, 250}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(nullptr, c->getAttribute(id));
    }
    EXPECT_FALSE(c->isITControllerType());
    EXPECT_FALSE(c->isIR2ControllerType());
    EXPECT_TRUE(c->isHA());
    EXPECT_TRUE(c->isVqvOrSkarvel());
    EXPECT_FALSE(c->isTidelane());
}

TEST_F(ControllerFill, PhyTupleForTheControllerLineOnly) {
    putLe(r.phys, 0, 40, 4);  // more PHYs than the table's 16 entries
    putLe(r.phys, offsetof(_QV_SAS_PHY_CONNECTIONS, entries) + 16 * 1, 0x5000C50000000001ull, 8);
    putLe(r.phys, offsetof(_QV_SAS_PHY_CONNECTIONS, entries) + 16 * 15, 0x42, 8);
    auto qv = r.build(textOid("qv"), nullptr, 0);
    auto* tuple = dynamic_cast<fwk::dtype::TupleAttribute*>(qv->getAttribute(233));
    ASSERT_NE(nullptr, tuple);
    EXPECT_EQ(2, tuple->numElements());
    EXPECT_EQ(0x5000C50000000001ll, tuple->getIntValue(1));
    EXPECT_EQ(0x42, tuple->getIntValue(15));

    auto ir = r.build(textOid("ir"), nullptr, 0x1000004);
    tuple = dynamic_cast<fwk::dtype::TupleAttribute*>(ir->getAttribute(233));
    ASSERT_NE(nullptr, tuple);
    EXPECT_TRUE(tuple->isEmpty());
}

TEST_F(ControllerFill, FamilyFlagsAndClass) {
    auto ir2 = r.build(textOid("a"), nullptr, 0x02000005);
    EXPECT_EQ("33554432", intOf(*ir2, 173));
    EXPECT_EQ("2", intOf(*ir2, 248));
    EXPECT_TRUE(ir2->isIR2ControllerType());
    EXPECT_FALSE(ir2->isIR3ControllerType());
    EXPECT_FALSE(ir2->isVqvOrSkarvel());

    r.info.maxLDs = 0;
    auto it = r.build(textOid("b"), nullptr, 0x04000001);
    EXPECT_EQ("3", intOf(*it, 248));
    EXPECT_TRUE(it->isITControllerType());
    EXPECT_TRUE(it->isIR3ControllerType());
    auto qvIt = r.build(textOid("c"), nullptr, 0);
    EXPECT_EQ("1", intOf(*qvIt, 248));
    EXPECT_TRUE(qvIt->isITControllerType());

    // Bare and deep-copied objects: flags false, predicates fail on the missing attributes.
    Controller bare(textOid("d"), nullptr);
    EXPECT_FALSE(bare.isITControllerType());
    EXPECT_EQ(1, vxktest::failureCode([&] { bare.isHA(); }));
    std::unique_ptr<fwk::dtype::Component> copy(it->deepCopy(false));
    auto* copied = dynamic_cast<Controller*>(copy.get());
    ASSERT_NE(nullptr, copied);
    EXPECT_FALSE(copied->isITControllerType());
    EXPECT_EQ("3", intOf(*copied, 248));
}

TEST_F(ControllerFill, FlashCardRecordOnlyOnAFlashCard) {
    r.info.pciDevId = 126;
    putLe(r.ddInfo, offsetof(_VK_ZH_DD_INFO_T, ssdLifeLeft), 0x01020304, 4);
    putLe(r.ddInfo, offsetof(_VK_ZH_DD_INFO_T, temperature), 0x0155, 2);
    r.ddInfo.lifeLeftErrorThreshold = 9;
    auto card = r.build(textOid("zh"), nullptr, 0x2000000);
    EXPECT_TRUE(card->isTidelane());
    expectRows(*card, {{249, "1"}, {252, "16909060"}, {258, "341"}, {255, "9"}, {250, "0"}});

    auto notCard = r.build(textOid("qv"), nullptr, 0);
    EXPECT_FALSE(notCard->isTidelane());
    EXPECT_EQ("0", intOf(*notCard, 249));
    EXPECT_EQ(nullptr, notCard->getAttribute(252));
}

TEST_F(ControllerFill, ClusterIdAndHighAvailability) {
    std::memset(r.info.clusterId, 0, sizeof r.info.clusterId);
    auto none = r.build(textOid("a"), nullptr, 0);
    EXPECT_EQ(std::string(32, '0'), strOf(*none, 236));
    EXPECT_FALSE(none->isHA());  // two nodes, but no cluster

    std::memset(r.info.clusterId, 0xFF, sizeof r.info.clusterId);
    r.info.clusterId[15] = 0xAB;
    r.info.maxHANodes = 1;
    auto single = r.build(textOid("b"), nullptr, 0);
    EXPECT_EQ("ab", strOf(*single, 236));
    EXPECT_FALSE(single->isHA());
}

TEST_F(ControllerFill, PciHeaderTypes) {
    auto* bytes = reinterpret_cast<unsigned char*>(&r.pci);
    for (int k = 0; k < 11; ++k)
        putLe(r.pci, 24 + 4 * k, 0x1000 + k, 4);
    putLe(r.pci, 0, 0x11223344, 4);
    putLe(r.pci, 12, 0x0407, 2);
    bytes[69] = 0x0B;

    bytes[22] = 1;  // bridge
    auto bridge = r.build(textOid("b"), nullptr, 0);
    EXPECT_EQ(std::vector<long long>({0x1000, 0x1001}), vxktest::collectionOf(*bridge, 167));
    expectRows(*bridge, {{155, "287454020"}, {159, "1031"}, {160, "11"}, {165, "4106"},
                         {168, "<empty>"}, {169, "<empty>"}, {170, "<empty>"}, {171, "<empty>"}});

    bytes[22] = 2;  // card bus
    auto cardBus = r.build(textOid("c"), nullptr, 0);
    EXPECT_EQ(std::vector<long long>({0x1003, 0x1005, 0x1007, 0x1009}), vxktest::collectionOf(*cardBus, 167));
    expectRows(*cardBus, {{165, "<empty>"}, {168, "<empty>"}, {160, "11"}});

    bytes[22] = 0x7F;  // unknown: no header-specific attributes
    auto unknown = r.build(textOid("u"), nullptr, 0);
    for (int id : {160, 165, 167, 168, 169, 170, 171}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(nullptr, unknown->getAttribute(id));
    }
    EXPECT_EQ("1031", intOf(*unknown, 159));

    // No PCI record and no driver record: a zeroed PCI record (a device header) and an empty text.
    r.withPci = false;
    r.withDriverVersion = false;
    auto absent = r.build(textOid("n"), nullptr, 0);
    EXPECT_EQ(6u, vxktest::collectionOf(*absent, 167).size());
    EXPECT_EQ("0", intOf(*absent, 169));
    EXPECT_EQ("", strOf(*absent, 154));
}

TEST_F(ControllerFill, SetPropertiesBuildsAChangeSet) {
    Controller change(textOid("x"), nullptr);
    _QV_CTRL_PROP properties{};
    properties.rebuildRate = 30;
    properties.eccBucketSize = 15;
    putLe(properties, offsetof(_QV_CTRL_PROP, eccBucketLeakRate), 0x0E10, 2);
    properties.propFlags2 = 0x10;
    change.setProperties(properties);
    expectRows(change, {{125, "30"}, {138, "15"}, {139, "3600"}, {212, "1"}, {192, "0"}});
    int stored = 0;
    change.forEachAttribute([&](int, fwk::dtype::Attribute* a) { stored += a != nullptr; });
    EXPECT_EQ(43, stored);
}

TEST(ControllerSasAddress, FormatsSixteenDigits) {
    char buffer[17];
    EXPECT_EQ(16, Controller::formatSASAddr(0x00000000ABCDEF01ull, buffer));
    EXPECT_STREQ("00000000ABCDEF01", buffer);
    EXPECT_EQ(16, Controller::formatSASAddr(0x500605B0000000FFull, buffer));
    EXPECT_STREQ("500605B0000000FF", buffer);
}

} // namespace
