/*
 * Turns the shared target endpoint provider into the SATA one by passing it a single constant row,
 * with no behaviour of its own.
 */
#include "cim/prov/smi13/dod/ports/TargetSATAProtocolEndpointProvider.h"

#include "vxk/dtype/PhysicalDriveAttributes.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace ports {

namespace {
// The base keeps a reference to its traits, not a copy, so the row must have static storage and
// outlive the provider.
const TargetEndpointTraits TARGET_SATA_ENDPOINT{"TargetSATAProtocolEndpointProvider", "TargetSATAProtocolEndpoint", 3,
                                                "3", nullptr, "TargetsataProtocol", vxk::dtype::pdattr::PORT_NUMBERS};
} // namespace

TargetSATAProtocolEndpointProvider::TargetSATAProtocolEndpointProvider(ProviderFacade* dispatcher)
    : TargetProtocolEndpointProvider(dispatcher, TARGET_SATA_ENDPOINT) {}

TargetSATAProtocolEndpointProvider::~TargetSATAProtocolEndpointProvider() = default;

} // namespace ports
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
