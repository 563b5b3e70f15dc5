#ifndef ENV_CONFIGLINE_H
#define ENV_CONFIGLINE_H

// Line rules of the platform's configuration files (morvath.conf, providerTraceLog.properties),
// shared by the readers of the platform layer. Not for use outside env.
//
// A key counts only where the line, after leading blanks, begins with it: a key found elsewhere in
// a line ("PARITYLEVEL=raid5" holds "LEVEL") must not set another key's value. A trailing carriage
// return (files edited on Windows) is not part of a value where a reader strips it; the Linux
// reader of the trace properties switches keeps it, so that a switch opens only on its exact word.

#include <string>

namespace env::config {

inline void stripCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

inline bool isComment(const std::string& line) { return !line.empty() && line[0] == '#'; }

inline bool hasKey(const std::string& line, const std::string& key) {
    std::string::size_type start = line.find_first_not_of(" \t");
    if (start == std::string::npos)
        return false;
    return line.compare(start, key.size(), key) == 0;
}

// The text after the line's first "=", unchanged; the whole line when there is none.
inline std::string valueOf(const std::string& line) {
    std::string::size_type eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
}

} // namespace env::config

#endif // ENV_CONFIGLINE_H
