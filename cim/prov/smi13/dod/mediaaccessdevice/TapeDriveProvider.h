#ifndef CIM_PROV_SMI13_DOD_MEDIAACCESSDEVICE_TAPEDRIVEPROVIDER_H
#define CIM_PROV_SMI13_DOD_MEDIAACCESSDEVICE_TAPEDRIVEPROVIDER_H

// Provider of "QVK_TapeDrive": the tape drives (SCSI device type 1) behind every controller, with the
// shared drive keys and properties and the requested state change of MediaDriveProvider; every
// other method answers "1".
//
// Threads: as MediaDriveProvider.

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProvider.h"

namespace cim::prov::smi13::dod::mediaaccessdevice {

struct TapeDriveTraits {
    static constexpr long long DEVICE_TYPE = 1;
    static constexpr const char* PROVIDER = "TapeDriveProvider";
    static constexpr const char* MAPPED_LIST_OPERATION = "getMappedObjectList:dBg:1";
    static constexpr const char* CLASS_WORD = "TapeDrive";
    static constexpr const char* SLOT_WORD = "Tape Slot";
    static constexpr const char* NAME_WORD = "Tape Drive_";
    static constexpr const char* STATUS_PROPERTY = "TapeStatus";
    static constexpr const char* INSTANCE_ID_PROPERTY = "TapeDrive_InstanceId";
    static constexpr const char* LISTENER_TEXT = "TapeDriveProvider for physicalDrive configuration events";
    static constexpr const char* DRIVE_CHECK = "Drive Object is NULL";
    static constexpr const char* CONTROLLER_CHECK = "Internal Controller Object is NULL";
    static constexpr const char* NEW_CHECK = "newTape Object is NULL";
    static constexpr const char* OLD_CHECK = "oldTape Object is NULL";
};

class TapeDriveProvider : public diskdrivelite::MediaDriveProvider<TapeDriveTraits> {
public:
    // Name of the drive's identifier property.
    static const std::string TAPEDRIVE_INSTANCEID;

    explicit TapeDriveProvider(cim::prov::ProviderFacade* facade);
    ~TapeDriveProvider() override;
};

} // namespace cim::prov::smi13::dod::mediaaccessdevice

#endif // CIM_PROV_SMI13_DOD_MEDIAACCESSDEVICE_TAPEDRIVEPROVIDER_H
