#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEVIEWPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEVIEWPROVIDER_H

// Provider of "QVK_DiskDriveView": every disk of every controller as one flat instance of the
// drive (DD), its package (PD), its extent (SE) and its flash health (SSD), with the pool of its
// controller that holds it. Read-only, written on the provider kit; every value comes from the
// stored objects. Building an instance stores the drive's block size in BLOCK_SIZE. A drive that
// cannot be described (an attribute it lacks) is left out of an enumeration with an ERROR trace,
// and fails a get; a drive without its SMART flag reads as one without SMART, and a flash or SMART
// value the drive lacks is left out.
//
// Threads: no state of its own; runs under the template's read hold.

#include "cim/prov/AttributeRows.h"
#include "cim/prov/ProviderKit.h"

#include <string>
#include <vector>

namespace cim::prov::smi13::dod::diskdrivelite {

// What an instance shows of one drive.
struct DriveViewValues {
    // Keys.
    std::string systemClass;
    std::string deviceId;       // "<enclDeviceId>_<refDeviceId>"
    bool controllerFound = false;
    std::string systemName;     // the cluster id on a high-availability pair, else the SAS address
    // Values; only filled when the Controller object was found.
    std::string sas;
    bool temperatureSupported = false;
    bool flashCard = false;
    bool smart = false;
    std::string blockSize;
    std::string pool;           // the pool's poolOid; empty when no pool of the controller holds the drive
    std::string emulated;       // "TRUE", "FALSE"; empty when the controller has no emulated drives
    std::string emergencySpare; // "1", "0"; empty when the controller has no emergency spares
    std::string commissionedSpare;
    std::vector<std::string> capabilities;
    std::vector<std::string> fdeSecurity;
    std::vector<std::string> paths;
    cim::prov::kit::AttributeTexts attributes;
};

// The link-speed text of a drive's speed code: "3 Gbps", "6 Gbps", "12 Gbps", else "0".
std::string linkSpeedText(long long code);

class DiskDriveViewProvider : public cim::prov::kit::RowProvider<DriveViewValues> {
public:
    explicit DiskDriveViewProvider(cim::prov::ProviderFacade* dispatcher);
    ~DiskDriveViewProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // The drives of SCSI device type 0 (disks) of every controller.
    cim::prov::kit::ObjectList all() override;
    // The drive "<encl>_<dev>" whose system name is the path's "DDSystemName" (any device type).
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    DriveViewValues snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    DriveViewValues keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEVIEWPROVIDER_H
