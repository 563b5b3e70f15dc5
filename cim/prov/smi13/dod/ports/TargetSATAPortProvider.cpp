/*
 * Supplies the SATA row of the target port traits and passes it to the inherited constructor; no
 * request handling is overridden here, so a change to lookup or filling belongs in the shared
 * base.
 */
#include "cim/prov/smi13/dod/ports/TargetSATAPortProvider.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace ports {

namespace {
const TargetPortTraits TARGET_SATA_PORT{"TargetSATAPortProvider", "TargetSATAPort", "populateTargetSATAPortDetails", 3, false,
                                      "physicalDrive is NULL", "targetSATAPort object is NULL"};
} // namespace

TargetSATAPortProvider::TargetSATAPortProvider(ProviderFacade* dispatcher) : TargetPortProvider(dispatcher, TARGET_SATA_PORT) {}

TargetSATAPortProvider::~TargetSATAPortProvider() = default;

} // namespace ports
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
