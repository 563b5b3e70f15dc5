#ifndef TESTS_VXK_CARDFUNNELFAULTS_H
#define TESTS_VXK_CARDFUNNELFAULTS_H

// What the tests do with the card funnel's contract faults (vxk/adap/CardFunnel.h), which the
// test builds answer by failing at once.
//
// FaultRecorder collects the reports instead, from every thread, while it lives: a test that
// shows a road firing, or that sweeps roads and names every one that fires.
//
// TracedFaults makes the funnel answer as a release build does (an ERROR trace, the command sent)
// while it lives: for the funnel's own tests of that answer. No other test turns the check down.
//
// Threads: one of each at a time per process, made and destroyed on the test's thread.

#include "vxk/adap/CardFunnel.h"

#include <mutex>
#include <string>
#include <vector>

namespace funneltest {

class FaultRecorder {
public:
    FaultRecorder() {
        take();
        vxk::adap::CardFunnel::setFaultHandler(&FaultRecorder::record);
    }
    ~FaultRecorder() { vxk::adap::CardFunnel::setFaultHandler(nullptr); }
    FaultRecorder(FaultRecorder const&) = delete;
    FaultRecorder& operator=(FaultRecorder const&) = delete;

    // The reports since the last take (or the recorder's start), oldest first.
    static std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex());
        std::vector<std::string> taken;
        taken.swap(reports());
        return taken;
    }

private:
    static void record(const char* report) {
        std::lock_guard<std::mutex> lock(mutex());
        reports().push_back(report);
    }
    // A plain mutex: the handler runs inside the funnel, which may hold any lock of the system.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& reports() {
        static std::vector<std::string> r;
        return r;
    }
};

class TracedFaults {
public:
    TracedFaults() : m_Before(vxk::adap::CardFunnel::answer()) {
        vxk::adap::CardFunnel::setAnswerForTesting(vxk::adap::CardFunnel::Answer::TRACE);
    }
    ~TracedFaults() { vxk::adap::CardFunnel::setAnswerForTesting(m_Before); }
    TracedFaults(TracedFaults const&) = delete;
    TracedFaults& operator=(TracedFaults const&) = delete;

private:
    vxk::adap::CardFunnel::Answer m_Before;
};

} // namespace funneltest

#endif // TESTS_VXK_CARDFUNNELFAULTS_H
