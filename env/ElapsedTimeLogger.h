#ifndef ENV_ELAPSEDTIMELOGGER_H
#define ENV_ELAPSEDTIMELOGGER_H

// Times one step and traces its start and its end at WARN, so that slow start-up steps show in a
// default trace:
//   "<name>:<label> Start Time = <ms>, <datetime>"
//   "<name>:<label> End Time   = <ms>, <datetime>, elapsed = <ms>"
// where <label> is " <label>:" for a non-empty label and nothing otherwise. The end line is traced
// exactly once: by logEnd, or by the destructor when logEnd was not called (a step left by an
// exception included).
//
// Threads: a scoped object of one thread.

#include <string>

namespace env {

class ElapsedTimeLogger {
public:
    ElapsedTimeLogger(std::string name, std::string label);
    ~ElapsedTimeLogger();
    ElapsedTimeLogger(const ElapsedTimeLogger&) = delete;
    ElapsedTimeLogger& operator=(const ElapsedTimeLogger&) = delete;

    // Traces the end line; a non-empty `text` replaces the name in it.
    void logEnd(std::string text);

private:
    unsigned long long m_StartTime;
    unsigned long long m_EndTime = 0;
    bool m_Ended = false;
    std::string m_Name;
    std::string m_Label;
};

} // namespace env

#endif // ENV_ELAPSEDTIMELOGGER_H
