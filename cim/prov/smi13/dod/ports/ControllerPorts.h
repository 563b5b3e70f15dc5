#ifndef CIM_PROV_SMI13_DOD_PORTS_CONTROLLERPORTS_H
#define CIM_PROV_SMI13_DOD_PORTS_CONTROLLERPORTS_H

// The controller side of the back end: every device-interface phy of a controller whose SAS
// address is not zero, as the Controller object lists them (attribute 15, then attribute 145 when
// attribute 87 reads 1). Four classes show these phys (the SAS/SATA ports, the initiator and ATA
// endpoints and the connectivity collections); one walk serves them all, and what each class does
// its own way is a row of PortWalkTraits: which texts are no port, how a missing address list
// fails, where the system class is asked, whether the phy table is read, and its messages.
//
// The port texts: the controller's SAS address is attribute 153 unchanged; a phy's address is its
// value in upper-case hexadecimal behind "0x" without leading zeros ("0x0": no port). Requests
// compare both byte for byte.
//
// Threads: stateless; called under the repository read lock the instance templates hold (or on
// the committing thread of a repository transaction), reading only.

#include "cim/prov/ProviderKit.h"

#include <string>
#include <vector>

namespace cim::prov::smi13::dod::ports {

namespace kit = cim::prov::kit;

// One phy as the controller-side classes show it.
struct ControllerPort {
    std::string systemName;   // the controller's SAS address text
    std::string address;      // the phy's address text, "0x1F"
    int position = 0;         // the element's index in its address list, zero elements counted
    std::string systemClass;  // "QVK_QuorvanHBA", ...; empty for a class that shows none
    int phyIndex = 0;         // the phy's number in the controller's phy table (0 when not in it)
};

// Where a class asks whether a controller outside the card library's family is initiator-target.
enum class SystemClassRule {
    NONE,               // the class shows no system class
    CONTROLLER_OBJECT,  // the Controller object's own flag
    TOP_LEVEL_SYSTEM,   // the controller object's (top-level system's) flag
};

// How a missing address list fails.
enum class ListLookup {
    REPOSITORY,  // the repository's own lookup failure ("Attribute lookup FAILED")
    CHECK,       // the class's check with `listMessage`
};

struct PortWalkTraits {
    const char* providerName;    // "SASSATAPortProvider": the loggers' and checks' prefix
    const char* walkStep;        // "populatePortDetails": the logger of the walk
    bool bareZeroIsNoPort;       // "0" is no port either, besides "0x0"
    ListLookup listLookup;
    const char* listMessage;     // "pathInfoColl CollectionAttribute is NULL"
    SystemClassRule systemClass;
    const char* systemMessage;   // "topLevelSystem  is NULL"; the check of the top-level system
    bool tracesEachAddress;      // INFO "%s: sas address: %s" after the text, else "%s: setting sas address" before
    bool readsPhyTable;          // phyIndex from the phy table
    bool namedMissTraced;        // "No controller Object found" with the logger's name, else plain
};

// The ports of `controller`: list 1 (attribute 15), then list 2 (attribute 145) when attribute 87
// reads 1. Throws env::QelaException when the controller lacks what the class reads.
std::vector<ControllerPort> portsOf(const PortWalkTraits& traits, fwk::dtype::RepositoryObject* controller);

// The ports a request names: of the first controller whose SAS address is `sas`, the first port
// of list 1 whose address is `address`, else (when list 1 gave none and attribute 87 reads 1) of
// list 2. An empty `address` takes every port of the first list that has any. Nothing (after the
// INFO trace "No controller Object found") when no controller has the address.
std::vector<ControllerPort> portsNamed(const PortWalkTraits& traits, const std::string& sas,
                                       const std::string& address);

// The first port of list 1 of `controller`, for its lifecycle indications; nothing when list 1 has
// no port.
std::vector<ControllerPort> firstPortOf(const PortWalkTraits& traits, fwk::dtype::RepositoryObject* controller);

// The four key rows of a port or endpoint of a controller: SystemCreationClassName and SystemName
// of its system, CreationClassName "<vendor>_<classWord>" and `addressKey` ("Name" or "DeviceID")
// the port's address. The caller keeps the rows (they borrow both texts) for as long as its
// ClassRows views them.
std::vector<kit::PropertyRow<ControllerPort>> controllerPortKeys(const char* classWord, const char* addressKey);

// The frame of the four controller-side classes: an enumeration lists the ports of every
// controller (a controller that lacks what the class reads is left out with an ERROR trace), a
// request path names a port by the controller's SAS address (the codec's scope) and the port's
// address (its head). Each class brings its rows and traits; the traits are borrowed for the
// provider's life.
class ControllerPortProvider : public kit::DetailProvider<ControllerPort> {
public:
    ControllerPortProvider(ProviderFacade* dispatcher, kit::ClassRows<ControllerPort> rows,
                           const PortWalkTraits& traits, const char* notDetail);
    ~ControllerPortProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    kit::ObjectList all() override;
    // The ports of the controllers of `system` only.
    kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    kit::ObjectList byKey(const kit::ParsedKey& key) override;

    const PortWalkTraits& traits() const { return m_Traits; }
    // A new list of the Details of `ports`.
    static kit::ObjectList listOf(std::vector<ControllerPort> ports);

private:
    // The ports of `controllers`, in their order.
    kit::ObjectList portsOfEach(const fwk::rep::RepositoryObjectList& controllers) const;

    const PortWalkTraits& m_Traits;
};

} // namespace cim::prov::smi13::dod::ports

#endif // CIM_PROV_SMI13_DOD_PORTS_CONTROLLERPORTS_H
