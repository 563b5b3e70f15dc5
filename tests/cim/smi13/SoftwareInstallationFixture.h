#ifndef TESTS_CIM_SMI13_SOFTWAREINSTALLATIONFIXTURE_H
#define TESTS_CIM_SMI13_SOFTWAREINSTALLATIONFIXTURE_H

// The controller fixture with a directory of image files for the installation service's methods.

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace ctrltest {

class SoftwareInstallationTest : public ControllerProviderTest {
protected:
    void SetUp() override {
        ControllerProviderTest::SetUp();
        std::string base = ::testing::TempDir() + "qvk-install-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(base.data()));
        m_Dir = base;
    }
    void TearDown() override {
        std::string const command = "rm -rf '" + m_Dir + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
        // A flash makes the controller report its pending image: the event thread's refresh of
        // the controller must be done before the providers unload.
        for (uint32_t ctrl : {0u, 1u, IR_ID, IT_ID})
            EXPECT_TRUE(adaptertest::settleControllerEvents(ctrl, 120)) << ctrl;
        ControllerProviderTest::TearDown();
    }
    const std::string& dir() const { return m_Dir; }
    // A file of the directory holding `bytes`; its path.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        std::string const path = m_Dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        EXPECT_TRUE(out.good()) << path;
        return path;
    }
    std::string makeFifo(const std::string& name) {
        std::string const path = m_Dir + "/" + name;
        EXPECT_EQ(0, ::mkfifo(path.c_str(), 0600)) << path;
        return path;
    }
    // `size` bytes counting 0, 1, ... 255, 0, ...
    static std::string pattern(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i & 0xFF);
        return bytes;
    }
    static uint32_t byteSum(const std::string& bytes) {
        uint32_t sum = 0;
        for (char const c : bytes)
            sum += static_cast<unsigned char>(c);
        return sum;
    }
    static std::string servicePath(uint32_t ctrl, const std::string& systemClass) {
        return "root/qvk:QVK_SoftwareInstallationService.CreationClassName=\"QVK_SoftwareInstallationService\","
               "Name=\"Software Installation Service\",SystemCreationClassName=\"" +
               systemClass + "\",SystemName=\"" + sasOf(ctrl) + "\"";
    }

private:
    std::string m_Dir;
};

} // namespace ctrltest

#endif // TESTS_CIM_SMI13_SOFTWAREINSTALLATIONFIXTURE_H
