#include "vxk/adap/AENHandler.h"

#include <cstring>
#include <exception>

#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/adap/VexKitFacade.h"

namespace vxk {
namespace adap {

namespace {

// The handler instance and the registered facade; guarded by instanceMutex(). The mutex is taken
// by the libraries' callback threads, so it never waits on the handler's own mutex while held by
// the destructor for long: the destructor clears the instance first.
env::Mutex& instanceMutex() {
    static env::Mutex* const mutex = new env::Mutex();
    return *mutex;
}
AENHandler* g_Instance = nullptr;
VexKitFacade* g_Facade = nullptr;

}  // namespace

AENHandler::AENHandler() : m_Run(true) {
    {
        env::Lock lock(&instanceMutex());
        g_Instance = this;
    }
    m_Thread = std::make_unique<env::Thread>("VexkitAdapterEventThread", [this] { run(); });
}

AENHandler::~AENHandler() {
    {
        env::Lock lock(&instanceMutex());
        if (g_Instance == this)
            g_Instance = nullptr;
    }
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
        if (facade->getEventSequenceInfo(ctrlId, info) != 0) {
            env::Trace::traceErrorFormat("%s - event log information of controller %u -- failed", fl.name(), ctrlId);
            continue;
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
    if (event == nullptr)
        return 0;
    env::Lock instance(&instanceMutex());
    AENHandler* handler = g_Instance;
    if (handler == nullptr)
        return 0;
    env::Lock lock(&handler->m_Mutex);
    if (!handler->m_Run)
        return 0;
    if (handler->m_Queue.size() >= MAX_QUEUED) {
        env::Trace::traceErrorFormat("AENHandler::handleEvent - queue full, dropping event %u of controller %u",
                                     handler->m_Queue.front().evtDetail.seqNum, handler->m_Queue.front().ctrlId);
        handler->m_Queue.pop_front();
    }
    handler->m_Queue.push_back(*event);
    handler->m_Wake.notifyOne();
    return 0;
}

VexKitFacade* AENHandler::getFacade() {
    env::Lock lock(&instanceMutex());
    return g_Facade;
}

std::size_t AENHandler::queuedEvents() {
    env::Lock lock(&m_Mutex);
    return m_Queue.size();
}

void AENHandler::processEvent(_VK_EVENT_DETAIL_T const& event) {
    env::Trace::traceDebugFormat("AENHandler::processEvent - controller %u event %u code 0x%X", event.ctrlId,
                                 event.evtDetail.seqNum, event.evtDetail.code);
}

void AENHandler::run() {
    for (;;) {
        _VK_EVENT_DETAIL_T event;
        {
            env::Lock lock(&m_Mutex);
            while (m_Run && m_Queue.empty())
                m_Wake.wait(&lock);
            if (!m_Run)
                return;
            event = m_Queue.front();
            m_Queue.pop_front();
        }
        try {
            processEvent(event);
        } catch (env::QelaException& e) {
            env::Trace::traceErrorFormat("AENHandler::run: caught QelaException: %s", e.toStr().c_str());
        } catch (std::exception& e) {
            env::Trace::traceErrorFormat("AENHandler::run: caught exception: %s", e.what());
        } catch (...) {
            env::Trace::traceErrorFormat("AENHandler::run: caught unexpected exception");
        }
    }
}

}  // namespace adap
}  // namespace vxk
