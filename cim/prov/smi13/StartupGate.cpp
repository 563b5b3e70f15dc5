#include "cim/prov/smi13/StartupGate.h"

#include "cim/adap/CimException.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/VantrelInternalInitialize.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/Semaphore.h"


namespace cim::prov::smi13 {

namespace {

// The gate's state; built on first use and never destroyed, so a request thread still running at
// process exit finds it.
struct Gate {
    env::Mutex mutex{env::LockRank::STARTUP_GATE};
    env::Semaphore changed;
    StartupGate::State state = StartupGate::State::NOT_STARTED;  // guarded by mutex
    std::string failure;                                          // guarded by mutex
};

Gate& gate() {
    static Gate* g = new Gate();
    return *g;
}

bool busy(StartupGate::State state) {
    return state == StartupGate::State::STARTING || state == StartupGate::State::UNLOADING;
}

void setState(StartupGate::State state, const std::string& failure) {
    Gate& g = gate();
    {
        env::Lock lock(&g.mutex);
        g.state = state;
        g.failure = failure;
    }
    g.changed.notifyAll();
}

} // namespace

StartupGate::State StartupGate::state() {
    env::Lock lock(&gate().mutex);
    return gate().state;
}

void StartupGate::start() {
    Gate& g = gate();
    {
        env::Lock lock(&g.mutex);
        while (busy(g.state))
            g.changed.wait(&lock);
        if (g.state != State::NOT_STARTED)
            return;
        g.state = State::STARTING;
    }
    try {
        initialize();
    } catch (env::QelaException& e) {
        setState(State::FAILED, e.getErrorString());
        throw;
    } catch (...) {
        setState(State::FAILED, "Unexpected system exception");
        throw;
    }
    setState(State::STARTED, "");
}

void StartupGate::waitForStartup() {
    Gate& g = gate();
    env::Lock lock(&g.mutex);
    while (busy(g.state))
        g.changed.wait(&lock);
    if (g.state == State::FAILED)
        throw cim::adap::CimException(
            cim::adap::CIM_STATUS_FAILED,
            QVK_EXCEPTION("StartupGate::waitForStartup", cim::adap::CIM_STATUS_FAILED,
                               "Provider start-up failed", g.failure));
}

bool StartupGate::holdForProcessEnd(std::chrono::steady_clock::time_point until) {
    // The caller's unload run keeps the state where it is: no start-up or unload runs meanwhile.
    if (state() == State::NOT_STARTED)
        return true;
    return smi13::holdForProcessEnd(until);
}

void StartupGate::releaseProcessEndHolds() {
    if (state() != State::NOT_STARTED)
        smi13::releaseProcessEndHolds();
}

void StartupGate::stop(fwk::dvapi::DeviceAdapterIntf::Ending ending) {
    env::FunctionLogger fl("StartupGate::stop");
    Gate& g = gate();
    {
        env::Lock lock(&g.mutex);
        while (busy(g.state))
            g.changed.wait(&lock);
        if (g.state == State::NOT_STARTED)
            return;
        // Before anyone can see the unload begin: no listener call builds an indication after it.
        ProviderFacade::setIsIndicationsEnabled(false);
        g.state = State::UNLOADING;
    }
    try {
        unload(ending);
    } catch (...) {
        setState(State::NOT_STARTED, "");
        throw;
    }
    setState(State::NOT_STARTED, "");
}

} // namespace cim::prov::smi13
