#ifndef FWK_REP_REPOSITORYEVENTLISTENER_H
#define FWK_REP_REPOSITORYEVENTLISTENER_H

// A listener learns of committed repository changes of the types it registered for (see
// EventListenerRegistrationIntf). The event distributor calls it synchronously on the thread that
// ends the transaction, after the changes are applied:
//   processCreationEvent(oid)     the object is in the repository;
//   processDeletionEvent(oid)     the object is still in the repository, marked deleted, and is
//                                 removed and freed after every listener returned;
//   processChangeEvent(old)       `old` is a copy of the object before the change (the repository
//                                 already holds the new state), valid during the call only;
//   processInformationalEvent(oid, obj)  `obj` never enters the repository, valid during the call.
// Discovered objects reach no listener. A listener keeps no pointer it receives beyond its call,
// never starts an update transaction from a callback, and reports failure by throwing
// env::QelaException (traced; the other listeners are still called).
//
// Every default callback traces at DEBUG and does nothing else.
//
// Threads: callbacks run on writer threads (event thread, job monitor, request threads), one at a
// time. Ownership: the distributor never owns a listener; unregister it before destroying it.

#include "fwk/dtype/OID.h"

#include <string>

namespace fwk {
namespace dtype {
class RepositoryObject;
}

namespace rep {

class RepositoryEventListener {
public:
    RepositoryEventListener() = default;
    virtual ~RepositoryEventListener() = default;
    RepositoryEventListener(RepositoryEventListener const&) = delete;
    RepositoryEventListener& operator=(RepositoryEventListener const&) = delete;

    // Shown in the distributor's dump. Default: "".
    virtual std::string getListenerName();
    virtual void processCreationEvent(fwk::dtype::OID oid);
    virtual void processDeletionEvent(fwk::dtype::OID oid);
    virtual void processChangeEvent(fwk::dtype::RepositoryObject* oldObject);
    virtual void processInformationalEvent(fwk::dtype::OID oid, fwk::dtype::RepositoryObject* obj);
};

} // namespace rep
} // namespace fwk

#endif // FWK_REP_REPOSITORYEVENTLISTENER_H
