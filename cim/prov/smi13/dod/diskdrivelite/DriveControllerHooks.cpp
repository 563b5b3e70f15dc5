#include "cim/prov/smi13/dod/diskdrivelite/DriveControllerHooks.h"

#include "vxk/dtype/InternalController.h"

#include <atomic>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace diskdrivelite {

namespace {

std::uint32_t formatSsdUnsupported(vxk::dtype::InternalController&, std::uint32_t) {
    return vxk::dtype::InternalController::STATUS_NOT_SUPPORTED;
}

std::uint32_t driveFruUnsupported(vxk::dtype::InternalController&, std::uint16_t, std::string&, int,
                                  std::uint16_t) {
    return vxk::dtype::InternalController::STATUS_REFUSED;
}

std::atomic<FormatSsdFunction> g_FormatSsd{&formatSsdUnsupported};
std::atomic<DriveFruFunction> g_DriveFru{&driveFruUnsupported};

} // namespace

void setFormatSsdFunction(FormatSsdFunction function) {
    g_FormatSsd.store(function != nullptr ? function : &formatSsdUnsupported);
}

void setDriveFruFunction(DriveFruFunction function) {
    g_DriveFru.store(function != nullptr ? function : &driveFruUnsupported);
}

std::uint32_t formatSsd(vxk::dtype::InternalController& controller, std::uint32_t ref) {
    return g_FormatSsd.load()(controller, ref);
}

std::uint32_t driveFru(vxk::dtype::InternalController& controller, std::uint16_t deviceId,
                       std::string& fru, int interfaceType, std::uint16_t blockSize) {
    return g_DriveFru.load()(controller, deviceId, fru, interfaceType, blockSize);
}

} // namespace diskdrivelite
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
