/*
 * Binds the shared target port provider to the SAS class through one constant traits row; nothing
 * beyond construction and destruction is defined here, so listing, lookup and filling are
 * inherited.
 */
#include "cim/prov/smi13/dod/ports/TargetSASPortProvider.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace ports {

namespace {
const TargetPortTraits TARGET_SAS_PORT{"TargetSASPortProvider", "TargetSASPort", "populateTargetSASPortDetails", 2, true,
                                      "physicalDrive object is NULL", "targetSASPort object is NULL"};
} // namespace

TargetSASPortProvider::TargetSASPortProvider(ProviderFacade* dispatcher) : TargetPortProvider(dispatcher, TARGET_SAS_PORT) {}

TargetSASPortProvider::~TargetSASPortProvider() = default;

} // namespace ports
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
