#ifndef TESTS_CIM_JOBMONITORPASS_H
#define TESTS_CIM_JOBMONITORPASS_H

// Waiting for the job monitor's start-up pass. The provider's start starts the monitor, whose
// first pass since the process began refreshes every job and deletes every expired one; a finished
// job whose start lies after its controller's clock (a clock set back, or a stand-in's clock that
// is the host's) counts as expired. A test that has to know its jobs stay waits for that pass
// before it stores or ages them, or they go whenever the pass comes late.

#include "env/Lock.h"
#include "fwk/job/BackgroundJobMonitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace cimtest {

// Returns once the monitor's first pass is behind it: the pass counter starts at the expiry
// pass's turn and is below it after every pass (it is kept across a stop and a new start, so a
// later start makes no such pass).
inline void awaitTheJobMonitorsFirstPass() {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            env::Lock lock(&fwk::job::BackgroundJobMonitor::m_JobMonitorMutex);
            if (fwk::job::BackgroundJobMonitor::m_TaskLoopsInMinutes < fwk::job::ONE_HOUR)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the job monitor made no pass within a minute";
}

} // namespace cimtest

#endif // TESTS_CIM_JOBMONITORPASS_H
