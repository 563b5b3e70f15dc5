#ifndef TESTS_CIM_HELDCLOCKS_H
#define TESTS_CIM_HELDCLOCKS_H

// The clocks a request over the simulated card reads, held still for a test that compares answers
// given at two instants (a running job's elapsed time, a time of last change): the firmware clock
// of each named controller of the simulated card (DrovSimCmdSetFirmwareTime), which answers the
// clock command and stamps the controller's new events, and the host's clock (envtest::HeldClock),
// which is the integrated-RAID stand-in's clock and the time of what the provider takes from now.
// Both read the instant the hold began. The card's clocks stay held until the card is reset (the
// next sandbox resets it); the host's is released with the object.
//
// Threads: as envtest::HeldClock; make it on the test's thread after the card's topology is loaded.

#include "tests/env/HeldClock.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <initializer_list>

namespace cimtest {

class HeldClocks {
public:
    // Seconds between 1970-01-01 and 2000-01-01, where firmware time begins.
    static constexpr unsigned long long FIRMWARE_EPOCH = 946684800ULL;

    explicit HeldClocks(std::initializer_list<uint32_t> controllers) {
        auto setFirmwareTime =
            reinterpret_cast<int (*)(uint32_t, uint32_t)>(dlsym(RTLD_DEFAULT, "DrovSimCmdSetFirmwareTime"));
        EXPECT_NE(nullptr, setFirmwareTime) << "the simulated card's controls are not loaded";
        if (setFirmwareTime == nullptr)
            return;
        for (uint32_t controller : controllers) {
            EXPECT_EQ(0, setFirmwareTime(controller, firmwareSeconds())) << "controller " << controller;
        }
    }

    // The instant both clocks read, as firmware seconds.
    uint32_t firmwareSeconds() const { return static_cast<uint32_t>(m_Host.now() / 1000 - FIRMWARE_EPOCH); }

private:
    envtest::HeldClock m_Host;
};

} // namespace cimtest

#endif // TESTS_CIM_HELDCLOCKS_H
