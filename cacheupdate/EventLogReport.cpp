// The product's event-log writer: one entry through a source registered for the call.
#include "cacheupdate/ServiceBase.h"

void ReportServiceEvent(wchar_t const* source, WORD type, wchar_t const* text)
{
    HANDLE eventSource = RegisterEventSourceW(nullptr, source);
    if (eventSource == nullptr)
        return;
    wchar_t const* strings[2] = {source, text};
    ReportEventW(eventSource, type, 0, 0, nullptr, 2, 0, strings, nullptr);
    DeregisterEventSource(eventSource);
}
