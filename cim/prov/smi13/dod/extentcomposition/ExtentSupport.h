#ifndef CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_EXTENTSUPPORT_H
#define CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_EXTENTSUPPORT_H

// What the three extent providers (composite, component and free extents) share: the identifier
// texts their neighbours pair them by, the controller's SAS address once per request, the
// redundancy values by RAID level and the volumes of the repository by the arrays their spans
// name.
//
// Threads: stateless; runs under the instance template's read hold (the objects handed in are
// valid only there).

#include "cim/prov/ProviderKit.h"
#include "fwk/dtype/CollectionAttribute.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fwk::dtype {
class CollectionAttribute;
class TopLevelSystem;
} // namespace fwk::dtype

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::extentcomposition {

// "<sas>_Storage Pool_<pool OID>": a pool's InstanceID as the extents carry it.
std::string poolInstanceId(const std::string& sas, const std::string& poolOid);
// "<sas>_Array_<array OID>": a composite extent's DeviceID, a component extent's ExtendedDeviceID.
std::string arrayDeviceId(const std::string& sas, const std::string& arrayOid);

// The request's slots of the extent providers: a controller's emulated-drive support ("" when no
// Controller object has its SAS address, else attribute 269 in decimal) and the extent status of
// its holes ("13" with a hot spare, else "2").
inline constexpr int SLOT_EMULATED_SUPPORT = cim::prov::kit::SLOT_PROVIDER;
inline constexpr int SLOT_HOLE_STATUS = cim::prov::kit::SLOT_PROVIDER + 1;

using fwk::dtype::textsOf;

// The controller object that is `object`'s top-level system; fails the check `message` when none.
vxk::dtype::InternalController* controllerOf(fwk::dtype::RepositoryObject* object, const char* context,
                                             const char* message);

// DataRedundancy by RAID level: "2" for 1 and 10, else "1".
std::string dataRedundancyOf(long long raidLevel);
// PackageRedundancy by RAID level: "0" for 0, "2" for 6 and 60, else "1".
std::string packageRedundancyOf(long long raidLevel);

// Drives that carry data: `drives` less `parity`, never below 0 (a level with more parity than
// drives, or an array that reports no drives, has no room).
long long dataDrives(long long drives, long long parity);

// One volume that lies on an array, in the repository's order of volumes.
struct VolumeOnArray {
    bool firstSpan;   // the array is the one its first span names
    bool singleSpan;  // span depth 1 or less: only its first span counts
    long long state;  // volume state: 0 offline, 1 partially degraded, 2 degraded, 3 optimal; -1 none
};

// The volumes of the repository by the OID text of an array a span of theirs names: a volume of
// span depth 1 or less under the array of its first span, a deeper one under the array of each of
// its spans (once per array), each list in the repository's order of volumes. A volume without a
// span tuple, or whose first tuple names no array, lies on no array. Read under the caller's hold,
// once per object list, so that a list of many extents walks the volumes once: the volumes of
// `system` (a volume's arrays are its own controller's), of every system when it is null. A
// system's are kept between requests until a commit (kit::KeptValues), worked out from the
// system's volume span table (blockservices::volumeSpansOf).
using VolumesByArray = std::map<std::string, std::vector<VolumeOnArray>>;
std::shared_ptr<const VolumesByArray> volumesByArray(fwk::dtype::TopLevelSystem* system);

} // namespace cim::prov::smi13::dod::extentcomposition

#endif // CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_EXTENTSUPPORT_H
