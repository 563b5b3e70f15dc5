#include "vxk/dtype/CommandParameters.h"

#include "fwk/dtype/StringValue.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/ComponentUtil.h"

#include <typeinfo>

namespace vxk::dtype {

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

fwk::rep::KeepRule const CommandParameters::KEEP_RULE{"stored raw command requests", MAX_KEPT,
                                                    &fwk::rep::keptClassOf<CommandParameters>,
                                                    &fwk::rep::keptObjectsOf<CommandParameters>, nullptr, nullptr,
                                                    nullptr};

CommandParameters::CommandParameters(OID oid, TopLevelSystem* system) : StorageComponent(oid, system) {}

CommandParameters::CommandParameters(OID oid, bool componentFlag, TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

CommandParameters::~CommandParameters() {}

std::unique_ptr<std::list<fwk::dtype::RepositoryObject*>> CommandParameters::withInstanceId(
    std::string const& instanceId) {
    // Built as the stored attribute is (untrimmed), so that an InstanceID with blanks finds itself.
    std::unique_ptr<fwk::dtype::StringValue> const wanted(computl::Util::makeStringValue(instanceId.c_str()));
    std::unique_ptr<std::list<fwk::dtype::RepositoryObject*>> found(
        fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(*wanted, KEY_OID, typeid(CommandParameters)));
    if (found == nullptr)
        found = std::make_unique<std::list<fwk::dtype::RepositoryObject*>>();
    return found;
}

CommandRequests::CommandRequests() : TopLevelSystem(homeOid()) {}

CommandRequests::~CommandRequests() {}

OID CommandRequests::homeOid() {
    static unsigned char const lead[] = {0};
    static char const name[] = "CommandRequests";
    return computl::Util::makeOid(lead, 1, reinterpret_cast<unsigned char const*>(name),
                                  static_cast<int>(sizeof name - 1));
}

} // namespace vxk::dtype
