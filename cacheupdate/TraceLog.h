// The service's trace log "C:\vantrel\VantrelSSTraceLog.txt" and its process-wide configuration
// values. TraceLog is safe for concurrent use (one lock keeps a time stamp and its message
// together); the configuration values are written once, on the worker thread, before the event
// callback is registered, and only read afterwards.
#pragma once

#include <cstdint>

// Seconds between the first queued event and the cache refresh (default 120).
extern int32_t gWaitTimer;
// The trace log is written only while this is set (default off).
extern bool gDebugOn;
// The event detail log is written only while this is set (default off).
extern bool gEvtLogOn;

extern char const TRACE_LOG_PATH[];

// printf-style: appends the local time stamp, " : " and the formatted message to the trace log
// when DEBUG is on. Returns 0, or -1 when the file could not be opened for the message (the
// message is then lost). Adds no line break: trace texts carry their own.
int TraceLog(char const* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Appends "MM/DD/YYYY hh:mm:ss : " (local time) to the trace log; -1 when the file cannot be
// opened, else 0.
int WriteTraceTimestamp();
