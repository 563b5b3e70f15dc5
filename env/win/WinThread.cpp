// env::Thread over std::thread (the Windows build; the shared body: env/ThreadOver.inc).

#include "env/Thread.h"

#include "env/ThreadGuard.h"
#include "env/Trace.h"

#include <thread>

namespace env::threads {
using Native = std::thread;
using std::this_thread::get_id;
using std::this_thread::yield;
} // namespace env::threads

#include "env/ThreadOver.inc"
