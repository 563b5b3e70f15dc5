#ifndef VXK_DTYPE_INTERNALCONTROLLERGUARD_H
#define VXK_DTYPE_INTERNALCONTROLLERGUARD_H

// The guarded transaction of the controller object's operations, written once. Included by
// InternalController.h only.
//
// The transaction is held by fwk::dvapi::UpdateTransaction, so it is ended exactly once on every
// path; the catch clauses here only convert and trace. The body is never run without an open
// transaction, and no second transaction is opened while it runs (helpers that open their own
// take the transaction as an argument instead).

#include <exception>
#include <utility>

#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dvapi/UpdateTransaction.h"

namespace vxk::dtype {

template <typename Body>
auto InternalController::runGuarded(char const* name, Body&& body)
    -> decltype(body(std::declval<fwk::dvapi::TransactionId>())) {
    env::Lock serial(&configurationMutex());
    fwk::dvapi::UpdateTransaction transaction;
    try {
        auto result = body(transaction.id());
        transaction.end();
        return result;
    } catch (env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", name, e.toStr().c_str());
        transaction.end();
        throw;
    } catch (std::exception& e) {
        env::Trace::traceErrorFormat("%s: caught unknown exception: %s", name, e.what());
        transaction.end();
        throw QVK_EXCEPTION(name, 1, "caught unknown exception: ", e.what());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unknown exception: ", name);
        transaction.end();
        throw QVK_EXCEPTION(name, 1, "caught unknown exception: ");
    }
}

}  // namespace vxk::dtype

#endif  // VXK_DTYPE_INTERNALCONTROLLERGUARD_H
