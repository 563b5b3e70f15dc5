#ifndef VXK_ADAP_AENHANDLER_H
#define VXK_ADAP_AENHANDLER_H

// The controller event handler: the storage libraries call handleEvent on threads of their own,
// which copies each event into the handler's queue; the handler's thread
// "VexkitAdapterEventThread" works through the queue. The facades register their controllers
// with registerControllerCallback while they are constructed.
//
// One handler exists at a time (the adapter's); handleEvent finds it through the class's instance
// pointer, so an event that arrives while no handler exists is dropped.
//
// Threads: safe for concurrent use. The queue is bounded (MAX_QUEUED events): when it is full the
// oldest event is dropped with an ERROR trace, so a library that floods events cannot grow it
// without limit.

#include <cstddef>
#include <deque>
#include <memory>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/VkPacket.h"
#include "env/Mutex.h"
#include "env/Semaphore.h"
#include "env/Thread.h"

namespace vxk {
namespace adap {

class VexKitFacade;

class AENHandler {
public:
    static constexpr std::size_t MAX_QUEUED = 4096;

    // Sets the run flag, becomes the handler instance and starts the event thread.
    AENHandler();
    // Clears the run flag, wakes and joins the event thread, and clears the handler instance.
    // Events still queued are dropped.
    virtual ~AENHandler();
    AENHandler(AENHandler const&) = delete;
    AENHandler& operator=(AENHandler const&) = delete;

    // Records `facade` as the handler's facade (a later call replaces it), then for each
    // controller of the list reads its newest event sequence number through the facade and
    // registers the facade's library for every event from the next one on; a controller whose
    // read fails is not registered.
    static void registerControllerCallback(_VK_CTRL_LIST_T list, VexKitFacade* facade);
    // The libraries' event callback: copies the event into the queue and returns 0.
    static int handleEvent(_VK_EVENT_DETAIL_T* event);

    // The facade most recently registered (borrowed), or null.
    static VexKitFacade* getFacade();
    // Number of events waiting in the queue.
    std::size_t queuedEvents();

protected:
    // Works on one event taken from the queue, on the event thread, outside the queue's lock.
    // Exceptions are caught and traced by the thread.
    virtual void processEvent(_VK_EVENT_DETAIL_T const& event);

private:
    void run();

    env::Mutex m_Mutex;            // guards m_Queue and m_Run
    env::Semaphore m_Wake;
    std::deque<_VK_EVENT_DETAIL_T> m_Queue;
    bool m_Run;
    std::unique_ptr<env::Thread> m_Thread;
};

}  // namespace adap
}  // namespace vxk

#endif  // VXK_ADAP_AENHANDLER_H
