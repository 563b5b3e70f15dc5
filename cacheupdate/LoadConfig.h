// LoadConfig: reads the configuration file "C:\vantrel\TanderConfigure.Config". One thread at a
// time. Construction opens the file (sharing reads) and sets the process-wide defaults
// (WAITTIMER 120, DEBUG and EVTLOG off); Configure reads it.
#pragma once

#include <fstream>
#include <list>
#include <string>

class LoadConfig {
public:
    LoadConfig();
    ~LoadConfig();
    LoadConfig(LoadConfig const&) = delete;
    LoadConfig& operator=(LoadConfig const&) = delete;

    // When the file opened: empties `eventLookupList`, fills it with the lines of the lookup
    // blocks in file order and sets WAITTIMER, DEBUG and EVTLOG from the lines outside them.
    // When it did not open, the list and the defaults stay as they are.
    void Configure(std::list<std::string>& eventLookupList);

private:
    std::string m_path;
    std::ifstream m_file;
};
