#ifndef CIM_PROV_SMI13_DOD_BASE_QUORVANHBAADVANCESOFTWAREPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_QUORVANHBAADVANCESOFTWAREPROVIDER_H

// QVK_QuorvanHBAAdvanceSoftware: per controller-line controller, a read-only record of its
// personality (read live when it can change), its high-availability peer situation, its
// external logical-drive limit and its peer-compatibility data.
//
// Threads: stateless; the kit's templates hold the read lock while the stored values are copied;
// the personality is asked of the card once the hold is released.

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "fwk/dtype/OID.h"

#include <optional>
#include <string>

namespace cim::prov::smi13::dod::base {

// What an instance shows of its controller: copied under the read hold, completed from the card.
struct AdvanceSoftware {
    std::string sas;
    std::string supportPersonalityChange;
    bool personalityChangeable = false;
    bool highAvailability = false;  // more than one controller node
    bool exclusiveLdNotSupported = false;
    std::string maxNodes, fwMismatch, hwIncompatible, propertiesMismatch, peerIncompatible, peerPresent,
        keyMismatch, maxExtLds, clusterId, autoBalance;
    fwk::dtype::OID controller;
    std::optional<std::string> personalityMode;  // from the card, when it can change and answered
};

class QuorvanHBAAdvanceSoftwareProvider : public ControllerRowProvider<AdvanceSoftware> {
public:
    explicit QuorvanHBAAdvanceSoftwareProvider(cim::prov::ProviderFacade* dispatcher);
    ~QuorvanHBAAdvanceSoftwareProvider() override;

    // "<vendor>_QuorvanHBAAdvanceSoftware", the class its instances are of (its creation class
    // name is the alarm capabilities' own).
    std::string instanceClassName() override;

protected:
    AdvanceSoftware keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    AdvanceSoftware snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The personality mode, which the card answers: read once the read hold is released.
    bool readsCard() const override { return true; }
    void readCard(AdvanceSoftware& software) override;
};

} // namespace cim::prov::smi13::dod::base

#endif // CIM_PROV_SMI13_DOD_BASE_QUORVANHBAADVANCESOFTWAREPROVIDER_H
