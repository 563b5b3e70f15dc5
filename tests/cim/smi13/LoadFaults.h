#ifndef TESTS_CIM_SMI13_LOADFAULTS_H
#define TESTS_CIM_SMI13_LOADFAULTS_H

// What the load tests' clients saw go wrong, counted by kind, with the first few texts of each
// kept for the report (safe for concurrent use: every member takes the one mutex), and how their
// clients read the host's answers.

#include "standins/cimhost/CimHost.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace loadtest {

class Faults {
public:
    void note(const std::string& kind, const std::string& what) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Count[kind]++ < 3)
            m_Texts.push_back(kind + ": " + what);
    }
    // How many of `kind` were noted.
    std::size_t count(const std::string& kind) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto const found = m_Count.find(kind);
        return found == m_Count.end() ? 0 : found->second;
    }
    // How many of every kind were noted.
    std::size_t total() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::size_t n = 0;
        for (auto const& entry : m_Count)
            n += entry.second;
        return n;
    }
    // One line a kind with its count, then the texts kept.
    std::string report() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::string text;
        for (auto const& entry : m_Count)
            text += "  " + entry.first + ": " + std::to_string(entry.second) + "\n";
        for (std::string const& t : m_Texts)
            text += "    " + t.substr(0, 400) + "\n";
        return text;
    }

private:
    std::mutex m_Mutex;
    std::map<std::string, std::size_t> m_Count; // guarded by m_Mutex
    std::vector<std::string> m_Texts;           // guarded by m_Mutex
};

// The value of a method answer's "return = <value>" line, or "<rc N>" when the call failed.
inline std::string returned(const cimhost::Answer& a) {
    std::string const head = "return = ";
    return !a.items.empty() && a.items[0].compare(0, head.size(), head) == 0 ? a.items[0].substr(head.size())
                                                                             : "<rc " + std::to_string(a.rc) + ">";
}

// The pool instance paths of the controller with SAS address `sas` among `poolNames`.
inline std::vector<std::string> poolsOf(const cimhost::Answer& poolNames, const std::string& sas) {
    std::vector<std::string> paths;
    for (std::string const& name : poolNames.items)
        if (name.find(sas + "_Storage Pool_") != std::string::npos)
            paths.push_back(name);
    return paths;
}

} // namespace loadtest

#endif // TESTS_CIM_SMI13_LOADFAULTS_H
