#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_BOARDPROVIDERS_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_BOARDPROVIDERS_H

// The board of each controller as a CIM physical package: the card of a controller-line
// controller ("QVK_PhysicalCard") and the chip of an integrated-RAID or initiator-target
// controller ("QVK_IntegratedRaidChip", "QVK_InitiatorTargetChip"). One instance per Controller
// object of the class's family, keyed by the controller's SAS address ("Tag"); a get finds the
// controller by that address whatever its family. The three classes are one design: what tells
// them apart (family, captions, adapter word, model, the date rule) is a row of BoardTraits.
// A controller that cannot be described is left out of an enumeration (ERROR trace) instead of
// ending it.
//
// Threads: no state of their own; instance operations may run on several request threads at once.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <optional>
#include <string>

namespace cim::prov::smi13::dod::physical {

struct BoardTraits {
    const char* providerName;   // "PhysicalCardProvider": trace prefix
    const char* classWord;      // "PhysicalCard"
    int familyAttribute;        // the Controller attribute an enumeration selects by
    long long familyValue;      // and its value
    const char* caption;        // "Quorvan Adapter"
    const char* elementPrefix;  // "Quorvan_Adapter_": ElementName is this and the SAS address
    const char* adapterWord;    // "SAS RAID Adaptor": the word of Name and Description
    const char* familyWord;     // "QV": DEBUG "<step> - in QV controler" once Name is known
    bool card;                  // the card: product name as Model, a date needs day, month and year
};

// What an instance shows of its controller.
struct Board {
    const BoardTraits* traits = nullptr;
    std::string sas;
    std::string serial;
    std::string product;
    std::string model;
    std::string version;  // the first 8 characters of the board version
    std::optional<std::string> manufactureDate;
};

class BoardProvider : public base::ControllerRowProvider<Board> {
public:
    BoardProvider(ProviderFacade* dispatcher, const BoardTraits& traits,
                  const cim::prov::kit::ClassRows<Board>& rows);
    ~BoardProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    Board snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    Board keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The manufacture date of the card or chip, by the class's rule.
    std::optional<std::string> dateOf(fwk::dtype::RepositoryObject* controller, const char* context) const;

    const BoardTraits& m_Traits;
};

// The card of each controller-line controller.
class PhysicalCardProvider : public BoardProvider {
public:
    explicit PhysicalCardProvider(ProviderFacade* dispatcher);
};

// The chip of each integrated-RAID controller.
class IntegratedRaidChipProvider : public BoardProvider {
public:
    explicit IntegratedRaidChipProvider(ProviderFacade* dispatcher);
};

// The chip of each initiator-target controller.
class InitiatorTargetChipProvider : public BoardProvider {
public:
    explicit InitiatorTargetChipProvider(ProviderFacade* dispatcher);
};

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_BOARDPROVIDERS_H
