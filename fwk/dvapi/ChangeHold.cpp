#include "fwk/dvapi/ChangeHold.h"

namespace fwk::dvapi {

namespace {

// The innermost hold of the calling thread (plain data: a thread-local object with a destructor
// would keep the provider's library from being unloaded).
thread_local ChangeHold* t_Innermost = nullptr;

} // namespace

ChangeHold::ChangeHold() : m_Outer(t_Innermost) { t_Innermost = this; }

ChangeHold::~ChangeHold() { t_Innermost = m_Outer; }

ChangeHold* ChangeHold::current() { return t_Innermost; }

} // namespace fwk::dvapi
