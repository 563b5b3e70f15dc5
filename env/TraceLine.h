#ifndef ENV_TRACELINE_H
#define ENV_TRACELINE_H

// For the platform trace writers only (env/linux, env/win): one log line,
// "<stamp> [LEVEL  ] (<device>)<function> - <message>\n". The stamp is the local time written with
// TIME_FORMAT; a level outside OFF..VERBOSE is labelled "UNKNOWN". The Windows writer's text mode
// turns the line feed into CR LF.
//
// Threads: a pure function.

#include "env/Trace.h"

#include <string>

namespace env {

inline std::string composeTraceLine(const std::string& stamp, int level, const std::string& message,
                                    const std::string& function, const std::string& device) {
    const char* label =
        (level >= TRACE_OFF && level <= TRACE_VERBOSE) ? TRACE_LEVEL_STRINGS[level] : "UNKNOWN";
    std::string line;
    line.reserve(stamp.size() + 24 + device.size() + function.size() + message.size());
    line += stamp;
    line += " [";
    line += label;
    line += "] (";
    line += device;
    line += ")";
    line += function;
    line += " - ";
    line += message;
    line += "\n";
    return line;
}

} // namespace env

#endif // ENV_TRACELINE_H
