// The configuration log's XML document from records filled here: element order and the two
// variants, the texts of the drive data, and records whose count fields exceed every capacity or
// whose document does not fit its room.

#include "cim/prov/smi13/dod/logs/ConfigLogProvider.h"
#include "tests/cim/smi13/LogTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using cim::prov::smi13::dod::logs::ConfigLogProvider;
using cim::prov::smi13::dod::logs::ConfigLogText;
using Record = ConfigLogProvider::Record;
using vxk::dtype::InternalController;

constexpr std::size_t ROOMY = 16u << 20;  // no document of these tests is cut

// make_unique value-initialises the record, and the tests rely on every field they leave alone
// reading as zero or as empty text. It is kept on the heap because its drive tables are large.
std::unique_ptr<Record> emptyRecord() { return std::make_unique<Record>(); }

template <std::size_t N>
void put(char (&field)[N], const char* text) {
    // strncpy fills the rest of the field with zeros, but a text of N characters or more leaves no
    // terminating zero. N comes from the array itself, so a plain pointer does not compile here
    // and the bound cannot disagree with the field.
    std::strncpy(field, text, N);
}

// A smaller room can be passed, but the caller then gets only the text back. Tests that need to
// know whether the document was cut build their own ConfigLogText and ask cut().
std::string full(const Record& r, std::size_t room = ROOMY) {
    ConfigLogText text(room);
    ConfigLogProvider::writeConfigLogQVXML(text, r);
    return text.text();
}

std::string reduced(const Record& r) {
    ConfigLogText text(ROOMY);
    ConfigLogProvider::writeConfigLogRombControllerXML(text, r);
    return text.text();
}

using logtest::occurrences;

// One volume and one drive, each field set, in both variants.
TEST(ConfigLogDocumentTest, ElementsInOrderInBothVariants) {
    // The controller state and the failed, predicted, degraded and offline counts are left at zero
    // on purpose: their elements must appear with the value 0, not be dropped.
    auto r = emptyRecord();
    put(r->productName, "Sim RAID 8i");
    put(r->serialNumber, "SIM1");
    r->flashSize = 16;
    r->nvramSize = 32;
    r->memorySize = 512;
    put(r->patrolReadState, "READY");
    put(r->patrolReadConfig, "AUTO");
    r->patrolReadRate = 30;
    put(r->reconstructionState, "ENABLED");
    r->reconstructionRate = 40;
    r->imageCount = 1;
    put(r->images[0].imageName, "APP");
    put(r->images[0].imageVersion, "2.130");
    put(r->images[0].imageBuildDate, "Jan 10 2024");
    put(r->batteryStatus, "READY");
    r->batteryTemp = 28;
    r->pdCount = 1;
    r->ldCount = 1;
    put(r->ldData[0].name, "db");
    r->ldData[0].lun = 3;
    put(r->ldData[0].raidLevel, "10");
    r->ldData[0].stripeSize = 65536;
    r->ldData[0].sizeMB = 1024;
    put(r->ldData[0].state, "OPTIMAL");
    put(r->ldData[0].hotSpare, "GLOBAL");
    r->ldData[0].cachePolicyCount = 3;
    put(r->ldData[0].cachePolicy[0], "No Read Ahead");
    put(r->ldData[0].cachePolicy[1], "Write Back");
    put(r->ldData[0].cachePolicy[2], "Direct IO");
    r->ldData[0].diskCount = 4;
    auto& pd = r->pdData[0];
    // Starting at byte 8, the 28 bytes are 8 of vendor, 16 of product and 4 of revision, padded
    // with blanks. The expected text keeps that padding, so the blanks in this literal matter. The
    // bytes after them stay zero, which gives the empty vendor specific text.
    std::memcpy(pd.inquiryData + 8, "SIMDISK SIM-HDD         A001", 28);
    pd.deviceId = 7;
    pd.seqNum = 2;
    pd.enclosureId = 252;
    pd.sasAddressCount = 1;
    put(pd.sasAddress[0], "5000C50000000007");
    put(pd.linkSpeed, "6.0GB/S");
    put(pd.interfaceType, "SAS");
    put(pd.state, "ONLINE");
    put(pd.arrayText, "0");
    // The record counts blocks while the document gives MiB: 2048 blocks of 512 bytes are 1 MiB,
    // hence RAW_SIZE 1 below.
    pd.rawSize = 2048;

    // The VPD data was not set, yet all of its 64 zero bytes are dumped, at four characters a
    // byte: 256 characters.
    std::string const vpd = [] {
        std::string t;
        for (int i = 0; i < 64; ++i)
            t += "00  ";
        return t;
    }();
    // Both variants write a drive in the same way, so one expected text serves both comparisons.
    std::string const drive =
        "<PHYSICAL_DRIVE><INQUIRY>Vendor ID: SIMDISK , Product ID: SIM-HDD         , Product Revision Level: A001, "
        "Vendor Specific Info: </INQUIRY><VPD83>" + vpd + "</VPD83><ID>7</ID><SEQ>2</SEQ><ENCLOSURE_ID>252</ENCLOSURE_ID>"
        "<WWN>5000C50000000007</WWN><LINK_SPEED>6.0GB/S</LINK_SPEED><INTERFACE>SAS</INTERFACE><STATE>ONLINE</STATE>"
        "<ARRAY>0</ARRAY><RAW_SIZE>1</RAW_SIZE></PHYSICAL_DRIVE>";
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CONTROLLER><PRODUCT_NAME>Sim RAID 8i</PRODUCT_NAME>"
              "<SERIAL_NUMBER>SIM1</SERIAL_NUMBER><FLASH_SIZE>16</FLASH_SIZE><NVRAM_SIZE>32</NVRAM_SIZE>"
              "<MEMORY_SIZE>512</MEMORY_SIZE><PATROL_READ_STATE>READY</PATROL_READ_STATE>"
              "<PATROL_READ_CONFIG>AUTO</PATROL_READ_CONFIG><PATROL_READ_RATE>30</PATROL_READ_RATE>"
              "<RECONSTRUCTION_STATE>ENABLED</RECONSTRUCTION_STATE><RECONSTRUCTION_RATE>40</RECONSTRUCTION_RATE>"
              "<IMAGE><NAME>APP</NAME><VERSION>2.130</VERSION><BUILD_DATE>Jan 10 2024</BUILD_DATE></IMAGE>"
              "<CTRL_STATE>0</CTRL_STATE><BATTERY_STATUS>READY</BATTERY_STATUS><BATTERY_TEMP>28</BATTERY_TEMP>"
              "<PD_COUNT>1</PD_COUNT><PD_FAILED>0</PD_FAILED><PD_PREDICTED_FAULURE>0</PD_PREDICTED_FAULURE>"
              "<LD_COUNT>1</LD_COUNT><LD_DEGRADED>0</LD_DEGRADED><LD_OFFLINE>0</LD_OFFLINE>"
              "<LOGICAL_DRIVE><NAME>db</NAME><LUN>3</LUN><RAID>10</RAID><STRIPE>65536</STRIPE><SIZE>1024</SIZE>"
              "<STATE>OPTIMAL</STATE><HOT_SPARE>GLOBAL</HOT_SPARE><CACHE_POLICY>No Read Ahead</CACHE_POLICY>"
              "<CACHE_POLICY>Write Back</CACHE_POLICY><CACHE_POLICY>Direct IO</CACHE_POLICY>"
              "<DISK_COUNT>4</DISK_COUNT></LOGICAL_DRIVE>" + drive + "</CONTROLLER>",
              full(*r));
    // The reduced variant leaves out the flash and memory sizes, the patrol read, reconstruction
    // and battery elements, the build date of an image, and the name and cache policies of a
    // logical drive. The elements that remain keep their order.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CONTROLLER><PRODUCT_NAME>Sim RAID 8i</PRODUCT_NAME>"
              "<SERIAL_NUMBER>SIM1</SERIAL_NUMBER><NVRAM_SIZE>32</NVRAM_SIZE>"
              "<IMAGE><NAME>APP</NAME><VERSION>2.130</VERSION></IMAGE><CTRL_STATE>0</CTRL_STATE>"
              "<PD_COUNT>1</PD_COUNT><PD_FAILED>0</PD_FAILED><PD_PREDICTED_FAULURE>0</PD_PREDICTED_FAULURE>"
              "<LD_COUNT>1</LD_COUNT><LD_DEGRADED>0</LD_DEGRADED><LD_OFFLINE>0</LD_OFFLINE>"
              "<LOGICAL_DRIVE><LUN>3</LUN><RAID>10</RAID><STRIPE>65536</STRIPE><SIZE>1024</SIZE>"
              "<STATE>OPTIMAL</STATE><HOT_SPARE>GLOBAL</HOT_SPARE><DISK_COUNT>4</DISK_COUNT></LOGICAL_DRIVE>" +
                  drive + "</CONTROLLER>",
              reduced(*r));
}

TEST(ConfigLogDocumentTest, EmptyControllerAndEmptyLists) {
    auto r = emptyRecord();
    std::string const doc = full(*r);
    // The closing tag directly after LD_OFFLINE shows that empty drive lists add nothing at all,
    // not even an empty element.
    EXPECT_NE(std::string::npos, doc.find("<LD_OFFLINE>0</LD_OFFLINE></CONTROLLER>"));
    EXPECT_EQ(0u, occurrences(doc, "<LOGICAL_DRIVE>"));
    EXPECT_EQ(0u, occurrences(doc, "<PHYSICAL_DRIVE>"));
    EXPECT_NE(std::string::npos, doc.find("<PRODUCT_NAME></PRODUCT_NAME>"));

    // No cache policy and no SAS address: one empty element each.
    r->ldCount = 1;
    r->pdCount = 1;
    std::string const lists = full(*r);
    EXPECT_EQ(1u, occurrences(lists, "<CACHE_POLICY></CACHE_POLICY>"));
    EXPECT_EQ(1u, occurrences(lists, "<WWN></WWN>"));
}

TEST(ConfigLogDocumentTest, FieldsEndAtTheirFirstZeroOrTheirEnd) {
    auto r = emptyRecord();
    // The field holds 80 characters and no zero, so the writer has to stop at the field's size.
    // Reading on to the next zero would take in whatever follows the field.
    std::memset(r->productName, 'P', sizeof r->productName);  // no terminating zero
    // Six bytes are the five characters and their terminating zero.
    std::memcpy(r->serialNumber, "A&B<C", 6);                 // written as it stands
    r->pdCount = 1;
    // Seven bytes copy the zero and the letters after it. DEF must not show up in the product, and
    // the revision, which begins 16 bytes further on, stays empty.
    std::memcpy(r->pdData[0].inquiryData + 16, "ABC\0DEF", 7);  // a product field cut after three letters
    std::string const doc = full(*r);
    EXPECT_NE(std::string::npos, doc.find("<PRODUCT_NAME>" + std::string(80, 'P') + "</PRODUCT_NAME>"));
    EXPECT_NE(std::string::npos, doc.find("<SERIAL_NUMBER>A&B<C</SERIAL_NUMBER>"));
    EXPECT_NE(std::string::npos, doc.find("Product ID: ABC, Product Revision Level: , "));

    unsigned char bytes[3] = {0x00, 0xAB, 0xFF};
    EXPECT_EQ("00  AB  FF  ", ConfigLogProvider::HexDump(bytes, 3));
    // A null pointer gives an empty text even with a length of 3.
    EXPECT_EQ("", ConfigLogProvider::HexDump(nullptr, 3));

    struct Row {
        unsigned long long blocks;
        // Blocks are divided by 2048 and rounded down: 2047 gives 0 and 2048 gives 1. 2^31 blocks
        // give 2^20 = 1048576, a row that would go wrong if the block count passed through a
        // signed 32-bit integer.
        const char* mib;
    } const sizes[] = {{2047, "0"}, {2048, "1"}, {1ULL << 31, "1048576"}, {0, "0"}};
    for (auto const& row : sizes) {
        SCOPED_TRACE(row.blocks);
        r->pdData[0].rawSize = row.blocks;
        EXPECT_NE(std::string::npos, full(*r).find(std::string("<RAW_SIZE>") + row.mib + "</RAW_SIZE>"));
    }
}

// Counts above what a record holds write the entries up to its room, and read nothing past it.
TEST(ConfigLogDocumentTest, CountsAboveEveryCapacityWriteTheEntriesUpToIt) {
    auto r = emptyRecord();
    r->imageCount = 20;
    r->ldCount = 300;
    r->pdCount = 65535;
    for (auto& ld : r->ldData)
        ld.cachePolicyCount = 9;
    for (auto& pd : r->pdData)
        pd.sasAddressCount = 200;
    // The markers sit in high slots of their arrays, so finding them shows that the limit does not
    // drop entries that are really there.
    put(r->images[7].imageName, "LAST");
    put(r->ldData[0].cachePolicy[6], "seventh");
    put(r->pdData[255].sasAddress[3], "FOURTH");
    for (std::string const& doc : {full(*r), reduced(*r)}) {
        EXPECT_EQ(std::size_t(InternalController::CONFIGLOG_IMAGES), occurrences(doc, "<IMAGE>"));
        EXPECT_EQ(std::size_t(InternalController::CONFIGLOG_MAX_LDS), occurrences(doc, "<LOGICAL_DRIVE>"));
        EXPECT_EQ(std::size_t(InternalController::CONFIGLOG_MAX_PDS), occurrences(doc, "<PHYSICAL_DRIVE>"));
        // Both limits apply together: four addresses for each of 256 drives, 1024 WWN elements in
        // all.
        EXPECT_EQ(std::size_t(InternalController::CONFIGLOG_MAX_PDS * InternalController::CONFIGLOG_SAS_ADDRESSES),
                  occurrences(doc, "<WWN>"));
        EXPECT_NE(std::string::npos, doc.find("<NAME>LAST</NAME>"));
        // LINK_SPEED right behind the marker shows that the fourth address is the last one written
        // for its drive.
        std::string::size_type const fourth = doc.find("<WWN>FOURTH</WWN><LINK_SPEED>");
        ASSERT_NE(std::string::npos, fourth);  // in the last drive entry
        EXPECT_EQ(0u, occurrences(doc.substr(fourth), "<PHYSICAL_DRIVE>"));
    }
    // Only the full variant has cache policies, so they are checked outside the loop.
    std::string const doc = full(*r);
    EXPECT_EQ(std::size_t(InternalController::CONFIGLOG_MAX_LDS * InternalController::CONFIGLOG_CACHE_TEXTS),
              occurrences(doc, "<CACHE_POLICY>"));
    EXPECT_NE(std::string::npos, doc.find("<CACHE_POLICY>seventh</CACHE_POLICY><DISK_COUNT>"));
}

// Whether every element of a document (its values hold no "<") is closed, in order, and the
// document is one CONTROLLER element after the declaration.
bool wellFormed(const std::string& document) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    std::string const head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (document.rfind(head, 0) != 0)
        return false;
    // Names of the elements still open, innermost last. A closing tag must match the last one.
    std::vector<std::string> open;
    for (std::size_t at = document.find('<', head.size()); at != std::string::npos; at = document.find('<', at + 1)) {
        std::size_t const end = document.find('>', at);
        if (end == std::string::npos)
            return false;
        bool const closing = document[at + 1] == '/';
        // For "</ID>" the name starts 2 characters in and is 4 - 0 - 2 = 2 long; for "<ID>" it
        // starts 1 in and is 3 - 0 - 1 = 2 long.
        std::string const name = document.substr(at + (closing ? 2 : 1), end - at - (closing ? 2 : 1));
        if (!closing) {
            // With nothing open, an element may start only right behind the declaration.
            if (open.empty() && at != head.size())
                return false;  // a second root
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return false;
        } else {
            open.pop_back();
        }
    }
    // A declaration with no element after it passes too. The room of 60 below depends on that.
    return open.empty();
}

// A document larger than its room ends with the last element that fitted, the elements then open
// closed after it, and says so; the room is never exceeded, at whatever piece the room ends.
TEST(ConfigLogDocumentTest, ADocumentLargerThanItsRoomIsCutAtAnElementAndStaysWellFormed) {
    auto r = emptyRecord();
    r->pdCount = 200;  // about 700 bytes a drive
    ConfigLogText text(ConfigLogProvider::MAX_LOG_SIZE - 1);
    ConfigLogProvider::writeConfigLogQVXML(text, *r);
    EXPECT_TRUE(text.cut());
    EXPECT_LE(text.text().size(), ConfigLogProvider::MAX_LOG_SIZE - 1);
    // The lower bound shows that the cut gives up no more than about one drive's worth of room.
    EXPECT_GT(text.text().size(), ConfigLogProvider::MAX_LOG_SIZE - 1000);
    EXPECT_TRUE(wellFormed(text.text())) << text.text().substr(text.text().size() - 300);
    EXPECT_EQ("</PHYSICAL_DRIVE></CONTROLLER>", text.text().substr(text.text().size() - 30));
    // Every room from the declaration's to the whole document's.
    std::size_t const whole = full(*r).size();
    // The declaration takes 38 bytes and an empty CONTROLLER element 25, together 63: a room of 60
    // holds the declaration alone, while 64 just holds the root as well. The last three rooms lie
    // around the 13 bytes of the closing root tag, where everything fits except the end.
    for (std::size_t room : {std::size_t(60), std::size_t(64), std::size_t(200), std::size_t(777), std::size_t(1500),
                             whole - 14, whole - 13, whole - 1}) {
        SCOPED_TRACE(room);
        ConfigLogText cut(room);
        ConfigLogProvider::writeConfigLogQVXML(cut, *r);
        EXPECT_TRUE(cut.cut());
        EXPECT_LE(cut.text().size(), room);
        EXPECT_TRUE(wellFormed(cut.text())) << cut.text();
    }

    // About 80 times 700 bytes, some 56000, stays below the limit. The text must then equal the
    // one written with ample room, byte for byte.
    r->pdCount = 80;
    ConfigLogText fits(ConfigLogProvider::MAX_LOG_SIZE - 1);
    ConfigLogProvider::writeConfigLogQVXML(fits, *r);
    EXPECT_FALSE(fits.cut());
    EXPECT_EQ(full(*r), fits.text());
}

} // namespace
