// The enclosure object: filling from the card library's records (both list forms), the awkward
// rows (bit fields, byte order, texts without a terminator, vendor rules), counts and lengths
// from the records that must not read outside them, and the status roll-ups.

#include "tests/vxk/EnclBbuSupport.h"
#include "tests/vxk/VxkTestSupport.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using fwk::dtype::CollectionAttribute;
using fwk::dtype::OID;
using fwk::dtype::TupleAttribute;
using vxk::dtype::Enclosure;

namespace vxktest {
namespace {

// Tuples of a list attribute as {first key's value, second key's value[, third]}.
std::vector<std::vector<long long>> tuplesOf(fwk::dtype::RepositoryObject& obj, int key, std::vector<int> const& keys) {
    // An absent attribute and an empty list both come back as no rows. With no `keys` each element
    // still adds an empty row, so the size of the result counts the elements.
    std::vector<std::vector<long long>> rows;
    CollectionAttribute* list = obj.getCollectionAttribute(key);
    if (list == nullptr)
        return rows;
    fwk::dtype::CollectionIterator it = list->iterator();
    while (it.hasNext()) {
        TupleAttribute* tuple = it.nextTuple();
        std::vector<long long> row;
        // An element that is not a tuple gives -1 for each key, so it still shows up as a row and
        // cannot pass for real data.
        for (int k : keys)
            row.push_back(tuple == nullptr ? -1 : tuple->getIntValue(k));
        rows.push_back(row);
    }
    return rows;
}

// The records of one enclosure as the adapter's discovery gathers them.
struct EnclosureRecords {
    // `pd` and `config` are zeroed because only some of their bytes are set below, and the tests
    // expect the rest to read as zero. `status` needs no clearing: it is assigned whole from
    // statusRecord.
    EnclosureRecords() {
        std::memset(&pd, 0, sizeof pd);
        std::memset(&config, 0, sizeof config);
        // The vendor information carries a leading, an inner and a trailing blank besides the \x01
        // byte. The text expected later is "chassisSN42", so blanks inside this field go too,
        // while the product text loses only its trailing ones.
        putInquiry(pd, "SIMENC", "SIM-JBOD-12", "0102", " chassis\x01 SN42 ");
        pd.notSupported = 1;
        pd.scsiDevType = 13;
        pd.connectedPortBitmap = 0x05;
        pd.pathCount = 2;
        // 0xF6 & 0x0F is 6, the value expected under key 68. The set upper bits would show up if
        // the mask were lost.
        pd.pathBrokenBits = 0xF6;  // only bits 0-3 count
        pd.pathSasAddr[0] = 0x500605B0000001FCull;
        pd.pathSasAddr[1] = 0x500605B0000001FDull;
        // Configuration: vendor-specific length 8, three type headers, five text bytes.
        config.typeHdrOffset = 8;
        // Three headers of four bytes each.
        config.typeHdrLength = 12;
        config.typeTextLength = 5;
        uint8_t* page = config.page;
        page[0] = 1;                    // page code
        page[1] = 0;                    // subenclosures
        // Stored as the bytes 02 01 and expected back as 258; read in the opposite order they
        // would give 513.
        putLe(page, 2, 0x0102, 2);      // page length: little-endian as the record keeps it
        putLe(page, 4, 0xA1B2C3D4, 4);  // generation code
        // 0xD3 is 1101 0011 in binary: 0xD3 & 7 is 3, and (0xD3 >> 4) & 7 is 5. Bit 7 is set on
        // purpose, since a shift without the mask would give 13.
        page[8] = 0xD3;                 // bit 7 set, process id 5, process count 3
        page[9] = 0x11;
        // Must agree with the number of header rows copied below, because the type texts are
        // looked for after this many headers.
        page[10] = 3;
        // The descriptor length and typeHdrOffset belong together: 44 - 36 is the 8 set above.
        page[11] = 44;
        putText(page + 12, 8, "LOGICID8");  // fills its field: no terminator
        // Seven characters in a field of eight leave one zero byte at the end, which the attribute
        // is expected to keep.
        putText(page + 20, 8, "SIMVEND");
        putText(page + 28, 16, "SIM-ENCLOSURE-16");
        putText(page + 44, 4, "R001");
        // The headers start at byte 64 + typeHdrOffset of the whole record, here 64 + 8 = 72. The
        // offset does not count from `page`.
        uint8_t* headers = reinterpret_cast<uint8_t*>(&config) + 72;
        // The last bytes of the rows add up to 2 + 1 + 2 = 5, the length of the text block
        // "abcde". The first three bytes of each row are what the header tuples hold.
        uint8_t const rows[3][4] = {{1, 12, 0, 2}, {2, 2, 0, 1}, {3, 3, 1, 2}};
        std::memcpy(headers, rows, sizeof rows);
        // The texts follow the 12 header bytes directly, at byte 84 of the record.
        std::memcpy(headers + sizeof rows, "abcde", 5);
        // Eight elements in all, laid one after another without gaps, so a group's place depends
        // on the counts of the groups before it. Changing one group's size moves all later ones.
        status = statusRecord({{{0x01000001, 1}, {0x05000000, 5}},
                               {{0x00002001, 3}},
                               {{0x00000001, 1}, {0x00000004, 4}},
                               {{0x00000080, 3}},
                               {{0x04000000, 1}},
                               {{0x00000002, 2}}});
    }
    _QV_PD_INFO pd;
    _VK_ENCL_CONFIG_T config;
    _VK_ENCL_STATUS_T status;
};

// A legacy list entry whose drives sit in positions 2 to 5 of its device-id list: slotOffset 2 and
// numSlots 4.
_QV_ENCL_INFO legacyEntry() {
    _QV_ENCL_INFO entry;
    std::memset(&entry, 0, sizeof entry);
    // 508 in decimal, the number the tests look for as the device id and in the enclosure's OID
    // text.
    entry.enclDeviceId = 0x01FC;
    entry.enclIndex = 1;
    entry.numSlots = 4;
    entry.numPowerSupplies = 1;
    entry.numFans = 2;
    entry.numTempSensors = 1;
    entry.numAlarms = 1;
    entry.numSIMs = 1;
    entry.faultFlag = 1;
    entry.enclType = 7;
    entry.enclPosition = 3;
    entry.connectorIndex = 0;
    entry.slotOffset = 2;
    entry.pdCount = 2;
    // Fills the whole list with a recognisable id first, so that reading a position outside the
    // window of four slots would put 0x4242 among the expected ids.
    for (uint16_t& id : entry.pdDeviceIds)
        id = 0x4242;
    // Both 0xFFFF and 0x00FF mark an empty slot in this list form. Positions 3 and 4 are therefore
    // dropped, leaving ids 10 and 0x0203 in slots 2 and 5, which matches pdCount.
    uint16_t const slots[] = {10, 0xFFFF, 0x00FF, 0x0203};
    std::memcpy(entry.pdDeviceIds + 2, slots, sizeof slots);
    return entry;
}

// Holds a controller that is not in the repository and a fake facade registered for family 0.
// Tests set the facade's answers before building an enclosure, because the constructor is what
// reads them.
class EnclosureTest : public ::testing::Test {
protected:
    EnclosureTest()
        : controller(newController(computl::Util::makeOid(nullptr, "SIM RAID:0x500605B000000000"), 0)),
          scope(&facade) {}

    // The parent's text and the name are joined without a separator, as the expected text under
    // key 11 shows.
    OID enclosureOid() const { return computl::Util::makeOid(controller->getOID(), "Controller 0:Enclosure 508"); }

    // Builds an enclosure from the legacy list form. Records and entry are copied into the
    // container at each call, so a test may change `r` and call again to get an object with the
    // new values.
    std::unique_ptr<Enclosure> legacy(EnclosureRecords& r, _QV_ENCL_INFO const& entry = legacyEntry()) {
        vxk::dtype::_ENCL_CONTAINER container;
        container.enclInfo = entry;
        container.pdInfo = r.pd;
        container.enclConfig = r.config;
        // Only this record is passed by pointer; `r` has to stay alive at least until the
        // constructor has returned.
        container.enclStatus = &r.status;
        return std::unique_ptr<Enclosure>(new Enclosure(enclosureOid(), controller.get(), container));
    }

    // The order of these members matters. The facade exists before the scope registers it, and on
    // destruction the scope unregisters it before the facade goes away.
    std::unique_ptr<vxk::dtype::InternalController> controller;
    EnclFakeFacade facade;
    FacadeScope scope;
};

TEST_F(EnclosureTest, LegacyEntryFillsEveryRow) {
    EnclosureRecords records;
    std::unique_ptr<Enclosure> e = legacy(records);
    // Keys are written as plain numbers rather than through the class constants, so a renumbered
    // constant cannot slip through unnoticed.
    AttributeRow const rows[] = {
        {"deviceID", 0, "508"},
        {"firmwareIndex", 1, "1"},
        {"enclSlotCount", 2, "4"},
        {"enclPSCount", 3, "1"},
        {"enclFanCount", 4, "2"},
        {"enclTempSensorCount", 5, "1"},
        {"enclAlarmCount", 6, "1"},
        {"isFault", 7, "1"},
        {"enclSlotOffset", 8, "2"},
        {"enclSIMCount", 13, "1"},
        {"enclPosition", 14, "3"},
        {"enclConnIndex", 15, "0"},
        {"enclType", 88, "7"},
        {"enclstatSlotCount", 17, "2"},
        {"enclstatSIMCount", 22, "1"},
        {"enclconfigPageCode", 41, "1"},
        {"enclconfigPageLength (little-endian)", 43, "258"},
        {"enclconfigGenCode", 44, std::to_string(0xA1B2C3D4ull)},
        {"enclconfigServProcCount (bits 0-2)", 45, "3"},
        {"enclconfigServProcID (bits 4-6)", 46, "5"},
        {"enclconfigSubEnclID", 47, "17"},
        {"enclconfigElementTypeCount", 48, "3"},
        {"enclconfigDescrLength", 49, "44"},
        {"notSupported", 63, "1"},
        {"scsiDevType", 64, "13"},
        {"connectedPortBitmap", 65, "5"},
        {"connectedPortNumbers: same byte", 66, "5"},
        {"pathInfoCount", 67, "2"},
        {"isPathBroken (bits 0-3)", 68, "6"},
        {"isBalmothEnclosure", 76, "0"},
        {"enclconfigMode", 87, "0"},
        {"isKLXEnclosure", 90, "0"},
        {"isKLXQDA33", 91, "0"},
    };
    expectRows(*e, rows, intOf);
    // The vendor id row gives its length explicitly; without it the expected string would stop at
    // the zero byte and have 7 characters instead of 8.
    AttributeRow const texts[] = {
        {"enclOID", 11, "SIM RAID:0x500605B000000000Controller 0:Enclosure 508"},
        {"toplevSysOID", 12, "SIM RAID:0x500605B000000000"},
        {"enclconfigLogicalID: whole field, no terminator", 50, "LOGICID8"},
        {"enclconfigVendorID: zero bytes kept", 51, std::string("SIMVEND\0", 8)},
        {"enclconfigProdID", 52, "SIM-ENCLOSURE-16"},
        {"enclconfigProdRevLevel", 53, "R001"},
        {"enclconfigTypeDescr: after the last header", 59, "abcde"},
        {"eventString", 60, ""},
        {"inquiryVendorId: trailing blanks removed", 70, "SIMENC"},
        {"inquiryProductId", 71, "SIM-JBOD-12"},
        {"inquiryProductVersion", 72, "0102"},
        {"inquiryVendorInfo: non-printable removed", 73, "chassisSN42"},
        {"inquiryChassisSerialNumber: same text", 74, "chassisSN42"},
        {"inquiryChassisSKU", 75, ""},
        {"enclconfigBackplaneType", 83, ""},
        {"balmothEnclosureServiceTag", 81, ""},
    };
    expectRows(*e, texts, strOf);
    // These two attributes are checked by length alone, not by content.
    EXPECT_EQ(96, dynamic_cast<fwk::dtype::ValueAttribute*>(e->getAttribute(61))->getStrLen());
    EXPECT_EQ(16, dynamic_cast<fwk::dtype::ValueAttribute*>(e->getAttribute(62))->getStrLen());

    // Slots 2..5 of the device-id list, empty markers left out; the u16 0x0203 read little-endian.
    // Each keeps its slot number, the empty slots between them notwithstanding.
    EXPECT_EQ((std::vector<long long>{10, 0x0203}), collectionOf(*e, Enclosure::KEY_DEVICE_IDS));
    EXPECT_EQ((std::vector<long long>{2, 5}), collectionOf(*e, Enclosure::KEY_SLOT_NUMBERS));
    // Two addresses, because pathCount is 2; the remaining entries of the record's address array
    // are not listed.
    EXPECT_EQ((std::vector<long long>{0x500605B0000001FCll, 0x500605B0000001FDll}),
              collectionOf(*e, Enclosure::KEY_PATH_ADDRESSES));
    // Each tuple holds the raw status word under the first key and the status value under the
    // second. The other five groups follow the same pattern with their own keys.
    EXPECT_EQ((std::vector<std::vector<long long>>{{0x01000001, 1}, {0x05000000, 5}}),
              tuplesOf(*e, Enclosure::KEY_SLOT_STATUS, {23, 24}));
    EXPECT_EQ((std::vector<std::vector<long long>>{{0x2001, 3}}), tuplesOf(*e, Enclosure::KEY_PS_STATUS, {26, 27}));
    EXPECT_EQ((std::vector<std::vector<long long>>{{1, 1}, {4, 4}}), tuplesOf(*e, Enclosure::KEY_FAN_STATUS, {29, 30}));
    EXPECT_EQ((std::vector<std::vector<long long>>{{0x80, 3}}), tuplesOf(*e, Enclosure::KEY_TEMP_STATUS, {32, 33}));
    EXPECT_EQ((std::vector<std::vector<long long>>{{0x04000000, 1}}),
              tuplesOf(*e, Enclosure::KEY_ALARM_STATUS, {35, 36}));
    EXPECT_EQ((std::vector<std::vector<long long>>{{2, 2}}), tuplesOf(*e, Enclosure::KEY_SIM_STATUS, {38, 39}));
    EXPECT_EQ((std::vector<std::vector<long long>>{{1, 12, 0}, {2, 2, 0}, {3, 3, 1}}),
              tuplesOf(*e, Enclosure::KEY_TYPE_HEADERS, {55, 56, 57}));
    EXPECT_EQ(0, collectionOf(*e, 77).size());
    // Keys without a value.
    for (int key : {9, 16, 54, 85, 89, 92, 93, 94})
        EXPECT_EQ("<absent>", intOf(*e, key)) << key;
    // The vendor is not KLX, so building the object must not have asked the facade for module
    // strings.
    EXPECT_EQ(0, facade.esmReads);
}

TEST_F(EnclosureTest, NamesFollowTheTableRows) {
    // Built without a container, so the object starts without record values and the test adds the
    // two attributes it needs.
    Enclosure e(enclosureOid(), controller.get());
    EXPECT_EQ(92, Enclosure::numAttributes);
    EXPECT_STREQ("enclStatSlotStat", e.getAttributeName(25));  // the first of key 25's two rows
    EXPECT_STREQ("enclstatAlarmStat", e.getAttributeName(37));
    EXPECT_STREQ("enclType", e.getAttributeName(88));
    // Keys 9 and 85 are gaps in the numbering; their name is an empty string, not a null pointer.
    EXPECT_STREQ("", e.getAttributeName(9));
    EXPECT_STREQ("", e.getAttributeName(85));
    // Key 57 is added before key 47, so a lookup that went by the order of insertion would answer
    // 7 instead of 9.
    e.addAttribute(57, new fwk::dtype::IntegralValue(7));
    e.addAttribute(47, new fwk::dtype::IntegralValue(9));
    // "enclconfigSubEnclID" names keys 47 and 57: the first row wins.
    EXPECT_EQ(9, dynamic_cast<fwk::dtype::ValueAttribute*>(e.getAttributeByName("enclconfigSubEnclID"))->getIntValue());
    EXPECT_EQ(nullptr, e.getAttributeByName("enclStatAlarmStat"));
    EXPECT_EQ(nullptr, e.getAttributeByName("attribcount"));
}

TEST_F(EnclosureTest, ExtendedEntryReadsItsOwnPositions) {
    EnclosureRecords records;
    _QV_ENCL_INFO_EXT fixed;
    std::memset(&fixed, 0, sizeof fixed);
    fixed.enclDeviceId = 0x0102;
    // 259 in decimal; cut to eight bits it would read as 3. The count is reported unchanged
    // although the list has only four entries.
    fixed.numSlots = 0x0103;  // 16 bits here: more slots than the list holds
    fixed.enclIndex = 4;
    fixed.numPowerSupplies = 5;
    fixed.numSIMs = 6;
    fixed.enclType = 9;
    fixed.enclPosition = 2;
    fixed.connectorIndex = 1;
    fixed.slotOffset = 1;
    vxk::dtype::_ENCL_CONTAINER_EXT container;
    // Four ids follow the fixed part, so entrySize grows by 8 bytes. With slotOffset 1, id 7 at
    // position 0 lies before the first slot and must not appear.
    std::vector<uint8_t> bytes = extEntry(fixed, {7, 8, 0xFFFF, 9});
    // A refused entry would leave nothing worth checking, hence the assertion that ends the test.
    ASSERT_TRUE(container.enclInfo.assign(bytes.data(), bytes.size()));
    container.pdInfo = records.pd;
    container.enclConfig = records.config;
    container.enclStatus = &records.status;
    Enclosure e(enclosureOid(), controller.get(), container);
    EXPECT_EQ("258", intOf(e, 0));
    EXPECT_EQ("259", intOf(e, 2));
    EXPECT_EQ("4", intOf(e, 1));
    EXPECT_EQ("5", intOf(e, 3));
    EXPECT_EQ("6", intOf(e, 13));
    EXPECT_EQ("9", intOf(e, 88));
    EXPECT_EQ("2", intOf(e, 14));
    EXPECT_EQ("1", intOf(e, 15));
    EXPECT_EQ("1", intOf(e, 8));
    // Positions 1..3 of the entry's own list (its end cuts the 259 slots); 0xFFFF left out.
    EXPECT_EQ((std::vector<long long>{8, 9}), collectionOf(e, Enclosure::KEY_DEVICE_IDS));
    EXPECT_EQ((std::vector<long long>{1, 3}), collectionOf(e, Enclosure::KEY_SLOT_NUMBERS));
}

// Counts and lengths that come from the records never read past them.
TEST_F(EnclosureTest, RecordDerivedLengthsAreClampedToTheRecord) {
    // One set of header position, header count and text length, with the number of headers and the
    // text length that must survive the clamping.
    struct Case {
        char const* name;
        uint32_t typeHdrOffset;
        uint8_t typeCount;
        uint32_t typeTextLength;
        std::size_t headers;
        int textLength;  // -1: no value
    };
    // Headers start at 64 + typeHdrOffset in a record of 1024 bytes. For 952 that is 1016, which
    // leaves 8 bytes, or 2 of the 255 headers. With length 0xFFFFFFF0 the texts start at 68 and
    // are cut to 956 bytes; a 32-bit sum of start and length would wrap to 52 and seem to fit. In
    // the last row the start is 1020, so one header fits, and the texts after three headers would
    // begin at 1032.
    Case const cases[] = {
        {"descriptor shorter than 36: headers from byte 28", static_cast<uint32_t>(-36), 2, 3, 2, 3},
        {"start before the record: nothing read", static_cast<uint32_t>(-100), 2, 3, 0, -1},
        {"start past the record: nothing read", 2000, 2, 3, 0, -1},
        {"headers cut at the record's end", 1024 - 64 - 8, 255, 0, 2, -1},
        {"texts cut at the record's end", 0, 1, 0xFFFFFFF0u, 1, 1024 - 68},
        {"texts starting past the end", 1024 - 64 - 4, 3, 10, 1, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EnclosureRecords records;
        records.config.typeHdrOffset = c.typeHdrOffset;
        // Byte 10 of the page is the header count; the header bytes set by the constructor stay
        // where they were, since only row counts and lengths are compared.
        records.config.page[10] = c.typeCount;
        records.config.typeTextLength = c.typeTextLength;
        std::unique_ptr<Enclosure> e = legacy(records);
        EXPECT_EQ(c.headers, tuplesOf(*e, Enclosure::KEY_TYPE_HEADERS, {55}).size());
        auto* texts = dynamic_cast<fwk::dtype::ValueAttribute*>(e->getAttribute(Enclosure::KEY_TYPE_TEXTS));
        // -1 stands for a missing attribute, which keeps it apart from a text of length zero.
        EXPECT_EQ(c.textLength, texts == nullptr ? -1 : texts->getStrLen());
    }

    // Element counts far beyond the 1024-byte record: the lists stop at its end (124 elements).
    EnclosureRecords records;
    // The groups share the 124 elements in order: 100 slots, then the 24 that are left for the
    // power supplies, then none for the fans although their count says 7.
    records.status.slotCount = 100;
    records.status.psCount = 0xFFFFFFFFu;
    records.status.fanCount = 7;
    std::unique_ptr<Enclosure> e = legacy(records);
    EXPECT_EQ("4294967295", intOf(*e, 18));  // the count itself is kept
    EXPECT_EQ(100u, tuplesOf(*e, Enclosure::KEY_SLOT_STATUS, {24}).size());
    EXPECT_EQ(24u, tuplesOf(*e, Enclosure::KEY_PS_STATUS, {27}).size());
    EXPECT_EQ(0u, tuplesOf(*e, Enclosure::KEY_FAN_STATUS, {30}).size());

    // A path count above the record's four addresses.
    records.pd.pathCount = 200;
    e = legacy(records);
    EXPECT_EQ("200", intOf(*e, 67));
    // All four addresses are listed, including the two the fixture left at zero, so a zero address
    // is not treated as the end of the list.
    EXPECT_EQ(4u, collectionOf(*e, Enclosure::KEY_PATH_ADDRESSES).size());

    // No status record and all counts zero: six empty lists.
    vxk::dtype::_ENCL_CONTAINER container;
    container.enclInfo = legacyEntry();
    Enclosure empty(enclosureOid(), controller.get(), container);
    for (int key : {25, 28, 31, 34, 37, 40})
        EXPECT_EQ(0u, tuplesOf(empty, key, {}).size()) << key;
}

TEST_F(EnclosureTest, VendorRules) {
    // Balmoth: product beginning "BH"; the strings from the vendor bytes of the page.
    EnclosureRecords balmoth;
    putInquiry(balmoth.pd, "SIMENC", "BH-4000", "0001");
    uint8_t* raw = reinterpret_cast<uint8_t*>(&balmoth.config);
    // The Balmoth strings sit at fixed bytes of the whole record: the mode at 64, then texts at
    // 65, 97 and 111. They overwrite the type headers at 72, which this test does not look at.
    raw[64] = 3;
    // The field takes 32 of the 37 characters and is directly followed by the text at byte 97, so
    // a read that waited for a terminator would run on into "PART". Removing \x02 and the blank
    // leaves the 30 characters expected below.
    putText(raw + 65, 32, std::string("TYPE\x02 A-12345678901234567890123456789"));  // no terminator
    putText(raw + 97, 9, "PART-1234XYZ");  // cut to 9
    putText(raw + 111, 4, "FW01");
    std::unique_ptr<Enclosure> e = legacy(balmoth);
    EXPECT_EQ("1", intOf(*e, 76));
    EXPECT_EQ("3", intOf(*e, 87));
    EXPECT_EQ("TYPEA-123456789012345678901234", strOf(*e, 83));
    EXPECT_EQ("PART-1234", strOf(*e, 84));
    EXPECT_EQ("FW01", strOf(*e, 86));

    // KLX with another product: flagged, no module strings, no facade read.
    EnclosureRecords klx;
    putInquiry(klx.pd, "KLX", "OTHER", "0001");
    e = legacy(klx);
    EXPECT_EQ("1", intOf(*e, Enclosure::KEY_KLX));
    EXPECT_EQ("0", intOf(*e, Enclosure::KEY_KLX_QDA33));
    EXPECT_EQ("<absent>", strOf(*e, Enclosure::KEY_ESM_SERIAL));
    EXPECT_EQ(0, facade.esmReads);

    // KLX QDA3316: the module strings through the facade, whatever its status.
    putInquiry(klx.pd, "KLX", "QDA3316", "0001");
    facade.esmFru = "FRU-7";
    facade.esmSerial = "SER-9";
    // A non-zero status from the read does not keep the strings from being stored.
    facade.esmResult = 5;
    e = legacy(klx);
    EXPECT_EQ("1", intOf(*e, Enclosure::KEY_KLX_QDA33));
    // The count covers the whole test: neither the Balmoth enclosure nor the other KLX one read
    // anything, and a single call delivers all the strings.
    EXPECT_EQ(1, facade.esmReads);
    EXPECT_EQ(508u, facade.esmDevice);
    EXPECT_EQ("SER-9", strOf(*e, Enclosure::KEY_ESM_SERIAL));
    EXPECT_EQ("FRU-7", strOf(*e, Enclosure::KEY_FRU_NUMBER));
    EXPECT_EQ("", strOf(*e, Enclosure::KEY_ZONING));
}

TEST_F(EnclosureTest, OwnerMustBeTheControllerObject) {
    EnclosureRecords records;
    vxk::dtype::_ENCL_CONTAINER container;
    container.enclInfo = legacyEntry();
    container.enclStatus = &records.status;
    // The constructor takes the owner as a general system object, so the wrong kind of owner
    // compiles and is turned away only at run time, with failure code 1.
    fwk::dtype::TopLevelSystem other(textOid("plain"));
    EXPECT_EQ(1, failureCode([&] { Enclosure e(enclosureOid(), &other, container); }));
}

// ---- roll-ups over the enclosures of one controller in the repository ----

class EnclosureRollupTest : public RepositoryFixture {
protected:
    // The base class prepares the repository first, since both objects are committed to it. The
    // repository owns them; the two pointers are only borrowed and are replaced at each set-up.
    void SetUp() override {
        RepositoryFixture::SetUp();
        CommittedController made = commitController(textOid("ctl0"), 0);
        controller = made.controller;
        inventory = made.inventory;
    }
    void TearDown() override {
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        RepositoryFixture::TearDown();
    }

    // Commits one enclosure whose status record holds `groups`.
    void addEnclosure(std::vector<Elements> const& groups) {
        // A local record that is gone when this function returns, while the roll-ups run later.
        // The enclosure therefore has to take over the elements during construction.
        _VK_ENCL_STATUS_T status = statusRecord(groups);
        vxk::dtype::_ENCL_CONTAINER container;
        // The running number serves as device id and as the last part of the OID, which keeps the
        // enclosures of one controller distinct. SetUp does not reset it.
        container.enclInfo.enclDeviceId = static_cast<uint16_t>(++m_Count);
        container.enclStatus = &status;
        commitCreation(new Enclosure(computl::Util::makeOid(controller->getOID(), std::to_string(m_Count).c_str()),
                                     controller, container));
    }

    std::string rollUp(std::string (*operation)(fwk::dtype::RepositoryObject*)) {
        // Held until the result has been built, because the operation walks the repository's
        // objects. It is given the inventory object, not the controller itself.
        fwk::rep::RepositoryReadLock lock;
        return operation(inventory);
    }

    vxk::dtype::InternalController* controller = nullptr;
    vxk::dtype::Controller* inventory = nullptr;
    int m_Count = 0;
};

// "2" is the OK answer in these roll-ups, "3" means degraded and "6" error.
TEST_F(EnclosureRollupTest, NoEnclosureOrNoElementsIsOk) {
    auto const all = {&Enclosure::getEnclosureFanStatus, &Enclosure::getEnclosureAlarmstatus,
                      &Enclosure::getEnclosurePowerSupplyStatus, &Enclosure::getEnclosureTempratureSensorStatus,
                      &Enclosure::getEnclosureESMStatus};
    for (auto operation : all)
        EXPECT_EQ("2", rollUp(operation));
    // An enclosure with no groups at all must answer the same as having no enclosure.
    addEnclosure({});
    for (auto operation : all)
        EXPECT_EQ("2", rollUp(operation));
}

TEST_F(EnclosureRollupTest, GroupRules) {
    struct Case {
        char const* name;
        std::string (*operation)(fwk::dtype::RepositoryObject*);
        // Index into the order statusRecord uses: 1 power supplies, 2 fans, 3 temperature sensors,
        // 4 alarms, 5 modules.
        std::size_t group;
        std::vector<Elements> enclosures;  // one group's elements per enclosure
        std::string expected;
    };
    auto fan = &Enclosure::getEnclosureFanStatus;
    auto alarm = &Enclosure::getEnclosureAlarmstatus;
    auto ps = &Enclosure::getEnclosurePowerSupplyStatus;
    auto temp = &Enclosure::getEnclosureTempratureSensorStatus;
    auto esm = &Enclosure::getEnclosureESMStatus;
    // A fan error ends the walk through its own enclosure but does not outlast the next one: {4}
    // then {1} in another enclosure gives "2", while {4, 1} in the same enclosure gives "6".
    // Modules differ: a critical one in the first enclosure still gives "6" after a non-critical
    // one in the second. For alarms, (0x04000000 >> 25) & 3 is 2 and (0x02000000 >> 25) & 3 is 1,
    // and value 1 is OK whatever these bits say.
    Case const cases[] = {
        {"fan error, then an OK fan of the next enclosure", fan, 2, {{{0, 4}}, {{0, 1}}}, "2"},
        {"fan error, then a degraded fan of the next enclosure", fan, 2, {{{0, 4}}, {{0, 3}}}, "3"},
        {"fan error leaves only its enclosure's list", fan, 2, {{{0, 4}, {0, 1}}}, "6"},
        {"degraded fan, then an OK one: the mark stays", fan, 2, {{{0, 2}, {0, 1}}}, "3"},
        {"alarm bits 25-26 = 2: degraded", alarm, 4, {{{0x04000000, 5}}}, "3"},
        {"alarm bits 25-26 = 1: error", alarm, 4, {{{0x02000000, 5}}}, "6"},
        {"alarm value 1: OK", alarm, 4, {{{0x02000000, 1}}}, "2"},
        {"power supply bit 0x2000: degraded", ps, 1, {{{0x2000, 3}}}, "3"},
        {"power supply bit 0x2: error", ps, 1, {{{0x2, 2}}}, "6"},
        {"temperature bit 0x20: degraded", temp, 3, {{{0x20, 3}}}, "3"},
        {"temperature bit 0x10: error", temp, 3, {{{0x10, 2}}}, "6"},
        {"modules critical and non-critical: error", esm, 5, {{{0, 2}}, {{0, 3}}}, "6"},
        {"module non-critical only: degraded", esm, 5, {{{0, 3}, {0, 1}}}, "3"},
        {"module critical only: error", esm, 5, {{{0, 1}, {0, 2}}}, "6"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh repository, since enclosures left from the previous case would
        // join the roll-up. The calls stay paired with the framework's own: its set-up precedes
        // the first tear-down here, and its tear-down follows the last set-up.
        TearDown();
        SetUp();
        for (Elements const& elements : c.enclosures) {
            // All six groups exist, five of them empty, so the element lands in the wanted group
            // and the other counts are zero.
            std::vector<Elements> groups(6);
            groups[c.group] = elements;
            addEnclosure(groups);
        }
        EXPECT_EQ(c.expected, rollUp(c.operation));
    }
}

} // namespace
} // namespace vxktest
