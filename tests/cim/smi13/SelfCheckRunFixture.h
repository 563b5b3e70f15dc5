#ifndef TESTS_CIM_SMI13_SELFCHECKRUNFIXTURE_H
#define TESTS_CIM_SMI13_SELFCHECKRUNFIXTURE_H

// The fixture of the diagnostics tests that run self-checks through the CIM host over the
// simulated card: the self-check test's path, a run that answers its job number, the job a
// "Job" out-parameter names, and a tear-down that lets the controllers' reports of their runs be
// handled before the providers unload.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace diagtest {

class SelfCheckRunTest : public ctrltest::ControllerProviderTest {
protected:
    void TearDown() override {
        // A self-check makes the controller report its result: the event thread's handling of it
        // must be done before the providers unload (a report handled during unload changes a
        // controller that is going).
        for (uint32_t ctrl : {0u, 1u})
            EXPECT_TRUE(adaptertest::settleControllerEvents(ctrl, 120)) << ctrl;
        ControllerProviderTest::TearDown();
    }
    std::string selfCheckPath(uint32_t ctrlId) {
        return "root/qvk:QVK_SelfCheckTest.CreationClassName=\"QVK_SelfCheckTest\",Name=\"Quorvan:SelfCheckTest\","
               "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
               sasOf(ctrlId) + "\"";
    }
    // The job id a "Job" out-parameter names (its InstanceID key); "<none>" without one.
    static std::string jobIdOf(const std::vector<std::string>& out) {
        for (std::string const& item : out) {
            std::string::size_type const at = item.find("InstanceID=\"");
            if (ctrltest::contains(item, "out Job = ") && at != std::string::npos) {
                std::string::size_type const start = at + 12;
                return item.substr(start, item.find('"', start) - start);
            }
        }
        return "<none>";
    }
    // Runs a self-check on the controller with its default settings; its job number.
    std::string runSelfCheck(uint32_t ctrlId) {
        std::vector<std::string> out;
        EXPECT_EQ("0", invoke(selfCheckPath(ctrlId), "RunDiagnostic", {}, &out));
        return jobIdOf(out);
    }
    static std::string resultsLogPath(const std::string& jobId) {
        return "root/qvk:QVK_DiagnosticResultsLog.CreationClassName=\"QVK_DiagnosticResultsLog\",Name=\"" + jobId + "\"";
    }
};

} // namespace diagtest

#endif // TESTS_CIM_SMI13_SELFCHECKRUNFIXTURE_H
