#ifndef CIM_ADAP_CMPI_CMPIADAPTER_H
#define CIM_ADAP_CMPI_CMPIADAPTER_H

// The one object through which the CMPI entry points reach the provider side, and the CMPI
// build's implementation of cim::adap::CimomFacade (up-calls into the CIM server). It exists once
// per process: the first factory call creates it and starts the provider side; the clean-up that
// matches the last factory call (or the first terminating one) unloads it.
//
// Broker and context for up-calls: every request records its own pair for its thread while it
// runs, so an up-call made in the middle of a request uses that request's context, never one that
// another thread recorded (and the CIM server may already have ended). The process-wide pair
// (m_Broker, m_Context) is the last one recorded; it serves threads of the system's own (the event
// thread, the job monitor) and indication delivery.
//
// Start-up failures: the factory still returns its MI; the request that follows, and every later
// one until a new start-up succeeds, answers status 1 with the failure's text.
//
// Stop: a CIM server may stop from several threads at once, each running every clean-up with the
// terminating flag and then ending the process (exit() runs the static destructors); while the
// process lives it signals again every second, each signal a new such thread. The first clean-up
// that unloads runs the shutdown steps; every clean-up and factory call made while that unload
// runs waits for its end (on state that is never destroyed) and does nothing of its own, so that
// no caller can end the process in the middle of the unload. Once a terminating clean-up has
// begun, the clean-ups and factory calls of every other thread wait for the process's end
// (bounded, 10 s), so that its thread alone reaches exit(); a server that makes every call on one
// thread sees no change. Since the server ends the process once that thread returns, and waits
// for every answer the provider owes until then, a terminating clean-up owes the requests it
// admitted their answers: it refuses new ones at once, then waits for the admitted ones to answer
// and for the indications queued when it began to reach the server, both within one bound (5 s),
// and only while they progress: as long as a request answered or an indication reached the server
// within a stall window (250 ms) of the one before. A server whose up-calls no longer return once
// it stops thus costs the process's end a stall window, not the bound, while one that goes on
// taking indications has its queue drained. What is left then is traced (each request with its
// kind, class and method) and left: a request still running keeps everything it uses, a blocked
// up-call is not waited for, the indications still queued are discarded and counted. The stop
// threads the server sends meanwhile wait for the process's end holding nothing of the
// provider's: no lock, no allocation, no thread-local state. Nothing waits for what only a
// process that goes on needs (see VANTRELProviderCleanup). Requests never build an adapter: while
// none is loaded, or an unload runs, they are refused.
//
// Indications: the classes the server's filters select (activateFilter, deactivateFilter) are
// told to the indication queue, which queues only indications of those classes. deliverIndication
// is called by the indication queue's one thread (cim::prov::IndicationQueue), never inside a
// commit. The broker objects a delivery makes are released once the server has the indication
// (the broker's mark and release), the names a server's clone of the context reads while it
// prepares the next delivery's context included: a server frees a thread's objects otherwise
// only at a request's end or the thread's, and that thread neither serves requests nor ends. The
// unload gives the queue a bounded time to drain and then discards it; when an up-call still
// blocks, the adapter object is left for it instead of being freed under it, and freed by a later
// unload once that call has returned.
//
// Every request runs in one request scope (cim::prov::kit::RequestScope): its resolved values
// are shared by every provider it passes through, and the stored objects it looks up stay valid
// until it has answered.
//
// Threads: every operation is safe on any thread. m_Mutex (recursive) guards the singleton, the
// MI count and start-up/clean-up decisions; m_FieldMutex guards the three recorded pointers and is
// never held across a call out. Their ranks are in env/LockRank.h.

#include "cim/adap/CimomFacade.h"
#include "cim/adap/cmpi/Cmpi.h"
#include "env/Mutex.h"

#include <functional>
#include <vector>

namespace cim::adap::cmpi {

class CMPIAdapter final : public CimomFacade {
public:
    ~CMPIAdapter();

    // The singleton, created on first use (and the platform layer started when it is not).
    static CMPIAdapter* getInstance();
    // Runs `call` on the singleton as one request, counted for its whole run (an unload frees
    // nothing it uses) as a request of kind `name` (a text that lives as long as the process);
    // answers status 1 "The provider is being unloaded" instead, with `broker`'s message, while an
    // unload runs or no adapter is loaded (none is made here). The platform layer is started again
    // when a clean-up marked it stopped.
    static CMPIStatus serve(const char* name, const CMPIBroker* broker,
                            const std::function<CMPIStatus(CMPIAdapter&)>& call);
    // Called by every factory: counts one MI; the first (counter 0) starts the provider side.
    // Start-up failures are kept for the requests, never thrown. Waits for an unload under way
    // to end first, and while another thread's terminating clean-up ends the process, for that
    // end (bounded).
    static void VANTRELProviderInit(const CMPIBroker* broker, const CMPIContext* context);
    // What a clean-up does to the platform layer besides the unload: the instance MI's clean-up
    // marks it stopped, unless an unload (which stops it once) ended during the call.
    enum class Platform { UNCHANGED, STOPPED };
    // Called by every MI clean-up: 0, or 50 while a critical operation runs (not terminating).
    // Once a terminating clean-up has begun on one thread, a clean-up on another thread first
    // waits for the process's end, at most 10 s, then answers as below.
    // The clean-up that unloads first refuses new requests (status 1 "The provider is being
    // unloaded") and waits for the running ones to end, at most 60 s, before anything is freed;
    // when they do not end, nothing is unloaded, the clean-up answers 50 and requests are admitted
    // again. A clean-up made while an unload runs returns 0 once that unload has ended. A
    // terminating clean-up unloads at once: the clean-ups of the other MIs it took down do nothing
    // when they come, whatever the factories have started meanwhile. Its process ends right
    // after, so it first stops indications (none is built from then on) and refuses requests,
    // then waits for the admitted requests to answer and for the indications queued before to be
    // delivered, both within one bound (5 s): the indications still queued then are discarded
    // and counted, a blocked up-call is left, and requests that do not answer in time are traced
    // and keep the provider side in place, requests refused until a factory starts it again. Those
    // waits end early at the first stall: once no admitted request has answered and no indication
    // reached the server for the stall window (250 ms). Then the provider side's own threads (the
    // card event thread, the job monitor, the alert scans) are held at the end of their work in
    // hand and given one stall window more: one that does not let go (held on a card command)
    // keeps the provider side in place as such a request does, since its stop would wait for that
    // thread and free what it uses. Either way a provider left in place first writes what was
    // written in place onto stored objects (a job's progress) in one last record
    // (RepositoryManagementIntf::persistWrittenInPlace): it waits for no commit and no card read,
    // and for the file and the repository's lock one stall window at most, within the bound (a
    // reader that does not let go keeps it out: it is then left, traced). The threads held stay
    // held until that record is made, so that none takes new work beside it, and are then let go.
    // Its storage adapter and repository end for a process that ends (no grace for the
    // libraries' threads, the journal left to be replayed instead of folded). A terminating
    // clean-up that comes while a factory on another thread starts the provider side tells that
    // start-up to stop at its next step (it ends as a failed start-up) and does not wait for it:
    // indications stopped, requests refused, the admitted ones (waiting for the start-up) and
    // the queued indications given the same bound, the provider side left to the start-up's
    // thread.
    static CMPIStatus VANTRELProviderCleanup(CMPIBoolean terminating,
                                             Platform platform = Platform::UNCHANGED);
    // Test seam: the unload's wait for running requests, in seconds (0: the default).
    static void setUnloadRequestWaitForTesting(int seconds);
    // Test seam: a terminating clean-up's bound on its waits, in milliseconds (0: the default,
    // 5 s).
    static void setTerminatingWaitForTesting(int milliseconds);
    // Test seam: a terminating clean-up's stall window, in milliseconds (0: the default, 250 ms).
    static void setTerminatingStallForTesting(int milliseconds);
    // Test seam: how long a call on another thread waits for the process's end once a terminating
    // clean-up has begun, in milliseconds (0: the default, 10 s); a call waiting now counts with it.
    static void setProcessEndWaitForTesting(int milliseconds);
    // Test hook: calls of other threads that wait for the process's end now.
    static int processEndWaitersForTesting();
    // Test hook: the requests admitted that have not answered yet.
    static int requestsRunningForTesting();
    // Returns once no start-up or unload runs; throws CimException code 1 with the failure's text
    // when the last start-up failed.
    static void waitForInitialization();
    // MIs counted and not yet cleaned up (for tests).
    static int miCount();

    // ---- indication operations ----
    CMPIStatus authorizeFilter(const void* mi, const CMPIContext* ctx, const CMPISelectExp* filter,
                               const char* className, const CMPIObjectPath* op, const char* owner,
                               const CMPIBroker* broker);
    CMPIStatus mustPoll(const void* mi, const CMPIContext* ctx, const CMPISelectExp* filter,
                        const char* className, const CMPIObjectPath* classPath,
                        const CMPIBroker* broker);
    CMPIStatus activateFilter(const void* mi, const CMPIContext* ctx, const CMPISelectExp* filter,
                              const char* className, const CMPIObjectPath* classPath,
                              CMPIBoolean firstActivation, const CMPIBroker* broker);
    CMPIStatus deactivateFilter(const void* mi, const CMPIContext* ctx, const CMPISelectExp* filter,
                                const char* className, const CMPIObjectPath* classPath,
                                CMPIBoolean lastActivation, const CMPIBroker* broker);
    CMPIStatus enableIndications(const void* mi, const CMPIContext* ctx, const CMPIBroker* broker);
    CMPIStatus disableIndications(const void* mi, const CMPIContext* ctx, const CMPIBroker* broker);

    // ---- request operations ----
    CMPIStatus enumInstances(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                             const CMPIObjectPath* op, const char** properties,
                             const CMPIBroker* broker);
    CMPIStatus getInstance(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const char** properties,
                           const CMPIBroker* broker);
    CMPIStatus modifyInstance(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const CMPIInstance* inst,
                              const char** properties, const CMPIBroker* broker);
    CMPIStatus enumInstanceNames(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                                 const CMPIObjectPath* op, const CMPIBroker* broker);
    CMPIStatus createInstance(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const CMPIInstance* inst,
                              const CMPIBroker* broker);
    CMPIStatus deleteInstance(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const CMPIBroker* broker);
    CMPIStatus invokeMethod(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                            const CMPIObjectPath* op, const char* method, const CMPIArgs* in,
                            CMPIArgs* out, const CMPIBroker* broker);
    CMPIStatus associatorNames(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                               const CMPIObjectPath* op, const char* assocClass,
                               const char* resultClass, const char* role, const char* resultRole,
                               const CMPIBroker* broker);
    CMPIStatus associators(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const char* assocClass,
                           const char* resultClass, const char* role, const char* resultRole,
                           const char** properties, const CMPIBroker* broker);
    CMPIStatus referenceNames(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const char* resultClass, const char* role,
                              const CMPIBroker* broker);
    CMPIStatus references(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                          const CMPIObjectPath* op, const char* resultClass, const char* role,
                          const char** properties, const CMPIBroker* broker);

    // ---- CimomFacade ----
    void* getClass(CimObjectPath& path) override;
    void* getCurrentUser() override;
    bool isSubClass(CimObjectPath& path, std::string className) override;
    void deliverIndication(CimObjectPath& path, CimInstance& indication) override;
    std::unique_ptr<CimInstanceNames> cimomInstanceNames(const CimObjectPath& path) override;
    std::unique_ptr<CimInstances> cimomEnumInstances(const CimObjectPath& path) override;
    std::unique_ptr<CimInstance> cimomGetInstance(const CimObjectPath& path) override;

private:
    CMPIAdapter();

    struct Pair {
        const CMPIBroker* broker;
        const CMPIContext* context;
    };
    void record(const CMPIBroker* broker, const CMPIContext* context);
    // The end of an unloaded adapter: deleted when no indication up-call runs in it, else kept
    // (m_Kept); frees the adapters kept before whose up-calls have returned.
    static void keepOrDelete(CMPIAdapter* adapter, bool deliveriesEnded) QVK_REQUIRES(m_Mutex);
    // This thread's request pair when a request runs on it, else the process-wide pair.
    Pair upcallPair();
    template <typename Work>
    CMPIStatus request(const char* name, bool requiredPresent, const CMPIContext* ctx,
                       const CMPIObjectPath* op, const CMPIResult* rslt, const CMPIBroker* broker,
                       const char* failureFormat, Work&& work);
    // Whether an indication operation records the server's pair before its work.
    enum class PairRecord { RECORDED, NOT_RECORDED };
    template <typename Work>
    CMPIStatus indication(const char* name, bool requiredPresent, const CMPIContext* ctx,
                          const CMPIBroker* broker, const char* missingFormat, PairRecord pair,
                          Work&& work);

    // Made once and never destroyed: a clean-up or request still running when another thread's
    // exit() runs the static destructors takes them.
    static env::Mutex& m_Mutex;
    static env::Mutex& m_FieldMutex;
    static CMPIAdapter* m_Instance QVK_GUARDED_BY(m_Mutex);
    static int m_InitCounter QVK_GUARDED_BY(m_Mutex);
    // The MIs a terminating unload took down with the first of them whose own clean-ups are still
    // to come: they do nothing, not even to a provider the factories have started since.
    static int m_StaleCleanups QVK_GUARDED_BY(m_Mutex);
    // Adapters an unload left to indication up-calls that still blocked, freed by a later unload
    // once those calls have returned.
    static std::vector<CMPIAdapter*>& m_Kept QVK_GUARDED_BY(m_Mutex);

    const CMPIBroker* m_Broker QVK_GUARDED_BY(m_FieldMutex);
    const CMPIContext* m_Context QVK_GUARDED_BY(m_FieldMutex);
    const CMPIContext* m_IndicationContext QVK_GUARDED_BY(m_FieldMutex);
};

} // namespace cim::adap::cmpi

#endif // CIM_ADAP_CMPI_CMPIADAPTER_H
