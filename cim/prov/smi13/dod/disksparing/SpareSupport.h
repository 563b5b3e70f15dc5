#ifndef CIM_PROV_SMI13_DOD_DISKSPARING_SPARESUPPORT_H
#define CIM_PROV_SMI13_DOD_DISKSPARING_SPARESUPPORT_H

// What the disk-sparing providers share: the controller families as sparing tells them, the kinds
// of global hot-spare coverage (the primordial pools and global redundancy sets of a controller
// line controller, by drive media and interface), and the identity texts of the redundancy sets.
//
// Threads: stateless. Functions that take repository objects expect the caller to hold the
// repository read lock (or a request scope that keeps the objects).

#include "cim/adap/CimValue.h"

#include <optional>
#include <string>
#include <vector>

namespace fwk::dtype {
class RepositoryObject;
} // namespace fwk::dtype

namespace cim::prov::smi13::dod::disksparing {

// A method's return code as the CIM layer takes it (UINT32).
inline cim::adap::CimValue spareReturn(const std::string& code) {
    return cim::adap::CimValue(code, cim::adap::UINT32);
}

// True for a `libtype` of the integrated-RAID library families (0x1000000, 0x2000000, 0x4000000).
bool isIntegratedLibtype(long long libtype);

// The kinds of global coverage: "Global" covers every drive; the others a drive of their media
// (0 rotational, 1 solid state) and interface (2 SAS, 3 SATA). "DFF" is a pool kind only.
bool driveIsOfKind(const std::string& kind, long long media, long long intf);
// The kinds besides "Global" a controller's mix flags enable (A: SSD/HDD mix, B: SSD mix, C: any
// interface mix), as its primordial pools list them (with "DFF" when `withDff`).
std::vector<std::string> kindsOfMixFlags(bool ssdHddMix, bool ssdMix, bool mix, bool withDff);

// The InstanceIDs of the primordial pools `drive` belongs to, appended to `ids`: the controller's
// SAS address on a controller outside the controller line; "<SAS>_Global" and "<SAS>_<kind>" of
// each enabled kind the drive is of, in the fixed order, on the controller line. Appends nothing
// when the drive's Controller object is missing. Caller holds the read lock.
void appendParentPoolIds(fwk::dtype::RepositoryObject* drive, std::vector<std::string>& ids, const char* context);

// The drive group (array reference) a local redundancy set's InstanceID names: the number after
// its "_Local Redundancy Set_" marker, read unsigned and stored in a long long as the methods take
// it; nothing for an InstanceID without the marker (a global set).
std::optional<long long> localSetArrayRef(const std::string& instanceId);

} // namespace cim::prov::smi13::dod::disksparing

#endif // CIM_PROV_SMI13_DOD_DISKSPARING_SPARESUPPORT_H
