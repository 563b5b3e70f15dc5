#include <windows.h>

#include <atomic>
#include <fstream>
#include <string>

#include "cacheupdate/ProviderCache.h"
#include "standins/win/tandersvc/TanderSeams.h"

namespace {

std::atomic<int> g_passes{0};

struct StandinProviders {
    int limit = 120;
    bool failOpen = false;
    bool failQuery = false;
    std::vector<StorageProviderRow> rows;
};

StandinProviders standinRead()
{
    StandinProviders p;
    std::ifstream file("C:\\vantrel\\standin\\providers.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("limit ", 0) == 0) {
            p.limit = std::stoi(line.substr(6));
        } else if (line == "fail open") {
            p.failOpen = true;
        } else if (line == "fail query") {
            p.failQuery = true;
        } else {
            size_t bar = line.find('|');
            if (bar != std::string::npos)
                p.rows.push_back({line.substr(0, bar), line.substr(bar + 1)});
        }
    }
    return p;
}

}  // namespace

int OpenStorageProviderQuery()
{
    return standinRead().failOpen ? 1 : 0;
}

int QueryStorageProviders(std::vector<StorageProviderRow>& rows)
{
    ++g_passes;
    if (HANDLE queried = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"TanderProviderQueried")) {
        SetEvent(queried);
        CloseHandle(queried);
    }
    StandinProviders p = standinRead();
    if (p.failQuery)
        return 1;
    rows = p.rows;
    return 0;
}

void CloseStorageProviderQuery() {}

int StorageProviderLookupLimitSeconds()
{
    return standinRead().limit;
}

int StandinProviderQueryPasses()
{
    return g_passes;
}
