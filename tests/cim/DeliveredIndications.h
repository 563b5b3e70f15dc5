#ifndef TESTS_CIM_DELIVEREDINDICATIONS_H
#define TESTS_CIM_DELIVEREDINDICATIONS_H

// Indications leave the commit on a queue delivered by a thread of its own: a test that reads
// what the CIM server received after a change waits until the queue has delivered everything.

#include "cim/prov/IndicationQueue.h"
#include "standins/cimhost/CimHost.h"
#include "tests/env/Eventually.h"

#include <string>
#include <vector>

namespace cimtest {

inline std::vector<std::string> deliveredIndications(cimhost::Host& host) {
    // The time is a guard against a hang only.
    cim::prov::IndicationQueue::waitIdleForTesting(static_cast<int>(envtest::HANG_GUARD.count()));
    return host.indications();
}

} // namespace cimtest

#endif // TESTS_CIM_DELIVEREDINDICATIONS_H
