// Base forms of the facade's drive and logical-drive reads: nothing offered.
#include "vxk/adap/VexKitFacade.h"

namespace vxk {
namespace adap {

unsigned VexKitFacade::getBootFlagData(uint32_t, int, uint16_t, int&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getPDDistribution(uint32_t, _VK_DRIVE_DISTRIBUTION_T&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getPartitionInfo(uint32_t, uint8_t, uint8_t, uint8_t*&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getPDAllowedOperations(uint32_t, uint16_t, uint32_t&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getLDAllowedOperations(uint32_t, uint8_t, uint32_t&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getZHSSDInfo(uint32_t, uint8_t, _VK_ZH_SSD_INFO_T&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getPdSmartInfo(uint32_t, uint8_t, _QV_PD_SMART_INFO&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getSataDriveInfoUsingSCSI(uint32_t, uint8_t, uint16_t, std::vector<uint8_t>&) {
    return NOT_SUPPORTED;
}

} // namespace adap
} // namespace vxk
