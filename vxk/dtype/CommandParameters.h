#ifndef VXK_DTYPE_COMMANDPARAMETERS_H
#define VXK_DTYPE_COMMANDPARAMETERS_H

// One raw library command request and, once executed, its answer: command type and code, the
// device reference, parameters, data size, return code and data bytes (one integer per byte).
// The raw-command provider stores the request's attributes; the controller's raw command
// operation stores the answer in a new object of the same OID. Not persisted.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "vxk/dtype/StorageComponent.h"

namespace vxk {
namespace dtype {

class CommandParameters : public StorageComponent<CommandParameters> {
public:
    static constexpr int KEY_ELEMENT_NAME = 0;
    static constexpr int KEY_CMD_TYPE = 1;
    static constexpr int KEY_CMD = 2;
    static constexpr int KEY_DATA_SIZE = 15;
    static constexpr int KEY_RETURN_CODE = 16;
    static constexpr int KEY_DATA = 17;
    static constexpr int KEY_OID = 18;
    static constexpr int KEY_ARRAY_REF = 19;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    CommandParameters(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    CommandParameters(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    ~CommandParameters() override;
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_COMMANDPARAMETERS_H
