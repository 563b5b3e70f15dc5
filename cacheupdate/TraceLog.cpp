#include "cacheupdate/TraceLog.h"

#include <cstdarg>
#include <cstdio>

#include "cacheupdate/CriticalSection.h"

int32_t gWaitTimer = 120;
bool gDebugOn = false;
bool gEvtLogOn = false;

char const TRACE_LOG_PATH[] = "C:\\vantrel\\VantrelSSTraceLog.txt";

namespace {

// Serialises whole trace messages (time stamp and text) across every thread of the service.
CriticalSection& traceLock()
{
    static CriticalSection* lock = new CriticalSection;  // never destroyed: threads outlive exit
    return *lock;
}

// Created before main runs, so that the first trace of any thread finds it.
CriticalSection& g_traceLockAtStart = traceLock();

}  // namespace

int WriteTraceTimestamp()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILE* file = std::fopen(TRACE_LOG_PATH, "a");
    if (file == nullptr)
        return -1;
    std::fprintf(file, "%02d/%02d/%04d %02d:%02d:%02d", now.wMonth, now.wDay, now.wYear, now.wHour,
                 now.wMinute, now.wSecond);
    std::fprintf(file, " : ");
    std::fclose(file);
    return 0;
}

int TraceLog(char const* format, ...)
{
    if (!gDebugOn)
        return 0;
    CsGuard guard(traceLock());
    WriteTraceTimestamp();
    FILE* file = std::fopen(TRACE_LOG_PATH, "a");
    if (file == nullptr)
        return -1;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fclose(file);
    return 0;
}
