#ifndef CIM_PROV_SMI13_DOD_PORTS_TARGETPROTOCOLENDPOINTS_H
#define CIM_PROV_SMI13_DOD_PORTS_TARGETPROTOCOLENDPOINTS_H

// The drive's end of its connection to the controller as a CIM protocol endpoint: the twins
// "QVK_TargetSASProtocolEndpoint" (SAS drives) and "QVK_TargetSATAProtocolEndpoint" (SATA drives)
// map each PhysicalDrive object of their interface directly, one endpoint per drive (not per
// path), Name "<enclosure>_<device>_Protocol Endpoint". The endpoint names the controller port the
// drive hangs on (the highest set bit of the drive's port byte) by that port's address, as
// "InitiatorProtocolEndpoint_Name"; it is left out when the controller has no port there. What
// the twins do differently is a row of TargetEndpointTraits.
//
// Threads: no state of their own; run under the template's read lock.

#include "cim/prov/ProviderKit.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"

#include <string>
#include <vector>

namespace cim::prov::smi13::dod::ports {

struct TargetEndpointTraits {
    const char* providerName;          // "TargetSASProtocolEndpointProvider"
    const char* classWord;             // "TargetSASProtocolEndpoint"
    long long interfaceCode;           // drive attribute 22: 2 SAS, 3 SATA
    const char* connectionType;        // "8" SAS, "3" SATA
    const char* otherTypeDescription;  // "SCSI"; null: the class does not set it
    const char* nameFormatPrefix;      // "TargetsasProtocol"
    int portByte;                      // the drive attribute read as the port bitmap (7 or 8)
};

// What an endpoint shows of its drive.
struct TargetEndpoint {
    const TargetEndpointTraits* traits = nullptr;
    std::string systemClass;   // "QVK_QuorvanHBA", ...
    std::string sas;           // the controller's SAS address; empty when no Controller object has its id
    std::string drive;         // "<enclosure device id>_<device id>"
    std::string portAddress;   // the controller port's address text; empty when there is none
};

class TargetProtocolEndpointProvider : public cim::prov::kit::RowProvider<TargetEndpoint> {
public:
    TargetProtocolEndpointProvider(ProviderFacade* dispatcher, const TargetEndpointTraits& traits);
    ~TargetProtocolEndpointProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // The drives of the class's interface, in repository order.
    cim::prov::kit::ObjectList all() override;
    // The drive the Name's two numbers name, of the class's interface, on the controller whose SAS
    // address is the path's SystemName.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // The drives of the class's interface in `system` that a DiskDrive_DeviceID
    // ("<enclosure>_<device>") or a Tag ("<SAS>_<enclosure>_<device>") of `values` names, through
    // the system's index of device ids; null for another property.
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;
    TargetEndpoint snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The keys need no port: a path listing does not look the controller's port up.
    TargetEndpoint keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The address text of device port `port` of controller `controllerId`: "" when the controller
    // has no element there.
    std::string portAddress(unsigned controllerId, int port) const;

    const TargetEndpointTraits& m_Traits;
};

// Provider of "QVK_TargetSASProtocolEndpoint": the target endpoint of every SAS drive, connection
// type SAS, "SCSI", the port read from the drive's port bitmap on every controller family (the
// controller line's included).
inline constexpr TargetEndpointTraits TARGET_SAS_ENDPOINT{"TargetSASProtocolEndpointProvider", "TargetSASProtocolEndpoint",
                                                          2, "8", "SCSI", "TargetsasProtocol",
                                                          vxk::dtype::pdattr::PORT_BITMAP};
using TargetSASProtocolEndpointProvider = cim::prov::kit::TraitsClass<TargetProtocolEndpointProvider, TARGET_SAS_ENDPOINT>;

// Provider of "QVK_TargetSATAProtocolEndpoint": the target endpoint of every SATA drive, connection
// type SATA, the port read from the drive's port numbers byte, as a bitmap, on every controller
// family.
inline constexpr TargetEndpointTraits TARGET_SATA_ENDPOINT{"TargetSATAProtocolEndpointProvider", "TargetSATAProtocolEndpoint",
                                                           3, "3", nullptr, "TargetsataProtocol",
                                                           vxk::dtype::pdattr::PORT_NUMBERS};
using TargetSATAProtocolEndpointProvider = cim::prov::kit::TraitsClass<TargetProtocolEndpointProvider, TARGET_SATA_ENDPOINT>;

} // namespace cim::prov::smi13::dod::ports

#endif // CIM_PROV_SMI13_DOD_PORTS_TARGETPROTOCOLENDPOINTS_H
