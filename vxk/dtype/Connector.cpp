#include "vxk/dtype/Connector.h"

#include "env/FunctionLogger.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/RecordFields.h"

namespace vxk::dtype {

using computl::Util;
using fwk::dtype::OID;
using fwk::dtype::TopLevelSystem;

// Row 1 (the reserved bytes) is never stored.
AttributeNameEntry const Connector::attributeNames[] = {
    {connattr::LOCATION, "sasConnectorLocation"},
    {connattr::RESERVED, "sasConnectorReserved"},
    {connattr::MUX_INDEX, "sasConnectorMuxIndex"},
    {connattr::NAME, "sasConnectorName"},
    {connattr::INDEX, "sasConnectorIndex"},
    {connattr::TOP_LEVEL_SYSTEM_OID, "topLevelSystemOid"},
};
int const Connector::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

namespace {
constexpr FieldRow ENTRY_ROWS[] = {
    u8Field(Connector::KEY_LOCATION, offsetof(_QV_SAS_CONNECTOR_INFO, sasConnectorLocation)),
    u8Field(Connector::KEY_MUX_INDEX, offsetof(_QV_SAS_CONNECTOR_INFO, sasConnectorMuxIndex)),
};
} // namespace

Connector::Connector(OID oid, TopLevelSystem* system) : StorageComponent(oid, system) {}

Connector::Connector(OID oid, bool componentFlag, TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

Connector::Connector(OID oid, TopLevelSystem* system, unsigned int controllerId, _QV_SAS_CONNECTOR_INFO& entry,
                     int index)
    : StorageComponent(oid, system) {
    initializeConnector(controllerId, entry, index);
}

Connector::~Connector() {}

void Connector::initializeConnector(unsigned int, _QV_SAS_CONNECTOR_INFO& entry, int index) {
    env::FunctionLogger fl("Connector::initializeConnector");
    TopLevelSystem* system = getTopLevelSystem();
    addAttribute(KEY_TOP_LEVEL_SYSTEM_OID, Util::makeOidStringValue(system != nullptr ? system->getOID() : OID()));
    // A name that fills its 16 bytes has no terminator: never read into the next entry.
    addAttribute(KEY_NAME, Util::makeStringValue(
                               Util::fieldText(entry.sasConnectorName, sizeof entry.sasConnectorName).c_str()));
    addFields(*this, entry, ENTRY_ROWS);
    addAttribute(KEY_INDEX, new fwk::dtype::IntegralValue(static_cast<long long>(index)));
}

} // namespace vxk::dtype
