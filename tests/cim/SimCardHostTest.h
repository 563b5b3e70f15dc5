#ifndef TESTS_CIM_SIMCARDHOSTTEST_H
#define TESTS_CIM_SIMCARDHOSTTEST_H

// The fixture of the provider tests over the simulated card: a fresh adapter sandbox, then the
// provider in the CIM host stand-in over it, each start waiting for the job monitor's start-up
// pass (tests/cim/JobMonitorPass.h). Torn down the other way round, the providers cleaned
// up while the adapter still runs, and the card's injected faults cleared.

#include "standins/cimhost/CimHost.h"
#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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
    // The two listings of `className` in root/qvk.
    cimhost::Answer names(const std::string& className) { return m_Host->enumerateInstanceNames("root/qvk:" + className); }
    cimhost::Answer instances(const std::string& className) { return m_Host->enumerateInstances("root/qvk:" + className); }
    // Both listings of `className` answer and hold `count` items each.
    void expectListed(const std::string& className, std::size_t count) {
        cimhost::Answer const listed = names(className);
        ASSERT_EQ(0, listed.rc) << listed.message;
        EXPECT_EQ(count, listed.items.size());
        cimhost::Answer const full = instances(className);
        ASSERT_EQ(0, full.rc) << full.message;
        EXPECT_EQ(count, full.items.size());
    }
    // Activates the filters of the three life-cycle indication classes and enables indications.
    void enableIndications() {
        for (const char* kind : {"QVK_InstCreation", "QVK_InstDeletion", "QVK_InstModification"})
            ASSERT_EQ(0, m_Host->activateFilter(std::string("root/qvk:") + kind).rc);
        ASSERT_EQ(0, m_Host->enableIndications().rc);
    }
    // Indications delivered since `from`, of `kind` about `className`.
    std::vector<std::string> indicationsOf(std::size_t from, const std::string& kind, const std::string& className) {
        std::vector<std::string> all = deliveredIndications(*m_Host);
        std::vector<std::string> result;
        for (std::size_t i = from; i < all.size(); ++i)
            if (contains(all[i], ":" + kind) && contains(all[i], ":" + className + "."))
                result.push_back(all[i]);
        return result;
    }

    std::unique_ptr<adaptertest::AdapterSandbox> m_Sandbox;
    std::unique_ptr<cimhost::Host> m_Host;
};

} // namespace cimtest

#endif // TESTS_CIM_SIMCARDHOSTTEST_H
