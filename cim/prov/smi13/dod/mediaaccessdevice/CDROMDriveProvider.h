#ifndef CIM_PROV_SMI13_DOD_MEDIAACCESSDEVICE_CDROMDRIVEPROVIDER_H
#define CIM_PROV_SMI13_DOD_MEDIAACCESSDEVICE_CDROMDRIVEPROVIDER_H

// Provider of "QVK_CDROMDrive": the CD-ROM drives (SCSI device type 5) behind every controller, with the
// shared drive keys and properties and the requested state change of MediaDriveProvider; every
// other method answers "1".
//
// Threads: as MediaDriveProvider.

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProvider.h"

namespace cim::prov::smi13::dod::mediaaccessdevice {

struct CDROMDriveTraits {
    static constexpr long long DEVICE_TYPE = 5;
    static constexpr const char* PROVIDER = "CDROMDriveProvider";
    static constexpr const char* MAPPED_LIST_OPERATION = "getMappedObjectList:dBg:1";
    static constexpr const char* CLASS_WORD = "CDROMDrive";
    static constexpr const char* SLOT_WORD = "CDROM Slot";
    static constexpr const char* NAME_WORD = "CDROM Drive_";
    static constexpr const char* STATUS_PROPERTY = "CDROMStatus";
    static constexpr const char* INSTANCE_ID_PROPERTY = "CDROMDrive_InstanceId";
    static constexpr const char* LISTENER_TEXT = "CDROMDriveProvider for physicalDrive configuration events";
    static constexpr const char* DRIVE_CHECK = "Drive Object is NULL";
    static constexpr const char* CONTROLLER_CHECK = "InternalController Object is NULL";
    static constexpr const char* NEW_CHECK = "newCDROM Object is NULL";
    static constexpr const char* OLD_CHECK = "oldCDROM Object is NULL";
};

class CDROMDriveProvider : public diskdrivelite::MediaDriveProvider<CDROMDriveTraits> {
public:
    // Name of the drive's identifier property.
    static const std::string CDROMDRIVE_INSTANCEID;

    explicit CDROMDriveProvider(cim::prov::ProviderFacade* facade);
    ~CDROMDriveProvider() override;
};

} // namespace cim::prov::smi13::dod::mediaaccessdevice

#endif // CIM_PROV_SMI13_DOD_MEDIAACCESSDEVICE_CDROMDRIVEPROVIDER_H
