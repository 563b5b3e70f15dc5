#ifndef VXK_DTYPE_ENCLOSURE_H
#define VXK_DTYPE_ENCLOSURE_H

// One SES drive enclosure behind a controller: its element counts, the status of every slot,
// power supply, fan, temperature sensor, alarm and enclosure services module, its SES
// configuration header and strings, the enclosure device's inquiry strings and a few vendor
// strings of two OEM lines. Filled from the four records the adapter's enclosure discovery
// gathers in a container; the enclosure, power, cooling, sensor and alarm providers read it. The
// static roll-ups turn the element status of all enclosures of a controller into one CIM
// OperationalStatus text.
//
// Counts, lengths and offsets inside the records come from the enclosure: the filling reads
// nothing outside a record whatever they say (lists are cut at the record's end).
//
// Threads: as fwk::dtype::RepositoryObject. Filled by the thread that builds it before it enters
// the repository; afterwards changed only through modification copies. The roll-ups run on the
// caller's thread, which holds the repository's read lock while it asks.

#include <string>

#include "vxk/dtype/Containers.h"
#include "vxk/dtype/EnclosureAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace fwk::dtype {
class CollectionAttribute;
class RepositoryObject;
} // namespace fwk::dtype

namespace vxk::dtype {

class InternalController;
class RecordView;

class Enclosure : public StorageComponent<Enclosure> {
public:
    // Attribute ids read by number.
    static constexpr int KEY_DEVICE_ID = enclattr::DEVICE_ID;
    static constexpr int KEY_SLOT_OFFSET = enclattr::SLOT_OFFSET;
    static constexpr int KEY_DEVICE_IDS = enclattr::DEVICE_IDS;
    static constexpr int KEY_SLOT_NUMBERS = enclattr::SLOT_NUMBERS;
    static constexpr int KEY_OWN_OID = enclattr::OWN_OID;
    static constexpr int KEY_SYSTEM_OID = enclattr::SYSTEM_OID;
    static constexpr int KEY_SLOT_STATUS = enclattr::SLOT_STATUS;
    static constexpr int KEY_PS_STATUS = enclattr::PS_STATUS;
    static constexpr int KEY_FAN_STATUS = enclattr::FAN_STATUS;
    static constexpr int KEY_TEMP_STATUS = enclattr::TEMP_STATUS;
    static constexpr int KEY_ALARM_STATUS = enclattr::ALARM_STATUS;
    static constexpr int KEY_EVENT_STRING = enclattr::EVENT_STRING;
    static constexpr int KEY_SIM_STATUS = enclattr::SIM_STATUS;
    static constexpr int KEY_TYPE_HEADERS = enclattr::TYPE_HEADERS;
    static constexpr int KEY_TYPE_TEXTS = enclattr::TYPE_TEXTS;
    static constexpr int KEY_PATH_ADDRESSES = enclattr::PATH_ADDRESSES;
    static constexpr int KEY_VENDOR_ID = enclattr::VENDOR_ID;
    static constexpr int KEY_PRODUCT_ID = enclattr::PRODUCT_ID;
    static constexpr int KEY_BALMOTH = enclattr::BALMOTH;
    static constexpr int KEY_KLX = enclattr::KLX;
    static constexpr int KEY_KLX_QDA33 = enclattr::KLX_QDA33;
    static constexpr int KEY_ESM_SERIAL = enclattr::ESM_SERIAL;
    static constexpr int KEY_FRU_NUMBER = enclattr::FRU_NUMBER;
    static constexpr int KEY_ZONING = enclattr::ZONING;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // CIM OperationalStatus texts of the roll-ups.
    static char const* const OPERATIONALSTATUS_OK;        // "2"
    static char const* const OPERATIONALSTATUS_DEGRADED;  // "3"
    static char const* const OPERATIONALSTATUS_ERROR;     // "6"

    // Bare form (component flag true) and deep-copy form: no attributes.
    using StorageComponent<Enclosure>::StorageComponent;
    // Filling forms: the bare form, then initializeEnclosure / initializeEnclosureExt. The owning
    // system must be the controller's InternalController. An exception from the filling
    // destroys the half-built object and passes on.
    Enclosure(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _ENCL_CONTAINER& container);
    Enclosure(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _ENCL_CONTAINER_EXT& container);
    ~Enclosure() override;

    // Add every attribute from the container (legacy or extended list entry). A system that is
    // not an InternalController fails the check "internal controller object is NULL" (code 1).
    // For a KLX QDA3308/QDA3316 enclosure the module strings are read through the controller's
    // facade (none registered: traced, the strings stay empty). The container is not changed; its status record stays the caller's.
    void initializeEnclosure(_ENCL_CONTAINER& container);
    void initializeEnclosureExt(_ENCL_CONTAINER_EXT& container);

    // Roll-ups over the element status of every Enclosure whose toplevSysOID equals the
    // topLevelSystemOid (key 147) of `controllerInventory`: "2", "3" or "6". No enclosure gives
    // "2". A null query result fails "enclosure list is NULL", an object of another class
    // "enclosure Object is NULL", an enclosure without the group's list the lookup (code 1).
    static std::string getEnclosureFanStatus(fwk::dtype::RepositoryObject* controllerInventory);
    static std::string getEnclosureAlarmstatus(fwk::dtype::RepositoryObject* controllerInventory);
    static std::string getEnclosurePowerSupplyStatus(fwk::dtype::RepositoryObject* controllerInventory);
    static std::string getEnclosureTempratureSensorStatus(fwk::dtype::RepositoryObject* controllerInventory);
    static std::string getEnclosureESMStatus(fwk::dtype::RepositoryObject* controllerInventory);

private:
    // The filling shared by both entry forms; the entry's own fields and slot list are added by
    // the caller.
    void fillFromRecords(char const* context, InternalController& controller, _QV_PD_INFO const& pdInfo,
                         _VK_ENCL_CONFIG_T const& enclConfig, _VK_ENCL_STATUS_T const* enclStatus);
    void fillElementLists(char const* context, RecordView const& status);
    void fillTypeDescriptors(RecordView const& config);
    void fillPathAddresses(_QV_PD_INFO const& pdInfo);
    void fillBalmoth(char const* context, _VK_ENCL_CONFIG_T const& enclConfig, std::string const& product);
    void fillKlx(char const* context, InternalController& controller, std::string const& vendor,
                 std::string const& product);
    // Byte string of `length` bytes at `offset`, cut at the record's end; a null value when
    // nothing is left.
    void addBytes(int key, RecordView const& record, std::size_t offset, std::size_t length);
    // The owning system as the controller object; the check of the filling when it is not one.
    InternalController& owningController(char const* context);
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_ENCLOSURE_H
