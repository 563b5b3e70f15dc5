#ifndef VXK_DTYPE_SELFCHECKSETTINGS_H
#define VXK_DTYPE_SELFCHECKSETTINGS_H

// The settings of a controller self-check (diagnostic) run: made with fixed defaults by the
// facades' default-settings operation, or bare by the self-check settings provider, which then
// stores the attributes itself. Not persisted.
//
// Threads: as fwk::dtype::RepositoryObject.

#include <string>

#include "vxk/dtype/SelfCheckSettingsAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class SelfCheckSettings : public StorageComponent<SelfCheckSettings> {
public:
    static constexpr int KEY_INSTANCE_ID = selfcheckattr::INSTANCE_ID;
    static constexpr int KEY_ELEMENT_NAME = selfcheckattr::ELEMENT_NAME;
    static constexpr int KEY_LOOP_CONTROL = selfcheckattr::LOOP_CONTROL;
    static constexpr int KEY_LOOP_CONTROL_PARAMETER = selfcheckattr::LOOP_CONTROL_PARAMETER;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    SelfCheckSettings(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    SelfCheckSettings(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    // The bare form, then initializeSelfCheckSettings.
    SelfCheckSettings(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, std::string instanceId);
    ~SelfCheckSettings() override;

    // Stores the instance id unchanged and the default element name, loop control "4" and loop
    // control parameter "5", all as texts.
    void initializeSelfCheckSettings(std::string instanceId);
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_SELFCHECKSETTINGS_H
