#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_SELFCHECKSETTINGSPROVIDER_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_SELFCHECKSETTINGSPROVIDER_H

// Provider of "QVK_SelfCheckSettings": one instance per vxk::dtype::SelfCheckSettings object (the
// start-up defaults of each controller and those clients create), their creation and deletion,
// and the lifecycle indications of every settings object.
//
// Bounded: a controller keeps at most MAX_CLIENT_SETTINGS settings clients made (KEEP_RULE,
// registered by the provider, fwk/rep/KeepRules.h): storing one more deletes, in the same
// transaction, the one stored longest ago; the start-up defaults never go and do not count.
//
// Threads: no state of its own. Instance requests run under the template's read hold. A creation
// checks its InstanceID and stores the object under one class-wide mutex (rank
// SELF_CHECK_SETTINGS_CREATION, taken before any repository lock), so two creations of one
// InstanceID cannot both pass the check. The indication hooks run on the committing thread and
// only read.

#include "cim/prov/ProviderKit.h"
#include "fwk/rep/KeepRules.h"

#include <cstddef>
#include <string>

namespace cim::prov::smi13::dod::diagnostics {

// The values one settings instance shows.
struct SelfCheckSettingsView {
    std::string instanceId;
    std::string elementName;
    std::string loopControl;
    std::string loopControlParameter;
};

class SelfCheckSettingsProvider : public cim::prov::kit::RowProvider<SelfCheckSettingsView>,
                                  public cim::prov::kit::LifecycleHooks {
public:
    // The most settings clients made one controller keeps (see the top), and the rule.
    static constexpr std::size_t MAX_CLIENT_SETTINGS = 32;
    static const fwk::rep::KeepRule KEEP_RULE;

    // Registers KEEP_RULE (once per process).
    explicit SelfCheckSettingsProvider(cim::prov::ProviderFacade* dispatcher);
    ~SelfCheckSettingsProvider() override;

    // Stores a settings object of the instance's InstanceID, ElementName, LoopControl (only "4")
    // and LoopControlParameter (required) under the first controller of the controller line.
    // Refusals, in this order: CimException code 4 for a missing InstanceID, then for an InstanceID
    // or OID in use, then for missing, empty or changed values; code 1 (no controller of the line).
    std::unique_ptr<cim::adap::CimObjectPath> createInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;
    // What a creation reads: InstanceID and ElementName one text each, LoopControl and
    // LoopControlParameter arrays. Settings are never modified: none for a modification.
    cim::prov::kit::Rows<cim::prov::kit::ParameterRow> writtenProperties(bool creation) const override;
    // Deletes the settings object of the path's InstanceID; the start-up defaults are refused
    // (code 1 "cannot delete default instance"), an unknown one is code 1 "settings object not found".
    void deleteInstance(const cim::adap::CimObjectPath& path) override;

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    SelfCheckSettingsView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_SELFCHECKSETTINGSPROVIDER_H
