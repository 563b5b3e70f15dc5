#ifndef CIM_PROV_SMI13_DOD_BASE_INTEGRATEDCONTROLLERPROVIDERS_H
#define CIM_PROV_SMI13_DOD_BASE_INTEGRATEDCONTROLLERPROVIDERS_H

// The integrated-RAID and initiator-target controllers as CIM computer systems: identity, a
// health roll-up over drives, volumes and enclosures, the flash card's properties (kept on the
// Controller object for a flash card, NVDRAM sizes read live otherwise), the formatdd method that
// formats the whole flash card, and lifecycle indications for the Controller objects of every
// family but the controller line. The two classes differ only in the texts and the personality
// their enumeration selects, which ControllerSystemTraits carries.
//
// Threads: stateless beyond the indication base; instance operations and methods may run on
// several request threads at once, the indication hooks on the committing thread.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/InstanceProvider.h"

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::base {

extern const char METHOD_FORMAT_IR[];
extern const char METHOD_FORMAT_IT[];

struct ControllerSystemTraits {
    const char* classWord;       // "IntegratedRAIDController" / "InitiatorTargetController"
    const char* providerName;    // logger prefix and listener description
    long long personality;       // attribute 248 value enumeration selects
    bool hasEnablePI;            // only the integrated-RAID class shows "enablePI"
    bool traceObjectPath;        // the initiator-target class traces its path look-ups
    const char* formatMethod;
};

class IntegratedControllerSystemProvider : public cim::prov::InstanceProvider,
                                           public cim::prov::kit::LifecycleHooks {
public:
    IntegratedControllerSystemProvider(cim::prov::ProviderFacade* dispatcher, const ControllerSystemTraits& traits);
    ~IntegratedControllerSystemProvider() override;

    // "formatdd" (any case): "0" formatted, "4" refused by the controller, "2" an error on the
    // way; any other name "1". Other failures leave as CimException.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    // The NVDRAM sizes of a controller that is not of the Tidelane kind, which the card answers:
    // read once the read hold is released.
    DeferredProperties deferNonKeyAttributes(fwk::dtype::RepositoryObject* object) override;

    // The body of formatdd for the controller object (borrowed; null fails as an error on the way).
    std::string formatDD(vxk::dtype::InternalController* root, const cim::adap::CimPropertyMap& in,
                         cim::adap::CimPropertyMap& out);

private:
    std::string logger(const char* operation) const;
    ControllerSystemTraits const m_Traits;
};

class IntegratedRAIDControllerProvider : public IntegratedControllerSystemProvider {
public:
    explicit IntegratedRAIDControllerProvider(cim::prov::ProviderFacade* dispatcher);
};

class InitiatorTargetControllerProvider : public IntegratedControllerSystemProvider {
public:
    explicit InitiatorTargetControllerProvider(cim::prov::ProviderFacade* dispatcher);
};

} // namespace cim::prov::smi13::dod::base

#endif // CIM_PROV_SMI13_DOD_BASE_INTEGRATEDCONTROLLERPROVIDERS_H
