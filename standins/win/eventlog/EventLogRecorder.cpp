#include "standins/win/eventlog/EventLogRecorder.h"

#include "env/win/WinSystemHooks.h"

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

namespace standins::win {

namespace {

struct RecorderState {
    std::mutex mutex;
    std::vector<EventLogEntry> entries;
    std::map<HANDLE, std::string> sources;  // open registrations by handle
    std::size_t nextHandle = 1;
    bool failRegistration = false;
};

RecorderState& state() {
    static RecorderState* s = new RecorderState();
    return *s;
}

HANDLE WINAPI recordRegister(LPCSTR /*server*/, LPCSTR source) {
    RecorderState& st = state();
    std::lock_guard<std::mutex> guard(st.mutex);
    if (st.failRegistration || source == nullptr)
        return nullptr;
    HANDLE handle = reinterpret_cast<HANDLE>(st.nextHandle++);
    st.sources[handle] = source;
    return handle;
}

BOOL WINAPI recordReport(HANDLE log, WORD type, WORD category, DWORD eventId, PSID user,
                         WORD stringCount, DWORD dataSize, LPCSTR* strings, LPVOID /*data*/) {
    RecorderState& st = state();
    std::lock_guard<std::mutex> guard(st.mutex);
    auto source = st.sources.find(log);
    if (source == st.sources.end())
        return FALSE;
    EventLogEntry entry{source->second, type, category, eventId, user != nullptr, {}, dataSize};
    for (WORD i = 0; i < stringCount && strings != nullptr; ++i)
        entry.strings.push_back(strings[i] != nullptr ? strings[i] : "");
    st.entries.push_back(entry);
    return TRUE;
}

BOOL WINAPI recordDeregister(HANDLE log) {
    RecorderState& st = state();
    std::lock_guard<std::mutex> guard(st.mutex);
    return st.sources.erase(log) == 1 ? TRUE : FALSE;
}

const env::winhooks::EventLogApi RECORDER_API = {&recordRegister, &recordReport,
                                                 &recordDeregister};

} // namespace

EventLogRecorder::EventLogRecorder() {
    clear();
    env::winhooks::setEventLogApiForTesting(&RECORDER_API);
}

EventLogRecorder::~EventLogRecorder() { env::winhooks::setEventLogApiForTesting(nullptr); }

std::vector<EventLogEntry> EventLogRecorder::entries() const {
    RecorderState& st = state();
    std::lock_guard<std::mutex> guard(st.mutex);
    return st.entries;
}

void EventLogRecorder::clear() {
    RecorderState& st = state();
    std::lock_guard<std::mutex> guard(st.mutex);
    st.entries.clear();
    st.failRegistration = false;
}

void EventLogRecorder::failRegistration(bool fail) {
    RecorderState& st = state();
    std::lock_guard<std::mutex> guard(st.mutex);
    st.failRegistration = fail;
}

int EventLogRecorder::openSources() const {
    RecorderState& st = state();
    std::lock_guard<std::mutex> guard(st.mutex);
    return static_cast<int>(st.sources.size());
}

} // namespace standins::win
