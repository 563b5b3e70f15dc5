#include "cim/prov/Request.h"

#include "env/Trace.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryManagementIntf.h"

namespace cim::prov::kit {

namespace {

// The request of the calling thread's open scope; null outside any scope.
thread_local Request* t_Current = nullptr;

} // namespace

Request& Request::current() {
    if (t_Current != nullptr)
        return *t_Current;
    // Destroyed when its own thread ends, never under another thread: exit() destroys only the
    // exiting thread's scratch, which no other thread reads (the exit-time destructor warning is
    // about objects that every thread shares).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif
    thread_local Request scratch;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    scratch.clear();
    return scratch;
}

bool Request::inScope() {
    return t_Current != nullptr;
}

fwk::dtype::RepositoryObject* Request::keep(std::unique_ptr<fwk::dtype::RepositoryObject> object) {
    m_Kept.push_back(std::move(object));
    return m_Kept.back().get();
}

void Request::noteAnswered(const fwk::dtype::OID& oid) {
    for (fwk::dtype::OID const& noted : m_Answered)
        if (!(noted < oid) && !(oid < noted))
            return;
    m_Answered.push_back(oid);
}

void Request::persistAnswered() {
    if (m_Answered.empty())
        return;
    if (fwk::rep::repositoryReadDepth() != 0) {
        // A method called by another one's provider under its read hold: the record is left to the
        // boundary of the method outside that hold. Under a hold that no method's boundary encloses
        // (no binding makes one) it would reach the disk only with a later commit or fold, not
        // before this answer: traced.
        env::Trace::traceWarnFormat("%s - called under a repository read hold: the record of %u answered object%s "
                                    "is left to the boundary outside it, without which it reaches the disk only "
                                    "with a later commit or fold",
                                    "kit::Request::persistAnswered", static_cast<unsigned>(m_Answered.size()),
                                    m_Answered.size() == 1 ? "" : "s");
        return;
    }
    std::vector<fwk::dtype::OID> answered;
    answered.swap(m_Answered);
    fwk::rep::RepositoryManagementIntf::persistNow(answered);
}

void Request::clear() {
    m_Texts.clear();
    m_Objects.clear();
    m_Shared.clear();
    m_NamesOnly = false;
    m_FarEndsAsNames = false;
    m_BlockSize = 0;
    m_Kept.clear();
    m_Answered.clear();
}

RequestScope::RequestScope() : m_Request(t_Current) {
    if (m_Request != nullptr)
        return;
    m_Own = std::make_unique<Request>();
    m_Request = m_Own.get();
    t_Current = m_Request;
}

RequestScope::~RequestScope() {
    if (m_Own != nullptr)
        t_Current = nullptr;
}

} // namespace cim::prov::kit
