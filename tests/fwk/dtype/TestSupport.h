#ifndef TESTS_FWK_DTYPE_TESTSUPPORT_H
#define TESTS_FWK_DTYPE_TESTSUPPORT_H

// Shared by the value type tests: every trace line of a test program goes to a file in a private
// temporary directory (never the host's log or system log); TraceCapture reads it.

#include "env/Trace.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace dtypetest {

// The most derived type of *object (throws std::bad_typeid for null).
template <typename T>
std::type_info const& dynamicType(T* object) {
    return typeid(*object);
}

// The trace file of this test program.
std::string traceFile();

// While alive: the global trace level is `level` and the trace file starts empty.
class TraceCapture {
public:
    explicit TraceCapture(env::TraceLevel level = env::TRACE_DEBUG);
    ~TraceCapture();
    TraceCapture(TraceCapture const&) = delete;
    TraceCapture& operator=(TraceCapture const&) = delete;

    std::vector<std::string> lines() const;
    // Lines that contain `text`.
    int count(std::string const& text) const;
    // Lines at the level label ("ERROR  ", "DEBUG  ") that contain `text`.
    int count(std::string const& levelLabel, std::string const& text) const;
    void clear() const;
};

} // namespace dtypetest

#endif
