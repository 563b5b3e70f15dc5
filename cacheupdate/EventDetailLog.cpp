#include "cacheupdate/EventDetailLog.h"

#include <cinttypes>
#include <cstring>
#include <string>

#include "cacheupdate/TraceLog.h"
#include "cardlib/records/Endian.h"

char const EVENT_DETAIL_LOG_PATH[] = "C:\\vantrel\\DetailedEvtLog.txt";

namespace {

// Offsets inside the firmware event record.
constexpr size_t EVD_ARGS = offsetof(_QV_EVT_DETAIL, args);
constexpr size_t EVD_ARGS_SIZE = sizeof(_QV_EVT_DETAIL::args);
constexpr size_t EVD_DESCRIPTION = offsetof(_QV_EVT_DETAIL, description);
constexpr size_t EVD_DESCRIPTION_SIZE = sizeof(_QV_EVT_DETAIL::description);
constexpr size_t EVD_LOCALE = offsetof(_QV_EVT_DETAIL, classLocale);
constexpr size_t EVD_CLASS = EVD_LOCALE + 3;
constexpr size_t EVD_FRU = EVD_ARGS + 4;
constexpr size_t EVD_FRU_SIZE = EVD_ARGS_SIZE - 4;

constexpr int32_t EVD_CODE_PATH_RESTORED = 288;
constexpr int32_t EVD_CODE_PATH_BROKEN = 289;

uint16_t evdU16(uint8_t const* r, size_t off) { return qvLe16(r, off); }
int32_t evdI32(uint8_t const* r, size_t off) { return static_cast<int32_t>(qvLe32(r, off)); }
uint64_t evdU64(uint8_t const* r, size_t off) { return qvLe64(r, off); }

// A text of at most `size` bytes: up to its NUL, never past its area.
std::string evdText(uint8_t const* r, size_t off, size_t size)
{
    char const* p = reinterpret_cast<char const*>(r + off);
    size_t n = 0;
    while (n < size && p[n] != '\0')
        ++n;
    return std::string(p, n);
}

bool evdIsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int evdMonthLength(int month, int year)
{
    static int const lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 1 && evdIsLeapYear(year) ? 29 : lengths[month];
}

void evdLdLines(FILE* f, uint8_t const* r, size_t off)
{
    std::fprintf(f, "\tLogical Drive Target ID : %d\n", evdU16(r, off));
    std::fprintf(f, "\tFirmware LD Number : %d\n", r[off + 2]);
}

void evdPdLines(FILE* f, uint8_t const* r, size_t off)
{
    std::fprintf(f, "\tPhysical Device ID : 0x%X\n", evdU16(r, off));
    std::fprintf(f, "\tEnclosure Index : %d\n", r[off + 2]);
    std::fprintf(f, "\tSlot Number : %d\n", r[off + 3]);
}

void evdMegabytes(FILE* f, char const* label, uint8_t const* r, size_t off)
{
    std::fprintf(f, "\t%s : %" PRIu64 " MB\n", label, evdU64(r, off) >> 11);
}

void evdProgress(FILE* f, uint8_t const* r, size_t off)
{
    float percent = static_cast<float>(evdU16(r, off)) / 65535.0f * 100.0f;
    std::fprintf(f, "\tProgress : %f\n", static_cast<double>(percent));
    std::fprintf(f, "\tElapsed Seconds : %d\n", evdU16(r, off + 2));
}

void evdSasAddress(FILE* f, char const* label, uint8_t const* r, size_t off)
{
    uint64_t v = evdU64(r, off);
    std::fprintf(f, "\t%s : %08x%08x\n", label, static_cast<unsigned>(v >> 32),
                 static_cast<unsigned>(v & 0xFFFFFFFFu));
}

char const* evdLocaleText(uint16_t locale)
{
    switch (locale) {
    case 1: return "LD event\n";
    case 2: return "PD event\n";
    case 4: return "Enclosure event\n";
    case 8: return "BBU event\n";
    case 16: return "SAS event\n";
    case 32: return "Boot/Shutdown event\n";
    case 64: return "Configuration change event\n";
    case 128: return "Cluster event\n";
    case 0xFFFF: return "All\n";
    default: return nullptr;
    }
}

char const* evdClassText(int8_t cls)
{
    switch (cls) {
    case -2: return "Debug information\n";
    case -1: return "Rebuild/BGI/CC/FGI/Reconstruct progress posting\n";
    case 0: return "Information\n";
    case 1: return "Warning\n";
    case 2: return "Critical\n";
    case 3: return "Fatal\n";
    case 4: return "Dead (visible after next controller boot)\n";
    default: return nullptr;
    }
}

// Names of the argument types that have a layout; every other type is dumped as bytes.
char const* evdArgTypeName(uint8_t type)
{
    static char const* const names[] = {
        nullptr, "QV_EVT_ARGS_CDB_SENSE", "QV_EVT_ARGS_LD", "QV_EVT_ARGS_LD_COUNT",
        "QV_EVT_ARGS_LD_LBA", "QV_EVT_ARGS_LD_OWNER", "QV_EVT_ARGS_LD_LBA_PD_LBA",
        "QV_EVT_ARGS_LD_PROG", "QV_EVT_ARGS_LD_STATE", "QV_EVT_ARGS_STRIP", "QV_EVT_ARGS_PD",
        "QV_EVT_ARGS_PD_ERR", "QV_EVT_ARGS_PD_LBA", "QV_EVT_ARGS_PD_LBA_LD", "QV_EVT_ARGS_PD_PROG",
        "QV_EVT_ARGS_PD_STATE", "QV_EVT_ARGS_PCI", "QV_EVT_ARGS_RATE", "QV_EVT_ARGS_STR",
        "QV_EVT_ARGS_TIME"};
    if (type < sizeof(names) / sizeof(names[0]))
        return names[type];
    switch (type) {
    case 29: return "QV_EVT_ARGS_PD_ADDRESS";
    case 32: return "QV_EVT_ARGS_PD_PD";
    case 33: return "QV_EVT_ARGS_PD_FRU";
    case 34: return "QV_EVT_ARGS_PD_PATHINFO";
    default: return nullptr;
    }
}

void evdArgumentLines(FILE* f, uint8_t const* r, int32_t code, char* timeText)
{
    uint8_t const type = r[offsetof(_QV_EVT_DETAIL, argType)];
    char const* name = evdArgTypeName(type);
    if (name == nullptr) {
        std::fprintf(f, "Alternate argument access via byte : \n");
        PrintHexBytes(f, r + EVD_ARGS, EVD_ARGS_SIZE);
        return;
    }
    std::fprintf(f, "Argument Type : %s\n", name);
    size_t const a = EVD_ARGS;
    switch (type) {
    case 1:
        evdPdLines(f, r, a);
        std::fprintf(f, "\tLength of CDB : %d\n", r[a + 4]);
        std::fprintf(f, "\tLength of request sense data : %d\n", r[a + 5]);
        std::fprintf(f, "\tCDB : \n");
        PrintHexBytes(f, r + a + 8, 16);
        std::fprintf(f, "\tSense Data :\n");
        PrintHexBytes(f, r + a + 24, 64);
        break;
    case 2: evdLdLines(f, r, a); break;
    case 3:
        evdLdLines(f, r, a);
        std::fprintf(f, "\tCount : %d\n", evdI32(r, a + 4));
        break;
    case 4:
        evdMegabytes(f, "LBA", r, a);
        evdLdLines(f, r, a + 8);
        break;
    case 5:
        evdLdLines(f, r, a);
        std::fprintf(f, "\tPrevious Owner : %ld\n", static_cast<long>(evdI32(r, a + 4)));
        std::fprintf(f, "\tNew Owner : %ld\n", static_cast<long>(evdI32(r, a + 8)));
        break;
    case 6:
        evdMegabytes(f, "LD LBA", r, a);
        evdMegabytes(f, "PD LBA", r, a + 8);
        evdLdLines(f, r, a + 16);
        evdPdLines(f, r, a + 20);
        break;
    case 7:
        evdLdLines(f, r, a);
        evdProgress(f, r, a + 4);
        break;
    case 8:
        evdLdLines(f, r, a);
        std::fprintf(f, "\tPrevious State : %ld\n", static_cast<long>(evdI32(r, a + 4)));
        std::fprintf(f, "\tNew State : %ld\n", static_cast<long>(evdI32(r, a + 8)));
        break;
    case 9:
        std::fprintf(f, "\tStrip : %" PRIu64 "\n", evdU64(r, a));
        evdLdLines(f, r, a + 8);
        break;
    case 10: std::fprintf(f, "\tPhysical Device ID : 0x%X\n", evdU16(r, a)); break;
    case 11:
        evdPdLines(f, r, a);
        std::fprintf(f, "\tError : %ld\n", static_cast<long>(evdI32(r, a + 4)));
        break;
    case 12:
        evdMegabytes(f, "LBA", r, a);
        evdPdLines(f, r, a + 8);
        break;
    case 13:
        evdMegabytes(f, "LBA", r, a);
        evdPdLines(f, r, a + 8);
        evdLdLines(f, r, a + 12);
        break;
    case 14:
        evdPdLines(f, r, a);
        evdProgress(f, r, a + 4);
        break;
    case 15:
        evdPdLines(f, r, a);
        std::fprintf(f, "\tPrevious State : %d\n", evdI32(r, a + 4));
        std::fprintf(f, "\tNew State : %d\n", evdI32(r, a + 8));
        break;
    case 16:
        std::fprintf(f, "\tVendor ID : 0x%X\n", evdU16(r, a));
        std::fprintf(f, "\tDevice ID : 0x%X\n", evdU16(r, a + 2));
        std::fprintf(f, "\tSub-Vendor ID : 0x%X\n", evdU16(r, a + 4));
        std::fprintf(f, "\tSub-Device ID : 0x%X\n", evdU16(r, a + 6));
        break;
    case 17: std::fprintf(f, "\tRate : %ld\n", static_cast<long>(evdI32(r, a))); break;
    case 18: std::fprintf(f, "\tString : %s\n", evdText(r, a, EVD_ARGS_SIZE).c_str()); break;
    case 19:
        FormatEventTimestamp(qvLe32(r, a), timeText);
        std::fprintf(f, "\tRTC : %s\n", timeText);
        std::fprintf(f, "\tElapsed Seconds since power-on : %ld\n", static_cast<long>(evdI32(r, a + 4)));
        break;
    case 29:
        std::fprintf(f, "\tPhysical Device ID : 0x%X\n", evdU16(r, a));
        std::fprintf(f, "\tEnclosure DeviceID : %d\n", evdU16(r, a + 2));
        std::fprintf(f, "\tScsi Device Type : %d\n", r[a + 6]);
        evdSasAddress(f, "Sas Addr for port 0", r, a + 8);
        break;
    case 32:
        std::fprintf(f, "\tSrc Physical Device ID : 0x%X\n", evdU16(r, a + 4));
        std::fprintf(f, "\tDest Physical Device ID : 0x%X\n", evdU16(r, a));
        break;
    case 33:
        std::fprintf(f, "\tPhysical Device ID : 0x%X\n", evdU16(r, a));
        std::fprintf(f, "\tFRU : %s\n", evdText(r, EVD_FRU, EVD_FRU_SIZE).c_str());
        break;
    case 34:
        evdPdLines(f, r, a);
        std::fprintf(f, code == EVD_CODE_PATH_RESTORED || code == EVD_CODE_PATH_BROKEN
                            ? "\tPath : %ld\n"
                            : "\tError : %ld\n",
                     static_cast<long>(evdI32(r, a + 4)));
        evdSasAddress(f, "SAS Addr", r, a + 8);
        break;
    default: break;
    }
}

}  // namespace

int FormatEventTimestamp(uint32_t firmwareTime, char* buffer)
{
    bool const sincePowerOn = (firmwareTime >> 24) == 0xFF;
    uint32_t seconds = sincePowerOn ? (firmwareTime & 0x00FFFFFFu) : firmwareTime;
    long days = static_cast<long>(seconds / 86400);
    uint32_t ofDay = seconds % 86400;
    int hours = static_cast<int>(ofDay / 3600);
    int minutes = static_cast<int>(ofDay % 3600 / 60);
    int secs = static_cast<int>(ofDay % 60);
    int year = 2000;
    int years = 0;
    while (days >= (evdIsLeapYear(year) ? 366 : 365)) {
        days -= evdIsLeapYear(year) ? 366 : 365;
        ++year;
        ++years;
    }
    int month = 0;
    while (days >= evdMonthLength(month, year)) {
        days -= evdMonthLength(month, year);
        ++month;
    }
    if (sincePowerOn)
        std::snprintf(buffer, EVENT_TIME_TEXT_SIZE,
                      " Time elapsed since power on : %d years, %d months, %ld days; %d:%d:%d (h:m:s)",
                      years, month, days, hours, minutes, secs);
    else
        std::snprintf(buffer, EVENT_TIME_TEXT_SIZE, "%d/%d/%d ; %d:%d:%d", month + 1,
                      static_cast<int>(days) + 1, year, hours, minutes, secs);
    return 0;
}

int PrintHexBytes(FILE* stream, uint8_t const* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (i % 16 == 0)
            std::fprintf(stream, "\n");
        std::fprintf(stream, "%02X  ", bytes[i]);
    }
    std::fprintf(stream, "\n");
    return 0;
}

void GenerateEventTextInfo(FILE* f, uint8_t const* r)
{
    TraceLog("GenerateEventTextInfo\n");
    char timeText[EVENT_TIME_TEXT_SIZE];
    int32_t const code = evdI32(r, offsetof(_QV_EVT_DETAIL, code));
    std::fprintf(f, "Event Sequence Number : %ld\n", static_cast<long>(evdI32(r, offsetof(_QV_EVT_DETAIL, seqNum))));
    FormatEventTimestamp(qvLe32(r, offsetof(_QV_EVT_DETAIL, timeStamp)), timeText);
    std::fprintf(f, "Timestamp : %s\n", timeText);
    std::fprintf(f, "Event code : %ld\n", static_cast<long>(code));
    uint16_t const locale = evdU16(r, EVD_LOCALE);
    char const* localeText = evdLocaleText(locale);
    std::fprintf(f, "Locale : ");
    if (localeText != nullptr)
        std::fprintf(f, "%s", localeText);
    else
        std::fprintf(f, "Undefined : %X\n", locale);
    int8_t const cls = static_cast<int8_t>(r[EVD_CLASS]);
    char const* classText = evdClassText(cls);
    std::fprintf(f, "Class : ");
    if (classText != nullptr)
        std::fprintf(f, "%s", classText);
    else
        std::fprintf(f, "Undefined : %X\n", static_cast<unsigned>(static_cast<int32_t>(cls)));
    std::fprintf(f, "Description of the event : %s\n",
                 evdText(r, EVD_DESCRIPTION, EVD_DESCRIPTION_SIZE).c_str());
    std::fprintf(f, "Argument Type Value: %d\n", r[offsetof(_QV_EVT_DETAIL, argType)]);
    evdArgumentLines(f, r, code, timeText);
    std::fprintf(f, "\n\n");
    TraceLog("GenerateEventTextInfo exiting.\n");
}

void WriteEventDetailRecord(FILE* f, _VK_EVENT_DETAIL_T const& event)
{
    uint8_t const* head = reinterpret_cast<uint8_t const*>(&event);
    uint32_t const controller = qvLe32(head, offsetof(_VK_EVENT_DETAIL_T, ctrlId));
    uint8_t const family = static_cast<uint8_t>(controller >> 24);
    std::fprintf(f, "Controller ID : %ld\n", static_cast<long>(controller & 0x00FFFFFFu));
    std::fprintf(f, "Library Type : %s\n", family == 1 ? "VexKitIR" : family == 2 ? "VexKitIR2" : "VexKit");
    std::fprintf(f, "Registration ID : %d\n", static_cast<int>(qvLe32(head, offsetof(_VK_EVENT_DETAIL_T, regId))));
    std::fprintf(f, (head[offsetof(_VK_EVENT_DETAIL_T, flags)] & 1) != 0 ? "NonPersistent\n" : "Persistent\n");
    GenerateEventTextInfo(f, head + offsetof(_VK_EVENT_DETAIL_T, evtDetail));
}
