#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVECONTROLLERHOOKS_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVECONTROLLERHOOKS_H

// Two controller operations the drive providers call that the controller object does not offer
// yet: the flash-module format of a drive and the drive's FRU code. Each is a replaceable function
// so that the controller object's own operation is plugged in where it exists; until then the
// defaults answer as a library without the command does: the format 0x800E (not supported), the
// FRU query 0xFFFFFFFF with the text unchanged.
//
// The FRU query takes the device id at its full 16-bit width: device ids above 255 exist, and a
// narrower argument would ask another drive.
//
// Threads: set the hooks before the providers run (start-up or a test's set-up); calls read them
// without a lock.

#include <cstdint>
#include <string>

namespace vxk {
namespace dtype {
class InternalController;
}
} // namespace vxk

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace diskdrivelite {

// Formats the flash module `ref` (device id in the low 16 bits); the library status, 0 success.
using FormatSsdFunction = std::uint32_t (*)(vxk::dtype::InternalController& controller, std::uint32_t ref);
// Fills `fru` with the drive's FRU code for its interface type (2 SAS, 3 SATA) and the firmware's
// block size; the status, 0 success.
using DriveFruFunction = std::uint32_t (*)(vxk::dtype::InternalController& controller,
                                           std::uint16_t deviceId, std::string& fru,
                                           int interfaceType, std::uint16_t blockSize);

// Null restores the default.
void setFormatSsdFunction(FormatSsdFunction function);
void setDriveFruFunction(DriveFruFunction function);

std::uint32_t formatSsd(vxk::dtype::InternalController& controller, std::uint32_t ref);
std::uint32_t driveFru(vxk::dtype::InternalController& controller, std::uint16_t deviceId,
                       std::string& fru, int interfaceType, std::uint16_t blockSize);

} // namespace diskdrivelite
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVECONTROLLERHOOKS_H
