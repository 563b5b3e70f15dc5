#include "cacheupdate/LoadConfig.h"

#include <cstdlib>
#include <iostream>

#include "cacheupdate/TraceLog.h"

namespace {

char const CONFIG_PATH[] = "C:\\vantrel\\TanderConfigure.Config";
char const LOOKUP_START[] = "@@LOOKUPEVENTS_START";
char const LOOKUP_END[] = "@@LOOKUPEVENTS_END";

// The number after the first '=' (the whole line without one), as atoi reads it: leading white
// space, an optional sign, digits; 0 without digits. Values beyond 32 bits are clamped.
int32_t cfgNumberAfterEquals(std::string const& line)
{
    size_t eq = line.find('=');
    char const* text = line.c_str() + (eq == std::string::npos ? 0 : eq + 1);
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

LoadConfig::LoadConfig() : m_path(CONFIG_PATH)
{
    m_file.open(m_path, std::ios::in);
    if (!m_file.is_open()) {
        TraceLog("Unable to open file : %s\n", m_path.c_str());
        m_file.close();
    }
    gWaitTimer = 120;
    gDebugOn = false;
    gEvtLogOn = false;
}

LoadConfig::~LoadConfig()
{
    if (m_file.is_open())
        m_file.close();
}

void LoadConfig::Configure(std::list<std::string>& eventLookupList)
{
    TraceLog("LoadConfig::Configure()\n");
    if (m_file.is_open() && m_file.good()) {
        eventLookupList.clear();
        std::string line;
        while (std::getline(m_file, line)) {
            if (!line.empty() && line[0] == '#')
                continue;
            if (line.find(LOOKUP_START) != std::string::npos) {
                // Every line up to the closing one goes in as it stands; the closing line is
                // consumed. The opening line is itself read for keys below.
                std::string inner;
                while (std::getline(m_file, inner) && inner.find(LOOKUP_END) == std::string::npos)
                    eventLookupList.push_back(inner);
                std::cout << line << std::endl;
            }
            if (line.find("WAITTIMER") != std::string::npos)
                gWaitTimer = cfgNumberAfterEquals(line);
            if (line.find("DEBUG") != std::string::npos)
                gDebugOn = true;
            if (line.find("EVTLOG") != std::string::npos)
                gEvtLogOn = true;
        }
    }
    TraceLog("DEBUG : %d\n", gDebugOn ? 1 : 0);
    TraceLog("EVTLOG : %d\n", gEvtLogOn ? 1 : 0);
    TraceLog("WAITTIMER : %d\n", static_cast<int>(gWaitTimer));
    TraceLog("eventLookupList size : %d\n", static_cast<int>(eventLookupList.size()));
}
