#ifndef VXK_ADAP_CARDFUNNEL_H
#define VXK_ADAP_CARDFUNNEL_H

// The lock rule where it is kept: every command a facade sends to a storage library passes
// VexKitFacade::callLibrary, which asks CardFunnel::check before the library sees the packet.
// A command sent while the calling thread holds a repository read hold (fwk::rep::RepositoryReadLock)
// or while it tells the listeners of a commit (fwk::rep::CommitDelivery) is a contract fault: the
// card may take seconds to answer, and every commit and the event thread would wait behind the
// hold or the commit meanwhile. Requests copy what they need under the hold and talk to the card
// after it (cim/prov/ProviderKit.h); listeners describe the committed values only.
//
// What a fault does depends on the build. The test builds (QVK_CARD_FUNNEL_CHECK, set when the
// tests are built) fail at once: the report goes to the fault handler, by default standard error
// (with the stack in sanitizer builds) and abort. Other builds trace the report at ERROR, once per
// call site, and send the command all the same: a live server must not stop answering. A fault
// handler that returns lets the command go too.
//
// The report: "card command <class>/<code>[ (direct command 0x<opcode>)] from <sender>[ in
// <caller>] sent while the thread <breach>", where the sender is the facade routine that sent the
// packet, the caller the outermost controller operation open on the thread (ctrl::withFacade
// opens one for each operation) and the breach "holds a repository read hold" or "delivers a
// commit's events to listeners".
//
// Threads: safe for concurrent use; the state that names the caller is per thread, the handler
// and the traced call sites are shared (atomics, no lock).

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace vxk::adap {

class CardFunnel {
public:
    CardFunnel() = delete;

    // What a contract fault does: fail at once (the fault handler), or trace it once per call site.
    enum class Answer { FAIL, TRACE };
    // FAIL in the test builds, TRACE in the others, unless a test chose (setAnswerForTesting).
    static Answer answer();
    // Test hook: the answer from now on, for every thread.
    static void setAnswerForTesting(Answer answer);
    // The function FAIL hands the report to (null restores the default: standard error, the stack
    // in sanitizer builds, abort). When it returns, the command is sent.
    using Handler = void (*)(const char* report);
    static void setFaultHandler(Handler handler);

    // What keeps the calling thread from talking to the card now: "holds a repository read hold",
    // "delivers a commit's events to listeners", or null when nothing does.
    static const char* breach();
    // Called by the funnel with the packet it is about to send and the facade routine that sends
    // it (a name that outlives the call): a fault is answered as above. Changes nothing.
    static void check(const _VK_LIB_CMD_PARAM_T& packet, const char* sender);
    // Test hook: `observer` (null: none) sees every packet the funnel lets through to a library,
    // on the sending thread, just before the library does; a packet held back is not seen.
    using Observer = void (*)(const _VK_LIB_CMD_PARAM_T& packet);
    static void setObserverForTesting(Observer observer);
    // Called by the funnel with each packet it lets through.
    static void observe(const _VK_LIB_CMD_PARAM_T& packet);
    // Called by the funnel with each packet it lets through: one that may change the card
    // (onlyReads is false), sent while the calling thread runs a client's change, is noted there
    // (fwk::dvapi::ClientChange::noteCardChanged with the packet's controller id), so that a change
    // whose record fails answers that the card was changed.
    static void noteSent(const _VK_LIB_CMD_PARAM_T& packet);
    // Test hook: forgets the call sites traced so far.
    static void forgetTracedSitesForTesting();

    // Whether the packet only reads: a library command vkCommandOnlyReads names, or a direct
    // firmware command whose opcode qvDcmdOnlyReads names. Anything else may change the card (a
    // SCSI or other pass-through included: its frame may write).
    static bool onlyReads(const _VK_LIB_CMD_PARAM_T& packet);
    // Whether the packet is held back rather than sent: the calling thread has a change hold open
    // (fwk/dvapi/ChangeHold.h) and the packet may change the card (onlyReads is false). A packet
    // held back is counted on the hold and traced at DEBUG.
    static bool holdsBack(const _VK_LIB_CMD_PARAM_T& packet, const char* sender);

    // Names the card operation the calling thread runs while it lives, so that a report says whose
    // command it was. `name` must outlive the scope; an inner scope keeps the outer name.
    class Caller {
    public:
        explicit Caller(const char* name);
        ~Caller();
        Caller(const Caller&) = delete;
        Caller& operator=(const Caller&) = delete;
        // The outermost name open on the calling thread, or null.
        static const char* current();

    private:
        bool m_Outer;
    };
};

} // namespace vxk::adap

#endif // VXK_ADAP_CARDFUNNEL_H
