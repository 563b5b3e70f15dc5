#ifndef FWK_REP_LIFETIMESCOPE_H
#define FWK_REP_LIFETIMESCOPE_H

// The object-lifetime half of a CIM request's scope. Every stored object looked up while it is
// open, with or without a read hold, stays valid (readable, its attribute pointers too) until the
// scope ends, even when a commit deletes it meanwhile: the repository retires deleted objects and
// frees them only once every scope that was open at their deletion has ended (see Repository.h).
// So a provider never holds a lock across card commands to keep its object alive.
//
// The CIM layer does not open this scope by itself: its request scope (cim::prov::kit::
// RequestScope, opened once per CIM operation at the request boundary) carries one, together
// with the request's resolved values. Code below the CIM layer opens one directly only where it
// plays a request of its own (tests, tools).
//
// What the scope does not give: a deleted object stays readable, not current. A method that sends
// a card command and then writes finds its object again by OID (resolve) and answers its failure
// when the object is gone.
//
// Scopes nest on one thread (the outermost counts) and end on the thread that began them. A scope
// left open delays the freeing of deleted objects, never makes it unsafe.
//
// Threads: a scoped object of one thread.

#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/OID.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/RepositoryQueryIntf.h"

namespace fwk::rep {

class LifetimeScope {
public:
    LifetimeScope() = default;
    LifetimeScope(LifetimeScope const&) = delete;
    LifetimeScope& operator=(LifetimeScope const&) = delete;

    // The stored object of the OID as the repository holds it now, or null when it has been
    // deleted (or marked deleted by a commit in progress). No refresh.
    static fwk::dtype::RepositoryObject* resolve(fwk::dtype::OID const& oid) {
        fwk::dtype::RepositoryObject* stored = RepositoryQueryIntf::getInstance(oid, false);
        return stored == nullptr || stored->isDeleted() ? nullptr : stored;
    }

private:
    fwk::dtype::AttributeGrace::ReaderSection m_Section;
};

} // namespace fwk::rep

#endif // FWK_REP_LIFETIMESCOPE_H
