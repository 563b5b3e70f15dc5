#ifndef CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_FREEREGIONS_H
#define CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_FREEREGIONS_H

// The one reader of the free regions (holes) of a pool's arrays: the free extents list them and
// the BasedOn association pairs a free extent with the region its StartingAddress names.
//
// Threads: takes a read hold of its own (shared with the caller's when it holds one) and copies,
// so no pointer into the repository outlives the hold while the event thread replaces or deletes
// arrays.

#include <string>
#include <vector>

namespace fwk::dtype {
class TopLevelSystem;
} // namespace fwk::dtype

namespace cim::prov::smi13::dod::extentcomposition {

// One free region of an array, as copied out of the repository; blocks of one drive.
struct FreeRegion {
    std::string arrayOid;  // the OID text of the array that holds it
    unsigned long long startBlock;
    unsigned long long numBlocks;
};

// The free regions of every array whose pool OID text is `poolOid`, array by array and each
// array's regions in the controller's order: the arrays of `system` (the pool's controller, when
// the caller knows it), of every system when it is null. An array without free-region information
// has nothing to offer and is passed over; a region without its start or size fails
// (env::QelaException).
std::vector<FreeRegion> freeRegionsOfPool(const std::string& poolOid, fwk::dtype::TopLevelSystem* system = nullptr);

} // namespace cim::prov::smi13::dod::extentcomposition

#endif // CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_FREEREGIONS_H
