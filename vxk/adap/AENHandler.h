#ifndef VXK_ADAP_AENHANDLER_H
#define VXK_ADAP_AENHANDLER_H

// The controller event handler: the storage libraries call handleEvent on threads of their own,
// which copies each event into the handler's queue; the handler's thread
// "VexkitAdapterEventThread" works through the queue, oldest event first, one at a time: it
// writes the event to the system log as the EVENTS setting selects, records it as an
// informational object event (a vxk::dtype::VxkEvent) and hands it, by the bits of its locale, to
// the handlers of its kinds, which bring the repository's drives, spares, volumes, arrays, pools,
// enclosures, controller attributes and job objects in line with the controller.
//
// One handler exists at a time (the adapter's); handleEvent finds it through the class's instance
// pointer, so an event that arrives while no handler exists is dropped. The facades register
// their controllers with registerControllerCallback while they are constructed.
//
// A report whose handling could not read its controller's configuration (the handlers then take
// in nothing of what the card changed) is owed: it is taken up again, its handlers run once more
// in the order the card logged the owed reports, once the configuration reads again, at the next
// report of that controller or when another thread (a client's request, a refresh) reads it.
//
// Threads: handleEvent, registerControllerCallback and noteConfigurationRead are safe for
// concurrent use. Everything else runs on the event thread only. The queue is bounded
// (MAX_QUEUED events): when it is full the oldest event is dropped with an ERROR trace, so a
// library that floods events cannot grow it without limit; so are each controller's owed reports
// (MAX_OWED).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/VkPacket.h"
#include "env/Mutex.h"
#include "env/Semaphore.h"
#include "env/Thread.h"
#include "env/ThreadSafety.h"

namespace fwk::dtype {
class RepositoryObject;
class TopLevelSystem;
}  // namespace fwk::dtype

namespace vxk {
namespace dtype {
class Controller;
class PhysicalDrive;
class Pool;
class VirtualDisk;
class VxkEvent;
}  // namespace dtype

namespace adap {

class VexKitFacade;

class AENHandler {
public:
    static constexpr std::size_t MAX_QUEUED = 4096;
    static constexpr std::size_t MAX_OWED = 256;  // reports owed per controller
    static constexpr int ENCRYPTION_ENABLED = 1;
    static constexpr int ENCRYPTION_DISABLED = 0;

    // Sets the run flag, becomes the handler instance and starts the event thread.
    AENHandler();
    // Clears the run flag and wakes the event thread, which finishes the event in hand and the
    // events still queued (none of those while held, see holdEvents), then ends; joins it and
    // clears the handler instance.
    virtual ~AENHandler();
    AENHandler(AENHandler const&) = delete;
    AENHandler& operator=(AENHandler const&) = delete;

    // Records `facade` as the handler's facade (a later call replaces it), then for each
    // controller of the list reads its newest event sequence number through the facade and
    // registers the facade's library for every event from the next one on, the handler (when one
    // exists) counting the events up to that number as handled (waitForSequence); a controller
    // whose read fails is not registered.
    static void registerControllerCallback(_VK_CTRL_LIST_T list, VexKitFacade* facade);
    // The libraries' event callback: copies the event into the queue and returns 0.
    static int handleEvent(_VK_EVENT_DETAIL_T* event);
    // The facade read controller `ctrlId`'s configuration (`read`) or failed to. Inside the
    // handling of a report (on the event thread, or wherever processEvent runs), a failed read
    // makes the report owed. Outside it, a read while reports of the controller are owed has the
    // event thread take them up. Takes the handler's locks only, which rank below every lock a
    // card command may be sent under.
    static void noteConfigurationRead(uint32_t ctrlId, bool read);

    // The facade most recently registered (borrowed), or null.
    static VexKitFacade* getFacade();
    // Number of events waiting in the queue.
    std::size_t queuedEvents();
    // Number of events whose processing has ended (normally or by an exception). A test waits
    // for it to reach a count instead of sleeping.
    std::size_t processedEvents();
    // Number of the controller's reports owed (above), never more than MAX_OWED.
    std::size_t owedReports(uint32_t ctrlId);
    // Blocks until every event queued so far has been processed, and the owed reports a read
    // called for have been taken up.
    void waitIdle();
    // Drops the events still queued (traced with their number), for a process that ends: the
    // event in hand is finished, none after it.
    void dropQueuedEvents();
    // For a process that ends: from now on the event thread takes no further event (those queued
    // and those that arrive stay queued), and this waits until `until` for the event in hand, if
    // any, to be done. True once none is in hand: the thread then does nothing more until
    // releaseEvents or its stop, which ends it without working through the queue. False when the
    // event in hand is still worked on at `until` (a card command that does not return, a commit
    // that waits for one); the hold stays until releaseEvents.
    bool holdEvents(std::chrono::steady_clock::time_point until);
    // Ends a hold: the thread goes on with the queued events. Nothing when none is held.
    void releaseEvents();
    // Blocks until the controller's events up to sequence number `seqNum` need no more handling,
    // or `seconds` have passed; whether they do. They need none once an event of the controller
    // numbered `seqNum` or later has been processed and no owed report waits to be taken up at a
    // read's call, or when the controller's log already reached
    // `seqNum` as its registration read it (registerControllerCallback: those events are never
    // delivered). Once they need none it waits on, within the same `seconds`, until the queue is
    // empty and no event is in hand. Lets a caller that knows what the controller logged wait for
    // its handling (tests, diagnostics, a client's change whose record failed) without polling,
    // also when the controller logged nothing since; `seconds` bound the whole wait, however many
    // events are handled meanwhile and however long the event in hand takes.
    bool waitForSequence(uint32_t ctrlId, uint32_t seqNum, int seconds);

    // ---- the event record (stateless; public for the alert layer and tests) ----

    // A new event object (owned by the caller) filled from the record.
    static vxk::dtype::VxkEvent* toVxkEvent(_VK_EVENT_DETAIL_T const& event);
    // The argument texts of the event, chosen by its code.
    static std::vector<std::string> getArgument(_VK_EVENT_DETAIL_T const& event);
    static std::string getPdString(int deviceId, int enclIndex, int slot);
    static std::string getLdState(int state);

    // ---- one object, one update transaction ----
    // The new or changed object (a bare change carrier for a modification) is given: the
    // repository owns it once delivered, and it is freed here when the delivery is refused (the
    // object it changes is gone) or the transaction cannot start; the exception passes on.
    static void createRepositoryObject(fwk::dtype::RepositoryObject* object);
    static void modifyRepositoryObject(fwk::dtype::RepositoryObject* object);
    // `object` is the stored object to delete.
    static void deleteRepositoryObject(fwk::dtype::RepositoryObject* object);
    // `volume` is the stored volume to delete; the end of its jobs goes in the same transaction
    // (InternalController::deliverVolumeJobsEnded), as with any deletion of a volume, at the
    // controller's clock read before the transaction opens (only when a job is at work on it).
    // No read hold or transaction may be held.
    static void deleteVolumeRepositoryObject(vxk::dtype::VirtualDisk* volume);

    // The stored volume `volume` of controller `ctrlId`, which the card no longer holds, goes from
    // the repository as the handling of the card's report of its deletion takes it: its jobs end
    // in the change that deletes it, and its arrays, pool and dedicated spares are brought in step
    // with the card. For a configuration change that meets such a volume before the event thread
    // has handled that report (a creation the card gave the volume's target id); the report,
    // handled later, finds the volume made since. The caller holds
    // InternalController::configurationMutex and no update transaction; reads the card.
    void volumeGoneFromCard(unsigned ctrlId, vxk::dtype::VirtualDisk* volume);
    // The card deleted `volume` (stored) and made another on its target and arrays: the deleted
    // one's jobs end as with any deletion of a volume (InternalController::deliverVolumeJobsEnded,
    // the clock read before the transaction), in a transaction of their own, and the stored
    // object stays for the caller to bring in step with the new volume.
    void endJobsOfReplacedVolume(vxk::dtype::VirtualDisk* volume);
    // Each stored volume of controller `ctrlId` (system `system`) that the card no longer holds --
    // its configuration, read once, lists no volume on the volume's target, or one on other
    // arrays -- goes as volumeGoneFromCard takes it. For a volume creation, before its checks and
    // again before it places the volume, while the card's reports of what it deleted by itself may
    // still wait (or not have reached the provider yet): the pools' remaining space, arrays, free
    // extents and volume counts are then the card's (InternalController::takeInVolumesGoneFromCard).
    // Nothing when the configuration cannot be read. The caller holds
    // InternalController::configurationMutex and no update transaction; reads the card.
    void takeInVolumesGoneFromCard(unsigned ctrlId, fwk::dtype::TopLevelSystem* system);

    // Works on one event, on the event thread: system log, informational event, handlers. The
    // event is owed when a handler could not read its controller's configuration, whether it
    // returns or throws. Returns the result of the last handler that ran, or 0. Exceptions pass
    // to the caller.
    virtual int processEvent(_VK_EVENT_DETAIL_T const& event);

protected:
    // Stops the event thread as the destructor does: clears the run flag, lets the thread finish
    // the event in hand and the queued ones, and joins it; later calls do nothing. A class that
    // overrides processEvent calls it first in its own destructor, so that the thread never runs
    // an override whose object is being destroyed.
    void stopEventThread();

    int processGenericEvent(_VK_EVENT_DETAIL_T const& event);
    int processControllerEvent(_VK_EVENT_DETAIL_T const& event);
    int processConfigurationEvent(_VK_EVENT_DETAIL_T const& event);
    // The controller reports its configuration cleared, maybe long after the clear: removes the
    // spares, volumes, arrays and pools the repository holds and the controller no longer does,
    // re-reads the drives, and ends the jobs on what went. The pools go by the rule of a clear
    // (Pool::goneWithAClear): a pool without arrays only when the controller's reports of deleted
    // volumes emptied it; one made for a volume still to come stays. A configuration that cannot
    // be read removes nothing and ends no job (the report is owed): all the repository then holds
    // may have been made after the clear.
    void processClearConfig(vxk::dtype::Controller* controller, uint32_t ctrlId);
    int processEnclosureEvent(_VK_EVENT_DETAIL_T const& event);
    int processPhysicalDeviceEvent(_VK_EVENT_DETAIL_T const& event);
    int processVirtualDiskEvent(_VK_EVENT_DETAIL_T const& event);

    // Drive, slot and spare objects from events.
    unsigned createPhysicalDiskData(uint32_t ctrlId, vxk::dtype::Controller* controller, uint16_t deviceId);
    // The slot lists (device ids and slot numbers) of the controller's enclosure, or else its
    // backplane, whose device id is the drive event's enclosure index, read again from the card's
    // enclosure list and delivered as a modification; nothing when the controller has no such
    // enclosure or backplane. The device id is not used.
    void updateDriveSlotData(uint32_t ctrlId, vxk::dtype::Controller* controller, uint16_t deviceId,
                             uint32_t enclIndex);
    // A spare event's change: the drive and its Spare object as the card reports them now (a
    // spare record for the drive, or none). The event's own code is not trusted, since the event
    // may be handled after a later command changed the drive again. A drive or configuration that
    // cannot be read drops the event (its status is returned).
    unsigned refreshSpareData(uint32_t ctrlId, vxk::dtype::Controller* controller, vxk::dtype::PhysicalDrive* drive,
                              uint16_t deviceId);

    // Volumes and the arrays, pools and dedicated spares behind them.
    int createVirtualDiskData(unsigned ctrlId, vxk::dtype::Controller* controller, unsigned char targetId);
    // Takes ownership of `copy`.
    void refreshVirtualDiskData(unsigned ctrlId, vxk::dtype::Controller* controller, unsigned char targetId,
                                vxk::dtype::VirtualDisk* copy);
    vxk::dtype::Pool* getPoolForVolume(unsigned ctrlId, vxk::dtype::Controller* controller, unsigned char targetId);
    void getPool(vxk::dtype::VirtualDisk* volume, vxk::dtype::Pool*& pool);
    // `poolOf` (may be empty: no pool) names the pool a volume whose array is not stored yet goes
    // into; it is asked only then, since finding it reads the controller's configuration.
    void refreshArrays(unsigned ctrlId, fwk::dtype::TopLevelSystem* system, vxk::dtype::VirtualDisk* volume, int mode,
                       std::function<vxk::dtype::Pool*()> const& poolOf);
    void refreshPools(unsigned ctrlId, vxk::dtype::Controller* controller, vxk::dtype::VirtualDisk* volume);

private:
    void processEventQueue();
    // The handlers of the event's locale bits, in their order; the result of the last one, or 0.
    int handleByLocale(_VK_EVENT_DETAIL_T const& event);
    // Records `event` as owed (the oldest of its controller dropped, traced, past MAX_OWED).
    void owe(_VK_EVENT_DETAIL_T const& event);
    // Takes up the reports of `ctrlId` owed, oldest first, each in a pass of its own by its
    // handlers (no system log, no informational event again); the first that still cannot read
    // the configuration stays owed with those after it. On the event thread, with
    // InternalController::configurationMutex held.
    void takeUpOwed(uint32_t ctrlId);

    env::Mutex m_Mutex{env::LockRank::EVENT_QUEUE};
    env::Semaphore m_Wake;         // the event thread waits on it for events or the stop
    env::Semaphore m_Idle;         // waitIdle waits on it
    std::deque<_VK_EVENT_DETAIL_T> m_Queue QVK_GUARDED_BY(m_Mutex);
    bool m_Run QVK_GUARDED_BY(m_Mutex);
    bool m_Busy QVK_GUARDED_BY(m_Mutex) = false;  // an event is being processed
    bool m_Held QVK_GUARDED_BY(m_Mutex) = false;  // holdEvents: no further event is taken
    std::size_t m_Processed QVK_GUARDED_BY(m_Mutex) = 0;
    // controller id -> highest sequence number processed, or read at the registration
    std::map<uint32_t, uint32_t> m_LastSequence QVK_GUARDED_BY(m_Mutex);
    // controller id -> its reports owed, oldest first
    std::map<uint32_t, std::deque<_VK_EVENT_DETAIL_T>> m_Owed QVK_GUARDED_BY(m_Mutex);
    std::set<uint32_t> m_TakeUp QVK_GUARDED_BY(m_Mutex);  // controllers whose owed reports a read called for
    std::unique_ptr<env::Thread> m_Thread;
};

// The text of a physical-drive firmware state: its name and, in brackets, the state in upper-case
// hexadecimal ("ONLINE[18]"); an unknown state has an empty name.
std::string getPdState(int state);

}  // namespace adap
}  // namespace vxk

#endif  // VXK_ADAP_AENHANDLER_H
