/*
 * Tests a library packet against the state of the calling thread before the card is reached, and
 * answers a breach with a handler call or an error trace. The check path runs from breach through
 * reportOf to either the fault handler or a fixed table of site hashes that lets a site be traced
 * once. Separately, onlyReads sorts packets into reads and possible changes, and both holdsBack
 * and noteSent rely on that one verdict. The answer, handler, observer and table are process-wide
 * atomics, while the caller name belongs to a thread, so Caller scopes must open and close on the
 * thread that sends.
 */
#include "vxk/adap/CardFunnel.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cardlib/records/LibCommands.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "env/Trace.h"
#include "fwk/dvapi/ChangeHold.h"
#include "fwk/dvapi/ClientChange.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Fnv1a.h"
#include "fwk/rep/Repository.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QVK_FUNNEL_SANITIZER_STACK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QVK_FUNNEL_SANITIZER_STACK 1
#endif
#ifdef QVK_FUNNEL_SANITIZER_STACK
#include <sanitizer/common_interface_defs.h>
#endif

namespace vxk::adap {

namespace {

constexpr CardFunnel::Answer BUILD_ANSWER =
#ifdef QVK_CARD_FUNNEL_CHECK
    CardFunnel::Answer::FAIL;
#else
    CardFunnel::Answer::TRACE;
#endif

std::atomic<CardFunnel::Answer> g_FunnelAnswer{BUILD_ANSWER};
std::atomic<CardFunnel::Handler> g_FunnelHandler{nullptr};
std::atomic<CardFunnel::Observer> g_FunnelObserver{nullptr};

// The outermost Caller name of the calling thread (plain data: a thread-local object with a
// destructor would keep the provider's library from being unloaded).
thread_local const char* t_FunnelCaller = nullptr;

// Call sites whose fault was traced, by the hash of sender, caller and breach (0: free). Bounded:
// once every slot is taken, further sites are not traced, so a server that runs for years keeps
// the same memory whatever it meets.
constexpr std::size_t TRACED_SITES = 256;
// Static storage starts zeroed, so every slot is free before the first fault.
std::atomic<std::size_t> g_TracedSites[TRACED_SITES];

std::size_t siteHash(const char* sender, const char* caller, const char* breach) {
    // The newline separators keep the parts apart: sender "ab" with caller "c" gives another key
    // than "a" with "bc".
    std::string key = sender;
    key += '\n';
    key += caller != nullptr ? caller : "";
    key += '\n';
    key += breach;
    std::size_t const hash = fwk::rep::fnv1a(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    // Zero marks a free slot, so a hash of 0 is moved to 1.
    return hash != 0 ? hash : 1;
}

// True the first time the site is seen (and the table has room for it).
bool firstTimeAt(std::size_t site) {
    // Linear probing: site 300 starts at slot 44 (300 % 256) and goes on to 45, 46 and so on,
    // wrapping after 255. Slots are filled but not freed one by one, so meeting a free slot proves
    // the site was not stored further along.
    for (std::size_t probe = 0; probe < TRACED_SITES; ++probe) {
        std::atomic<std::size_t>& slot = g_TracedSites[(site + probe) % TRACED_SITES];
        std::size_t seen = slot.load();
        if (seen == site)
            return false;
        if (seen == 0) {
            // Two threads may race for this slot. The loser's exchange writes the winner's value
            // into seen: the same site means it is already being traced, another site means the
            // probe moves on.
            if (slot.compare_exchange_strong(seen, site))
                return true;
            if (seen == site)
                return false;
        }
    }
    return false;
}

void defaultFaultHandler(const char* report) {
    std::fprintf(stderr, "contract fault: %s\n", report);
#ifdef QVK_FUNNEL_SANITIZER_STACK
    __sanitizer_print_stack_trace();
#endif
    // abort need not flush open streams, so the report is pushed out first.
    std::fflush(stderr);
    std::abort();
}

std::string reportOf(const _VK_LIB_CMD_PARAM_T& packet, const char* sender, const char* caller, const char* breach) {
    char command[64];
    std::snprintf(command, sizeof command, "card command %u/%u", static_cast<unsigned>(packet.cmdType),
                  static_cast<unsigned>(packet.cmd));
    std::string report = command;
    // A direct firmware command is told apart by its opcode.
    if (vkIsCommand(packet, VK_PASSTHRU_DCMD) && packet.pData != nullptr &&
        packet.dataSize >= sizeof(_VK_DCMD_INPUT_T)) {
        // Copied into a local record because pData promises no alignment for this type; the size
        // test above keeps the copy inside the payload.
        _VK_DCMD_INPUT_T input;
        std::memcpy(&input, packet.pData, sizeof input);
        std::snprintf(command, sizeof command, " (direct command 0x%08X)", static_cast<unsigned>(input.opcode));
        report += command;
    }
    report += std::string(" from ") + sender;
    if (caller != nullptr)
        report += std::string(" in ") + caller;
    report += std::string(" sent while the thread ") + breach;
    return report;
}

} // namespace

CardFunnel::Answer CardFunnel::answer() { return g_FunnelAnswer.load(); }

void CardFunnel::setAnswerForTesting(Answer answer) { g_FunnelAnswer.store(answer); }

void CardFunnel::setFaultHandler(Handler handler) { g_FunnelHandler.store(handler); }

const char* CardFunnel::breach() {
    // The read hold is tested first, so it is the breach reported when both apply.
    if (fwk::rep::repositoryReadDepth() > 0)
        return "holds a repository read hold";
    if (fwk::rep::CommitDelivery::active())
        return "delivers a commit's events to listeners";
    return nullptr;
}

void CardFunnel::check(const _VK_LIB_CMD_PARAM_T& packet, const char* sender) {
    const char* const why = breach();
    if (why == nullptr)
        return;
    // Replaced before use, since building a std::string from a null pointer is undefined.
    if (sender == nullptr)
        sender = "an unnamed routine";
    const char* const caller = Caller::current();
    std::string const report = reportOf(packet, sender, caller, why);
    if (answer() == Answer::FAIL) {
        // Loaded once, so the null test and the call see the same pointer even if another thread
        // replaces the handler. The report text lives only until check returns; a handler that
        // keeps it must copy it.
        Handler handler = g_FunnelHandler.load();
        (handler != nullptr ? handler : defaultFaultHandler)(report.c_str());
        return;
    }
    // firstTimeAt also claims the slot, so call it only when the trace will follow.
    if (firstTimeAt(siteHash(sender, caller, why)))
        env::Trace::traceErrorFormat("%s: contract fault: %s", "CardFunnel::check", report.c_str());
}

void CardFunnel::forgetTracedSitesForTesting() {
    for (std::atomic<std::size_t>& slot : g_TracedSites)
        slot.store(0);
}

void CardFunnel::setObserverForTesting(Observer observer) { g_FunnelObserver.store(observer); }

void CardFunnel::observe(const _VK_LIB_CMD_PARAM_T& packet) {
    if (Observer const observer = g_FunnelObserver.load())
        observer(packet);
}

void CardFunnel::noteSent(const _VK_LIB_CMD_PARAM_T& packet) {
    if (fwk::dvapi::ClientChange::current() != nullptr && !onlyReads(packet))
        fwk::dvapi::ClientChange::noteCardChanged(packet.ctrlId);
}

bool CardFunnel::onlyReads(const _VK_LIB_CMD_PARAM_T& packet) {
    if (vkIsCommand(packet, VK_PASSTHRU_DCMD)) {
        // A payload too short to hold an opcode counts as a possible change, the cautious answer
        // for both users of this verdict.
        if (packet.pData == nullptr || packet.dataSize < sizeof(_VK_DCMD_INPUT_T))
            return false;
        _VK_DCMD_INPUT_T input;
        std::memcpy(&input, packet.pData, sizeof input);
        return qvDcmdOnlyReads(input.opcode);
    }
    return vkCommandOnlyReads(packet.cmdType, packet.cmd);
}

bool CardFunnel::holdsBack(const _VK_LIB_CMD_PARAM_T& packet, const char* sender) {
    fwk::dvapi::ChangeHold* const hold = fwk::dvapi::ChangeHold::current();
    if (hold == nullptr || onlyReads(packet))
        return false;
    hold->count();
    env::Trace::traceDebugFormat("%s: card command %u/%u from %s held back: the request changes nothing",
                                 "CardFunnel::holdsBack", static_cast<unsigned>(packet.cmdType),
                                 static_cast<unsigned>(packet.cmd), sender != nullptr ? sender : "an unnamed routine");
    return true;
}

CardFunnel::Caller::Caller(const char* name) : m_Outer(t_FunnelCaller == nullptr) {
    // Only the scope that found no name sets one, and only that scope clears it, so leaving a
    // nested operation keeps the outer name.
    if (m_Outer)
        t_FunnelCaller = name;
}

CardFunnel::Caller::~Caller() {
    if (m_Outer)
        t_FunnelCaller = nullptr;
}

const char* CardFunnel::Caller::current() { return t_FunnelCaller; }

} // namespace vxk::adap
