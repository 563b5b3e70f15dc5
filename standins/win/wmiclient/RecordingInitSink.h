#ifndef STANDINS_WIN_WMICLIENT_RECORDINGINITSINK_H
#define STANDINS_WIN_WMICLIENT_RECORDINGINITSINK_H

// The sink WMI passes to a provider's Initialize (IWbemProviderInitSink), recording every status
// it receives, for tests that initialise the WMI adapter as WMI would.
//
// Ownership: COM reference counting; create() returns an object holding one reference, which the
// caller releases. Threads: reference counting is atomic; the record one thread at a time.

#include <windows.h>
#include <wbemprov.h>

#include <vector>

namespace standins::win {

class RecordingInitSink final : public IWbemProviderInitSink {
public:
    static RecordingInitSink* create() { return new RecordingInitSink(); }

    // The statuses received, in order.
    const std::vector<LONG>& statuses() const { return m_Statuses; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_References)); }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SetStatus(LONG status, LONG flags) override;

private:
    RecordingInitSink() = default;
    ~RecordingInitSink() = default;

    volatile LONG m_References = 1;
    std::vector<LONG> m_Statuses;
};

} // namespace standins::win

#endif // STANDINS_WIN_WMICLIENT_RECORDINGINITSINK_H
