#ifndef CIM_PROV_SMI13_DOD_PORTS_TARGETPORTS_H
#define CIM_PROV_SMI13_DOD_PORTS_TARGETPORTS_H

// The drive-side end of each path between a controller and a drive: "QVK_TargetSASPort" for SAS
// drives and "QVK_TargetSATAPort" for SATA drives. Every non-zero entry of a drive's list of path
// SAS addresses is one port, made up for one request, DeviceID the address in signed decimal, Tag
// "<controller SAS>_<enclosure>_<device>" as the drive's target endpoint has it. A port is {2}
// (OK) while its own path's broken bit is clear and {13} (lost communication) when it is set.
// What the two classes do differently (speed table, port type, look-up, extra properties,
// messages) is a row of TargetPortTraits.
//
// Threads: no state of their own; run under the template's read lock.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::ports {

struct TargetPortTraits {
    const char* providerName;   // "TargetSASPortProvider"
    const char* classWord;      // "TargetSASPort"
    const char* builderStep;    // "populateTargetSASPortDetails"
    long long interfaceCode;    // drive attribute 22: 2 SAS, 3 SATA
    bool sas;                   // SAS table (code 1 is no speed), port type 94, usage and permanent address
    const char* driveMessage;   // the check that an object is a drive
    const char* detailMessage;  // the check that an object is a port
};

// One port as its class shows it.
struct TargetPort {
    const TargetPortTraits* traits = nullptr;
    std::string deviceId;    // the path's address, signed decimal
    std::string systemName;  // the controller's SAS address; empty when no Controller object has its id
    bool controllerLine = false;
    bool initiatorTarget = false;
    std::string drive;       // "<enclosure device id>_<device id>"
    std::string speed;       // bit/s, by the link speed code
    std::string maxSpeed;    // bit/s, by the device speed code
    std::string portType;    // "94" SAS; "92" or "93" SATA by link speed
    bool pathBroken = false; // the port's own path is reported broken
};

class TargetPortProvider : public cim::prov::kit::DetailProvider<TargetPort> {
public:
    TargetPortProvider(ProviderFacade* dispatcher, const TargetPortTraits& traits);
    ~TargetPortProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // Every port of every drive of the class, drives in repository order, paths in path order.
    cim::prov::kit::ObjectList all() override;
    // The ports whose address is the DeviceID. SAS: an empty DeviceID takes every port.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;

private:
    // Appends the ports of `drive` (none unless it is of the class's interface) whose address
    // passes `wanted` to `ports`.
    void portsOf(fwk::dtype::RepositoryObject* drive, const std::string* wanted, std::vector<TargetPort>& ports) const;

    const TargetPortTraits& m_Traits;
};

// Provider of "QVK_TargetSASPort": every path of every SAS drive: port type 94 (SAS), speeds 3, 6
// or 12 Gbit/s, usage restriction 2 and the address as PermanentAddress. An empty DeviceID
// answers the first port of all.
inline constexpr TargetPortTraits TARGET_SAS_PORT{"TargetSASPortProvider", "TargetSASPort", "populateTargetSASPortDetails",
                                                  2, true, "physicalDrive object is NULL", "targetSASPort object is NULL"};
using TargetSASPortProvider = cim::prov::kit::TraitsClass<TargetPortProvider, TARGET_SAS_PORT>;

// Provider of "QVK_TargetSATAPort": every path of every SATA drive: speeds from 1.5 to 12 Gbit/s,
// port type 92 (SATA) or 93 (SATA II and later) by link speed. A request answers the port whose
// address is its DeviceID.
inline constexpr TargetPortTraits TARGET_SATA_PORT{"TargetSATAPortProvider", "TargetSATAPort", "populateTargetSATAPortDetails",
                                                   3, false, "physicalDrive is NULL", "targetSATAPort object is NULL"};
using TargetSATAPortProvider = cim::prov::kit::TraitsClass<TargetPortProvider, TARGET_SATA_PORT>;

} // namespace cim::prov::smi13::dod::ports

#endif // CIM_PROV_SMI13_DOD_PORTS_TARGETPORTS_H
