#ifndef VXK_DTYPE_CONNECTOR_H
#define VXK_DTYPE_CONNECTOR_H

// One SAS connector of a controller: its location, multiplexer index, name and position in the
// controller's connector table. Built by the facade's connector discovery; read by the port and
// enclosure providers and the controller's connector-name look-ups. Not persisted.
//
// Threads: as fwk::dtype::RepositoryObject; filled by the thread that builds it.

#include "cardlib/records/EnclBbuRecords.h"
#include "vxk/dtype/ConnectorAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class Connector : public StorageComponent<Connector> {
public:
    static constexpr int KEY_LOCATION = connattr::LOCATION;
    static constexpr int KEY_MUX_INDEX = connattr::MUX_INDEX;
    static constexpr int KEY_NAME = connattr::NAME;
    static constexpr int KEY_INDEX = connattr::INDEX;
    static constexpr int KEY_TOP_LEVEL_SYSTEM_OID = connattr::TOP_LEVEL_SYSTEM_OID;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    Connector(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    Connector(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    // The bare form, then initializeConnector. `controllerId` is accepted and not used; `index` is
    // the entry's position in the connector table.
    Connector(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, unsigned int controllerId,
              _QV_SAS_CONNECTOR_INFO& entry, int index);
    ~Connector() override;

    // Stores 5 (system OID), 3 (name: up to its zero byte, at most the 16 bytes of the field),
    // 0 (location), 2 (multiplexer index) and 4 (index).
    void initializeConnector(unsigned int controllerId, _QV_SAS_CONNECTOR_INFO& entry, int index);
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_CONNECTOR_H
