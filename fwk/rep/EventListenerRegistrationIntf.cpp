/*
 * Forwards listener registration and removal from static calls to the one object
 * m_EventListenerRegistrationIntf_Instance points at. Each call checks that pointer and then hands
 * its arguments unchanged to the matching virtual Impl method, so the bookkeeping and any waiting
 * happen in the implementation.
 */
#include "fwk/rep/EventListenerRegistrationIntf.h"

#include "env/QelaException.h"

namespace fwk::rep {

// Starts null, so a call made before an implementation is installed ends in the check of the
// static methods instead of a virtual call through null.
EventListenerRegistrationIntf* EventListenerRegistrationIntf::m_EventListenerRegistrationIntf_Instance =
    nullptr;

void EventListenerRegistrationIntf::registerRepositoryEventListener(std::string typeName,
                                                                    RepositoryEventListener* listener,
                                                                    std::string description) {
    QVK_VERIFY(m_EventListenerRegistrationIntf_Instance != nullptr,
               "EventListenerRegistrationIntf::registerRepositoryEventListener",
               "Invalid m_EventListenerRegistrationIntf_Instance");
    m_EventListenerRegistrationIntf_Instance->registerRepositoryEventListenerImpl(typeName, listener,
                                                                                  description);
}

void EventListenerRegistrationIntf::unregisterRepositoryEventListener(std::string typeName,
                                                                      RepositoryEventListener* listener) {
    QVK_VERIFY(m_EventListenerRegistrationIntf_Instance != nullptr,
               "EventListenerRegistrationIntf::unregisterRepositoryEventListener",
               "Invalid m_EventListenerRegistrationIntf_Instance");
    // Returns only when the implementation does; the caller relies on that before destroying the
    // listener.
    m_EventListenerRegistrationIntf_Instance->unregisterRepositoryEventListenerImpl(typeName, listener);
}

} // namespace fwk::rep
