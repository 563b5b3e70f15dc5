#include "vxk/dtype/SelfCheckSettings.h"

#include "env/FunctionLogger.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/ComponentUtil.h"

namespace vxk::dtype {

using computl::Util;
using fwk::dtype::OID;
using fwk::dtype::TopLevelSystem;

AttributeNameEntry const SelfCheckSettings::attributeNames[] = {
    {selfcheckattr::INSTANCE_ID, "InstanceID"},
    {selfcheckattr::ELEMENT_NAME, "ElementName"},
    {selfcheckattr::LOOP_CONTROL, "LoopControl"},
    {selfcheckattr::LOOP_CONTROL_PARAMETER, "LoopControlParameter"},
};
int const SelfCheckSettings::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

namespace {
char const DEFAULT_ELEMENT_NAME[] = "Quorvan self-check diagnostic";
char const DEFAULT_LOOP_CONTROL[] = "4";            // loop a number of times
char const DEFAULT_LOOP_CONTROL_PARAMETER[] = "5";  // five times
} // namespace

SelfCheckSettings::SelfCheckSettings(OID oid, TopLevelSystem* system) : StorageComponent(oid, system) {}

SelfCheckSettings::SelfCheckSettings(OID oid, bool componentFlag, TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

SelfCheckSettings::SelfCheckSettings(OID oid, TopLevelSystem* system, std::string instanceId)
    : StorageComponent(oid, system) {
    initializeSelfCheckSettings(instanceId);
}

SelfCheckSettings::~SelfCheckSettings() {}

void SelfCheckSettings::initializeSelfCheckSettings(std::string instanceId) {
    env::FunctionLogger fl("SelfCheckSettings::initializeSelfCheckSettings");
    addAttribute(KEY_INSTANCE_ID, Util::makeStringValue(instanceId.c_str()));
    addAttribute(KEY_ELEMENT_NAME, Util::makeStringValue(DEFAULT_ELEMENT_NAME));
    addAttribute(KEY_LOOP_CONTROL, Util::makeStringValue(DEFAULT_LOOP_CONTROL));
    addAttribute(KEY_LOOP_CONTROL_PARAMETER, Util::makeStringValue(DEFAULT_LOOP_CONTROL_PARAMETER));
}

} // namespace vxk::dtype
