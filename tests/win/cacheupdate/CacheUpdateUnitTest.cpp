// The cache update service's parts that need no running service: event names, event detail
// texts, configuration file, the refresh command line and the provider lookup's matching.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "cacheupdate/EventDetailLog.h"
#include "cacheupdate/EventNames.h"
#include "cacheupdate/LoadConfig.h"
#include "cacheupdate/ProviderCache.h"
#include "cacheupdate/TraceLog.h"
#include "cardlib/records/Endian.h"
#include "standins/win/tandersvc/TanderSeams.h"
#include "tests/win/cacheupdate/TanderTestSupport.h"

#include <shellapi.h>

using namespace tandertest;

namespace {

std::string keyOf(char const* name)
{
    std::string key = std::string("    ") + name;
    key.resize(EVENT_KEY_LENGTH, ' ');
    return key;
}

ResolvedEventSet resolve(std::list<std::string> const& lines)
{
    EventNameMap table;
    FillEventNameMap(table);
    ResolvedEventSet resolved;
    ResolveEventNames(lines, table, resolved);
    return resolved;
}

// What a writer produces on a stream, as text.
std::string written(std::function<void(FILE*)> const& write)
{
    char dir[MAX_PATH];
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "evt", 0, path);
    FILE* f = std::fopen(path, "wb");
    write(f);
    std::fclose(f);
    std::string text = readFile(path);
    removeFile(path);
    return text;
}

std::string timeText(uint32_t t)
{
    char buffer[EVENT_TIME_TEXT_SIZE];
    FormatEventTimestamp(t, buffer);
    return buffer;
}

}  // namespace

TEST(EventNamesTest, ConfiguredNamesResolveToTheirCodeAndKeepTheRowsKeyText)
{
    EventNameMap table;
    FillEventNameMap(table);
    EXPECT_EQ(table.size(), EVENT_NAME_ROW_COUNT);

    ResolvedEventSet set = resolve({"QV_EVT_LD_CREATED", "QV_EVT_BOOT", "QV_EVT_HA_LD_COMPATIBLE",
                                    "QV_EVT_PD_NO_COPYBACK_SAS_SATA_MIX_NOT_ALLOWED_IN_LD", "QV_EVT_LD_CREATED"});
    ASSERT_EQ(set.size(), 4u);  // a name given twice gives one entry
    EXPECT_EQ(set.at(138), keyOf("QV_EVT_LD_CREATED"));
    EXPECT_EQ(set.at(0), "    QV_EVT_BOOT                                             ");
    EXPECT_EQ(set.at(525), keyOf("QV_EVT_HA_LD_COMPATIBLE"));
    std::string const longest = set.at(298);
    EXPECT_EQ(longest.size(), EVENT_KEY_LENGTH);
    EXPECT_EQ(longest.substr(56), "    ");
    EXPECT_EQ(longest.substr(4, 52), "QV_EVT_PD_NO_COPYBACK_SAS_SATA_MIX_NOT_ALLOWED_IN_LD");
}

TEST(EventNamesTest, LinesThatDifferInAnyCharacterResolveToNothing)
{
    EXPECT_TRUE(resolve({"qv_evt_ld_created", " QV_EVT_LD_CREATED", "QV_EVT_LD_CREATED ",
                         "#QV_EVT_LD_CREATED", "QV_EVT_LD_CREATED\t", "", "QV_EVT_NOT_A_NAME"})
                    .empty());
    EXPECT_TRUE(resolve({}).empty());
}

TEST(EventDetailTest, FirmwareTimesGiveTheirDateOrPowerOnText)
{
    constexpr uint32_t DAY = 86400;
    struct Row {
        uint32_t time;
        char const* text;
    } const rows[] = {
        {0, "1/1/2000 ; 0:0:0"},
        {DAY - 1, "1/1/2000 ; 23:59:59"},
        {28 * DAY, "1/29/2000 ; 0:0:0"},
        {30 * DAY, "1/31/2000 ; 0:0:0"},
        {31 * DAY, "2/1/2000 ; 0:0:0"},
        {59 * DAY, "2/29/2000 ; 0:0:0"},
        {60 * DAY, "3/1/2000 ; 0:0:0"},
        {365 * DAY, "12/31/2000 ; 0:0:0"},
        {366 * DAY, "1/1/2001 ; 0:0:0"},
        {0xFEFFFFFF, "7/28/2135 ; 2:7:59"},
        {0xFF000000, " Time elapsed since power on : 0 years, 0 months, 0 days; 0:0:0 (h:m:s)"},
        {0xFFFFFFFF, " Time elapsed since power on : 0 years, 6 months, 12 days; 4:20:15 (h:m:s)"},
        {0xFF000000 + 28 * DAY, " Time elapsed since power on : 0 years, 0 months, 28 days; 0:0:0 (h:m:s)"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(timeText(row.time), row.text);
    }
}

TEST(EventDetailTest, RecordHasHeaderEventLinesAndArgumentLinesOfItsType)
{
    _VK_EVENT_DETAIL_T event = eventRecord(0x02000005, 288, 77);
    event.flags = 1;
    event.regId = 9;
    uint8_t* r = reinterpret_cast<uint8_t*>(&event.evtDetail);
    qvSetLe16(r, 12, 3);  // locale: two bits, no text of its own
    r[15] = 0xFD;         // class -3
    r[16] = 34;           // QV_EVT_ARGS_PD_PATHINFO
    qvSetLe16(r, 32, 0x1A);
    r[34] = 2;
    r[35] = 7;
    qvSetLe32(r, 36, 1);
    qvSetLe64(r, 40, 0x500605B00000ABCDull);
    std::string text = written([&](FILE* f) { WriteEventDetailRecord(f, event); });
    EXPECT_EQ(text,
              "Controller ID : 5\n"
              "Library Type : VexKitIR2\n"
              "Registration ID : 9\n"
              "NonPersistent\n"
              "Event Sequence Number : 77\n"
              "Timestamp : 1/1/2000 ; 0:0:0\n"
              "Event code : 288\n"
              "Locale : Undefined : 3\n"
              "Class : Undefined : FFFFFFFD\n"
              "Description of the event : event 288\n"
              "Argument Type Value: 34\n"
              "Argument Type : QV_EVT_ARGS_PD_PATHINFO\n"
              "\tPhysical Device ID : 0x1A\n"
              "\tEnclosure Index : 2\n"
              "\tSlot Number : 7\n"
              "\tPath : 1\n"
              "\tSAS Addr : 500605b00000abcd\n"
              "\n\n");
}

TEST(EventDetailTest, ArgumentLayoutsDecodeTheirFields)
{
    struct Row {
        char const* name;
        uint32_t code;
        uint8_t type;
        std::function<void(uint8_t*)> fill;
        char const* lines;  // from the "Argument Type" line to the record's end
    } const rows[] = {
        {"path info with another code", 100, 34, [](uint8_t* r) { qvSetLe32(r, 36, 5); },
         "Argument Type : QV_EVT_ARGS_PD_PATHINFO\n\tPhysical Device ID : 0x0\n\tEnclosure Index : 0\n"
         "\tSlot Number : 0\n\tError : 5\n\tSAS Addr : 0000000000000000\n\n\n"},
        {"progress half way", 1, 7, [](uint8_t* r) { qvSetLe16(r, 36, 32768); qvSetLe16(r, 38, 12); },
         "Argument Type : QV_EVT_ARGS_LD_PROG\n\tLogical Drive Target ID : 0\n\tFirmware LD Number : 0\n"
         "\tProgress : 50.000763\n\tElapsed Seconds : 12\n\n\n"},
        {"progress full", 1, 14, [](uint8_t* r) { qvSetLe16(r, 36, 65535); },
         "Argument Type : QV_EVT_ARGS_PD_PROG\n\tPhysical Device ID : 0x0\n\tEnclosure Index : 0\n"
         "\tSlot Number : 0\n\tProgress : 100.000000\n\tElapsed Seconds : 0\n\n\n"},
        {"megabytes round down", 1, 6,
         [](uint8_t* r) { qvSetLe64(r, 32, 2047); qvSetLe64(r, 40, 2048); r[50] = 3; qvSetLe16(r, 48, 4); },
         "Argument Type : QV_EVT_ARGS_LD_LBA_PD_LBA\n\tLD LBA : 0 MB\n\tPD LBA : 1 MB\n"
         "\tLogical Drive Target ID : 4\n\tFirmware LD Number : 3\n\tPhysical Device ID : 0x0\n"
         "\tEnclosure Index : 0\n\tSlot Number : 0\n\n\n"},
        {"source is the second reference", 1, 32, [](uint8_t* r) { qvSetLe16(r, 32, 0xD); qvSetLe16(r, 36, 0x5); },
         "Argument Type : QV_EVT_ARGS_PD_PD\n\tSrc Physical Device ID : 0x5\n\tDest Physical Device ID : 0xD\n\n\n"},
        {"string fills its area", 1, 18, [](uint8_t* r) { std::memset(r + 32, 'a', 96); },
         nullptr},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        _VK_EVENT_DETAIL_T event = eventRecord(0, row.code, 1);
        uint8_t* r = reinterpret_cast<uint8_t*>(&event.evtDetail);
        r[16] = row.type;
        row.fill(r);
        std::string text = written([&](FILE* f) { GenerateEventTextInfo(f, r); });
        std::string expected = row.lines != nullptr
                                   ? std::string(row.lines)
                                   : "Argument Type : QV_EVT_ARGS_STR\n\tString : " + std::string(96, 'a') + "\n\n\n";
        size_t from = text.find("Argument Type : ");
        ASSERT_NE(from, std::string::npos) << text;
        EXPECT_EQ(text.substr(from), expected);
    }
}

TEST(EventDetailTest, TypesWithoutLayoutAndCdbSenseAreDumpedInRowsOfSixteen)
{
    std::string row16;
    for (int i = 0; i < 16; ++i)
        row16 += "00  ";
    for (uint8_t type : {uint8_t{0}, uint8_t{20}, uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(type));
        _VK_EVENT_DETAIL_T event = eventRecord(0, 1, 1);
        reinterpret_cast<uint8_t*>(&event.evtDetail)[16] = type;
        std::string text = written([&](FILE* f) { GenerateEventTextInfo(f, reinterpret_cast<uint8_t*>(&event.evtDetail)); });
        std::string dump;
        for (int i = 0; i < 6; ++i)
            dump += "\n" + row16;
        dump += "\n";
        EXPECT_FALSE(contains(text, "Argument Type : "));
        EXPECT_TRUE(contains(text, "Alternate argument access via byte : \n" + dump + "\n\n")) << text;
    }
    _VK_EVENT_DETAIL_T event = eventRecord(0, 1, 1);
    uint8_t* r = reinterpret_cast<uint8_t*>(&event.evtDetail);
    r[16] = 1;
    r[36] = 6;  // a CDB of 6 bytes still dumps 16
    r[40] = 0xAB;
    std::string text = written([&](FILE* f) { GenerateEventTextInfo(f, r); });
    EXPECT_TRUE(contains(text, "\tLength of CDB : 6\n\tLength of request sense data : 0\n\tCDB : \n\nAB  " +
                                   row16.substr(4) + "\n\tSense Data :\n\n" + row16 + "\n" + row16 + "\n" +
                                   row16 + "\n" + row16 + "\n\n\n"))
        << text;
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { prepareVantrel(); }

    std::list<std::string> configure(std::string const& content)
    {
        writeFile("C:\\vantrel\\TanderConfigure.Config", content);
        LoadConfig config;
        std::list<std::string> names;
        config.Configure(names);
        return names;
    }
};

TEST_F(ConfigTest, KeysAreFoundAnywhereInALineOutsideTheLookupBlock)
{
    struct Row {
        char const* file;
        int32_t waitTimer;
        bool debug;
        bool evtLog;
    } const rows[] = {
        {"DEBUG=0\n", 120, true, false},
        {"#DEBUG\n#EVTLOG\n#WAITTIMER=5\n", 120, false, false},
        {"MYDEBUGSETTING\r\nEVTLOG=no\r\n", 120, true, true},
        {"WAITTIMER= 30\n", 30, false, false},
        {"WAITTIMER=abc\n", 0, false, false},
        {"WAITTIMER=45s\n", 45, false, false},
        {"WAITTIMER -7 DEBUG\n", 0, true, false},
        {"x WAITTIMER=-7\n", -7, false, false},
        {"@@LOOKUPEVENTS_START\nWAITTIMER=5\nDEBUG\n@@LOOKUPEVENTS_END\n", 120, false, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.file);
        configure(row.file);
        EXPECT_EQ(gWaitTimer, row.waitTimer);
        EXPECT_EQ(gDebugOn, row.debug);
        EXPECT_EQ(gEvtLogOn, row.evtLog);
    }
    gDebugOn = false;
}

TEST_F(ConfigTest, LookupBlockLinesAreTakenAsTheyStand)
{
    std::list<std::string> names = configure(
        "# comment\r\n"
        "@@LOOKUPEVENTS_START\r\n"
        "QV_EVT_LD_CREATED\r\n"
        "#QV_EVT_BOOT\r\n"
        " QV_EVT_PD_INSERTED \r\n"
        "\r\n"
        "WAITTIMER=5\r\n"
        "@@LOOKUPEVENTS_END trailing\r\n"
        "WAITTIMER=7\r\n"
        "@@LOOKUPEVENTS_START\n"
        "QV_EVT_LD_CREATED\n"
        "QV_EVT_LD_DELETED\n");  // no closing line: the rest are names
    std::list<std::string> expected = {"QV_EVT_LD_CREATED", "#QV_EVT_BOOT", " QV_EVT_PD_INSERTED ", "",
                                       "WAITTIMER=5", "QV_EVT_LD_CREATED", "QV_EVT_LD_DELETED"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(gWaitTimer, 7);
    EXPECT_EQ(resolve(names).size(), 2u);
}

TEST_F(ConfigTest, MissingFileLeavesTheListAndTheDefaults)
{
    LoadConfig config;
    std::list<std::string> names = {"kept"};
    gWaitTimer = 5;
    config.Configure(names);
    EXPECT_EQ(names, std::list<std::string>{"kept"});
    EXPECT_EQ(gWaitTimer, 5);

    LoadConfig reset;  // every reader sets the defaults again
    EXPECT_EQ(gWaitTimer, 120);
    EXPECT_FALSE(gDebugOn);
    EXPECT_FALSE(gEvtLogOn);
}

// PowerShell's reading of a single-quoted literal at `pos`: any of its single quotes opens and
// closes it, two in a row stand for one. Returns the literal's value and moves `pos` past it.
std::wstring powerShellLiteral(std::wstring const& text, size_t& pos)
{
    auto isQuote = [](wchar_t c) { return c == L'\'' || (c >= 0x2018 && c <= 0x201B); };
    std::wstring value;
    if (pos >= text.size() || !isQuote(text[pos]))
        return L"<no literal>";
    for (++pos; pos < text.size(); ++pos) {
        if (isQuote(text[pos])) {
            if (pos + 1 < text.size() && isQuote(text[pos + 1])) {
                value += text[++pos];
                continue;
            }
            ++pos;
            return value;
        }
        value += text[pos];
    }
    return L"<unterminated>";
}

TEST(RefreshCommandTest, PlainNameGivesTheCmdletLine)
{
    EXPECT_EQ(BuildUpdateCacheCommand(L"VANTREL SMI-S Provider"),
              L"Update-StorageProviderCache -Name 'VANTREL SMI-S Provider' -DiscoveryLevel Level3");
    EXPECT_EQ(BuildUpdateCacheCommand(L"it's"),
              L"Update-StorageProviderCache -Name 'it''s' -DiscoveryLevel Level3");
}

TEST(RefreshCommandTest, HostileNamesReachTheCmdletAsOneUnchangedString)
{
    std::wstring const names[] = {
        L"a'b",
        L"a\x2019" L"b\x2018\x201A\x201B",
        L"x'; Remove-Item C:\\ -Recurse; '",
        L"x\x2019; Stop-Computer; \x2018",
        L"two  blanks",
        L"tab\there",
        L" lead and trail ",
        L"quote\"inside",
        L"back\\\"slash\\\\\"",
        L"trailing\\",
        L"$(Stop-Computer) `n",
        L"",
    };
    std::wstring const head = L"Update-StorageProviderCache -Name ";
    std::wstring const tail = L" -DiscoveryLevel Level3";
    for (std::wstring const& name : names) {
        std::string printable(name.begin(), name.end());
        SCOPED_TRACE(printable);
        // powershell.exe splits its command line and joins the arguments with one blank.
        std::wstring line = L"C:/Windows/system32/WindowsPowerShell/v1.0/powershell.exe " + BuildUpdateCacheCommand(name);
        int argc = 0;
        wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
        ASSERT_NE(argv, nullptr);
        std::wstring joined;
        for (int i = 1; i < argc; ++i)
            joined += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
        LocalFree(argv);
        ASSERT_EQ(joined.compare(0, head.size(), head), 0);
        size_t pos = head.size();
        EXPECT_EQ(powerShellLiteral(joined, pos), name);
        EXPECT_EQ(joined.substr(pos), tail);
    }
}

TEST(RefreshCommandTest, PowerShellPathFollowsWindirWithForwardSlashes)
{
    char const* saved = std::getenv("WINDIR");
    std::string restore = saved != nullptr ? saved : "";
    _putenv_s("WINDIR", "C:\\Windows");
    EXPECT_EQ(GetPowerShellPath(), "C:/Windows/system32/WindowsPowerShell/v1.0/powershell.exe");
    _putenv_s("WINDIR", restore.c_str());
}

class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepareVantrel();
        vantrelProviderName.clear();
    }
};

TEST_F(LookupTest, LastProviderOfTheMakerNamesTheRefresh)
{
    writeFile("C:\\vantrel\\standin\\providers.txt",
              "limit 0\nOther Maker|Other\nVantrel Logic|First\nvantrel logic|Cased\n"
              "Vantrel Logic |Blank\nVantrel Logic|Second\n");
    int passes = StandinProviderQueryPasses();
    EXPECT_EQ(LocateVANTRELStorageProvider(), 0);
    EXPECT_EQ(vantrelProviderName, "Second");
    EXPECT_EQ(StandinProviderQueryPasses() - passes, 1);
}

TEST_F(LookupTest, NoMatchPollsUntilTheLimitAndLeavesTheNameEmpty)
{
    writeFile("C:\\vantrel\\standin\\providers.txt", "limit 0\nvantrel logic|Cased\nVantrel Logic |Blank\n");
    int passes = StandinProviderQueryPasses();
    EXPECT_EQ(LocateVANTRELStorageProvider(), 0);
    EXPECT_EQ(vantrelProviderName, "");
    EXPECT_EQ(StandinProviderQueryPasses() - passes, 1);
}

TEST_F(LookupTest, WmiFailuresFailTheLookup)
{
    for (char const* failure : {"fail open\n", "fail query\nVantrel Logic|Found\n"}) {
        SCOPED_TRACE(failure);
        writeFile("C:\\vantrel\\standin\\providers.txt", failure);
        EXPECT_EQ(LocateVANTRELStorageProvider(), 1);
        EXPECT_EQ(vantrelProviderName, "");
    }
}
