#ifndef FWK_REP_EVENTLISTENERREGISTRATIONINTF_H
#define FWK_REP_EVENTLISTENERREGISTRATIONINTF_H

// Registration of repository event listeners, by type name: the run-time type name of exactly the
// class whose objects the listener wants (typeid(Class).name(); subclasses are not included), or
// "" for every type. The static operations forward to the event distributor; before it exists or
// after its clean-up they fail the check "Invalid m_EventListenerRegistrationIntf_Instance".
//
// Registering the same listener twice (under one or several names) makes it receive each
// matching event once per registration.
//
// Removal removes every registration of the listener, whatever type name is given. When
// unregisterRepositoryEventListener returns, no callback of the listener is running on another
// thread and none will start, so the listener may be destroyed right after. Called from inside
// the listener's own callback, it returns at once and the listener receives nothing more. It
// waits for a commit in progress on another thread: the caller must not hold a lock that a
// listener callback takes.
//
// Threads: any thread; registration and removal wait while a commit notifies listeners.

#include <string>

namespace fwk::rep {

class RepositoryEventListener;

class EventListenerRegistrationIntf {
public:
    EventListenerRegistrationIntf() = default;
    virtual ~EventListenerRegistrationIntf() = default;
    EventListenerRegistrationIntf(EventListenerRegistrationIntf const&) = delete;
    EventListenerRegistrationIntf& operator=(EventListenerRegistrationIntf const&) = delete;

    virtual void registerRepositoryEventListenerImpl(std::string typeName,
                                                     RepositoryEventListener* listener,
                                                     std::string description) = 0;
    virtual void unregisterRepositoryEventListenerImpl(std::string typeName,
                                                       RepositoryEventListener* listener) = 0;

    // `description` is accepted and not kept.
    static void registerRepositoryEventListener(std::string typeName,
                                                RepositoryEventListener* listener,
                                                std::string description);
    static void unregisterRepositoryEventListener(std::string typeName,
                                                  RepositoryEventListener* listener);

    static EventListenerRegistrationIntf* m_EventListenerRegistrationIntf_Instance;
};

} // namespace fwk::rep

#endif // FWK_REP_EVENTLISTENERREGISTRATIONINTF_H
