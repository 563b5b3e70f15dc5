// The controller event handler's frame: registration, the queue and its thread, the system log,
// the informational event of every event, the dispatch by locale, and the three deliveries the
// event-class handlers make their changes through. The event record's texts are built here too.

#include "vxk/adap/AENHandler.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "env/FunctionLogger.h"
#include "fwk/dvapi/DevicePass.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/DeferredChanges.h"
#include "vxk/adap/AENHandlerSupport.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/VxkEvent.h"

namespace vxk::adap {

namespace {

// The handler instance and the registered facade; guarded by instanceMutex(). The libraries'
// callback threads hold it only while they queue, so the destructor, which clears the instance
// under it first, never waits long.
env::Mutex& instanceMutex() {
    static env::Mutex* const mutex = new env::Mutex(env::LockRank::EVENT_HANDLER_INSTANCE);
    return *mutex;
}
AENHandler* g_Instance QVK_GUARDED_BY(instanceMutex()) = nullptr;
VexKitFacade* g_Facade QVK_GUARDED_BY(instanceMutex()) = nullptr;

// The handling of one report on this thread (processEvent, or the take-up of an owed one): whether
// a read of the configuration failed meanwhile (AENHandler::noteConfigurationRead).
struct Handling {
    bool unread = false;
};
thread_local Handling* t_Handling = nullptr;

// Marks the handling of a report on this thread for its scope.
class HandlingScope {
public:
    explicit HandlingScope(Handling* handling) : m_Outer(t_Handling) { t_Handling = handling; }
    ~HandlingScope() { t_Handling = m_Outer; }
    HandlingScope(HandlingScope const&) = delete;
    HandlingScope& operator=(HandlingScope const&) = delete;

private:
    Handling* m_Outer;
};

// Locale bits and their handlers, in the order they are tested.
constexpr uint16_t LOCALE_CONTROLLER = 0x20;
constexpr uint16_t LOCALE_DRIVE = 0x02;
constexpr uint16_t LOCALE_VOLUME = 0x01;
constexpr uint16_t LOCALE_CONFIGURATION = 0x40;
constexpr uint16_t LOCALE_ENCLOSURE = 0x04;

}  // namespace

namespace aen {

long long intOr(fwk::dtype::RepositoryObject* object, int key, long long otherwise) {
    fwk::dtype::ValueAttribute* value = object == nullptr ? nullptr : object->getValueAttributePermissive(key);
    if (value == nullptr)
        return otherwise;
    try {
        return value->getIntValue();
    } catch (env::QelaException&) {
        return otherwise;
    }
}

std::string strOr(fwk::dtype::RepositoryObject* object, int key) {
    fwk::dtype::ValueAttribute* value = object == nullptr ? nullptr : object->getValueAttributePermissive(key);
    if (value == nullptr)
        return std::string();
    try {
        return value->getStrValue(false);
    } catch (env::QelaException&) {
        return std::string();
    }
}

bool sameArrays(fwk::dtype::RepositoryObject* volume, _QV_LD_CONFIG const& ld) {
    std::vector<long long> stored;
    if (fwk::dtype::CollectionAttribute* spans = volume->getCollectionAttribute(vxk::dtype::VirtualDisk::KEY_SPAN))
        for (auto it = spans->iterator(); it.hasNext();)
            if (fwk::dtype::TupleAttribute* span = it.nextTuple())
                stored.push_back(span->getIntValue(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_REF));
    uint32_t const depth = ld.spanDepth < QV_MAX_SPANS ? ld.spanDepth : QV_MAX_SPANS;
    if (stored.size() != depth)
        return false;
    for (uint32_t k = 0; k < depth; ++k)
        if (stored[k] != ld.span[k].arrayRef)
            return false;
    return true;
}

_QV_CONFIG_DATA* readConfig(VexKitFacade* facade, unsigned ctrlId, ConfigBuffer& owner) {
    _QV_CONFIG_DATA* raw = nullptr;
    if (facade == nullptr)
        return nullptr;
    uint32_t const status = facade->getConfigurationData(ctrlId, raw, true, 0);
    owner.reset(reinterpret_cast<uint8_t*>(raw));
    return status == 0 ? raw : nullptr;
}

HeldVolumes configVolumes(_QV_CONFIG_DATA const* config) {
    HeldVolumes held;
    vxk::dtype::ctrl::ConfigView const view(config, configurationBytes(*config));
    for (uint32_t i = 0; i < view.ldCount() && view.ld(i) != nullptr; ++i)
        held[view.ld(i)->properties.targetId] = *view.ld(i);
    return held;
}

bool goneFromCard(HeldVolumes const& held, fwk::dtype::RepositoryObject* volume) {
    long long const target = intOr(volume, vxk::dtype::VirtualDisk::KEY_TARGET_ID, -1);
    auto const on = held.find(target);
    return target < 0 || on == held.end() || !sameArrays(volume, on->second);
}

vxk::dtype::Controller* findController(uint32_t ctrlId) {
    List found = byAttr(static_cast<long long>(ctrlId), vxk::dtype::Controller::KEY_CONTROLLER_ID,
                        typeid(vxk::dtype::Controller));
    if (empty(found))
        return nullptr;
    return dynamic_cast<vxk::dtype::Controller*>(found->front());
}

Gathered::~Gathered() {
    for (Event const& event : m_Events)
        if (event.kind == MODIFY)
            delete event.object;  // never handed over; deletions name stored objects
}

void Gathered::deliver() {
    if (m_Events.empty())
        return;
    std::vector<Event> events;
    events.swap(m_Events);
    fwk::dvapi::UpdateTransaction transaction;
    for (size_t i = 0; i < events.size(); ++i) {
        Event const& event = events[i];
        try {
            if (event.kind == MODIFY)
                fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), event.object);
            else
                fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), event.object);
        } catch (...) {
            // A refused delivery leaves its object here too.
            for (size_t k = i; k < events.size(); ++k)
                if (events[k].kind == MODIFY)
                    delete events[k].object;
            throw;
        }
    }
    transaction.end();
}

bool patrolReadRunning(VexKitFacade* facade, uint32_t ctrlId) {
    if (facade == nullptr)
        return false;
    _QV_PR_STATUS status;
    std::memset(&status, 0, sizeof status);
    try {
        return facade->getPatrolReadStatusInfo(ctrlId, status) == 0 && status.state == 2;
    } catch (env::QelaException& e) {
        env::Trace::traceDebugFormat("AENHandler - patrol-read status of controller %u not read: %s", ctrlId,
                                     e.toStr().c_str());
        return false;
    }
}

void recordPatrolReadForReport(VexKitFacade* facade, uint32_t ctrlId, uint32_t reportTime,
                               fwk::dtype::TopLevelSystem* system) {
    using Scan = vxk::dtype::BadBlockScanJobComponent;
    recordJobForReport<Scan>(facade, ctrlId, static_cast<int>(ctrlId), "", reportTime, [&]() -> std::unique_ptr<Scan> {
        if (!patrolReadRunning(facade, ctrlId))
            return nullptr;
        return newJob<Scan>(static_cast<unsigned short>(ctrlId & 0xFFFF), system);
    });
}

void recordJobState(fwk::dtype::RepositoryObject* job, long long state, int percent) {
    auto* component = dynamic_cast<fwk::dtype::JobComponent*>(job);
    QVK_VERIFY(component != nullptr, "AENHandler::recordJobState", "Job pointer is null");
    component->updateJobComponent(state, percent);
}

}  // namespace aen

// ---- life cycle and queue ----

AENHandler::AENHandler() : m_Run(true) {
    {
        env::Lock lock(&instanceMutex());
        g_Instance = this;
    }
    m_Thread = std::make_unique<env::Thread>("VexkitAdapterEventThread", [this] { processEventQueue(); });
}

AENHandler::~AENHandler() {
    {
        env::Lock lock(&instanceMutex());
        if (g_Instance == this)
            g_Instance = nullptr;
    }
    stopEventThread();
}

void AENHandler::stopEventThread() {
    {
        env::Lock lock(&m_Mutex);
        m_Run = false;
        m_Wake.notifyAll();
    }
    if (m_Thread) {
        m_Thread->join();
        m_Thread.reset();
    }
}

void AENHandler::registerControllerCallback(_VK_CTRL_LIST_T list, VexKitFacade* facade) {
    env::FunctionLogger fl("AENHandler::registerControllerCallback");
    {
        env::Lock lock(&instanceMutex());
        g_Facade = facade;
    }
    if (facade == nullptr)
        return;
    unsigned const count = list.count < VK_MAX_AEN_ENTRIES ? list.count : VK_MAX_AEN_ENTRIES;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t const ctrlId = list.ctrlIds[i];
        _QV_EVT_LOG_INFO info;
        std::memset(&info, 0, sizeof info);
        if (facade->getEventSequenceInfo(ctrlId, info) != 0)
            continue;
        // What the controller logged so far is never delivered (the registration starts after it)
        // and needs no handling: the start reads the card as it stands. A wait for it ends at once.
        {
            env::Lock instance(&instanceMutex());
            if (AENHandler* handler = g_Instance) {
                env::Lock lock(&handler->m_Mutex);
                uint32_t& last = handler->m_LastSequence[ctrlId];
                if (info.newestSeqNum > last)
                    last = info.newestSeqNum;
                handler->m_Idle.notifyAll();
            }
        }
        _VK_REG_AEN_INFO_T registration;
        std::memset(&registration, 0, sizeof registration);
        registration.ctrlId = ctrlId;
        registration.classLocale = qvEvtClassLocale(-1, QV_EVT_LOCALE_ALL);
        registration.evtSeqNum = info.newestSeqNum + 1;
        facade->registerAEN(registration, &AENHandler::handleEvent);
    }
}

int AENHandler::handleEvent(_VK_EVENT_DETAIL_T* event) {
    env::FunctionLogger fl("AENHandler::eventFunc");
    if (event == nullptr) {
        // A caller's programming error; the library's thread must not see an exception of ours.
        env::Trace::traceErrorFormat("%s - event is NULL", fl.name());
        return 0;
    }
    env::Lock instance(&instanceMutex());
    AENHandler* handler = g_Instance;
    if (handler == nullptr)
        return 0;
    env::Lock lock(&handler->m_Mutex);
    env::Trace::traceDebug("pushing event", fl.name(), "EVENTS");
    if (handler->m_Queue.size() >= MAX_QUEUED) {
        env::Trace::traceErrorFormat("%s - queue full, dropping event %u of controller %u", fl.name(),
                                     handler->m_Queue.front().evtDetail.seqNum, handler->m_Queue.front().ctrlId);
        handler->m_Queue.pop_front();
    }
    handler->m_Queue.push_back(*event);
    handler->m_Wake.notifyAll();
    return 0;
}

void AENHandler::noteConfigurationRead(uint32_t ctrlId, bool read) {
    if (t_Handling != nullptr) {
        if (!read)
            t_Handling->unread = true;
        return;
    }
    if (!read)
        return;
    env::Lock instance(&instanceMutex());
    AENHandler* handler = g_Instance;
    if (handler == nullptr)
        return;
    env::Lock lock(&handler->m_Mutex);
    auto const owed = handler->m_Owed.find(ctrlId);
    if (owed == handler->m_Owed.end() || owed->second.empty())
        return;
    handler->m_TakeUp.insert(ctrlId);
    handler->m_Wake.notifyAll();
}

std::size_t AENHandler::owedReports(uint32_t ctrlId) {
    env::Lock lock(&m_Mutex);
    auto const owed = m_Owed.find(ctrlId);
    return owed == m_Owed.end() ? 0 : owed->second.size();
}

void AENHandler::owe(_VK_EVENT_DETAIL_T const& event) {
    env::Lock lock(&m_Mutex);
    std::deque<_VK_EVENT_DETAIL_T>& owed = m_Owed[event.ctrlId];
    if (owed.size() >= MAX_OWED) {
        env::Trace::traceErrorFormat("AENHandler - %u reports of controller %u owed: report %u is no longer taken up",
                                     static_cast<unsigned>(owed.size()), event.ctrlId, owed.front().evtDetail.seqNum);
        owed.pop_front();
    }
    owed.push_back(event);
    env::Trace::traceInfoFormat("AENHandler - report %u of controller %u could not read the configuration: "
                                "it is taken up again once the configuration reads",
                                event.evtDetail.seqNum, event.ctrlId);
}

void AENHandler::takeUpOwed(uint32_t ctrlId) {
    env::FunctionLogger fl("AENHandler::takeUpOwed");
    std::deque<_VK_EVENT_DETAIL_T> owed;
    {
        env::Lock lock(&m_Mutex);
        m_TakeUp.erase(ctrlId);
        auto const found = m_Owed.find(ctrlId);
        if (found == m_Owed.end())
            return;
        owed.swap(found->second);
        m_Owed.erase(found);
    }
    while (!owed.empty()) {
        _VK_EVENT_DETAIL_T const event = owed.front();
        Handling handling;
        {
            HandlingScope scope(&handling);
            try {
                fwk::dvapi::DevicePass pass;
                handleByLocale(event);
            } catch (env::QelaException& e) {
                env::Trace::traceErrorFormat("%s - report %u of controller %u: %s", fl.name(), event.evtDetail.seqNum,
                                             ctrlId, e.toStr().c_str());
            } catch (std::exception& e) {
                env::Trace::traceErrorFormat("%s - report %u of controller %u: %s", fl.name(), event.evtDetail.seqNum,
                                             ctrlId, e.what());
            }
        }
        fwk::rep::DeferredChanges::flush();
        if (handling.unread) {
            // The configuration does not read yet: this report and those after it stay owed, in
            // their order, before any owed since.
            env::Lock lock(&m_Mutex);
            std::deque<_VK_EVENT_DETAIL_T>& still = m_Owed[ctrlId];
            still.insert(still.begin(), owed.begin(), owed.end());
            while (still.size() > MAX_OWED)
                still.pop_front();
            return;
        }
        env::Trace::traceInfoFormat("%s - report %u of controller %u taken up", fl.name(), event.evtDetail.seqNum,
                                    ctrlId);
        owed.pop_front();
    }
}

VexKitFacade* AENHandler::getFacade() {
    env::Lock lock(&instanceMutex());
    return g_Facade;
}

std::size_t AENHandler::queuedEvents() {
    env::Lock lock(&m_Mutex);
    return m_Queue.size();
}

std::size_t AENHandler::processedEvents() {
    env::Lock lock(&m_Mutex);
    return m_Processed;
}

void AENHandler::dropQueuedEvents() {
    env::Lock lock(&m_Mutex);
    if (m_Queue.empty())
        return;
    env::Trace::traceErrorFormat("AENHandler - %u queued events dropped: the process ends",
                                 static_cast<unsigned>(m_Queue.size()));
    m_Queue.clear();
    m_Idle.notifyAll();
}

bool AENHandler::holdEvents(std::chrono::steady_clock::time_point until) {
    env::Lock lock(&m_Mutex);
    m_Held = true;
    return m_Idle.waitUntil(&lock, until, [&]() QVK_NO_THREAD_SAFETY_ANALYSIS { return !m_Busy; });
}

void AENHandler::releaseEvents() {
    env::Lock lock(&m_Mutex);
    m_Held = false;
    m_Wake.notifyAll();
}

void AENHandler::waitIdle() {
    env::Lock lock(&m_Mutex);
    while (!m_Queue.empty() || m_Busy || !m_TakeUp.empty())
        m_Idle.wait(&lock);
}

bool AENHandler::waitForSequence(uint32_t ctrlId, uint32_t seqNum, int seconds) {
    // One deadline for the whole wait: neither events handled meanwhile (each one wakes the wait)
    // nor an event in hand after the wanted one (a card command that does not return) extend it.
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    env::Lock lock(&m_Mutex);
    auto const handled = [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
        return m_LastSequence[ctrlId] >= seqNum && m_TakeUp.empty();
    };
    // Once the wanted events are done, the rest of the queue follows, within the same bound.
    if (m_Idle.waitUntil(&lock, until, [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
            return handled() && m_Queue.empty() && !m_Busy;
        }))
        return true;
    return handled();
}

void AENHandler::processEventQueue() {
    env::FunctionLogger fl("AENHandler::processEventQueue");
    for (;;) {
        _VK_EVENT_DETAIL_T event;
        std::optional<uint32_t> takeUp;  // a take-up a read called for, instead of an event
        bool owing = false;              // the event's controller owes reports, to take up first
        {
            env::Lock lock(&m_Mutex);
            while (m_Run && ((m_Queue.empty() && m_TakeUp.empty()) || m_Held))
                m_Wake.wait(&lock);
            // Stopped, and nothing left to process; or stopped while held for the process's end,
            // whose shutdown drops what is queued. A stop takes up nothing more.
            if (m_Held || (m_Queue.empty() && (!m_Run || m_TakeUp.empty())))
                return;
            if (!m_TakeUp.empty()) {
                takeUp = *m_TakeUp.begin();
                m_TakeUp.erase(m_TakeUp.begin());
            } else {
                env::Trace::traceDebug("popping event", fl.name(), "EVENTS");
                event = m_Queue.front();
                m_Queue.pop_front();
                auto const owed = m_Owed.find(event.ctrlId);
                owing = owed != m_Owed.end() && !owed->second.empty();
            }
            m_Busy = true;
        }
        // One event that fails must not end the thread (nor the process): its exception is
        // traced and the next event is processed.
        try {
            // Never beside a configuration change: the event may report that very change while
            // its operation has not committed yet (InternalController::configurationMutex).
            env::Lock serial(&vxk::dtype::InternalController::configurationMutex());
            // The reports a controller owes are taken up before its next one, in the card's order.
            if (takeUp || owing)
                takeUpOwed(takeUp ? *takeUp : event.ctrlId);
            if (!takeUp)
                processEvent(event);
        } catch (env::QelaException& e) {
            env::Trace::traceErrorFormat("%s - event %u of controller %u: %s", fl.name(), event.evtDetail.seqNum,
                                         event.ctrlId, e.toStr().c_str());
        } catch (std::exception& e) {
            env::Trace::traceErrorFormat("%s - event %u of controller %u: %s", fl.name(), event.evtDetail.seqNum,
                                         event.ctrlId, e.what());
        } catch (...) {
            env::Trace::traceErrorFormat("%s - event %u of controller %u: unknown exception", fl.name(),
                                         event.evtDetail.seqNum, event.ctrlId);
        }
        // What a refresh inside the event's handling could not commit (a job found ended inside
        // a commit) is committed now, with no lock held.
        fwk::rep::DeferredChanges::flush();
        env::Lock lock(&m_Mutex);
        m_Busy = false;
        if (!takeUp) {
            ++m_Processed;
            uint32_t& last = m_LastSequence[event.ctrlId];
            if (event.evtDetail.seqNum > last)
                last = event.evtDetail.seqNum;
        }
        m_Idle.notifyAll();
    }
}

// ---- one event ----

int AENHandler::processEvent(_VK_EVENT_DETAIL_T const& event) {
    env::FunctionLogger fl("AENHandler::processEvent");
    // One event is one pass: its handlers read each controller's configuration once.
    fwk::dvapi::DevicePass pass;
    aen::EventView view(event);
    std::string const description = view.description();
    int const cls = view.eventClass();
    env::EventLogLevel const logging = env::Trace::getLogDeviceEvents();
    bool const critical = cls >= 2 && cls <= 4;
    if (logging == env::EVENTS_ALL) {
        env::TraceLevel const level = critical ? env::TRACE_ERROR : cls == 1 ? env::TRACE_WARN : env::TRACE_INFO;
        env::System::logEvent(description, "QV_CONTROLLER", level);
    } else if (logging == env::EVENTS_CRITICAL && critical) {
        env::System::logEvent(description, "QV_CONTROLLER", env::TRACE_ERROR);
    }
    env::Trace::traceDebugFormat("%s: Event String: %s Event Code: %u, EventSeqNo: %u", fl.name(), description.c_str(),
                                 view.code(), view.seqNum());
    processGenericEvent(event);
    int result = 0;
    Handling handling;
    HandlingScope scope(&handling);
    try {
        result = handleByLocale(event);
    } catch (...) {
        if (handling.unread)
            owe(event);
        throw;
    }
    if (handling.unread)
        owe(event);
    return result;
}

int AENHandler::handleByLocale(_VK_EVENT_DETAIL_T const& event) {
    int result = 0;
    uint16_t const locale = aen::EventView(event).locale();
    if (locale & LOCALE_CONTROLLER)
        result = processControllerEvent(event);
    if (locale & LOCALE_DRIVE)
        result = processPhysicalDeviceEvent(event);
    if (locale & LOCALE_VOLUME)
        result = processVirtualDiskEvent(event);
    if (locale & LOCALE_CONFIGURATION)
        result = processConfigurationEvent(event);
    if (locale & LOCALE_ENCLOSURE)
        result = processEnclosureEvent(event);
    return result;
}

int AENHandler::processGenericEvent(_VK_EVENT_DETAIL_T const& event) {
    env::FunctionLogger fl("AENHandler::processGenericEvent");
    fwk::dvapi::UpdateTransaction transaction;
    std::unique_ptr<vxk::dtype::VxkEvent> object(toVxkEvent(event));
    fwk::dvapi::UpdateDeliveryIntf::deliverInformationalEvent(transaction.id(), object.release());
    transaction.end();
    return 0;
}

void AENHandler::createRepositoryObject(fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("AENHandler::createRepositoryObject");
    std::unique_ptr<fwk::dtype::RepositoryObject> owned(object);
    env::Trace::traceDebugFormat("%s: Creating object OID %s", fl.name(), object->getOID().toStr(false).c_str());
    fwk::dvapi::UpdateTransaction transaction;
    // Given away only once delivered: a refused delivery leaves the object with the caller.
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), owned.get());
    owned.release();
    transaction.end();
}

void AENHandler::modifyRepositoryObject(fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("AENHandler::modifyRepositoryObject");
    std::unique_ptr<fwk::dtype::RepositoryObject> owned(object);
    env::Trace::traceDebugFormat("%s: Modifying object OID %s", fl.name(), object->getOID().toStr(false).c_str());
    fwk::dvapi::UpdateTransaction transaction;
    // Given away only once delivered: the delivery is refused when the stored object is gone.
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), owned.get());
    owned.release();
    transaction.end();
}

void AENHandler::deleteRepositoryObject(fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("AENHandler::deleteRepositoryObject");
    env::Trace::traceDebugFormat("%s: Deleting object OID %s", fl.name(), object->getOID().toStr(false).c_str());
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), object);
    transaction.end();
}

void AENHandler::deleteVolumeRepositoryObject(vxk::dtype::VirtualDisk* volume) {
    env::FunctionLogger fl("AENHandler::deleteVolumeRepositoryObject");
    env::Trace::traceDebugFormat("%s: Deleting object OID %s", fl.name(), volume->getOID().toStr(false).c_str());
    auto* owner = dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem());
    int const target = static_cast<int>(aen::intOr(volume, vxk::dtype::VirtualDisk::KEY_TARGET_ID, -1));
    // The clock the jobs end at is read before the transaction opens: no commit waits for the card.
    std::optional<uint32_t> const clock = owner == nullptr ? std::nullopt : owner->clockForJobsOn({target});
    fwk::dvapi::UpdateTransaction transaction;
    if (owner != nullptr)
        owner->deliverVolumeJobsEnded(transaction.id(), target, clock);
    fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), volume);
    transaction.end();
}

}  // namespace vxk::adap
