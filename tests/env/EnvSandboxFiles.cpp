// The sandbox helpers that are the same on every platform (tests/env/EnvSandbox.h): files, the
// log's lines and the time-stamp shape. EnvSandbox.cpp (Linux) and tests/win/WinEnvSandbox.cpp
// (Windows) set up the sandbox itself.

#include "tests/env/EnvSandbox.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace envtest {

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::ifstream in(logFile());
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool hasTimeStamp(const std::string& line) {
    const char* shape = "dd/dd/dddd dd:dd:dd";
    if (line.size() < 19)
        return false;
    for (int i = 0; i < 19; ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == 'd' ? !digit : line[i] != shape[i])
            return false;
    }
    return true;
}

void removeLog() { std::remove(logFile().c_str()); }

} // namespace envtest
