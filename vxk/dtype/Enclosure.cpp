/*
 * Turns the records gathered for one enclosure into attributes of a repository object, and
 * condenses the element states of a controller's enclosures into one status per kind of element.
 * The two constructors read different list entries and then meet in fillFromRecords, which adds
 * the status, configuration and drive-record fields and finally the vendor-specific ones. Constant
 * tables tie attribute keys to record positions, and the fill methods walk them. The status
 * methods never touch the records: they find enclosures through the stored system OID and read the
 * element lists that filling left there.
 */
#include "vxk/dtype/Enclosure.h"

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/EnclosureSlots.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/RecordFields.h"
#include "vxk/dtype/RecordView.h"

#include <memory>
#include <typeinfo>

namespace vxk::dtype {

using fwk::dtype::CollectionAttribute;
using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::StringValue;
using fwk::dtype::TopLevelSystem;
using fwk::dtype::TupleAttribute;

// Row order and keys as the class has always listed them: the order is not the order of the
// keys, key 25 has two rows, and keys 9, 16, 54 and 85 have none. Key 95 (the slot numbers) has
// no row either, though the class stores it.
AttributeNameEntry const Enclosure::attributeNames[] = {
    {enclattr::DEVICE_ID, "deviceID"},
    {enclattr::FIRMWARE_INDEX, "firmwareIndex"},
    {enclattr::SLOT_COUNT, "enclSlotCount"},
    {enclattr::PS_COUNT, "enclPSCount"},
    {enclattr::FAN_COUNT, "enclFanCount"},
    {enclattr::TEMP_SENSOR_COUNT, "enclTempSensorCount"},
    {enclattr::ALARM_COUNT, "enclAlarmCount"},
    {enclattr::IS_FAULT, "isFault"},
    {enclattr::SLOT_OFFSET, "enclSlotOffset"},
    {enclattr::DEVICE_IDS, "enclPDid"},
    {enclattr::OWN_OID, "enclOID"},
    {enclattr::SYSTEM_OID, "toplevSysOID"},
    {enclattr::ATTRIB_COUNT, "attribCount"},
    {enclattr::STATUS_SLOT_COUNT, "enclstatSlotCount"},
    {enclattr::STATUS_PS_COUNT, "enclstatPSCount"},
    {enclattr::STATUS_FAN_COUNT, "enclstatFanCount"},
    {enclattr::STATUS_TEMP_SENSOR_COUNT, "enclstatTSCount"},
    {enclattr::STATUS_ALARM_COUNT, "enclstatAlarmCount"},
    {enclattr::STATUS_SIM_COUNT, "enclstatSIMCount"},
    {enclattr::SLOT_PG, "enclstatSlotPG"},
    {enclattr::SLOT_VAL, "enclstatSlotVal"},
    {enclattr::SLOT_STATUS, "enclStatSlotStat"},
    {enclattr::PS_PG, "enclstatPSPG"},
    {enclattr::PS_VAL, "enclstatPSVal"},
    {enclattr::PS_STATUS, "enclStatPSStat"},
    {enclattr::FAN_PG, "enclstatFanPG"},
    {enclattr::FAN_VAL, "enclstatFanVal"},
    {enclattr::FAN_STATUS, "enclStatFanStat"},
    {enclattr::TEMP_PG, "enclstatTempPG"},
    {enclattr::TEMP_VAL, "enclstatTempVal"},
    {enclattr::TEMP_STATUS, "enclStatTempStat"},
    {enclattr::ALARM_STATUS, "enclstatAlarmStat"},
    {enclattr::ALARM_PG, "enclstatAlarmPG"},
    {enclattr::ALARM_VAL, "enclstatAlarmVal"},
    {enclattr::SLOT_STATUS, "enclStatAlarmStat"},
    {enclattr::SIM_PG, "enclstatSIMPG"},
    {enclattr::SIM_VAL, "enclstatSIMVal"},
    {enclattr::SIM_STATUS, "enclStatSimStat"},
    {enclattr::CONFIG_PAGE_CODE, "enclconfigPageCode"},
    {enclattr::CONFIG_SUB_ENCL_COUNT, "enclconfigSubEnclCount"},
    {enclattr::CONFIG_PAGE_LENGTH, "enclconfigPageLength"},
    {enclattr::CONFIG_GEN_CODE, "enclconfigGenCode"},
    {enclattr::CONFIG_SERV_PROC_COUNT, "enclconfigServProcCount"},
    {enclattr::CONFIG_SERV_PROC_ID, "enclconfigServProcID"},
    {enclattr::CONFIG_SUB_ENCL_ID, "enclconfigSubEnclID"},
    {enclattr::CONFIG_ELEMENT_TYPE_COUNT, "enclconfigElementTypeCount"},
    {enclattr::CONFIG_DESCR_LENGTH, "enclconfigDescrLength"},
    {enclattr::CONFIG_LOGICAL_ID, "enclconfigLogicalID"},
    {enclattr::CONFIG_VENDOR_ID, "enclconfigVendorID"},
    {enclattr::CONFIG_PRODUCT_ID, "enclconfigProdID"},
    {enclattr::CONFIG_PRODUCT_REV_LEVEL, "enclconfigProdRevLevel"},
    {enclattr::TYPE_HEADER_TYPE, "enclconfigElementType"},
    {enclattr::TYPE_HEADER_COUNT, "enclconfigElementCount"},
    {enclattr::TYPE_HEADER_SUB_ENCL_ID, "enclconfigSubEnclID"},
    {enclattr::TYPE_HEADERS, "enclconfigTypeDescrHdr"},
    {enclattr::TYPE_TEXTS, "enclconfigTypeDescr"},
    {enclattr::SIM_COUNT, "enclSIMCount"},
    {enclattr::TYPE, "enclType"},
    {enclattr::POSITION, "enclPosition"},
    {enclattr::CONN_INDEX, "enclConnIndex"},
    {enclattr::EVENT_STRING, "eventString"},
    {enclattr::INQUIRY_DATA, "inquiryData"},
    {enclattr::VPD_PAGE83, "vpdPage83"},
    {enclattr::NOT_SUPPORTED, "notSupported"},
    {enclattr::SCSI_DEV_TYPE, "scsiDevType"},
    {enclattr::PORT_BITMAP, "connectedPortBitmap"},
    {enclattr::PORT_NUMBERS, "connectedPortNumbers"},
    {enclattr::PATH_COUNT, "pathInfoCount"},
    {enclattr::PATH_BROKEN, "isPathBroken"},
    {enclattr::PATH_ADDRESSES, "pathInfoSASAddress"},
    {enclattr::VENDOR_ID, "inquiryVendorId"},
    {enclattr::PRODUCT_ID, "inquiryProductId"},
    {enclattr::PRODUCT_VERSION, "inquiryProductVersion"},
    {enclattr::VENDOR_INFO, "inquiryVendorInfo"},
    {enclattr::CHASSIS_SERIAL, "inquiryChassisSerialNumber"},
    {enclattr::CHASSIS_SKU, "inquiryChassisSKU"},
    {enclattr::BACKPLANE_TYPE, "enclconfigBackplaneType"},
    {enclattr::BACKPLANE_PART, "enclconfigBackplanePart"},
    {enclattr::FIRMWARE_VERSION, "enclconfigApplicationFWVersion"},
    {enclattr::CONFIG_MODE, "enclconfigMode"},
    {enclattr::BALMOTH, "isBalmothEnclosure"},
    {enclattr::BALMOTH_PS_SKU, "balmothEnclosurePSSKU"},
    {enclattr::BALMOTH_SIM_FW, "balmothEnclosureSIMFW"},
    {enclattr::BALMOTH_SIM_SKU, "balmothEnclosureSIMSKU"},
    {enclattr::ASSET_NAME, "balmothEnclosureAssetName"},
    {enclattr::SERVICE_TAG, "balmothEnclosureServiceTag"},
    {enclattr::ASSET_TAG, "balmothEnclosureAssetTag"},
    {enclattr::KLX, "isKLXEnclosure"},
    {enclattr::KLX_QDA33, "isKLXQDA33"},
    {enclattr::ESM_SERIAL, "ESMSerialNO"},
    {enclattr::FRU_NUMBER, "strFruNum"},
    {enclattr::ZONING, "strZoning"},
};
// Computed from the table, so it cannot disagree with the rows above.
int const Enclosure::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
// Adding or removing a row stops the build until the number here is changed as well, which keeps
// the table from changing size unnoticed.
static_assert(sizeof(Enclosure::attributeNames) / sizeof(Enclosure::attributeNames[0]) == 92,
              "the enclosure's name table has 92 rows");

// The codes are texts, and the status methods return them as std::string. Compare them by content;
// comparing two char pointers would compare addresses.
char const* const Enclosure::OPERATIONALSTATUS_OK = "2";
char const* const Enclosure::OPERATIONALSTATUS_DEGRADED = "3";
char const* const Enclosure::OPERATIONALSTATUS_ERROR = "6";

namespace {

using computl::Util;

// ---- the enclosure-list entry: the same fields at two positions ----

#define QVK_LEGACY(field) offsetof(_QV_ENCL_INFO, field)
// Taking the positions from the structures lets the tables follow a change of layout. Both macros
// are removed again right after the two tables.
#define QVK_EXT(field) offsetof(_QV_ENCL_INFO_EXT, field)

// Each row ties an attribute key to the position and width of one field. In this entry the slot
// count and the slot offset are single bytes, so neither can exceed 255.
constexpr FieldRow ENCL_LEGACY_ENTRY_ROWS[] = {
    u16Field(Enclosure::KEY_DEVICE_ID, QVK_LEGACY(enclDeviceId)),
    u8Field(enclattr::FIRMWARE_INDEX, QVK_LEGACY(enclIndex)),
    u8Field(enclattr::SLOT_COUNT, QVK_LEGACY(numSlots)),
    u8Field(enclattr::PS_COUNT, QVK_LEGACY(numPowerSupplies)),
    u8Field(enclattr::FAN_COUNT, QVK_LEGACY(numFans)),
    u8Field(enclattr::TEMP_SENSOR_COUNT, QVK_LEGACY(numTempSensors)),
    u8Field(enclattr::ALARM_COUNT, QVK_LEGACY(numAlarms)),
    u8Field(enclattr::IS_FAULT, QVK_LEGACY(faultFlag)),
    u8Field(Enclosure::KEY_SLOT_OFFSET, QVK_LEGACY(slotOffset)),
    u8Field(enclattr::SIM_COUNT, QVK_LEGACY(numSIMs)),
    u8Field(enclattr::TYPE, QVK_LEGACY(enclType)),
    u8Field(enclattr::POSITION, QVK_LEGACY(enclPosition)),
    u8Field(enclattr::CONN_INDEX, QVK_LEGACY(connectorIndex)),
};

// Holds the same keys as the table above, so later readers need not know which entry an enclosure
// came from. The slot count and slot offset are 16 bits wide here: 300 slots are stored as 0x012C,
// and a one-byte read of the low half would give 44. A key added to one table normally belongs in
// the other too.
constexpr FieldRow ENCL_EXT_ENTRY_ROWS[] = {
    u16Field(Enclosure::KEY_DEVICE_ID, QVK_EXT(enclDeviceId)),
    u8Field(enclattr::FIRMWARE_INDEX, QVK_EXT(enclIndex)),
    u16Field(enclattr::SLOT_COUNT, QVK_EXT(numSlots)),
    u8Field(enclattr::PS_COUNT, QVK_EXT(numPowerSupplies)),
    u8Field(enclattr::FAN_COUNT, QVK_EXT(numFans)),
    u8Field(enclattr::TEMP_SENSOR_COUNT, QVK_EXT(numTempSensors)),
    u8Field(enclattr::ALARM_COUNT, QVK_EXT(numAlarms)),
    u8Field(enclattr::IS_FAULT, QVK_EXT(faultFlag)),
    u16Field(Enclosure::KEY_SLOT_OFFSET, QVK_EXT(slotOffset)),
    u8Field(enclattr::SIM_COUNT, QVK_EXT(numSIMs)),
    u8Field(enclattr::TYPE, QVK_EXT(enclType)),
    u8Field(enclattr::POSITION, QVK_EXT(enclPosition)),
    u8Field(enclattr::CONN_INDEX, QVK_EXT(connectorIndex)),
};

#undef QVK_LEGACY
#undef QVK_EXT

// ---- the element status record (S) ----

// The six counts, in the order of the groups of elements that follow them.
constexpr FieldRow STATUS_COUNT_ROWS[] = {
    u32Field(enclattr::STATUS_SLOT_COUNT, offsetof(_VK_ENCL_STATUS_T, slotCount)),
    u32Field(enclattr::STATUS_PS_COUNT, offsetof(_VK_ENCL_STATUS_T, psCount)),
    u32Field(enclattr::STATUS_FAN_COUNT, offsetof(_VK_ENCL_STATUS_T, fanCount)),
    u32Field(enclattr::STATUS_TEMP_SENSOR_COUNT, offsetof(_VK_ENCL_STATUS_T, tempSensorCount)),
    u32Field(enclattr::STATUS_ALARM_COUNT, offsetof(_VK_ENCL_STATUS_T, alarmCount)),
    u32Field(enclattr::STATUS_SIM_COUNT, offsetof(_VK_ENCL_STATUS_T, simCount)),
};

// Describes one kind of element: the attribute that holds its list, the two keys inside each tuple
// of that list, and the trace line written per element.
struct ElementGroup {
    // Key of the whole list on the enclosure; the two keys below are used inside its tuples.
    int listKey;
    int pgKey;   // the element's four raw status bytes
    int valKey;  // its SES status code
    // Must take a string and then an int, because fillElementLists passes the method name and the
    // status code in that order.
    char const* traceFormat;
};

// The order is that of the elements in the status record and of STATUS_COUNT_ROWS, since one index
// serves both tables. If the fan and power supply rows changed places here, each would be read
// with the other's count and stored under the wrong key.
constexpr ElementGroup ELEMENT_GROUPS[] = {
    {enclattr::SLOT_STATUS, enclattr::SLOT_PG, enclattr::SLOT_VAL, "%s - SlotValue: %d"},
    {enclattr::PS_STATUS, enclattr::PS_PG, enclattr::PS_VAL, "%s - PowerSupplyStatusValue: %d"},
    {enclattr::FAN_STATUS, enclattr::FAN_PG, enclattr::FAN_VAL, "%s - FanStatusValue: %d"},
    {enclattr::TEMP_STATUS, enclattr::TEMP_PG, enclattr::TEMP_VAL, "%s - TempSensorStatusValue: %d"},
    {enclattr::ALARM_STATUS, enclattr::ALARM_PG, enclattr::ALARM_VAL, "%s - AlarmStatusValue: %d"},
    {enclattr::SIM_STATUS, enclattr::SIM_PG, enclattr::SIM_VAL, "%s - SimStatusValue: %d"},
};
// This compares the lengths only. Two rows in the wrong order still compile.
static_assert(sizeof(ELEMENT_GROUPS) / sizeof(ELEMENT_GROUPS[0]) ==
                  sizeof(STATUS_COUNT_ROWS) / sizeof(STATUS_COUNT_ROWS[0]),
              "one count per element group");

// ---- the SES configuration record (C): the page starts at byte 16 ----

constexpr std::size_t PAGE = offsetof(_VK_ENCL_CONFIG_T, page);

// Positions are written relative to the page, so they can be compared with the SES layout
// directly. Two fields share byte 8: the count takes bits 0 to 2 and the id bits 4 to 6, so a byte
// of 0x12 gives a count of 2 and an id of 1.
constexpr FieldRow CONFIG_ROWS[] = {
    u8Field(enclattr::CONFIG_PAGE_CODE, PAGE + 0),
    u8Field(enclattr::CONFIG_SUB_ENCL_COUNT, PAGE + 1),
    u16Field(enclattr::CONFIG_PAGE_LENGTH, PAGE + 2),
    u32Field(enclattr::CONFIG_GEN_CODE, PAGE + 4),
    bitsField(enclattr::CONFIG_SERV_PROC_COUNT, PAGE + 8, 0, 3),
    bitsField(enclattr::CONFIG_SERV_PROC_ID, PAGE + 8, 4, 3),
    u8Field(enclattr::CONFIG_SUB_ENCL_ID, PAGE + 9),
    u8Field(enclattr::CONFIG_ELEMENT_TYPE_COUNT, PAGE + 10),  // the number of type headers
    u8Field(enclattr::CONFIG_DESCR_LENGTH, PAGE + 11),
};
// The same byte as the CONFIG_ELEMENT_TYPE_COUNT row above. fillTypeDescriptors reads it from the
// record directly and does not depend on the stored attribute, so both places must move together.
constexpr std::size_t TYPE_HEADER_COUNT_OFFSET = PAGE + 10;

// The four fields follow each other without a gap: 12 + 8 = 20, 20 + 8 = 28, 28 + 16 = 44. The
// last one ends at page byte 48, which is byte 64 of the record.
constexpr ByteField CONFIG_BYTES[] = {
    {enclattr::CONFIG_LOGICAL_ID, PAGE + 12, 8},
    {enclattr::CONFIG_VENDOR_ID, PAGE + 20, 8},
    {enclattr::CONFIG_PRODUCT_ID, PAGE + 28, 16},
    {enclattr::CONFIG_PRODUCT_REV_LEVEL, PAGE + 44, 4},
};

// Type descriptor headers: 4 bytes each, from byte 64 + typeHdrOffset; the type texts follow the
// last one.
constexpr long long TYPE_HEADERS_BASE = 64;
// The step from one header to the next. It is larger than the number of keys below, because the
// fourth byte of a header is not stored.
constexpr std::size_t TYPE_HEADER_SIZE = 4;
// The index of a key is also the byte's index within the header, so the order matters.
constexpr int TYPE_HEADER_KEYS[] = {enclattr::TYPE_HEADER_TYPE, enclattr::TYPE_HEADER_COUNT,
                                    enclattr::TYPE_HEADER_SUB_ENCL_ID};

// Vendor-specific bytes of the Balmoth line's configuration page.
constexpr TextField BALMOTH_TEXTS[] = {
    {enclattr::BACKPLANE_TYPE, 65, 32, true},
    {enclattr::FIRMWARE_VERSION, 111, 4, false},
    {enclattr::BACKPLANE_PART, 97, 9, false},
};
// The mode is the single byte in front of the backplane type: 64 is the mode, 65 to 96 the type,
// 97 to 105 the part and 111 to 114 the firmware version.
constexpr FieldRow BALMOTH_MODE_ROW = u8Field(enclattr::CONFIG_MODE, 64);

// ---- the enclosure device's drive record (D) ----

constexpr FieldRow ENCL_DEVICE_ROWS[] = {
    u8Field(enclattr::NOT_SUPPORTED, offsetof(_QV_PD_INFO, notSupported)),
    u8Field(enclattr::SCSI_DEV_TYPE, offsetof(_QV_PD_INFO, scsiDevType)),
    u8Field(enclattr::PORT_BITMAP, offsetof(_QV_PD_INFO, connectedPortBitmap)),
    u8Field(enclattr::PORT_NUMBERS, offsetof(_QV_PD_INFO, connectedPortBitmap)),  // the same byte
    u8Field(enclattr::PATH_COUNT, offsetof(_QV_PD_INFO, pathCount)),
    bitsField(enclattr::PATH_BROKEN, offsetof(_QV_PD_INFO, pathBrokenBits), 0, 4),
};

// Start of the inquiry data inside the drive record. The text positions below are the standard
// SCSI inquiry offsets added to it.
constexpr std::size_t INQUIRY = offsetof(_QV_PD_INFO, inquiryData);

constexpr ByteField DEVICE_BYTES[] = {
    {enclattr::INQUIRY_DATA, INQUIRY, sizeof(_QV_PD_INFO::inquiryData)},
    {enclattr::VPD_PAGE83, 108, 16},
};

// Inquiry texts: up to the first zero byte, cut to the field's length, trailing blanks removed.
struct EnclInquiryText {
    // Attribute that receives the text. fillFromRecords takes the key from here, so position and
    // key stay together.
    int key;
    uint16_t offset;
    uint16_t length;
};
// Vendor, product and revision adjoin each other as in standard inquiry data: 8 + 8 = 16 and 16 +
// 16 = 32, with the vendor-specific text from 36 on. A wrong length would therefore pull in the
// start of the next field.
constexpr EnclInquiryText VENDOR_TEXT = {Enclosure::KEY_VENDOR_ID, INQUIRY + 8, 8};
constexpr EnclInquiryText PRODUCT_TEXT = {Enclosure::KEY_PRODUCT_ID, INQUIRY + 16, 16};
constexpr EnclInquiryText REVISION_TEXT = {enclattr::PRODUCT_VERSION, INQUIRY + 32, 4};
constexpr EnclInquiryText VENDOR_INFO_TEXT = {enclattr::VENDOR_INFO, INQUIRY + 36, 20};

// Keys that hold an empty text or an empty list until the adapter completes them.
constexpr int EMPTY_TEXT_KEYS[] = {enclattr::EVENT_STRING, enclattr::CHASSIS_SKU, enclattr::ASSET_NAME,
                                   enclattr::SERVICE_TAG, enclattr::ASSET_TAG};
// Kept apart from the text keys because these attributes hold collections, and a reader asking for
// a collection must not find a text.
constexpr int EMPTY_LIST_KEYS[] = {enclattr::BALMOTH_PS_SKU, enclattr::BALMOTH_SIM_FW, enclattr::BALMOTH_SIM_SKU};

// ---- helpers ----

fwk::dtype::IntegralValue* enclInteger(long long value) { return new fwk::dtype::IntegralValue(value); }

fwk::dtype::StringValue* enclText(std::string const& value) { return Util::makeStringValue(value.c_str()); }

// Inquiry fields are padded with blanks to their full width. The trimming is what lets fillBalmoth
// and fillKlx compare plain names: the eight bytes "KLX     " become "KLX".
std::string inquiryText(RecordView const& device, EnclInquiryText const& field) {
    std::string value = device.text(field.offset, field.length);
    env::System::rTrim(value);
    return value;
}

} // namespace

// ---- construction ----

Enclosure::Enclosure(OID oid, TopLevelSystem* system, _ENCL_CONTAINER& container) : StorageComponent(oid, system) {
    // The base class has to be built with the system first, because filling starts by asking
    // getTopLevelSystem() for the controller.
    initializeEnclosure(container);
}

// Differs from the constructor above only in the kind of container, and so in the method that
// fills the object.
Enclosure::Enclosure(OID oid, TopLevelSystem* system, _ENCL_CONTAINER_EXT& container)
    : StorageComponent(oid, system) {
    initializeEnclosureExt(container);
}

Enclosure::~Enclosure() {}

// ---- filling ----

InternalController& Enclosure::owningController(char const* context) {
    // The cast gives null both for a missing system and for one of another type, so the check
    // below covers the two cases. Both callers do this before adding their first attribute.
    InternalController* controller = dynamic_cast<InternalController*>(getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, context, "internal controller object is NULL");
    return *controller;
}

// The entry's fields are added before the common part because fillKlx reads KEY_DEVICE_ID back
// from this object.
void Enclosure::initializeEnclosure(_ENCL_CONTAINER& container) {
    env::FunctionLogger fl("Enclosure::initializeEnclosure");
    InternalController& controller = owningController(fl.name());
    addFields(*this, container.enclInfo, ENCL_LEGACY_ENTRY_ROWS);
    addSlotLists(*this, KEY_DEVICE_IDS, KEY_SLOT_NUMBERS, container.enclInfo);
    fillFromRecords(fl.name(), controller, container.pdInfo, container.enclConfig, container.enclStatus);
}

// The same sequence for the extended entry. Fixed fields are read through info(), whereas the slot
// lists need the holder itself, which knows how much of the entry was copied.
void Enclosure::initializeEnclosureExt(_ENCL_CONTAINER_EXT& container) {
    env::FunctionLogger fl("Enclosure::initializeEnclosureExt");
    InternalController& controller = owningController(fl.name());
    addFields(*this, container.enclInfo.info(), ENCL_EXT_ENTRY_ROWS);
    // The list runs from byte 30 to the end of the copied entry: positions beyond it are not read.
    addSlotLists(*this, KEY_DEVICE_IDS, KEY_SLOT_NUMBERS, container.enclInfo);
    fillFromRecords(fl.name(), controller, container.pdInfo, container.enclConfig, container.enclStatus);
}

// The common part of both ways of filling. The configuration and drive records are references and
// must exist; only the status may be null. The vendor steps come last, since they need the product
// and vendor texts worked out here and the device id added by the caller.
void Enclosure::fillFromRecords(char const* context, InternalController& controller, _QV_PD_INFO const& pdInfo,
                                _VK_ENCL_CONFIG_T const& enclConfig, _VK_ENCL_STATUS_T const* enclStatus) {
    addAttribute(KEY_OWN_OID, Util::makeOidStringValue(getOID()));
    // This OID is the link the status methods search by. An enclosure stored without it would not
    // be found for its controller.
    addAttribute(KEY_SYSTEM_OID, Util::makeOidStringValue(controller.getOID()));

    // Element status: a missing record reads as all zero (no elements).
    static _VK_ENCL_STATUS_T const NO_STATUS{};
    _VK_ENCL_STATUS_T const& status = enclStatus != nullptr ? *enclStatus : NO_STATUS;
    addFields(*this, status, STATUS_COUNT_ROWS);
    // Runs even without a status record: the counts then read as zero and each group still gets
    // its list, an empty one.
    fillElementLists(context, RecordView::of(status));

    RecordView const config = RecordView::of(enclConfig);
    addFields(*this, enclConfig, CONFIG_ROWS);
    for (ByteField const& field : CONFIG_BYTES)
        addBytes(field.key, config, field.offset, field.length);
    fillTypeDescriptors(config);

    RecordView const device = RecordView::of(pdInfo);
    for (ByteField const& field : DEVICE_BYTES)
        addBytes(field.key, device, field.offset, field.length);
    addFields(*this, pdInfo, ENCL_DEVICE_ROWS);
    fillPathAddresses(pdInfo);
    // Vendor and product are kept in local variables because they are stored as attributes and
    // also decide the vendor-specific steps at the end.
    std::string const vendor = inquiryText(device, VENDOR_TEXT);
    std::string const product = inquiryText(device, PRODUCT_TEXT);
    addAttribute(VENDOR_TEXT.key, enclText(vendor));
    addAttribute(PRODUCT_TEXT.key, enclText(product));
    addAttribute(REVISION_TEXT.key, enclText(inquiryText(device, REVISION_TEXT)));
    // This text passes through one more filter than the other three, for characters that cannot be
    // printed.
    std::string const vendorInfo =
        env::System::truncateNonPrintableChars(inquiryText(device, VENDOR_INFO_TEXT).c_str());
    addAttribute(VENDOR_INFO_TEXT.key, enclText(vendorInfo));
    // The chassis serial number is the same text as the vendor information, stored a second time
    // under its own key.
    addAttribute(enclattr::CHASSIS_SERIAL, enclText(vendorInfo));
    for (int key : EMPTY_TEXT_KEYS)
        addAttribute(key, enclText(""));
    for (int key : EMPTY_LIST_KEYS)
        addAttribute(key, new CollectionAttribute());

    fillBalmoth(context, enclConfig, product);
    fillKlx(context, controller, vendor, product);
}

// These fields are raw bytes that may contain zeros, so a pointer and a length are handed on and
// not a text that would end at the first zero.
void Enclosure::addBytes(int key, RecordView const& record, std::size_t offset, std::size_t length) {
    uint8_t const* bytes = record.bytes(offset, length);
    addAttribute(key, Util::makeStringValue(bytes, static_cast<int>(length)));
}

// Cuts one continuous run of entries into six lists. With 2 slots and 1 power supply, entries 0
// and 1 after the header go to the slot list and entry 2 to the power supply list; the position is
// never reset between groups.
void Enclosure::fillElementLists(char const* context, RecordView const& status) {
    // The elements follow each other from byte 28, group after group. The counts come from the
    // enclosure: an element is read only when it ends inside the record, and the walk ends at
    // the first one that does not.
    std::size_t position = VK_ENCL_STATUS_HDR_SIZE;
    for (std::size_t group = 0; group < sizeof(ELEMENT_GROUPS) / sizeof(ELEMENT_GROUPS[0]); ++group) {
        ElementGroup const& rule = ELEMENT_GROUPS[group];
        // The index that selects the keys also selects the count, which is why both tables must
        // have the same order.
        uint64_t const count = status.le(STATUS_COUNT_ROWS[group].offset, 4);
        // The smart pointer holds the list while it is being filled, so an exception on the way
        // does not leak it. release() hands it to the attribute at the end.
        std::unique_ptr<CollectionAttribute> list(new CollectionAttribute());
        // If an entry does not fit, the position stays where it is. The same test then fails for
        // each later group, so their lists come out empty and no entry lands in the wrong one.
        for (uint64_t i = 0; i < count && status.holds(position, VK_ENCL_STATUS_ENTRY_SIZE); ++i) {
            // An entry starts with the four raw status bytes, and the status code follows four
            // bytes later. The alarm, power supply and temperature rules test bits of the raw
            // value.
            long long const raw = static_cast<long long>(status.le(position, 4));
            long long const value = static_cast<long long>(status.le(position + 4, 4));
            position += VK_ENCL_STATUS_ENTRY_SIZE;
            TupleAttribute* element = new TupleAttribute();
            list->addElement(element);
            element->addElement(rule.pgKey, enclInteger(raw));
            element->addElement(rule.valKey, enclInteger(value));
            env::Trace::traceDebugFormat(rule.traceFormat, context, static_cast<int>(value));
        }
        addAttribute(rule.listKey, list.release());
    }
}

// Reads the headers and the texts behind them. Both attributes are added in any case, so an
// unusable start leaves an empty list and a text of length 0.
void Enclosure::fillTypeDescriptors(RecordView const& config) {
    // typeHdrOffset is the page's enclosure descriptor length minus 36, kept in a u32: a short
    // descriptor makes it negative, a corrupt record anything. It is read as the signed value it
    // stands for; when the headers would start outside the record none is read, and headers and
    // texts are cut at the record's end.
    int32_t const headerOffset =
        static_cast<int32_t>(config.le(offsetof(_VK_ENCL_CONFIG_T, typeHdrOffset), 4));
    // The descriptor begins at byte 28, and 28 + 36 = 64. A length of 40 is stored as 4, so the
    // headers start at 68; a length of 30 is stored as 0xFFFFFFFA, which is -6 when signed, so
    // they start at 58. Read as unsigned, the second case would point far outside the record.
    long long const start = TYPE_HEADERS_BASE + headerOffset;
    uint64_t const count = config.le(TYPE_HEADER_COUNT_OFFSET, 1);
    std::unique_ptr<CollectionAttribute> headers(new CollectionAttribute());
    uint8_t const* texts = nullptr;
    std::size_t textLength = 0;
    // The range is checked before the conversion to size_t, because a negative start would turn
    // into a huge position. A start equal to the record size passes, but then the first holds()
    // fails and no header is read.
    if (start >= 0 && start <= static_cast<long long>(config.size())) {
        std::size_t const first = static_cast<std::size_t>(start);
        // The count is a single byte, so there are at most 255 rounds, and each header must fit
        // into the record completely.
        for (uint64_t i = 0; i < count && config.holds(first + TYPE_HEADER_SIZE * i, TYPE_HEADER_SIZE); ++i) {
            std::size_t const at = first + TYPE_HEADER_SIZE * static_cast<std::size_t>(i);
            TupleAttribute* header = new TupleAttribute();
            headers->addElement(header);
            for (std::size_t b = 0; b < sizeof(TYPE_HEADER_KEYS) / sizeof(TYPE_HEADER_KEYS[0]); ++b)
                header->addElement(TYPE_HEADER_KEYS[b], enclInteger(static_cast<long long>(config.le(at + b, 1))));
        }
        textLength = static_cast<std::size_t>(config.le(offsetof(_VK_ENCL_CONFIG_T, typeTextLength), 4));
        // The texts begin behind the declared number of headers, not behind the number actually
        // read. With a start of 68 and 5 headers that is byte 88.
        texts = config.bytes(first + TYPE_HEADER_SIZE * static_cast<std::size_t>(count), textLength);
    }
    addAttribute(KEY_TYPE_HEADERS, headers.release());
    addAttribute(KEY_TYPE_TEXTS, Util::makeStringValue(texts, static_cast<int>(textLength)));
}

void Enclosure::fillPathAddresses(_QV_PD_INFO const& pdInfo) {
    // As many addresses as the path count says, but no more than the record's four.
    constexpr uint64_t PATH_SLOTS = sizeof(pdInfo.pathSasAddr) / sizeof(pdInfo.pathSasAddr[0]);
    // A path count of 6 is cut to 4, a count of 2 stays 2, and 0 gives an empty list. The stored
    // PATH_COUNT attribute keeps the record's own value, so it can be larger than this list.
    uint64_t const count = pdInfo.pathCount < PATH_SLOTS ? pdInfo.pathCount : PATH_SLOTS;
    std::unique_ptr<CollectionAttribute> addresses(new CollectionAttribute());
    for (uint64_t i = 0; i < count; ++i) {
        // A row is made for each address because the position changes: the addresses are 8 bytes
        // wide, so the third one starts 16 bytes into the array.
        FieldRow const row = u64Field(KEY_PATH_ADDRESSES, offsetof(_QV_PD_INFO, pathSasAddr) + 8 * i);
        addresses->addElement(enclInteger(readField(&pdInfo, sizeof(pdInfo), row)));
    }
    addAttribute(KEY_PATH_ADDRESSES, addresses.release());
}

// The enclosure belongs to this line if its product text begins with "BH". The vendor bytes have a
// known meaning only then, so for other products they are not interpreted here.
void Enclosure::fillBalmoth(char const* context, _VK_ENCL_CONFIG_T const& enclConfig, std::string const& product) {
    // compare() shortens the range for a product of fewer than two characters, so an empty text
    // simply does not match and throws nothing.
    if (product.compare(0, 2, "BH") != 0) {
        // The same keys are written as in the other branch, with 0 and empty texts, so a reader
        // finds them on either kind of enclosure.
        addAttribute(KEY_BALMOTH, enclInteger(0));
        for (TextField const& field : BALMOTH_TEXTS)
            addAttribute(field.key, enclText(""));
        addAttribute(enclattr::CONFIG_MODE, enclInteger(0));
        return;
    }
    addAttribute(KEY_BALMOTH, enclInteger(1));
    env::Trace::traceDebugFormat("%s - vendorSpecificLen: %u ", context, enclConfig.typeHdrOffset);
    addAttribute(enclattr::CONFIG_MODE, enclInteger(readField(&enclConfig, sizeof(enclConfig), BALMOTH_MODE_ROW)));
    RecordView const config = RecordView::of(enclConfig);
    for (TextField const& field : BALMOTH_TEXTS)
        addAttribute(field.key, enclText(fieldText(config, field)));
}

// Sets two flags for any enclosure and asks for the module data of two products only. The serial,
// FRU and zoning attributes are not added in the other cases, so here, unlike with the keys of
// fillBalmoth, a reader must expect them to be absent.
void Enclosure::fillKlx(char const* context, InternalController& controller, std::string const& vendor,
                        std::string const& product) {
    bool const klx = vendor == "KLX";
    // Both comparisons are exact and depend on the trimmed texts. The second flag also requires
    // the vendor, so it is never 1 while the first is 0.
    bool const qda33 = klx && (product == "QDA3308" || product == "QDA3316");
    addAttribute(KEY_KLX, enclInteger(klx ? 1 : 0));
    addAttribute(KEY_KLX_QDA33, enclInteger(qda33 ? 1 : 0));
    if (!klx) {
        env::Trace::traceDebugFormat("Not an KLX Enclosure");
        return;
    }
    if (!qda33)
        return;
    std::string fru;
    std::string serial;
    std::string zoning;
    uint32_t const controllerId = controller.getControllerId();
    // The status is not examined: the module strings are whatever texts the facade set.
    adap::VexKitFacade* facade = adap::VexkitAdapter::getFacadeInstance(controllerId);
    // Without a facade the three strings stay empty, and they are still stored below. An empty
    // serial therefore does not tell whether the module was ever asked.
    if (facade != nullptr)
        facade->getEsmFRUandSRNo(static_cast<uint32_t>(getValueAttributeInt(KEY_DEVICE_ID)), controllerId, fru,
                                 serial, zoning);
    else
        env::Trace::traceErrorFormat("%s: no facade for controller %u", context, controllerId);
    env::Trace::traceDebugFormat("populate serial[ %s ]fru[ %s ]zoning[ %s ]", serial.c_str(), fru.c_str(),
                                 zoning.c_str());
    addAttribute(KEY_ESM_SERIAL, new StringValue(serial.c_str()));
    addAttribute(KEY_FRU_NUMBER, new StringValue(fru.c_str()));
    addAttribute(KEY_ZONING, new StringValue(zoning.c_str()));
}

// ---- status roll-ups ----

namespace {

// One element group's roll-up with an early leave: per element, the first matching branch of
// "value 1 and no degraded mark: OK", "degraded", "error: leave this enclosure".
struct RollupRule {
    // Also used as the name for the function logger, so traces show the public method and not the
    // shared helper.
    const char* context;
    int listKey;
    int pgKey;
    int valKey;
    // The two tests get the raw status and the status code, and a rule uses whichever it needs.
    // The degraded test runs first, so an element that satisfies both counts as degraded.
    bool (*degraded)(long long pg, long long val);
    bool (*error)(long long pg, long long val);
};

// Fans are judged by the status code alone. Codes other than 1 to 4 match no branch and leave the
// result as it is.
constexpr RollupRule FAN_ROLLUP = {
    "Enclosure::getEnclosureFanStatus", enclattr::FAN_STATUS, enclattr::FAN_PG, enclattr::FAN_VAL,
    [](long long, long long val) { return val == 2 || val == 3; },
    [](long long, long long val) { return val == 4; }};

// Alarm: bits 25-26 of the raw status: 2 degraded, 1 error.
constexpr RollupRule ALARM_ROLLUP = {
    "Enclosure::getEnclosureAlarmstatus", enclattr::ALARM_STATUS, enclattr::ALARM_PG, enclattr::ALARM_VAL,
    [](long long pg, long long) { return ((pg & 0x06000000) >> 25) == 2; },
    [](long long pg, long long) { return ((pg & 0x06000000) >> 25) == 1; }};

// Power supplies are judged by raw status bits. A raw value of 0x2000 is degraded and 0x2 is an
// error; 0x2002 satisfies both tests and counts as degraded.
constexpr RollupRule POWER_SUPPLY_ROLLUP = {
    "Enclosure::getEnclosurePowerSupplyStatus", enclattr::PS_STATUS, enclattr::PS_PG, enclattr::PS_VAL,
    [](long long pg, long long) { return (pg & (0x1000 | 0x2000)) != 0; },
    [](long long pg, long long) { return (pg & 0x2) != 0; }};

// Each test covers two bits, 0xA0 for degraded and 0x50 for error. One of the two bits is enough:
// 0x20 is degraded, 0x10 an error.
constexpr RollupRule TEMPERATURE_ROLLUP = {
    "Enclosure::getEnclosureTempratureSensorStatus", enclattr::TEMP_STATUS, enclattr::TEMP_PG, enclattr::TEMP_VAL,
    [](long long pg, long long) { return (pg & (0x80 | 0x20)) != 0; },
    [](long long pg, long long) { return (pg & (0x40 | 0x10)) != 0; }};

// Calls visit(tuple) for every element of `listKey` of every enclosure of the controller whose
// inventory object is given, enclosure by enclosure; visit returns false to leave the rest of
// that enclosure's list.
template <class Visit>
void forEachEnclosureElement(char const* context, RepositoryObject* controllerInventory, int listKey, Visit&& visit) {
    // The controller's inventory object and its enclosures are joined by the text of the system
    // OID, the value that fillFromRecords stored under KEY_SYSTEM_OID.
    std::string const systemOid = controllerInventory->getValueAttributeStr(Controller::KEY_TOP_LEVEL_SYSTEM_OID);
    StringValue const value(systemOid.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> enclosures(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        value, Enclosure::KEY_SYSTEM_OID, typeid(Enclosure)));
    QVK_VERIFY(enclosures != nullptr, context, "enclosure list is NULL");
    for (RepositoryObject* object : *enclosures) {
        Enclosure* enclosure = dynamic_cast<Enclosure*>(object);
        QVK_VERIFY(enclosure != nullptr, context, "enclosure Object is NULL");
        CollectionAttribute* list = enclosure->getCollectionAttribute(listKey);
        // An enclosure without this list is skipped and the walk goes on with the next one.
        if (list == nullptr)
            continue;
        fwk::dtype::CollectionIterator it = list->iterator();
        while (it.hasNext()) {
            TupleAttribute* element = it.nextTuple();
            // An empty place in the list is passed over without calling visit. The break leaves
            // the inner loop only, so the next enclosure is still visited.
            if (element != nullptr && !visit(*element))
                break;
        }
    }
}

// Result and flag live outside the walk and are carried from one enclosure to the next. Fan codes
// 1, 3, 1 in one enclosure give "3"; 1, 3, 4 give "6". Without any enclosure or element the answer
// is "2".
std::string rollUp(RollupRule const& rule, RepositoryObject* controllerInventory) {
    env::FunctionLogger fl(rule.context);
    std::string result = Enclosure::OPERATIONALSTATUS_OK;
    bool degraded = false;
    forEachEnclosureElement(fl.name(), controllerInventory, rule.listKey, [&](TupleAttribute const& element) {
        long long const pg = element.getIntValue(rule.pgKey);
        long long const val = element.getIntValue(rule.valKey);
        // Once an element was degraded, a code of 1 no longer takes this branch. The element is
        // then still put to the two tests, which matters for the rules that look at raw bits.
        if (val == 1 && !degraded) {
            result = Enclosure::OPERATIONALSTATUS_OK;
        } else if (rule.degraded(pg, val)) {
            degraded = true;
        } else if (rule.error(pg, val)) {
            result = Enclosure::OPERATIONALSTATUS_ERROR;
            // The flag has to be cleared, because the final line prefers it to the result: with it
            // still set, the error just found would be returned as "3".
            degraded = false;
            return false;
        }
        return true;
    });
    return degraded ? Enclosure::OPERATIONALSTATUS_DEGRADED : result;
}

} // namespace

// The argument is the controller's inventory object and not an enclosure; the answer covers the
// enclosures found for that controller.
std::string Enclosure::getEnclosureFanStatus(RepositoryObject* controllerInventory) {
    return rollUp(FAN_ROLLUP, controllerInventory);
}

std::string Enclosure::getEnclosureAlarmstatus(RepositoryObject* controllerInventory) {
    return rollUp(ALARM_ROLLUP, controllerInventory);
}

std::string Enclosure::getEnclosurePowerSupplyStatus(RepositoryObject* controllerInventory) {
    return rollUp(POWER_SUPPLY_ROLLUP, controllerInventory);
}

std::string Enclosure::getEnclosureTempratureSensorStatus(RepositoryObject* controllerInventory) {
    return rollUp(TEMPERATURE_ROLLUP, controllerInventory);
}

// Works without a RollupRule because the SIM codes weigh differently and each element is visited.
// Two flags collect what was seen, so the order does not matter: codes 3, 1, 2 give "6", codes 3,
// 1 give "3", and a lone 1 gives "2".
std::string Enclosure::getEnclosureESMStatus(RepositoryObject* controllerInventory) {
    env::FunctionLogger fl("Enclosure::getEnclosureESMStatus");
    std::string result = OPERATIONALSTATUS_OK;
    bool critical = false;
    bool nonCritical = false;
    forEachEnclosureElement(fl.name(), controllerInventory, KEY_SIM_STATUS, [&](TupleAttribute const& element) {
        long long const val = element.getIntValue(enclattr::SIM_VAL);
        // Code 2 is the serious one here and 3 the milder, whereas the fan rule treats both as
        // degraded. The rules cannot be exchanged.
        if (val == 2)
            critical = true;
        else if (val == 3)
            nonCritical = true;
        else if (val == 1)
            result = OPERATIONALSTATUS_OK;
        // Continuing after a critical module costs time but cannot change the outcome, since the
        // flags are never cleared.
        return true;
    });
    if (critical)
        return OPERATIONALSTATUS_ERROR;  // with or without a non-critical module
    if (nonCritical)
        return OPERATIONALSTATUS_DEGRADED;
    return result;
}

} // namespace vxk::dtype
