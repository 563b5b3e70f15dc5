#ifndef CIM_PROV_SMI13_DOD_BASE_QUORVANHBAPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_QUORVANHBAPROVIDER_H

// QVK_QuorvanHBA: every controller of the controller-line family as a CIM computer system, with
// its rolled-up health, its patrol-read iteration count read live, its three spin-down settings
// writable through ModifyInstance, and lifecycle indications for its Controller objects. Written on
// the kit's controller rows: the stored values as attribute rows and computed rows, the card's
// count after the read hold.
//
// Threads: stateless beyond the indication base; the instance operations and updateInstance may
// run on several request threads at once, the indication hooks on the committing thread.

#include "cim/prov/AttributeRows.h"
#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "fwk/dtype/OID.h"

#include <optional>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::base {

extern const char PROPERTY_QUORVANHBA[];

// What an instance shows of its controller: copied under the read hold, completed from the card.
struct QuorvanHBAView {
    std::string sas;
    cim::prov::kit::AttributeTexts texts;  // the Controller's attributes shown as they are stored
    bool powerStates = false;              // the spin-down settings are shown
    long long haNodes = 0;
    std::string elementName, temperatureRoc, temperatureCtrl, controllerId;
    std::vector<std::string> operationalStatus;
    std::string primaryStatus, description, healthState;
    fwk::dtype::OID root;                            // the controller object, asked after the hold
    std::optional<std::string> patrolReadIterations;  // from the card; nothing when it cannot answer
};

class QuorvanHBAProvider : public ControllerRowProvider<QuorvanHBAView>, public cim::prov::kit::LifecycleHooks {
public:
    explicit QuorvanHBAProvider(cim::prov::ProviderFacade* dispatcher);
    ~QuorvanHBAProvider() override;

    // Changes only "EnableSpinDownUG", "DisableSpinDownHS" and "SpinDownTime"; the record is
    // written once, after every given value passed its check. Every failure: CimException code 1
    // "update operation failed". Returns a copy of `path`.
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;

protected:
    QuorvanHBAView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    QuorvanHBAView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // "NumberOfPatrolReadIterations", which the card answers: read once the read hold is released
    // (an indication has none).
    bool readsCard() const override { return true; }
    void readCard(QuorvanHBAView& view) override;
};

} // namespace cim::prov::smi13::dod::base

#endif // CIM_PROV_SMI13_DOD_BASE_QUORVANHBAPROVIDER_H
