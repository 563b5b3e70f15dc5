#ifndef TESTS_CIM_JOBMONITORPASS_H
#define TESTS_CIM_JOBMONITORPASS_H

// Starting the provider and waiting for the job monitor's start-up pass. Each start of the
// provider starts the monitor, whose first pass refreshes every job from the card (a running
// job's progress moves on, the change is committed) and, on the process's first pass and every
// twelfth after (counted across starts), deletes every expired job (a finished job whose start
// lies after its controller's clock counts as expired: a clock set back, or a stand-in's clock
// that is the host's). A test that has to know what its jobs show starts the provider with
// createMIsAfterTheirJobMonitorPass, or the pass changes its jobs whenever it comes late.

#include "env/Lock.h"
#include "fwk/job/BackgroundJobMonitor.h"
#include "standins/cimhost/CimHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace cimtest {

// The monitor's passes made so far: a pass counts once it has ended.
inline unsigned long jobMonitorPassesMade() {
    env::Lock lock(&fwk::job::BackgroundJobMonitor::m_JobMonitorMutex);
    return fwk::job::BackgroundJobMonitor::m_PassesMade;
}

// The host's createMIs, returning once the monitor it started has ended its first pass (at once
// when the start fails: no monitor runs then). Fails the test when no pass ends within a minute.
inline cimhost::Answer createMIsAfterTheirJobMonitorPass(cimhost::Host& host) {
    unsigned long const before = jobMonitorPassesMade();
    cimhost::Answer started = host.createMIs();
    if (started.rc != 0)
        return started;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (jobMonitorPassesMade() == before) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the job monitor made no pass within a minute of the provider's start";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return started;
}

} // namespace cimtest

#endif // TESTS_CIM_JOBMONITORPASS_H
