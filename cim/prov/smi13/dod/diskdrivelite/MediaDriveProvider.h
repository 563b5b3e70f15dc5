#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDER_H

// The provider of one drive class (disk, tape or CD-ROM drive): the three classes show the
// physical drives of one SCSI device type each, with the same keys, the same sixteen shared
// properties, the same requested state change and the same life-cycle indications; they differ
// only in the words their traits carry. The disk drive provider adds its own properties and
// methods through the three hooks below.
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
// any lock (the controller commits its own transactions).

#include "cim/adap/CimValue.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderKit.h"
#include "fwk/dtype/OID.h"

#include <cstdint>
#include <string>

namespace vxk::dtype {
class Controller;
class InternalController;
class PhysicalDrive;
} // namespace vxk::dtype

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

// Traits of one class:
//   DEVICE_TYPE          the scsiDevType the enumeration selects
//   PROVIDER             provider class name, the prefix of its function-logger names
//   CLASS_WORD           CIM class word after "QVK_"
//   SLOT_WORD, NAME_WORD first words of ElementName and Name
//   STATUS_PROPERTY, INSTANCE_ID_PROPERTY   names of the state and identifier properties
//   LISTENER_TEXT        description given at listener registration
//   DRIVE_CHECK, CONTROLLER_CHECK, NEW_CHECK, OLD_CHECK   check messages of the indication side
template <typename Traits>
class MediaDriveProvider : public cim::prov::InstanceProvider, public cim::prov::kit::LifecycleHooks {
public:
    explicit MediaDriveProvider(cim::prov::ProviderFacade* facade);
    ~MediaDriveProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;
    bool skipsUnfillableObjects() const override { return true; }

    // The kit's method frame over the class's method rows: "4" when the path names no drive, "1"
    // for an unknown method. Failures leave as CimException.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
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

protected:
    // The SystemName of a drive of `controller` (SAS address `sas`): false when it has none. Tape
    // and CD-ROM drives answer the SAS address.
    virtual bool systemNameOf(vxk::dtype::InternalController* controller, const std::string& sas,
                              const char* context, std::string& name);
    // Adds the class's own properties after the shared ones.
    virtual void addClassProperties(cim::adap::CimPropertyMap& properties, vxk::dtype::PhysicalDrive* drive,
                                    vxk::dtype::InternalController* controller,
                                    vxk::dtype::Controller* inventory, const char* context);
    // Whether the object is a drive of this class's device type.
    static bool ofOwnType(fwk::dtype::RepositoryObject* object);
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDER_H
