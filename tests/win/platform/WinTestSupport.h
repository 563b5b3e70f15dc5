#ifndef TESTS_WIN_PLATFORM_WINTESTSUPPORT_H
#define TESTS_WIN_PLATFORM_WINTESTSUPPORT_H

// Helpers of the Windows platform tests.

#include "tests/env/EnvSandbox.h"

#include <windows.h>

#include <string>

namespace wintest {

// The directory of the running test program (a Windows path).
inline std::string programDir() {
    char path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text(path, length);
    return text.substr(0, text.find_last_of("\\/"));
}

// True when a line of the trace log holds `text`.
inline bool logHas(const std::string& text) {
    for (const auto& line : envtest::logLines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// A fresh directory `name` in the sandbox (emptied by envtest::resetAll).
inline std::string sandboxSubdir(const std::string& name) {
    const std::string path = envtest::sandboxDir() + "\\" + name;
    ::CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

} // namespace wintest

#endif // TESTS_WIN_PLATFORM_WINTESTSUPPORT_H
