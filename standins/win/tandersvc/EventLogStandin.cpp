#include <cstdio>

#include "cacheupdate/ServiceBase.h"

void ReportServiceEvent(wchar_t const* source, WORD type, wchar_t const* text)
{
    FILE* f = std::fopen("C:\\vantrel\\standin\\eventlog.txt", "a");
    if (f == nullptr)
        return;
    std::fprintf(f, "%s %ls|%ls\n", type == EVENTLOG_ERROR_TYPE ? "error" : "information", source, text);
    std::fclose(f);
}
