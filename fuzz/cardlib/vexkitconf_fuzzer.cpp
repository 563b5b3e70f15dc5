// Feeds arbitrary bytes to the vexkitconf.ini reader: no crash, no overflow, and the settings it
// leaves are always within their ranges.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cardlib/core/TestHooks.h"
#include "cardlib/base/VkDebug.h"
#include "cardlib/base/VkSystem.h"

using namespace __QVK_VELTOLIB__;

namespace {
// The directory the input is written to (under $TMPDIR, else /tmp), removed when the fuzzer ends.
struct FuzzDir {
    std::string path;
    FuzzDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexkitconfXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) abort();
        path = pattern;
    }
    ~FuzzDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& fuzzDir() {
    static const FuzzDir dir;
    return dir.path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = fuzzDir();
    FILE* f = std::fopen((dir + "/vexkitconf.ini").c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    resetLibraryForTest();
    setConfigSearchDirsForTest({dir});
    gVKDebug.ReadIniFile();
    if (gVKDebug.level() > 2 || gVKDebug.append() > 1) abort();
    if (memchr(gVKSystem.libPath, '\0', sizeof(gVKSystem.libPath)) == nullptr) abort();
    // Whatever directory was accepted, the log path it built ends inside its field.
    char path[VK_DEBUG_PATH_SIZE];
    gVKDebug.logPath(path, sizeof(path));
    return 0;
}
