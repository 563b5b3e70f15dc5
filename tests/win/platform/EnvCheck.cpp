// A program on the Windows platform library alone, as a deliverable would use it: started in a
// directory of its own holding ./morvath.conf "DATA_DIR=." (CR LF), it reads the switches of
// properties files written with CR LF line ends, parses numbers, writes CIM texts, and prints
// every value with what was expected. Exit status 0 when every value is as expected.
// ctest runs it under wine64 with TZ=Asia/Kolkata.

#include "env/System.h"
#include "env/TraceImpl.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

int g_Failures = 0;

void check(const char* what, const std::string& got, const std::string& expected) {
    const bool ok = got == expected;
    std::printf("%-44s \"%s\"%s\n", what, got.c_str(),
                ok ? "" : ("   EXPECTED \"" + expected + "\"").c_str());
    if (!ok)
        ++g_Failures;
}

void writeBinary(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string directCmdOf(const std::string& line) {
    writeBinary(".\\providerTraceLog.properties", line + "\r\n");
    return env::TraceImpl::getVexKitConfigProperty();
}

} // namespace

int main() {
    writeBinary(".\\morvath.conf", "DATA_DIR=.\r\n");
    env::System::startup();
    check("DATA_DIR", env::System::getDataPath(), ".");

    check("DIRECTCMD=true", directCmdOf("DIRECTCMD=true"), "true");
    check("\" #DIRECTCMD=true\"", directCmdOf(" #DIRECTCMD=true"), "false");
    check("XDIRECTCMD=true", directCmdOf("XDIRECTCMD=true"), "false");
    check("DIRECTCMD=TRUE", directCmdOf("DIRECTCMD=TRUE"), "false");
    writeBinary(".\\providerTraceLog.properties", "PERSIST=FALSE\r\n");
    check("PERSIST=FALSE", env::TraceImpl::getPersistConfigProperty(), "false");

    check("stringToLongLong(\"-42\")", std::to_string(env::System::stringToLongLong("-42")), "-42");
    check("stringToLongLong(\" 42\")", std::to_string(env::System::stringToLongLong(" 42")), "0");
    check("stringToInt(\"4294967295\")", std::to_string(env::System::stringToInt("4294967295")),
          "2147483647");
    check("interval of 90061001 ms", env::System::getTimeIntervalFromTimeMillis(90061001ULL),
          "00000001010101.001000:000");

    int minutes = 0;
    char sign = '?';
    env::System::getTimeOffset(minutes, sign);
    check("offset", std::to_string(minutes) + " " + sign, "330 +");

    // The current datetime is the UTC time: it lies between two readings of the UTC clock.
    const auto utcNow = [] {
        SYSTEMTIME now;
        ::GetSystemTime(&now);
        char text[32];
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d.%06d+000", now.wYear, now.wMonth,
                      now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds * 1000);
        return std::string(text);
    };
    const std::string before = utcNow();
    const std::string now = env::System::getCurrentTimeDateTime();
    const std::string after = utcNow();
    check("current datetime ends", now.size() == 25 ? now.substr(21) : now, "+000");
    check("current datetime is the UTC time",
          before <= now && now <= after ? "yes" : now + " outside " + before + " .. " + after,
          "yes");

    env::System::shutdown();
    std::printf("%s\n", g_Failures == 0 ? "all values as expected" : "VALUES DIFFER");
    return g_Failures == 0 ? 0 : 1;
}
