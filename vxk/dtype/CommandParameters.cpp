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
    {cmdattr::OID, "commandParametersOid"},
    {cmdattr::ELEMENT_NAME, "elementName"},
    {cmdattr::CMD_TYPE, "cmdType"},
    {cmdattr::CMD, "cmd"},
    {cmdattr::DEVICE_DISCRIMINANT, "deviceDescriminant"},
    {cmdattr::PD_DEVICE_ID, "pdDeviceId"},
    {cmdattr::PD_SEQ_NUM, "pdSeqNum"},
    {cmdattr::ENCL_DEVICE_ID, "enclDeviceId"},
    {cmdattr::ENCL_ELEMENT_INDEX, "enclElementIndex"},
    {cmdattr::ARRAY_SEQ_NUM, "arraySeqNum"},
    {cmdattr::LD_SEQ_NUM, "ldSeqNum"},
    {cmdattr::LD_TARGET_ID, "ldTargetId"},
    {cmdattr::EVENT_SEQ_NUM, "eventSeqNum"},
    {cmdattr::CONFIG_GUID_INDEX, "configGuidIndex"},
    {cmdattr::GENERIC_REF, "genericRef"},
    {cmdattr::CMD_PARAM, "cmdParam"},
    {cmdattr::DATA_SIZE, "dataSize"},
    {cmdattr::RETURN_CODE, "returnCode"},
    {cmdattr::ARRAY_REF, "arrayRef"},
    {cmdattr::DATA, "pData"},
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
