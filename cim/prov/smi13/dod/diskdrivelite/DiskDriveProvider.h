#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEPROVIDER_H

// Provider of "QVK_DiskDrive": the physical drives of SCSI device type 0, with the shared drive
// properties of MediaDriveProvider, the disk's own ones (error counts, rotation, temperature,
// emulation, diagnostics, emergency spares, flash-module properties) and its methods: requested
// state change, location indicator, drive-lock break, secure erase start and stop, flash-module
// format. Its SystemName is the cluster id for a controller of a high-availability pair.
//
// Method results are UINT32 return codes; only the state change and the location indicator turn
// a caught failure into a CIM error, the others answer "2".
//
// Threads: as MediaDriveProvider.

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProvider.h"
#include "env/Lasting.h"

namespace cim::prov::smi13::dod::diskdrivelite {

// Dispatch keys (lower case) and parameter names of the disk drive's own methods.
inline const std::string& METHOD_SET_LOCATIONINDICATOR = env::lastingText("setlocationindicator");
inline const std::string& METHOD_BREAKDRIVELOCK = env::lastingText("breakdrivelock");
inline const std::string& METHOD_SECURE_ERASE_START = env::lastingText("secureerasestart");
inline const std::string& METHOD_SECURE_ERASE_STOP = env::lastingText("secureerasestop");
inline const std::string& METHOD_FORMAT_SSD = env::lastingText("formatssd");
inline const std::string& PARAM_INDICATOR_ON = env::lastingText("IndicatorOn");
// Return code of a drive-lock or erase request the firmware refuses (status 77).
inline const std::string& RETURN_OPERATION_NOT_ALLOWED = env::lastingText("7");

struct DiskDriveTraits {
    static constexpr long long DEVICE_TYPE = 0;
    static constexpr const char* PROVIDER = "DiskDriveProvider";
    static constexpr const char* MAPPED_LIST_OPERATION = "getMappedObjectList";
    static constexpr const char* CLASS_WORD = "DiskDrive";
    static constexpr const char* SLOT_WORD = "Disk Slot";
    static constexpr const char* NAME_WORD = "Disk Drive_";
    static constexpr const char* STATUS_PROPERTY = "DiskStatus";
    static constexpr const char* INSTANCE_ID_PROPERTY = "DiskDrive_InstanceId";
    static constexpr const char* LISTENER_TEXT = "DiskDriveProvider for physicalDrive configuration events";
    static constexpr const char* DRIVE_CHECK = "drive Object is NULL";
    static constexpr const char* CONTROLLER_CHECK = "icObj Object is NULL";
    static constexpr const char* NEW_CHECK = "newDisk Object is NULL";
    static constexpr const char* OLD_CHECK = "oldDisk Object is NULL";
};

class DiskDriveProvider : public MediaDriveProvider<DiskDriveTraits> {
public:
    // Name of the disk's identifier property, also the InstanceID text of its capabilities.
    static const std::string& DISKDRIVE_INSTANCEID;

    explicit DiskDriveProvider(cim::prov::ProviderFacade* facade);
    ~DiskDriveProvider() override;

    // The drive frame over RequestStateChange and the disk's own methods (the source's DISK_METHODS).
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;
    // "IndicatorOn" TRUE/FALSE switches the locate indicator: "0", "4" (controller failed), "5".
    cim::adap::CimValue setLocationIndicator(Call& call);
    // No parameters: "0", "2", "4", "5", "6" (status 50), "7" (status 77).
    cim::adap::CimValue breakDriveLock(Call& call);
    // "EraseType" (0, 1, 2, 128), "ErasePatternA/B" (up to eight binary digits); adds "Job" when
    // the controller created the erase job. "0", "2", "4", "5", "6", "7".
    cim::adap::CimValue secureEraseStart(Call& call);
    cim::adap::CimValue secureEraseStop(Call& call);
    // "0", "2", "4" (any non-zero status), "5".
    cim::adap::CimValue formatSSD(Call& call);

    // The CIM datetime "yyyymmddhhmmss.000000+000" of the parts, or "" when one is out of range.
    static std::string str2yeardatetime(int year, int month, int day, int hour, int minute, int second);

protected:
    bool systemNameOf(vxk::dtype::InternalController* controller, const std::string& sas, const char* context,
                      std::string& name) override;
    void describeClass(DriveView& view, vxk::dtype::PhysicalDrive* drive, vxk::dtype::InternalController* controller,
                       vxk::dtype::Controller* inventory, const char* context) override;
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEPROVIDER_H
