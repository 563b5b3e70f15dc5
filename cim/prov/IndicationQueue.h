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
// The queue is bounded per indication class (CAPACITY_PER_CLASS), and a server that takes
// indications slower than commits make them slows the commits down instead of losing indications:
// an indication that finds its class at its bound is queued all the same, and the thread that
// queued it waits for room (awaitRoom) once it holds no lock of the commit (the distributor runs
// that wait at the end of every commit, after its locks are released), until its class is within
// its bound again. So a class exceeds its bound by no more than what the commits under way queue.
// The wait is traced (ERROR, at most once a second) and counted, and it ends as soon as the queue
// is stopped (unload). Only a server that takes nothing for STALL_SECONDS (one up-call that long)
// loses indications: then a waiting thread drops the oldest of each class past its bound,
// never another class's, so a flood of one class cannot push out the lifecycle indications of
// another. Drops are counted (counts()) and traced at ERROR at most once a second, with the
// number dropped since the last trace. The thread starts with the first indication queued and
// catches everything at its top: a failed delivery is traced and the next one goes on. stop()
// (unload) waits a bounded time for the queue to drain, then discards what is left, and never
// waits for a blocked up-call beyond that time; a stop that ends a process waits only while the
// deliveries go on (each one completed within a stall window of the one before), so that a
// server that no longer answers its up-call costs it a stall window, not the whole bound.
//
// Lock safety of the wait: a committing thread holds at most the locks ranked before the update
// transaction's when its commit's tail runs (a controller's configuration mutex, say), and the
// delivery thread takes none of them (only the queue's own mutex and the bindings' delivery and
// field mutexes, all ranked after it, and the server's up-call), so a wait never holds what the
// delivery it waits for needs.
//
// Threads: safe for concurrent use.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace cim::prov {

class IndicationQueue {
public:
    IndicationQueue() = delete;

    // Indications of one class that may wait for delivery before a thread that queues one more
    // waits for room.
    static constexpr std::size_t CAPACITY_PER_CLASS = 1024;
    // Seconds a single up-call may take before the server counts as taking nothing: a thread that
    // waits for room then drops the oldest past the bound instead.
    static constexpr int STALL_SECONDS = 5;

    // What the queue did since the process started (counters never reset).
    struct Counts {
        std::uint64_t queued = 0;     // accepted for delivery
        std::uint64_t delivered = 0;  // handed to the CIM server (whatever it answered)
        std::uint64_t dropped = 0;    // pushed out past their class's bound by a stalled server
        std::uint64_t unwanted = 0;   // not queued: no active filter selects their class
        std::uint64_t discarded = 0;  // left undelivered at a stop
        std::uint64_t longestWaitMs = 0;  // the longest time an indication waited for its delivery
        std::uint64_t roomWaits = 0;      // waits for room by threads that queued past a bound
        std::uint64_t longestRoomWaitMs = 0;  // the longest of those waits
    };

    // Queues one indication of the class of `indication` for delivery (starting the thread when
    // none runs), unless the filter check is on and no active filter selects its class. Never
    // waits: when the class is past its bound, the calling thread owes a wait for room, which its
    // next awaitRoom makes.
    static void push(const cim::adap::CimObjectPath& path, const cim::adap::CimInstance& indication);
    // When the calling thread queued past a class's bound, waits until every class is within its
    // bound, the queue is stopped, or the server has taken nothing for STALL_SECONDS (then drops
    // the oldest past each bound). Does nothing while the thread is inside a commit or holds a
    // lock ranked at or after the update transaction's (the debt stays for a later call). Run by
    // the distributor at the end of every commit; a thread that queues outside commits calls it
    // where it holds none of those locks. Never throws.
    static void awaitRoom() noexcept;

    // The filter check (see above): on, with no filter active, until the binding's unload
    // switches it off again (which forgets the active filters).
    static void checkFilters(bool on);
    // A filter for `className` (as the server names the class its filter selects) became active,
    // resp. inactive; an unmatched deactivation is ignored.
    static void filterActivated(const std::string& className);
    static void filterDeactivated(const std::string& className);
    // Whether an indication of `className` would be queued now.
    static bool wanted(const std::string& className);

    // Waits up to `wait` (`seconds`) for every queued indication to be delivered and the up-call
    // under way to return, then discards what is left (traced, counted) and lets the thread end;
    // with 0 it discards at once. True when the thread has ended; false when it is still inside an
    // up-call: it ends by itself when the call returns, touching nothing of the caller's, and the
    // caller must keep what that call uses (the CIM server facade) alive until
    // deliveriesLeftRunning() no longer counts it.
    static bool stop(std::chrono::milliseconds wait);
    static bool stop(int seconds);
    // As stop(wait), but the wait also ends, and what is left is discarded, as soon as no delivery
    // has completed for `stall` since the later of `progressSince` and the last delivery: the
    // deliveries have stalled (an up-call that blocks), and waiting longer would deliver nothing.
    static bool stop(std::chrono::milliseconds wait, std::chrono::milliseconds stall,
                     std::chrono::steady_clock::time_point progressSince);
    // When the last delivery of the process completed (an up-call returned), on the steady clock;
    // the clock's epoch when none has. Takes no lock.
    static std::chrono::steady_clock::time_point lastDelivery();
    // Threads stop() left inside an up-call whose call has not returned yet.
    static int deliveriesLeftRunning();

    static Counts counts();

    // Test hooks: indications waiting, and a wait (up to `seconds`) until none waits and no
    // delivery runs; true when reached.
    static std::size_t pendingForTesting();
    static bool waitIdleForTesting(int seconds);
    // Test hooks: threads waiting for room now, and a wait (up to `seconds`) until at least
    // `count` do; true when reached.
    static int roomWaitersForTesting();
    static bool waitForRoomWaitersForTesting(int count, int seconds);
    // Test seam: the clock, in milliseconds, by which the queue times its waits, stalls and
    // traces (a monotonic clock by default; null restores it).
    using ClockForTesting = std::uint64_t (*)();
    static void setClockForTesting(ClockForTesting clock);
};

} // namespace cim::prov

#endif // CIM_PROV_INDICATIONQUEUE_H
