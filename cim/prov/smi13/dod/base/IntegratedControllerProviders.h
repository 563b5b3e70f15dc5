#ifndef CIM_PROV_SMI13_DOD_BASE_INTEGRATEDCONTROLLERPROVIDERS_H
#define CIM_PROV_SMI13_DOD_BASE_INTEGRATEDCONTROLLERPROVIDERS_H

// The integrated-RAID and initiator-target controllers as CIM computer systems: identity, a
// health roll-up over drives, volumes and enclosures, the flash card's properties (kept on the
// Controller object for a flash card, NVDRAM sizes read live otherwise), the formatdd method that
// formats the whole flash card, and lifecycle indications for the Controller objects of every
// family but the controller line. The two classes differ only in the texts and the personality
// their enumeration selects, which ControllerSystemTraits carries. Written on the kit's controller
// rows: the stored values under the read hold, the NVDRAM sizes from the card after it (an
// indication has none).
//
// Threads: stateless beyond the indication base; instance operations and methods may run on
// several request threads at once, the indication hooks on the committing thread.

#include "cim/prov/AttributeRows.h"
#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "fwk/dtype/OID.h"

#include <optional>
#include <string>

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

// What an instance shows of its controller: copied under the read hold, completed from the card.
struct ControllerSystemView {
    std::string creationClass, sas;
    cim::prov::kit::AttributeTexts texts;  // the Controller's attributes shown as they are stored
    bool enablePI = false;
    bool tidelane = false;  // a flash card: its own properties are stored, no NVDRAM is asked
    std::string elementName, number, operationalStatus;
    fwk::dtype::OID root;  // the controller object, asked after the hold (not a flash card)
    // The NVDRAM sizes from the card: max, min, current total, current programmable I/O.
    std::optional<std::string> nvdram[4];
};

class IntegratedControllerSystemProvider : public ControllerRowProvider<ControllerSystemView>,
                                           public cim::prov::kit::LifecycleHooks {
public:
    IntegratedControllerSystemProvider(cim::prov::ProviderFacade* dispatcher, const ControllerSystemTraits& traits);
    ~IntegratedControllerSystemProvider() override;

    // "formatdd" (any case): "0" formatted, "4" refused by the controller, "2" an error on the
    // way; any other name "1". Other failures leave as CimException.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    // The body of formatdd for the controller object (borrowed; null fails as an error on the way).
    std::string formatDD(vxk::dtype::InternalController* root, const cim::adap::CimPropertyMap& in,
                         cim::adap::CimPropertyMap& out);

protected:
    // The controllers of the class's personality.
    cim::prov::kit::ObjectList all() override;
    // The controllers of the SAS address the path's "Name" holds, of any personality.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ControllerSystemView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    ControllerSystemView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The NVDRAM sizes of a controller that is not a flash card, which the card answers: read once
    // the read hold is released.
    bool readsCard() const override { return true; }
    void readCard(ControllerSystemView& view) override;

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
