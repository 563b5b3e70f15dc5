#include "vxk/dtype/CommandParameters.h"

namespace vxk {
namespace dtype {

using fwk::dtype::OID;
using fwk::dtype::TopLevelSystem;

// The OID row comes first: the raw command operation finds a request by that key.
AttributeNameEntry const CommandParameters::attributeNames[] = {
    {18, "commandParametersOid"},
    {0, "elementName"},
    {1, "cmdType"},
    {2, "cmd"},
    {3, "deviceDescriminant"},
    {4, "pdDeviceId"},
    {5, "pdSeqNum"},
    {6, "enclDeviceId"},
    {7, "enclElementIndex"},
    {8, "arraySeqNum"},
    {9, "ldSeqNum"},
    {10, "ldTargetId"},
    {11, "eventSeqNum"},
    {12, "configGuidIndex"},
    {13, "genericRef"},
    {14, "cmdParam"},
    {15, "dataSize"},
    {16, "returnCode"},
    {19, "arrayRef"},
    {17, "pData"},
};
int const CommandParameters::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(CommandParameters::attributeNames) / sizeof(AttributeNameEntry) == 20,
              "command parameters have 20 rows");

CommandParameters::CommandParameters(OID oid, TopLevelSystem* system) : StorageComponent(oid, system) {}

CommandParameters::CommandParameters(OID oid, bool componentFlag, TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

CommandParameters::~CommandParameters() {}

} // namespace dtype
} // namespace vxk
