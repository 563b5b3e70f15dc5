#include "cim/prov/smi13/dod/ports/TargetSASProtocolEndpointProvider.h"

#include "vxk/dtype/PhysicalDriveAttributes.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace ports {

namespace {
// The port byte is a bitmap on every controller family (the controller line's included).
const TargetEndpointTraits TARGET_SAS_ENDPOINT{"TargetSASProtocolEndpointProvider", "TargetSASProtocolEndpoint", 2, "8",
                                               "SCSI", "TargetsasProtocol", vxk::dtype::pdattr::PORT_BITMAP};
} // namespace

TargetSASProtocolEndpointProvider::TargetSASProtocolEndpointProvider(ProviderFacade* dispatcher)
    : TargetProtocolEndpointProvider(dispatcher, TARGET_SAS_ENDPOINT) {}

TargetSASProtocolEndpointProvider::~TargetSASProtocolEndpointProvider() = default;

} // namespace ports
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
