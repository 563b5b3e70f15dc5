#ifndef CIM_PROV_SMI13_DOD_PORTS_PCIDEVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_PCIDEVICEPROVIDER_H

// Provider of "QVK_PCIDevice": every controller as a PCI function (one instance per Controller
// object), DeviceID "<controller SAS>_PCIController", with its bus, device and function numbers
// and, for the card library's family, the values of its PCI configuration header. Its SystemName
// ties it to the controller's direct-attach port.
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/ProviderKit.h"

#include <string>
#include <vector>

namespace cim::prov::smi13::dod::ports {

// What an instance shows of its Controller object.
struct PciFunction {
    std::string sas;
    std::string systemClass;
    std::string bus;
    std::string device;
    std::string function;
    bool header = false;  // the configuration header's fields below are shown (card library's family)
    std::string command;
    std::string interruptPin;
    std::string baseClass;
    std::string cacheLineSize;
    std::string latencyTimer;
    std::string romBaseAddress;
    bool selfTest = false;
    std::vector<std::string> baseAddresses;
    std::string subsystemId;
    std::string subsystemVendorId;
    std::string minimumGrant;
    std::string maximumLatency;
};

class PCIDeviceProvider : public cim::prov::kit::RowProvider<PciFunction> {
public:
    explicit PCIDeviceProvider(ProviderFacade* dispatcher);
    ~PCIDeviceProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    cim::prov::kit::ObjectList all() override;
    // The controllers whose SAS address is the DeviceID without its "_PCIController" end; a
    // DeviceID that does not end so names nothing.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    PciFunction snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::ports

#endif // CIM_PROV_SMI13_DOD_PORTS_PCIDEVICEPROVIDER_H
