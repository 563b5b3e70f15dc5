#ifndef TESTS_CIM_SIMCARDHOSTTEST_H
#define TESTS_CIM_SIMCARDHOSTTEST_H

// The fixture of the provider tests over the simulated card: a fresh adapter sandbox, then the
// provider in the CIM host stand-in over it, each start waiting for the job monitor's start-up
// pass (tests/cim/JobMonitorPass.h). Torn down the other way round, the providers cleaned
// up while the adapter still runs, and the card's injected faults cleared.

#include "standins/cimhost/CimHost.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <memory>

namespace cimtest {

class SimCardHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        startHost();
    }
    void TearDown() override {
        adaptertest::SimCard::get().clearFaults();
        stopHost();
        m_Sandbox.reset();
    }
    // Starts the provider in the host over the card's current topology.
    void startHost() {
        m_Host = std::make_unique<cimhost::Host>(linkedProvider());
        ASSERT_EQ(0, createMIsAfterTheirJobMonitorPass(*m_Host).rc);
    }
    // Starts the provider again over the simulated card's `topology` (JSON text).
    void restartOver(const std::string& topology) {
        m_Host->cleanupAll(true);
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(topology.c_str()))
            << adaptertest::SimCard::get().lastError();
        ASSERT_EQ(0, createMIsAfterTheirJobMonitorPass(*m_Host).rc);
    }
    void stopHost() {
        if (m_Host != nullptr)
            m_Host->cleanupAll(true);
        m_Host.reset();
    }

    std::unique_ptr<adaptertest::AdapterSandbox> m_Sandbox;
    std::unique_ptr<cimhost::Host> m_Host;
};

} // namespace cimtest

#endif // TESTS_CIM_SIMCARDHOSTTEST_H
