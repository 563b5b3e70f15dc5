#ifndef STANDINS_WIN_EVENTLOG_EVENTLOGRECORDER_H
#define STANDINS_WIN_EVENTLOG_EVENTLOGRECORDER_H

// A stand-in for the Windows event log: while a recorder is installed, the entries that
// env::System::logEvent reports are kept in memory, with the event source they were reported
// under, instead of reaching the system's log. One recorder at a time; the destructor restores
// the system's event log.
//
// Threads: entries may be reported from any thread; entries() returns a copy.

#include <string>
#include <vector>

namespace standins::win {

struct EventLogEntry {
    std::string source;  // the name the event source was registered under
    unsigned type;       // EVENTLOG_ERROR_TYPE, EVENTLOG_WARNING_TYPE, EVENTLOG_INFORMATION_TYPE
    unsigned category;
    unsigned long eventId;
    bool hasUser;                      // a user identifier was passed
    std::vector<std::string> strings;  // the insertion strings
    unsigned long dataSize;            // bytes of binary data passed
};

class EventLogRecorder {
public:
    EventLogRecorder();
    ~EventLogRecorder();
    EventLogRecorder(const EventLogRecorder&) = delete;
    EventLogRecorder& operator=(const EventLogRecorder&) = delete;

    std::vector<EventLogEntry> entries() const;
    void clear();
    // Makes the next registrations of an event source fail (as for an unknown source), or
    // succeed again.
    void failRegistration(bool fail);
    // Registered sources not yet deregistered.
    int openSources() const;
};

} // namespace standins::win

#endif // STANDINS_WIN_EVENTLOG_EVENTLOGRECORDER_H
