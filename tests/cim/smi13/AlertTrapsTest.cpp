// The trap description reader and the SNMP trap mapping of the alert indication provider: trap
// files the tests write (complete, cut, CR LF, odd values, misplaced or missing keys), and 268-byte
// event records built from the card library's record layout, mapped to variables and
// "IndicationOIDs" for both controller lines. Out-of-range numbers in the files and the records
// stay within the arrays.

#include "cim/prov/smi13/dod/indications/DodAlertIndicationProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cim::adap::CimValue;
using cim::prov::smi13::dod::indications::CEventInfo;
using cim::prov::smi13::dod::indications::DodAlertIndicationProvider;
using cim::prov::smi13::dod::indications::Trap;
using cim::prov::smi13::dod::indications::TrapAttrb;

using Provider = DodAlertIndicationProvider;

// A variable section.
std::string attrbSection(int n, const std::string& oid, const std::string& type, const std::string& name) {
    return "[TRAPATTRB_" + std::to_string(n) + "]\nOID=" + oid + "\nDATA_TYPE=" + type + "\nNAME=" + name + "\n";
}

// A trap section with its variable numbers.
std::string trapSection(int i, const std::string& code, const std::vector<int>& attrbs, const std::string& name = "") {
    std::string s = "[TRAP_" + std::to_string(i) + "]\nENTRY_OID=7\nTRAP_ID=" + std::to_string(100 + i) +
                    "\nNO_OF_ATTRBS=" + std::to_string(attrbs.size()) + "\nCODE=" + code +
                    "\nNAME=" + (name.empty() ? "trap" + std::to_string(i) : name) + "\n";
    for (std::size_t j = 0; j < attrbs.size(); ++j)
        s += "ATTRB_" + std::to_string(j + 1) + "=" + std::to_string(attrbs[j]) + "\n";
    return s;
}

// Six variables 0 to 5 (5 numeric, the others text) and the given traps.
std::string trapFile(const std::string& traps, int trapCount, int attrbCount = 6) {
    std::string s = "NO_OF_TRAP_ATTRB=" + std::to_string(attrbCount) + "\nNO_OF_TRAPS=" + std::to_string(trapCount) + "\n";
    for (int n = 0; n < attrbCount; ++n)
        s += attrbSection(n, "1." + std::to_string(n), n == 5 ? "2" : "1", "var" + std::to_string(n));
    return s + traps;
}

std::vector<std::string> keysOf(const std::map<std::string, Trap*>& pool) {
    std::vector<std::string> keys;
    for (auto const& entry : pool)
        keys.push_back(entry.first);
    return keys;
}

class AlertTrapsTest : public ::testing::Test {
protected:
    void SetUp() override { Provider::resetTrapPoolsForTesting(); }
    void TearDown() override { Provider::resetTrapPoolsForTesting(); }
    static void read(const std::string& text, bool ir = false) {
        std::istringstream file(text);
        Provider::readTrapDescriptions(file, ir);
    }
};

TEST_F(AlertTrapsTest, ReaderStoresTheCompleteSectionsOfATrapFile) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t attrbs;
        std::vector<std::string> traps;
    } const rows[] = {
        {"complete, closed by [END]", trapFile(trapSection(1, "71", {0}) + trapSection(2, "72", {1}) + "[END]\n", 2), 6,
         {"71", "72"}},
        {"no [END]: the last trap is not stored", trapFile(trapSection(1, "71", {0}) + trapSection(2, "72", {1}), 2), 6,
         {"71"}},
        {"CR LF lines keep the carriage return",
         "NO_OF_TRAP_ATTRB=1\r\nNO_OF_TRAPS=1\r\n[TRAPATTRB_0]\r\nOID=1.0\r\nDATA_TYPE=2\r\nNAME=v\r\n"
         "[TRAP_1]\r\nENTRY_OID=7\r\nTRAP_ID=1\r\nNO_OF_ATTRBS=0\r\nCODE=71\r\nNAME=t\r\n[END]\r\n",
         1, {"71\r"}},
        {"a blank after the separator stays in the code", trapFile(trapSection(1, " 71", {}) + "[END]\n", 1), 6, {" 71"}},
        {"two traps of one code: the later section wins",
         trapFile(trapSection(1, "71", {0}, "first") + trapSection(2, "71", {1}, "second") + "[END]\n", 2), 6, {"71"}},
        {"a variable without NAME takes a later one and reading stops",
         "NO_OF_TRAP_ATTRB=2\nNO_OF_TRAPS=1\n[TRAPATTRB_0]\nOID=1.0\nDATA_TYPE=1\n[TRAPATTRB_1]\nOID=1.1\n"
         "DATA_TYPE=1\nNAME=v1\n" + trapSection(1, "71", {0}) + "[END]\n",
         1, {}},
        {"no counts: nothing is read", attrbSection(0, "1.0", "1", "v") + trapSection(1, "71", {0}) + "[END]\n", 0, {}},
        {"an empty file", "", 0, {}},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        Provider::resetTrapPoolsForTesting();
        read(r.text);
        EXPECT_EQ(r.attrbs, Provider::trapAttrbPool.size());
        EXPECT_EQ(r.traps, keysOf(Provider::trapPool));
        EXPECT_TRUE(Provider::trapPoolforIr.empty());
    }
    // The later of two traps with one code is the one kept.
    Provider::resetTrapPoolsForTesting();
    read(rows[4].text);
    ASSERT_EQ(1u, Provider::trapPool.count("71"));
    EXPECT_EQ("second", Provider::trapPool.at("71")->name);
}

TEST_F(AlertTrapsTest, TrapsHoldCopiesOfTheirVariablesInTheOrderOfTheirLines) {
    read(trapFile(trapSection(1, "71", {3, 0}) +
                      // ATTRB lines before NO_OF_ATTRBS list nothing; a number naming no section
                      // adds nothing; a key at the line's end has an empty value.
                      "[TRAP_2]\nATTRB_1=1\nNO_OF_ATTRBS=1\nCODE=72\nNAME\n"
                      "[TRAP_3]\nNO_OF_ATTRBS=2\nATTRB_1=40\nATTRB_2=2\nCODE=73\n[END]\n",
                  3));
    ASSERT_EQ((std::vector<std::string>{"71", "72", "73"}), keysOf(Provider::trapPool));
    Trap const& first = *Provider::trapPool.at("71");
    ASSERT_EQ(2u, first.attrbList.size());
    EXPECT_EQ("1.3", first.attrbList.front().getOID());
    EXPECT_EQ(4, first.attrbList.front().getPosAttrb());
    EXPECT_EQ("1.0", first.attrbList.back().getOID());
    EXPECT_EQ(1, first.attrbList.back().getPosAttrb());
    EXPECT_EQ("7", first.entryOid);
    EXPECT_EQ("101", first.trapId);
    EXPECT_TRUE(Provider::trapPool.at("72")->attrbList.empty());
    EXPECT_EQ("", Provider::trapPool.at("72")->name);
    ASSERT_EQ(1u, Provider::trapPool.at("73")->attrbList.size());
    EXPECT_EQ("1.2", Provider::trapPool.at("73")->attrbList.front().getOID());

    // The fixed integrated-RAID positions: exact names only.
    TrapAttrb::populateAttrbPosMap();
    EXPECT_EQ(41u, TrapAttrb::attrbPosMap.size());
    EXPECT_EQ(13, TrapAttrb().getAttrbPosfromMap("pdSlotNo"));
    EXPECT_EQ(-1, TrapAttrb().getAttrbPosfromMap("pdslotno"));
    EXPECT_EQ(41, TrapAttrb().getAttrbPosfromMap("ThresholdTemp"));
}

// Counts and numbers of any size are read within the int range, and a trap's variables in one pass
// over each line: a NO_OF_ATTRBS of sixteen digits (read by atoi it asked for 1,249,946,278 rounds
// of each line) lists what the lines hold, at once.
TEST_F(AlertTrapsTest, NumbersOfAnySizeAreReadWithinTheirBounds) {
    read(trapFile("[TRAP_1]\nNO_OF_ATTRBS=6666666666666662\nATTRB_2=3\nATTRB_1=0\nATTRB_1=5 ATTRB_2147483647=4 ATTRB_2147483648=1\n"
                  "ATTRB_01=2\nCODE=71\nNAME=big\n"
                  "[TRAP_2]\nNO_OF_ATTRBS=-99999999999999999999\nATTRB_1=1\nCODE=72\n"
                  "[TRAP_3]\nNO_OF_ATTRBS=2\nATTRB_1=99999999999999999999\nATTRB_2=-99999999999999999999\nCODE=73\n"
                  "[END]\n",
                  3));
    ASSERT_EQ((std::vector<std::string>{"71", "72", "73"}), keysOf(Provider::trapPool));
    Trap const& big = *Provider::trapPool.at("71");
    EXPECT_EQ(INT_MAX, big.noOfAttrbs);
    // In the order of the lines: variable 3 (ATTRB_2), variable 0 (ATTRB_1), then the next line's
    // ATTRB_1 (5) and ATTRB_2147483647 (4), the last the count reaches; "ATTRB_01" names none.
    std::vector<std::string> oids;
    for (TrapAttrb const& attrb : big.attrbList)
        oids.push_back(attrb.getOID());
    EXPECT_EQ((std::vector<std::string>{"1.3", "1.0", "1.5", "1.4"}), oids);
    EXPECT_EQ(INT_MIN, Provider::trapPool.at("72")->noOfAttrbs);
    EXPECT_TRUE(Provider::trapPool.at("72")->attrbList.empty());
    // Numbers beyond the int range name no variable section.
    EXPECT_TRUE(Provider::trapPool.at("73")->attrbList.empty());

    // The counts of the head too: the one variable section is read, and the search for a second
    // one ends with the text.
    Provider::resetTrapPoolsForTesting();
    read("NO_OF_TRAP_ATTRB=99999999999999999999\nNO_OF_TRAPS=18446744073709551617\n" +
         attrbSection(0, "1.0", "99999999999999999999", "v") + trapSection(1, "71", {0}) + "[END]\n");
    EXPECT_EQ(1u, Provider::trapAttrbPool.size());
    EXPECT_TRUE(Provider::trapPool.empty());
}

// ---- the event record ----

_VK_EVENT_DETAIL_T eventRecord(uint32_t ctrlId, uint32_t code, std::vector<uint8_t> args = {}) {
    _VK_EVENT_DETAIL_T record;
    std::memset(&record, 0, sizeof record);
    record.ctrlId = ctrlId;
    record.evtDetail.code = code;
    record.evtDetail.classLocale = qvEvtClassLocale(2, 0x20);
    if (!args.empty())
        std::memcpy(record.evtDetail.args, args.data(), std::min(args.size(), sizeof record.evtDetail.args));
    std::strcpy(record.evtDetail.description, "what happened");
    return record;
}

CEventInfo mapped(const _VK_EVENT_DETAIL_T& record, int* result = nullptr) {
    CEventInfo info;
    std::memset(&info, 0, sizeof info);
    int const r = Provider::processEventSNMPTrap(&record, info);
    if (result != nullptr)
        *result = r;
    return info;
}

// "name=value" of each filled variable (the value as text or number by `numeric`).
std::string var(const CEventInfo& info, int i, bool numeric) {
    return std::string(info.m_pTrapVars[i].szVarName) + "=" +
           (numeric ? std::to_string(info.m_pTrapVars[i].valInInt) : std::string(info.m_pTrapVars[i].szValue));
}

TEST_F(AlertTrapsTest, EventRecordsBecomeTheirCodesVariables) {
    // 113: CDB bytes 12 AB (count 2 at arg 4) and sense bytes 01 02 03 (count 3 at arg 5).
    std::vector<uint8_t> args(96, 0);
    args[0] = 9;
    args[2] = 1;
    args[3] = 4;
    args[4] = 2;
    args[5] = 3;
    args[8] = 0x12;
    args[9] = 0xAB;
    args[24] = 1;
    args[25] = 2;
    args[26] = 3;
    int result = 1;
    CEventInfo info = mapped(eventRecord(0, 113, args), &result);
    EXPECT_EQ(0, result);
    ASSERT_EQ(6, info.m_NumTrapVars);
    EXPECT_EQ("atAdpNumber=0", var(info, 0, true));
    EXPECT_EQ("pdID=9", var(info, 1, true));
    EXPECT_EQ("pdEncIndex=1", var(info, 2, true));
    EXPECT_EQ("pdSlotNo=4", var(info, 3, true));
    EXPECT_EQ("pdCDBData=12AB", var(info, 4, false));
    EXPECT_EQ("pdSenceData=010203", var(info, 5, false));
    EXPECT_STREQ("what happened", info.m_szDescription);
    EXPECT_EQ(2, info.m_Class);
    EXPECT_EQ(0x20u, info.m_Locale);

    // Counts beyond the record's 16 CDB and 64 sense bytes read no further.
    args[4] = 200;
    args[5] = 255;
    info = mapped(eventRecord(0, 113, args));
    EXPECT_EQ(32u, std::strlen(info.m_pTrapVars[4].szValue));
    EXPECT_EQ(128u, std::strlen(info.m_pTrapVars[5].szValue));

    // 288: two SAS addresses.
    std::vector<uint8_t> sas(96, 0);
    uint64_t const a = 0x5000C50012345678ull, b = 0x5000C5001234567Aull;
    std::memcpy(&sas[8], &a, 8);
    std::memcpy(&sas[16], &b, 8);
    info = mapped(eventRecord(0, 288, sas));
    ASSERT_EQ(6, info.m_NumTrapVars);
    EXPECT_EQ("pdSASId=5000C50012345678, 5000C5001234567A", var(info, 5, false));

    // 46: the third variable by family.
    std::vector<uint8_t> remote(96, 0);
    remote[3] = 1;
    EXPECT_EQ("isRemote=1", var(mapped(eventRecord(0, 46, remote)), 2, true));
    EXPECT_EQ("vdSeq=1", var(mapped(eventRecord(0x02000000, 46, remote)), 2, true));

    // 65531: the adapter is the id without its top byte.
    EXPECT_EQ("atAdpNumber=42", var(mapped(eventRecord(0x0100002A, 65531)), 0, true));

    // 21: a text without its zero ends at the argument area's end.
    info = mapped(eventRecord(0, 21, std::vector<uint8_t>(96, 'x')));
    EXPECT_EQ("atFlashImageName=" + std::string(96, 'x'), var(info, 0, false));

    // 600: no trap; the common fields are filled, the count stays.
    info.m_NumTrapVars = 5;
    _VK_EVENT_DETAIL_T const unknown = eventRecord(7, 600);
    EXPECT_EQ(-1, Provider::processEventSNMPTrap(&unknown, info));
    EXPECT_EQ(5, info.m_NumTrapVars);
    EXPECT_EQ(600u, info.m_EvtCode);
    EXPECT_EQ(7u, info.m_CtrlId);
    // A record that carries a failure status: returned, nothing filled.
    _VK_EVENT_DETAIL_T failed = eventRecord(7, 4);
    failed.status = 0x21;
    info = mapped(failed, &result);
    EXPECT_EQ(0x21, result);
    EXPECT_EQ(0u, info.m_CtrlId);
}

// ---- the mapping ----

TEST_F(AlertTrapsTest, MainLineMapsVariablesAndIndicationOidsByTheFilesPositions) {
    cim::adap::CimPropertyMap properties;
    CEventInfo info = mapped(eventRecord(0, 4));  // one variable, atAdpNumber
    // No trap description: -1 and the map unchanged.
    EXPECT_EQ(-1, Provider::handleSNMPTrap(properties, &info));
    EXPECT_TRUE(properties.empty());

    // Code 4 is trap "4" with variables 5 and 0; the record fills one.
    read(trapFile(trapSection(1, "4", {5, 0}) + "[END]\n", 1, 6));
    ASSERT_EQ(0, Provider::handleSNMPTrap(properties, &info));
    std::vector<std::string> oids = properties.at("IndicationOIDs").getValueCollection();
    ASSERT_EQ(42u, oids.size());
    EXPECT_EQ("1.3.6.1.4.1.32473.4.7.0.101", oids[0]);
    EXPECT_EQ("1.3.6.1.4.1.32473.4.1.0", oids[1]);
    EXPECT_EQ("1.3.6.1.4.1.32473.4.1.5", oids[6]);
    for (std::size_t i = 2; i < oids.size(); ++i) {
        if (i != 6) {
            EXPECT_EQ("-1", oids[i]) << i;
        }
    }
    // The first listed variable (section 5, numeric) takes the record's first variable.
    EXPECT_EQ("0", properties.at("atAdpNumber").getValue());
    EXPECT_EQ(cim::adap::UINT8, properties.at("atAdpNumber").getType());
    // A property already in the map keeps its value.
    properties.clear();
    properties["atAdpNumber"] = CimValue("kept", cim::adap::STRING);
    ASSERT_EQ(0, Provider::handleSNMPTrap(properties, &info));
    EXPECT_EQ("kept", properties.at("atAdpNumber").getValue());

    // A code without a trap: a null "IndicationOIDs".
    properties.clear();
    CEventInfo other = mapped(eventRecord(0, 7));
    ASSERT_EQ(0, Provider::handleSNMPTrap(properties, &other));
    EXPECT_TRUE(properties.at("IndicationOIDs").isNul());
}

TEST_F(AlertTrapsTest, OutOfRangeNumbersStayWithinTheArrays) {
    // Variable 45 points beyond "IndicationOIDs"; the trap lists more variables than the record
    // filled (code 0x71 = 113 fills six; here seven are listed, the last twice over the seven).
    std::string text = "NO_OF_TRAP_ATTRB=46\nNO_OF_TRAPS=1\n";
    for (int n = 0; n < 46; ++n)
        text += attrbSection(n, "1." + std::to_string(n), "1", "v" + std::to_string(n));
    text += trapSection(1, "71", {45, 1, 2, 3, 4, 5, 6, 7, 8}) + "[END]\n";
    read(text);
    cim::adap::CimPropertyMap properties;
    CEventInfo info = mapped(eventRecord(0, 113, std::vector<uint8_t>(96, 0)));
    ASSERT_EQ(0, Provider::handleSNMPTrap(properties, &info));
    std::vector<std::string> const oids = properties.at("IndicationOIDs").getValueCollection();
    ASSERT_EQ(42u, oids.size());
    EXPECT_EQ("1.3.6.1.4.1.32473.4.1.8", oids[9]);
    // Six variables of the record plus IndicationOIDs, nothing read past them.
    EXPECT_EQ(7u, properties.size());
}

TEST_F(AlertTrapsTest, IntegratedRaidLineTakesTheFixedPositions) {
    read("NO_OF_TRAP_ATTRB=2\nNO_OF_TRAPS=2\n" + attrbSection(0, "2.0", "2", "a") + attrbSection(1, "2.1", "2", "b") +
             trapSection(1, "fff2", {0, 1, 1, 1}) + trapSection(2, "4", {0}) + "[END]\n",
         true);
    EXPECT_TRUE(Provider::trapPool.empty());
    cim::adap::CimPropertyMap properties;
    // 65522: atAdpNumber, pdID, pdEncIndex, pdSlotNo.
    std::vector<uint8_t> args(96, 0);
    args[7] = 3;
    CEventInfo info = mapped(eventRecord(0x02000005, 65522, args));
    ASSERT_EQ(0, Provider::handleSNMPTrapforIr(properties, &info));
    std::vector<std::string> const oids = properties.at("IndicationOIDs").getValueCollection();
    ASSERT_EQ(42u, oids.size());
    EXPECT_EQ("1.3.6.1.4.1.32473.5.7.0.101", oids[0]);
    EXPECT_EQ("1.3.6.1.4.1.32473.5.2.0", oids[1]);   // atAdpNumber
    EXPECT_EQ("1.3.6.1.4.1.32473.5.2.1", oids[11]);  // pdID
    EXPECT_EQ("1.3.6.1.4.1.32473.5.2.1", oids[12]);  // pdEncIndex
    EXPECT_EQ("1.3.6.1.4.1.32473.5.2.1", oids[13]);  // pdSlotNo
    EXPECT_EQ("5", properties.at("atAdpNumber").getValue());
    EXPECT_EQ("3", properties.at("pdSlotNo").getValue());

    // A variable name without a fixed position: -1, no "IndicationOIDs", earlier ones stay.
    properties.clear();
    CEventInfo odd = mapped(eventRecord(0x02000005, 4));
    std::strcpy(odd.m_pTrapVars[0].szVarName, "noSuchName");
    EXPECT_EQ(-1, Provider::handleSNMPTrapforIr(properties, &odd));
    EXPECT_EQ(0u, properties.count("IndicationOIDs"));
}

} // namespace

namespace {

using cim::prov::smi13::dod::indications::VxkQelaEvent;

TEST(AlertRecordsTest, TextBuiltEventsAndTheSmallTranslations) {
    // Five fields: nothing taken.
    VxkQelaEvent five("12;20240101000000.000000+000;201;a;b");
    EXPECT_EQ(-1, five.getSeqNum());
    EXPECT_EQ(-1, five.getCode());
    EXPECT_EQ("", five.getInputData());
    // Six fields: sequence number, time, code and description; a quoted ";" does not split.
    std::string const text = "12;20240101000000.000000+000;201;\"a;b\";c;Drive failed;extra";
    VxkQelaEvent six(text);
    EXPECT_EQ(12, six.getSeqNum());
    EXPECT_EQ(201, six.getCode());
    EXPECT_EQ("Drive failed", six.getDescription());
    EXPECT_EQ("20240101000000.000000+000", six.getTimeStampStr());
    EXPECT_NE(0, six.getTimeStamp());
    EXPECT_EQ(text, six.getInputData());
    EXPECT_EQ(0, VxkQelaEvent("x;t;1;a;b;d").getSeqNum());
    // A copy keeps the accepted text only.
    VxkQelaEvent const copy(six);
    EXPECT_EQ(text, copy.getInputData());
    EXPECT_EQ(-1, copy.getSeqNum());

    std::vector<std::string> bytes = {"72", "105", "7"};
    EXPECT_EQ("Hi.", VxkQelaEvent::uintStrArrayToStr(bytes));
    std::vector<std::string> odd = {"300", "x", "65"};
    EXPECT_EQ("..A", VxkQelaEvent::uintStrArrayToStr(odd));

    using cim::prov::smi13::dod::indications::lifeCycleTypeCodeToString;
    EXPECT_EQ("Modify", lifeCycleTypeCodeToString(1));
    EXPECT_EQ("InvalidLifeCycleType3", lifeCycleTypeCodeToString(3));
    EXPECT_EQ("InvalidLifeCycleType4294967295", lifeCycleTypeCodeToString(-1));
}

} // namespace
