#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDER_H

// The provider of one drive class (disk, tape or CD-ROM drive): the three classes show the
// physical drives of one SCSI device type each, with the same keys, the same sixteen shared
// properties, the same requested state change and the same life-cycle indications; they differ
// only in the words their traits carry. They are written on the kit's rows over one drive snapshot
// (DriveView); the disk drive provider adds its own rows, the snapshot's values they read
// (describeClass) and its methods.
//
// Instances: enumeration lists the drives of the class's device type; a path names a drive by its
// DeviceID ("<enclosure>_<device>") and SystemName, whatever its device type. One drive that
// cannot be filled (an attribute missing, its controller gone) is left out of an enumeration with
// an ERROR trace; the others are listed.
//
// Indications: the provider kit's hooks, registered for every physical drive, but only drives of
// the class's own device type raise them, so that a tape drive's change never comes out as a disk
// drive indication.
//
// Threads: no state of its own; instance operations run on request threads under the template's
// read lock, indication operations on the committing thread, methods on a request thread without
// any lock (the controller commits its own transactions). Nothing of an instance is asked of the
// card.

#include "cim/adap/CimValue.h"
#include "cim/prov/AttributeRows.h"
#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "fwk/dtype/OID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::diskdrivelite {

// What a method needs of its drive, copied under the read hold.
struct DriveTarget {
    fwk::dtype::OID oid;
    vxk::dtype::InternalController* controller;  // null when the drive has none (the method's check answers)
    std::uint16_t deviceId;
    std::uint32_t ref;
    bool foreignLock;
    bool locked;
};

// What an instance shows of its drive, copied under the read hold.
struct DriveView {
    // The keys; no SystemName when the class cannot name the drive's system.
    std::string creationClass, systemClass, deviceId;
    std::optional<std::string> systemName;
    // The shared properties; none when the drive's controller has no inventory object.
    bool described = false;
    std::string elementName, longId, name, type, sas, operationalStatus, state, maxMediaSize, affectedComponent,
        availability, blockSize, healthState;
    std::vector<std::string> capabilities, fdeSecurity;
    // The disk drive's own (describeClass).
    cim::prov::kit::AttributeTexts texts;  // the drive's attributes shown as they are stored
    std::string temperature, diagnosticTime;
    std::optional<std::string> emulated, emergencySpare, commissionedSpare;
    bool flashCard = false, smart = false, dlc = false;
};

// Traits of one class:
//   DEVICE_TYPE          the scsiDevType the enumeration selects
//   PROVIDER             provider class name, the prefix of its function-logger names
//   CLASS_WORD           CIM class word after "QVK_"
//   SLOT_WORD, NAME_WORD first words of ElementName and Name
//   STATUS_PROPERTY, INSTANCE_ID_PROPERTY   names of the state and identifier properties
//   LISTENER_TEXT        description given at listener registration
//   DRIVE_CHECK, CONTROLLER_CHECK, NEW_CHECK, OLD_CHECK   check messages of the indication side
template <typename Traits>
class MediaDriveProvider : public cim::prov::kit::RowProvider<DriveView>, public cim::prov::kit::LifecycleHooks {
public:
    explicit MediaDriveProvider(cim::prov::ProviderFacade* facade);
    ~MediaDriveProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

    // The kit's method frame over the class's method rows: "4" when the path names no drive, "1"
    // for an unknown method. Failures leave as CimException.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;
    // The method target of a mapped drive (under the read hold).
    DriveTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request);
    using Call = cim::prov::kit::MethodCall<DriveTarget>;
    // RequestStateChange: the requested state becomes a drive action or a drive-state change of the
    // drive's controller, then the drive, looked up again by its OID, is read into the repository.
    cim::adap::CimValue requestStateChange(Call& call);

    // 1: the drive left the good states; 0: it came back to them; -1: it stayed on its side.
    int stateChanged(fwk::dtype::RepositoryObject* previous, cim::adap::CimPropertyMap& properties) override;
    static bool isGoodEvent(int state);
    static bool isBadEvent(int state);

    // The shared rows of the three classes: the keys and the sixteen properties.
    static const cim::prov::kit::ClassRows<DriveView>& sharedRows();

private:
    using Frame = cim::prov::kit::MethodFrame<MediaDriveProvider, DriveTarget>;
    // The frame of RequestStateChange, the one method every drive class has.
    static const Frame& methodFrame();

protected:
    // A class with rows of its own (the disk drive: the shared ones and its own).
    MediaDriveProvider(cim::prov::ProviderFacade* facade, const cim::prov::kit::ClassRows<DriveView>& rows);

    // Every drive of the class's device type.
    cim::prov::kit::ObjectList all() override;
    // Those of `system`, through its index of device types.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    // The drive a DeviceID ("<enclosure>_<device>") and the path's SystemName name, whatever its
    // device type.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    DriveView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    DriveView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // Every key and property is the drive's, its controller's and the controller's inventory
    // object's stored values: an enumeration's answer is kept until a commit.
    bool keepsInstances() const override { return true; }

    // The SystemName of a drive of `controller` (SAS address `sas`): false when it has none. Tape
    // and CD-ROM drives answer the SAS address.
    virtual bool systemNameOf(vxk::dtype::InternalController* controller, const std::string& sas,
                              const char* context, std::string& name);
    // Copies the values of the class's own rows into `view`, after the shared ones (under the read
    // hold; none for tape and CD-ROM drives).
    virtual void describeClass(DriveView& view, vxk::dtype::PhysicalDrive* drive,
                               vxk::dtype::InternalController* controller, vxk::dtype::Controller* inventory,
                               const char* context);
    // Whether the object is a drive of this class's device type.
    static bool ofOwnType(fwk::dtype::RepositoryObject* object);
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDER_H
