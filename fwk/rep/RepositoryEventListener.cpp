/*
 * Supplies bodies for the callbacks a derived listener leaves alone, so that a listener overrides
 * just the events it needs. The event defaults share one helper and pass it their qualified name,
 * so the trace shows which callback was not overridden, for instance because a derived signature
 * differs.
 */
#include "fwk/rep/RepositoryEventListener.h"

#include "env/Trace.h"

namespace fwk::rep {

namespace {

void traceDefault(char const* name) {
    env::Trace::traceDebugFormat(
        "%s: Default listener superclass callback called (provider not correctly derived?), no action",
        name);
}

} // namespace

std::string RepositoryEventListener::getListenerName() { return std::string(); }

void RepositoryEventListener::processCreationEvent(fwk::dtype::OID) {
    traceDefault("RepositoryEventListener::processCreationEvent");
}

void RepositoryEventListener::processDeletionEvent(fwk::dtype::OID) {
    traceDefault("RepositoryEventListener::processDeletionEvent");
}

void RepositoryEventListener::processChangeEvent(fwk::dtype::RepositoryObject*) {
    traceDefault("RepositoryEventListener::processChangeEvent");
}

void RepositoryEventListener::processInformationalEvent(fwk::dtype::OID, fwk::dtype::RepositoryObject*) {
    traceDefault("RepositoryEventListener::processInformationalEvent");
}

} // namespace fwk::rep
