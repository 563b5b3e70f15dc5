// CCacheUpdateService: the one service of the process. On start it queues the cache update
// worker on the system thread pool; on stop and shutdown it asks the worker to end and waits for
// it. Control requests arrive on the SCM dispatcher's thread; the worker runs on a pool thread.
#pragma once

#include <atomic>

#include "cacheupdate/ServiceBase.h"
#include "cacheupdate/ServiceWorker.h"

extern wchar_t const SERVICE_NAME[];

class CCacheUpdateService : public CServiceBase {
public:
    // Throws the system error code (DWORD) when stoppedEvent cannot be created.
    CCacheUpdateService();
    ~CCacheUpdateService() override;

    // The worker routine (thread-pool callback; `service` is the CCacheUpdateService).
    static void ServiceWorkerThread(void* service);

protected:
    void OnStart(DWORD argc, wchar_t** argv) override;
    void OnStop() override;
    void OnShutdown() override;

private:
    void requestStop();

    std::atomic<bool> stopRequested{false};  // set once, by the control handler's thread
    HANDLE stoppedEvent = nullptr;           // set by the worker when it has ended
    ServiceWorker objWorker;
};
