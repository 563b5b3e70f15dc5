#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_VOLUMESPANS_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_VOLUMESPANS_H

// Where a controller's volumes lie on its arrays, read by one walk over its volumes and kept
// between requests until a commit: what the pools, their capabilities, the pools' volumes and the
// arrays' extents each work their own view from (each view counts a volume's spans by its own rule:
// the first span only, or every span of a spanned volume, once per array or not), so that the
// controller's volumes are walked once per commit however many views are asked.
//
// A row keeps a value only as the getters read it (an integer under the span depth and the state,
// a scalar under the cache policy); a view that needs one the row lacks reads it again from the
// volume (readAgain), so that it defaults or fails as the getter does, with the getter's traces.
//
// Threads: any; a table is shared, immutable, between the requests that take it. It names the
// volumes by OID only (kit::KeptValues).

#include "fwk/dtype/OID.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fwk::dtype {
class TopLevelSystem;
} // namespace fwk::dtype

namespace vxk::dtype {
class VirtualDisk;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

// One volume, as its attributes stood when the table was read.
struct VolumeSpanRow {
    fwk::dtype::OID oid;
    // False when the volume holds no span list (the attribute is absent, null or no collection).
    bool spanList = false;
    // The array OID text each element of the span list names, in order; empty for an element that
    // is no tuple or holds no scalar under the array's OID.
    std::vector<std::optional<std::string>> spans;
    // Span depth, state (0 offline, 1 partially degraded, 2 degraded, 3 optimal) and disk cache
    // policy; empty when the attribute does not read as an integer (as a scalar for the policy).
    std::optional<long long> depth;
    std::optional<long long> state;
    std::optional<std::string> cachePolicy;
};

// The volumes in the repository's order.
struct VolumeSpanTable {
    std::vector<VolumeSpanRow> volumes;
};

// The table of `system`'s volumes, kept by its OID until a commit; of every system's volumes (not
// kept) when it is null. Read under the caller's hold. Fails as the repository's query of a
// system's objects does (a system it does not hold).
std::shared_ptr<const VolumeSpanTable> volumeSpansOf(fwk::dtype::TopLevelSystem* system);

// The stored volume of a row, for a view that reads again what the row lacks; fails the check
// (`context`, "VD Object is NULL") when the repository no longer holds it. Borrowed: valid until
// the request ends.
vxk::dtype::VirtualDisk* readAgain(const VolumeSpanRow& row, const char* context);

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_VOLUMESPANS_H
