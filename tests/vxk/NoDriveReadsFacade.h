#ifndef TESTS_VXK_NODRIVEREADSFACADE_H
#define TESTS_VXK_NODRIVEREADSFACADE_H

// A facade base for fakes that answer only the enclosure and battery reads. Kept apart from the
// test support so that benchmarks and fuzz targets, which do not link GoogleTest, can use it.

#include "vxk/adap/VexKitFacade.h"

#include <cstdint>
#include <vector>

namespace vxktest {

// A facade that answers the drive reads "not supported" (1), for fakes of the other reads.
class NoDriveReadsFacade : public vxk::adap::VexKitFacade {
public:
    uint32_t getBootFlagData(uint32_t, int, uint16_t, int&) override { return 1; }
    uint32_t getPDDistribution(uint32_t, _VK_DRIVE_DISTRIBUTION_T&) override { return 1; }
    uint32_t getPartitionInfo(uint32_t, uint8_t, uint8_t, uint8_t*&) override { return 1; }
    uint32_t getPDAllowedOperations(uint32_t, uint16_t, uint32_t&) override { return 1; }
    uint32_t getLDAllowedOperations(uint32_t, uint8_t, uint32_t&) override { return 1; }
    uint32_t getZHSSDInfo(uint32_t, uint8_t, _VK_ZH_SSD_INFO_T&) override { return 1; }
    uint32_t getPdSmartInfo(uint32_t, uint8_t, _QV_PD_SMART_INFO&) override { return 1; }
    uint32_t getSataDriveInfoUsingSCSI(uint32_t, uint8_t, uint16_t, std::vector<uint8_t>&) override { return 1; }
};

} // namespace vxktest

#endif // TESTS_VXK_NODRIVEREADSFACADE_H
