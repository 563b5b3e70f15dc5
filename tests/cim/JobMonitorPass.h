#ifndef TESTS_CIM_JOBMONITORPASS_H
#define TESTS_CIM_JOBMONITORPASS_H

// Waiting for the job monitor's start-up pass. Each start of the provider starts the monitor,
// whose first pass refreshes every job from the card (a running job's progress moves on) and, the
// first time in the process, deletes every expired job (a finished job whose start lies after its
// controller's clock counts as expired: a clock set back, or a stand-in's clock that is the
// host's). A test that has to know what its jobs show waits for that pass after the start, before
// it stores, ages or reads them, or the pass changes them whenever it comes late.
//
//     int const mark = cimtest::jobMonitorPassMark();
//     ... start the provider ...
//     cimtest::awaitAJobMonitorPassSince(mark);

#include "env/Lock.h"
#include "fwk/job/BackgroundJobMonitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace cimtest {

// The monitor's pass counter: every pass changes it, and passes after the first come minutes
// apart, so a value other than a mark read before a start tells that the start's pass is made.
inline int jobMonitorPassMark() {
    env::Lock lock(&fwk::job::BackgroundJobMonitor::m_JobMonitorMutex);
    return fwk::job::BackgroundJobMonitor::m_TaskLoopsInMinutes;
}

// Returns once the monitor made a pass since `mark` was read (fails the test after a minute).
inline void awaitAJobMonitorPassSince(int mark) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (jobMonitorPassMark() != mark)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the job monitor made no pass within a minute of the provider's start";
}

} // namespace cimtest

#endif // TESTS_CIM_JOBMONITORPASS_H
