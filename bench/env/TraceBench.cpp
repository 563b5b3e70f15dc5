// Cost of FunctionLogger and the trace calls, below the active level (no formatting, no file, no
// lock expected) and for a line actually written at DEBUG.
//
// The log goes to a temporary directory; the host's fixed paths are never touched.

#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Matches the signature of the event log sink. TempPaths installs it so that events raised during
// a run are dropped.
void ignoreEvent(int, const std::string&, const std::string&) {}

// The single global instance is built during static initialisation, before main starts the first
// benchmark, and destroyed after main returns, so the redirected paths hold for the whole run.
struct TempPaths {
    std::string dir;
    TempPaths() {
        // mkdtemp writes the generated name over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/qvk-env-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        dir = pattern;
        env::TraceImpl::setDefaultLogFileForTesting(dir + "/VeltoTraceLog.txt");
        env::System::setLocationFileForTesting(dir + "/QVK_CONF");
        env::System::setEventLogSinkForTesting(&ignoreEvent);
    }
    ~TempPaths() {
        // The error_code overload reports a failed removal here instead of throwing, which would
        // end the process from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};
TempPaths g_Paths;

void setLevel(env::TraceLevel level) {
    env::Trace::resetForTesting();
    env::Trace::setLevel(level, env::DEVICE_ALL);
}

void BM_FunctionLoggerBelowLevel(benchmark::State& state) {
    // Only thread 0 sets the level. The library holds all threads at a barrier when the timed loop
    // starts, so the others begin with the level in place.
    if (state.thread_index() == 0)
        setLevel(env::TRACE_ERROR);
    for (auto _ : state) {
        env::FunctionLogger fl("RepositoryQueryIntf::getAllObjectsByType");
        benchmark::DoNotOptimize(fl.name());
    }
}
BENCHMARK(BM_FunctionLoggerBelowLevel)->Threads(1)->Threads(4);

void BM_FunctionLoggerBelowLevelStringName(benchmark::State& state) {
    setLevel(env::TRACE_ERROR);
    const std::string name = "RepositoryQueryIntf::getAllObjectsByType";
    for (auto _ : state) {
        env::FunctionLogger fl(name);  // a name that is not a literal is copied
        benchmark::DoNotOptimize(fl.name());
    }
}
BENCHMARK(BM_FunctionLoggerBelowLevelStringName);

void BM_TraceDebugFormatBelowLevel(benchmark::State& state) {
    if (state.thread_index() == 0)
        setLevel(env::TRACE_ERROR);
    // Local to each thread, so the four-thread run adds no contention on the counter itself.
    int i = 0;
    for (auto _ : state)
        env::Trace::traceDebugFormat("%s: object %d of %s", "Repository::commit", ++i, "Pool");
}
BENCHMARK(BM_TraceDebugFormatBelowLevel)->Threads(1)->Threads(4);

void BM_TraceDebugTextBelowLevel(benchmark::State& state) {
    setLevel(env::TRACE_ERROR);
    const std::string message = "controller event queued";
    const std::string function = "EventHandler::queue";
    for (auto _ : state)
        env::Trace::traceDebug(message, function, env::INTERNAL);
}
BENCHMARK(BM_TraceDebugTextBelowLevel);

void BM_TraceDebugFormatWritten(benchmark::State& state) {
    setLevel(env::TRACE_DEBUG);
    int i = 0;
    for (auto _ : state)
        env::Trace::traceDebugFormat("%s: object %d of %s", "Repository::commit", ++i, "Pool");
    // The library may call this function several times with growing iteration counts. Removing the
    // log after the loop keeps lines from piling up and leaves the removal untimed.
    std::filesystem::remove(env::TraceImpl::getLogFile());
}
BENCHMARK(BM_TraceDebugFormatWritten);

void BM_TraceDebugTextWritten(benchmark::State& state) {
    setLevel(env::TRACE_DEBUG);
    // Built before the loop, so the cost of making the strings is not timed.
    const std::string message = "controller event queued";
    const std::string function = "EventHandler::queue";
    for (auto _ : state)
        env::Trace::traceDebug(message, function, env::INTERNAL);
    std::filesystem::remove(env::TraceImpl::getLogFile());
}
BENCHMARK(BM_TraceDebugTextWritten);

} // namespace

BENCHMARK_MAIN();
