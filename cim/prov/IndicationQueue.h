#ifndef CIM_PROV_INDICATIONQUEUE_H
#define CIM_PROV_INDICATIONQUEUE_H

// Where indications leave the commit. The listeners build them inside the commit (they read the
// committed objects) and queue them here; one thread of its own hands them to the CIM server
// (CimomFacade::deliverIndication) after every lock of the commit is released, in the order they
// were queued, which is commit order. So an up-call that blocks (a server that passes it to
// another process) delays later indications, never a commit or the event thread.
//
// Subscriptions: a binding whose server tells which indication classes its filters select (the
// CMPI binding: activateFilter and deActivateFilter) switches the filter check on; from then on an
// indication is queued only while a filter for its class is active, so that nobody's indications
// (the alerts of every card event, say) take no room and no delivery time. A filter selects its
// class, the same class word under another schema's prefix ("CIM_InstCreation" selects
// "QVK_InstCreation"), and the classes below the standard parents "InstIndication" (the lifecycle
// classes), "ProcessIndication" and "Indication" (every class). With the check off (the WMI
// binding, whose subscription covers everything) every indication is queued.
//
// The queue is bounded per indication class (CAPACITY_PER_CLASS): a class at its bound drops its
// own oldest indication, never another class's, so a flood of one class cannot push out the
// lifecycle indications of another. Drops are counted (counts()) and traced at ERROR at most once
// a second, with the number dropped since the last trace. The thread starts with the first
// indication queued and catches everything at its top: a failed delivery is traced and the next
// one goes on. stop() (unload) waits a bounded time for the queue to drain, then discards what is
// left, and never waits for a blocked up-call beyond that time.
//
// Threads: safe for concurrent use.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cim::prov {

class IndicationQueue {
public:
    IndicationQueue() = delete;

    // Indications of one class that may wait for delivery at once.
    static constexpr std::size_t CAPACITY_PER_CLASS = 1024;

    // What the queue did since the process started (counters never reset).
    struct Counts {
        std::uint64_t queued = 0;     // accepted for delivery
        std::uint64_t delivered = 0;  // handed to the CIM server (whatever it answered)
        std::uint64_t dropped = 0;    // pushed out by a newer indication of their class
        std::uint64_t unwanted = 0;   // not queued: no active filter selects their class
        std::uint64_t discarded = 0;  // left undelivered at a stop
        std::uint64_t longestWaitMs = 0;  // the longest time an indication waited for its delivery
    };

    // Queues one indication of the class of `indication` for delivery (starting the thread when
    // none runs), unless the filter check is on and no active filter selects its class.
    static void push(const cim::adap::CimObjectPath& path, const cim::adap::CimInstance& indication);

    // The filter check (see above): on, with no filter active, until the binding's unload
    // switches it off again (which forgets the active filters).
    static void checkFilters(bool on);
    // A filter for `className` (as the server names the class its filter selects) became active,
    // resp. inactive; an unmatched deactivation is ignored.
    static void filterActivated(const std::string& className);
    static void filterDeactivated(const std::string& className);
    // Whether an indication of `className` would be queued now.
    static bool wanted(const std::string& className);

    // Waits up to `seconds` for every queued indication to be delivered, then discards what is
    // left (traced, counted) and lets the thread end; with 0 it discards at once. True when the
    // thread has ended; false when it is still inside an up-call: it ends by itself when the call
    // returns, touching nothing of the caller's, and the caller must keep what that call uses (the
    // CIM server facade) alive until deliveriesLeftRunning() no longer counts it.
    static bool stop(int seconds);
    // Threads stop() left inside an up-call whose call has not returned yet.
    static int deliveriesLeftRunning();

    static Counts counts();

    // Test hooks: indications waiting, and a wait (up to `seconds`) until none waits and no
    // delivery runs; true when reached.
    static std::size_t pendingForTesting();
    static bool waitIdleForTesting(int seconds);
};

} // namespace cim::prov

#endif // CIM_PROV_INDICATIONQUEUE_H
