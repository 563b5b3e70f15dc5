// env::Thread over Boost.Thread (the shared body: env/ThreadOver.inc).

#include "env/Thread.h"

#include "env/ThreadGuard.h"
#include "env/Trace.h"

#include <boost/thread/thread.hpp>

namespace env::threads {
using Native = boost::thread;
using boost::this_thread::get_id;
using boost::this_thread::yield;
} // namespace env::threads

#include "env/ThreadOver.inc"
