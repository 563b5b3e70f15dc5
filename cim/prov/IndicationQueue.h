#ifndef CIM_PROV_INDICATIONQUEUE_H
#define CIM_PROV_INDICATIONQUEUE_H

// Where indications leave the commit. The listeners build them inside the commit (they read the
// committed objects) and queue them here; one thread of its own hands them to the CIM server
// (CimomFacade::deliverIndication) after every lock of the commit is released, in the order they
// were queued, which is commit order. So an up-call that blocks (a server that passes it to
// another process) delays later indications, never a commit or the event thread.
//
// The queue is bounded (CAPACITY): a full queue drops its oldest indication with an ERROR trace.
// The thread starts with the first indication queued and catches everything at its top: a failed
// delivery is traced and the next one goes on. stop() (unload) waits a bounded time for the queue
// to drain, then discards what is left, and never waits for a blocked up-call beyond that time.
//
// Threads: safe for concurrent use.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"

#include <cstddef>

namespace cim::prov {

class IndicationQueue {
public:
    IndicationQueue() = delete;

    // Indications that may wait for delivery at once.
    static constexpr std::size_t CAPACITY = 1024;

    // Queues one indication for delivery (starting the thread when none runs).
    static void push(const cim::adap::CimObjectPath& path, const cim::adap::CimInstance& indication);

    // Waits up to `seconds` for every queued indication to be delivered, then discards what is
    // left (traced) and lets the thread end. True when the thread has ended; false when it is
    // still inside an up-call: it ends by itself when the call returns, touching nothing of the
    // caller's, and the caller must keep what that call uses (the CIM server facade) alive.
    static bool stop(int seconds);

    // Test hooks: indications waiting, and a wait (up to `seconds`) until none waits and no
    // delivery runs; true when reached.
    static std::size_t pendingForTesting();
    static bool waitIdleForTesting(int seconds);
};

} // namespace cim::prov

#endif // CIM_PROV_INDICATIONQUEUE_H
