/*
 * Trace calls arrive here as ready texts or printf-style formats, pass a level test and go to
 * TraceImpl::writeToFile while one process-wide mutex is held. Text calls are judged by the global
 * level or the device's own level, format calls by the global level alone. ERROR messages are also
 * copied to the calling thread's current recording, before the level decides about writing. Levels
 * come from setLevel or from the properties file, and sit in atomics so that calls below them can
 * return without the lock. Exceptions raised while a message is recorded, formatted or written are
 * swallowed here.
 */
#include "env/Trace.h"

#include "env/ConfigLine.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/System.h"
#include "env/TraceImpl.h"
#include "env/TraceImplState.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>

namespace env {

namespace {

// The vector of the thread's innermost ErrorRecording; null when none records.
thread_local std::vector<std::string>* t_ErrorRecording = nullptr;

// Needs no lock of its own: the pointer is thread-local, so only the recording thread appends to
// its vector.
void recordError(int level, const char* message) {
    if (level != TRACE_ERROR || t_ErrorRecording == nullptr)
        return;
    try {
        t_ErrorRecording->emplace_back(message);
    } catch (...) {
        // Tracing never fails its caller.
    }
}

struct TraceState {
    Mutex mutex{LockRank::TRACE};         // serialises every trace call that writes
    std::map<std::string, int> devices;   // per-device levels; guarded by mutex
};

// Created on first use and never freed, so that threads tracing while the process ends, and
// static initialisers of other files, always find it.
TraceState& state() {
    static TraceState* s = new TraceState();
    return *s;
}

// With formatFirst the message is built and recorded whatever the level, and only the write
// depends on it. Otherwise the level is tested again under the lock, because setLevel may have
// lowered it since the caller's lock-free test. The va_list is used up here; the caller may only
// va_end it.
void formatAndWrite(int level, bool formatFirst, const char* format, va_list arguments) {
    try {
        Lock lock(&state().mutex);
        if (!formatFirst && !Trace::isEnabled(static_cast<TraceLevel>(level)))
            return;
        char buffer[MESSAGE_SIZE];
        buffer[0] = '\0';
        TraceImpl::format(buffer, format != nullptr ? format : "", arguments);
        // Comes after formatting and before the level test, so a recording receives the expanded,
        // possibly cut text even at level OFF.
        recordError(level, buffer);
        if (Trace::isEnabled(static_cast<TraceLevel>(level)))
            TraceImpl::writeToFile(level, buffer, "", INTERNAL);
    } catch (...) {
        // Tracing never fails its caller.
    }
}

// Reads `key` lines of the properties file; calls apply(value) for each, in file order.
template <typename Apply>
void readPropertyLines(const char* who, const std::string& key, Apply apply) {
    try {
        if (System::getDataPath().empty()) {
            // A text call gets through at start-up, when the global level is still OFF, because
            // INTERNAL counts as ERROR until setLevel says otherwise. A format call would be
            // dropped.
            Trace::traceError(std::string(who) +
                                  " - DATA_DIR is empty, providerTraceLog.properties not read",
                              "", INTERNAL);
            return;
        }
        std::ifstream in(TraceImpl::getPropertiesFile());
        if (!in)
            return;
        std::string line;
        while (std::getline(in, line)) {
            // The callers compare values exactly, so a carriage return left at the end would make
            // "DEBUG" unrecognised and select OFF.
            config::stripCarriageReturn(line);
            if (config::isComment(line) || !config::hasKey(line, key))
                continue;
            apply(config::valueOf(line));
        }
    } catch (...) {
        // A failure ends the reading; levels set by earlier lines stay.
    }
}

} // namespace

// Recordings nest by remembering the previous vector, so they must end in reverse order, on the
// thread that made them. The vector must outlive the recording.
Trace::ErrorRecording::ErrorRecording(std::vector<std::string>& into) : m_Before(t_ErrorRecording) {
    t_ErrorRecording = &into;
}

Trace::ErrorRecording::~ErrorRecording() { t_ErrorRecording = m_Before; }

void Trace::traceText(int level, const std::string& message, const std::string& function,
                      const std::string& device) {
    // Stands ahead of the level test so that unwritten errors are recorded too. Passing c_str()
    // ends the recorded copy at the first zero byte in the message.
    recordError(level, message.c_str());
    // Below the global level and every device's level: nothing to do, and no lock taken.
    // (A device not yet in the map counts as ERROR, which s_MaxDeviceLevel includes.)
    if (s_GlobalTraceLevel.load(std::memory_order_relaxed) < level &&
        s_MaxDeviceLevel.load(std::memory_order_relaxed) < level)
        return;
    try {
        TraceState& st = state();
        Lock lock(&st.mutex);
        auto it = st.devices.find(device);
        // Adding a device at ERROR needs no update of s_MaxDeviceLevel, which never falls below
        // ERROR. Example: with device A at DEBUG (4) and the global level OFF, an INFO (3) call
        // for a new device B passes the quick test, enters B at ERROR (1) and writes nothing.
        if (it == st.devices.end())
            it = st.devices.emplace(device, TRACE_ERROR).first;
        // Either level is enough, so setting a device to OFF does not silence it while the global
        // level reaches the call's level.
        if (it->second >= level || s_GlobalTraceLevel.load(std::memory_order_relaxed) >= level)
            TraceImpl::writeToFile(level, message, function, device);
    } catch (...) {
        // Tracing never fails its caller.
    }
}

void Trace::traceError(const std::string& message, const std::string& function,
                       const std::string& device) {
    traceText(TRACE_ERROR, message, function, device);
}
void Trace::traceWarn(const std::string& message, const std::string& function,
                      const std::string& device) {
    traceText(TRACE_WARN, message, function, device);
}
void Trace::traceInfo(const std::string& message, const std::string& function,
                      const std::string& device) {
    traceText(TRACE_INFO, message, function, device);
}
void Trace::traceDebug(const std::string& message, const std::string& function,
                       const std::string& device) {
    traceText(TRACE_DEBUG, message, function, device);
}
void Trace::traceVerbose(const std::string& message, const std::string& function,
                         const std::string& device) {
    traceText(TRACE_VERBOSE, message, function, device);
}

void Trace::traceErrorFormat(const char* format, ...) {
    // Formats before the level test, so an over-long message is reported even when tracing is OFF.
    va_list arguments;
    va_start(arguments, format);
    formatAndWrite(TRACE_ERROR, true, format, arguments);
    va_end(arguments);
}

// A macro because va_start must stand in the variadic function itself; it relies on the parameter
// being named format. The early return precedes va_start, so no va_end is owed.
#define ENV_TRACE_FORMAT_BODY(level)                                                            \
    if (!isEnabled(level))                                                                      \
        return;                                                                                 \
    va_list arguments;                                                                          \
    va_start(arguments, format);                                                                \
    formatAndWrite(level, false, format, arguments);                                            \
    va_end(arguments);

void Trace::traceWarnFormat(const char* format, ...) { ENV_TRACE_FORMAT_BODY(TRACE_WARN) }
void Trace::traceInfoFormat(const char* format, ...) { ENV_TRACE_FORMAT_BODY(TRACE_INFO) }
void Trace::traceDebugFormat(const char* format, ...) { ENV_TRACE_FORMAT_BODY(TRACE_DEBUG) }
void Trace::traceVerboseFormat(const char* format, ...) { ENV_TRACE_FORMAT_BODY(TRACE_VERBOSE) }

#undef ENV_TRACE_FORMAT_BODY

// The name travels as an argument, not as the format, so percent signs in it are printed
// unchanged.
void Trace::traceEnter(const std::string& name) { traceVerboseFormat("%s Entering", name.c_str()); }
void Trace::traceLeave(const std::string& name) { traceVerboseFormat("%s Leaving", name.c_str()); }

void Trace::setLevel(TraceLevel level, const std::string& device) {
    try {
        TraceState& st = state();
        Lock lock(&st.mutex);
        // Leaves the device map alone: devices keep their own levels when the global one changes.
        if (device == DEVICE_ALL) {
            s_GlobalTraceLevel.store(level, std::memory_order_relaxed);
            return;
        }
        st.devices[device] = level;
        // Recomputed over the whole map because a level may go down: with A at 5 and B at 3,
        // lowering A to 1 must give 3. Starting from ERROR covers devices not yet in the map, even
        // when the listed ones are OFF.
        int highest = TRACE_ERROR;
        for (const auto& entry : st.devices)
            highest = std::max(highest, entry.second);
        s_MaxDeviceLevel.store(highest, std::memory_order_relaxed);
    } catch (...) {
    }
}

TraceLevel Trace::getGlobalTraceLevel() {
    return static_cast<TraceLevel>(s_GlobalTraceLevel.load(std::memory_order_relaxed));
}

EventLogLevel Trace::getLogDeviceEvents() {
    return static_cast<EventLogLevel>(s_LogDeviceEvents.load(std::memory_order_relaxed));
}

void Trace::setLogDeviceEvents(EventLogLevel level) {
    s_LogDeviceEvents.store(level, std::memory_order_relaxed);
}

void Trace::setTraceLevelFromFile() {
    readPropertyLines("Trace::setTraceLevelFromFile", "LEVEL", [](const std::string& value) {
        // An unrecognised value, such as "debug" in lower case, selects OFF rather than keeping
        // the earlier level. As each matching line is applied in turn, a bad last line overrides a
        // good one before it.
        int level = TRACE_OFF;
        if (value == "VERBOSE")
            level = TRACE_VERBOSE;
        else if (value == "DEBUG")
            level = TRACE_DEBUG;
        else if (value == "INFO")
            level = TRACE_INFO;
        else if (value == "WARN")
            level = TRACE_WARN;
        else if (value == "ERROR")
            level = TRACE_ERROR;
        s_GlobalTraceLevel.store(level, std::memory_order_relaxed);
    });
}

void Trace::setDeviceEventsFromFile() {
    readPropertyLines("Trace::setDeviceEventsFromFile", "EVENTS", [](const std::string& value) {
        // As with the trace level, an unknown value resets the setting, here to EVENTS_NONE.
        int level = EVENTS_NONE;
        if (value == "ALL")
            level = EVENTS_ALL;
        else if (value == "CRITICAL")
            level = EVENTS_CRITICAL;
        s_LogDeviceEvents.store(level, std::memory_order_relaxed);
    });
}

int Trace::checkReturnSize(int length) {
    // The unsigned comparison catches formatting errors as well: -1 becomes a huge number and is
    // reported like an over-long message. A length of 17823 just fits with its terminating zero;
    // 17824 loses one character.
    if (static_cast<unsigned int>(length) > static_cast<unsigned int>(MESSAGE_SIZE - 1)) {
        try {
            Lock lock(&state().mutex);
            // Calls the writer directly, past the level test. In a format call this line precedes
            // the message it concerns, and appears even if that message is then not written.
            TraceImpl::writeToFile(TRACE_WARN,
                                   "Trace message size greater than limit, message truncated", "",
                                   INTERNAL);
        } catch (...) {
        }
    }
    return length;
}

void Trace::resetForTesting() {
    TraceState& st = state();
    Lock lock(&st.mutex);
    st.devices.clear();
    s_GlobalTraceLevel.store(TRACE_OFF);
    s_MaxDeviceLevel.store(TRACE_ERROR);
    s_LogDeviceEvents.store(EVENTS_NONE);
}

// ---- The state and the portable part of env::TraceImpl ----

TraceImplState& traceImplState() {
    static TraceImplState* s = new TraceImplState();
    return *s;
}

int TraceImpl::format(char* buffer, const char* format, va_list arguments) {
    // vsnprintf returns the length the full text would have had, not what was stored, which is how
    // checkReturnSize can detect a cut. The buffer must really hold MESSAGE_SIZE bytes.
    const int length = std::vsnprintf(buffer, MESSAGE_SIZE, format != nullptr ? format : "",
                                      arguments);
    return Trace::checkReturnSize(length);
}

// Changes the default only. A log path already determined stays in use until
// resetLogFileForTesting is called.
void TraceImpl::setDefaultLogFileForTesting(const std::string& path) {
    TraceImplState& st = traceImplState();
    Lock lock(&st.mutex);
    st.defaultFile = path;
}

void TraceImpl::resetLogFileForTesting() {
    TraceImplState& st = traceImplState();
    Lock lock(&st.mutex);
    st.fileName.clear();
}

} // namespace env
