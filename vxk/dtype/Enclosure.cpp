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
// keys, key 25 has two rows, and keys 9, 16, 54 and 85 have none.
AttributeNameEntry const Enclosure::attributeNames[] = {
    {0, "deviceID"},
    {1, "firmwareIndex"},
    {2, "enclSlotCount"},
    {3, "enclPSCount"},
    {4, "enclFanCount"},
    {5, "enclTempSensorCount"},
    {6, "enclAlarmCount"},
    {7, "isFault"},
    {8, "enclSlotOffset"},
    {10, "enclPDid"},
    {11, "enclOID"},
    {12, "toplevSysOID"},
    {89, "attribCount"},
    {17, "enclstatSlotCount"},
    {18, "enclstatPSCount"},
    {19, "enclstatFanCount"},
    {20, "enclstatTSCount"},
    {21, "enclstatAlarmCount"},
    {22, "enclstatSIMCount"},
    {23, "enclstatSlotPG"},
    {24, "enclstatSlotVal"},
    {25, "enclStatSlotStat"},
    {26, "enclstatPSPG"},
    {27, "enclstatPSVal"},
    {28, "enclStatPSStat"},
    {29, "enclstatFanPG"},
    {30, "enclstatFanVal"},
    {31, "enclStatFanStat"},
    {32, "enclstatTempPG"},
    {33, "enclstatTempVal"},
    {34, "enclStatTempStat"},
    {37, "enclstatAlarmStat"},
    {35, "enclstatAlarmPG"},
    {36, "enclstatAlarmVal"},
    {25, "enclStatAlarmStat"},
    {38, "enclstatSIMPG"},
    {39, "enclstatSIMVal"},
    {40, "enclStatSimStat"},
    {41, "enclconfigPageCode"},
    {42, "enclconfigSubEnclCount"},
    {43, "enclconfigPageLength"},
    {44, "enclconfigGenCode"},
    {45, "enclconfigServProcCount"},
    {46, "enclconfigServProcID"},
    {47, "enclconfigSubEnclID"},
    {48, "enclconfigElementTypeCount"},
    {49, "enclconfigDescrLength"},
    {50, "enclconfigLogicalID"},
    {51, "enclconfigVendorID"},
    {52, "enclconfigProdID"},
    {53, "enclconfigProdRevLevel"},
    {55, "enclconfigElementType"},
    {56, "enclconfigElementCount"},
    {57, "enclconfigSubEnclID"},
    {58, "enclconfigTypeDescrHdr"},
    {59, "enclconfigTypeDescr"},
    {13, "enclSIMCount"},
    {88, "enclType"},
    {14, "enclPosition"},
    {15, "enclConnIndex"},
    {60, "eventString"},
    {61, "inquiryData"},
    {62, "vpdPage83"},
    {63, "notSupported"},
    {64, "scsiDevType"},
    {65, "connectedPortBitmap"},
    {66, "connectedPortNumbers"},
    {67, "pathInfoCount"},
    {68, "isPathBroken"},
    {69, "pathInfoSASAddress"},
    {70, "inquiryVendorId"},
    {71, "inquiryProductId"},
    {72, "inquiryProductVersion"},
    {73, "inquiryVendorInfo"},
    {74, "inquiryChassisSerialNumber"},
    {75, "inquiryChassisSKU"},
    {83, "enclconfigBackplaneType"},
    {84, "enclconfigBackplanePart"},
    {86, "enclconfigApplicationFWVersion"},
    {87, "enclconfigMode"},
    {76, "isBalmothEnclosure"},
    {77, "balmothEnclosurePSSKU"},
    {78, "balmothEnclosureSIMFW"},
    {79, "balmothEnclosureSIMSKU"},
    {80, "balmothEnclosureAssetName"},
    {81, "balmothEnclosureServiceTag"},
    {82, "balmothEnclosureAssetTag"},
    {90, "isKLXEnclosure"},
    {91, "isKLXQDA33"},
    {92, "ESMSerialNO"},
    {93, "strFruNum"},
    {94, "strZoning"},
};
int const Enclosure::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(Enclosure::attributeNames) / sizeof(Enclosure::attributeNames[0]) == 92,
              "the enclosure's name table has 92 rows");

char const* const Enclosure::OPERATIONALSTATUS_OK = "2";
char const* const Enclosure::OPERATIONALSTATUS_DEGRADED = "3";
char const* const Enclosure::OPERATIONALSTATUS_ERROR = "6";

namespace {

using computl::Util;

// ---- the enclosure-list entry: the same fields at two positions ----

#define QVK_LEGACY(field) offsetof(_QV_ENCL_INFO, field)
#define QVK_EXT(field) offsetof(_QV_ENCL_INFO_EXT, field)

constexpr FieldRow ENCL_LEGACY_ENTRY_ROWS[] = {
    u16Field(Enclosure::KEY_DEVICE_ID, QVK_LEGACY(enclDeviceId)),
    u8Field(1, QVK_LEGACY(enclIndex)),          // firmwareIndex
    u8Field(2, QVK_LEGACY(numSlots)),           // enclSlotCount
    u8Field(3, QVK_LEGACY(numPowerSupplies)),   // enclPSCount
    u8Field(4, QVK_LEGACY(numFans)),            // enclFanCount
    u8Field(5, QVK_LEGACY(numTempSensors)),     // enclTempSensorCount
    u8Field(6, QVK_LEGACY(numAlarms)),          // enclAlarmCount
    u8Field(7, QVK_LEGACY(faultFlag)),          // isFault
    u8Field(Enclosure::KEY_SLOT_OFFSET, QVK_LEGACY(slotOffset)),
    u8Field(13, QVK_LEGACY(numSIMs)),           // enclSIMCount
    u8Field(88, QVK_LEGACY(enclType)),          // enclType
    u8Field(14, QVK_LEGACY(enclPosition)),      // enclPosition
    u8Field(15, QVK_LEGACY(connectorIndex)),    // enclConnIndex (0xFF = none)
};

constexpr FieldRow ENCL_EXT_ENTRY_ROWS[] = {
    u16Field(Enclosure::KEY_DEVICE_ID, QVK_EXT(enclDeviceId)),
    u8Field(1, QVK_EXT(enclIndex)),
    u16Field(2, QVK_EXT(numSlots)),
    u8Field(3, QVK_EXT(numPowerSupplies)),
    u8Field(4, QVK_EXT(numFans)),
    u8Field(5, QVK_EXT(numTempSensors)),
    u8Field(6, QVK_EXT(numAlarms)),
    u8Field(7, QVK_EXT(faultFlag)),
    u16Field(Enclosure::KEY_SLOT_OFFSET, QVK_EXT(slotOffset)),
    u8Field(13, QVK_EXT(numSIMs)),
    u8Field(88, QVK_EXT(enclType)),
    u8Field(14, QVK_EXT(enclPosition)),
    u8Field(15, QVK_EXT(connectorIndex)),
};

#undef QVK_LEGACY
#undef QVK_EXT

// ---- the element status record (S) ----

// The six counts, in the order of the groups of elements that follow them.
constexpr FieldRow STATUS_COUNT_ROWS[] = {
    u32Field(17, offsetof(_VK_ENCL_STATUS_T, slotCount)),        // enclstatSlotCount
    u32Field(18, offsetof(_VK_ENCL_STATUS_T, psCount)),          // enclstatPSCount
    u32Field(19, offsetof(_VK_ENCL_STATUS_T, fanCount)),         // enclstatFanCount
    u32Field(20, offsetof(_VK_ENCL_STATUS_T, tempSensorCount)),  // enclstatTSCount
    u32Field(21, offsetof(_VK_ENCL_STATUS_T, alarmCount)),       // enclstatAlarmCount
    u32Field(22, offsetof(_VK_ENCL_STATUS_T, simCount)),         // enclstatSIMCount
};

struct ElementGroup {
    int listKey;
    int pgKey;   // the element's four raw status bytes
    int valKey;  // its SES status code
    char const* traceFormat;
};

constexpr ElementGroup ELEMENT_GROUPS[] = {
    {Enclosure::KEY_SLOT_STATUS, 23, 24, "%s - SlotValue: %d"},
    {Enclosure::KEY_PS_STATUS, 26, 27, "%s - PowerSupplyStatusValue: %d"},
    {Enclosure::KEY_FAN_STATUS, 29, 30, "%s - FanStatusValue: %d"},
    {Enclosure::KEY_TEMP_STATUS, 32, 33, "%s - TempSensorStatusValue: %d"},
    {Enclosure::KEY_ALARM_STATUS, 35, 36, "%s - AlarmStatusValue: %d"},
    {Enclosure::KEY_SIM_STATUS, 38, 39, "%s - SimStatusValue: %d"},
};
static_assert(sizeof(ELEMENT_GROUPS) / sizeof(ELEMENT_GROUPS[0]) ==
                  sizeof(STATUS_COUNT_ROWS) / sizeof(STATUS_COUNT_ROWS[0]),
              "one count per element group");

// ---- the SES configuration record (C): the page starts at byte 16 ----

constexpr std::size_t PAGE = offsetof(_VK_ENCL_CONFIG_T, page);

constexpr FieldRow CONFIG_ROWS[] = {
    u8Field(41, PAGE + 0),          // enclconfigPageCode
    u8Field(42, PAGE + 1),          // enclconfigSubEnclCount
    u16Field(43, PAGE + 2),         // enclconfigPageLength
    u32Field(44, PAGE + 4),         // enclconfigGenCode
    bitsField(45, PAGE + 8, 0, 3),  // enclconfigServProcCount
    bitsField(46, PAGE + 8, 4, 3),  // enclconfigServProcID
    u8Field(47, PAGE + 9),          // enclconfigSubEnclID
    u8Field(48, PAGE + 10),         // enclconfigElementTypeCount: the number of type headers
    u8Field(49, PAGE + 11),         // enclconfigDescrLength
};
constexpr std::size_t TYPE_HEADER_COUNT_OFFSET = PAGE + 10;

constexpr ByteField CONFIG_BYTES[] = {
    {50, PAGE + 12, 8},   // enclconfigLogicalID
    {51, PAGE + 20, 8},   // enclconfigVendorID
    {52, PAGE + 28, 16},  // enclconfigProdID
    {53, PAGE + 44, 4},   // enclconfigProdRevLevel
};

// Type descriptor headers: 4 bytes each, from byte 64 + typeHdrOffset; the type texts follow the
// last one.
constexpr long long TYPE_HEADERS_BASE = 64;
constexpr std::size_t TYPE_HEADER_SIZE = 4;
constexpr int TYPE_HEADER_KEYS[] = {55, 56, 57};  // element type, possible elements, subenclosure id

// Vendor-specific bytes of the Balmoth line's configuration page.
constexpr TextField BALMOTH_TEXTS[] = {
    {83, 65, 32, true},   // enclconfigBackplaneType
    {86, 111, 4, false},  // enclconfigApplicationFWVersion
    {84, 97, 9, false},   // enclconfigBackplanePart
};
constexpr int KEY_BALMOTH_MODE = 87;                               // enclconfigMode
constexpr FieldRow BALMOTH_MODE_ROW = u8Field(KEY_BALMOTH_MODE, 64);

// ---- the enclosure device's drive record (D) ----

constexpr FieldRow ENCL_DEVICE_ROWS[] = {
    u8Field(63, offsetof(_QV_PD_INFO, notSupported)),
    u8Field(64, offsetof(_QV_PD_INFO, scsiDevType)),
    u8Field(65, offsetof(_QV_PD_INFO, connectedPortBitmap)),
    u8Field(66, offsetof(_QV_PD_INFO, connectedPortBitmap)),  // connectedPortNumbers: the same byte
    u8Field(67, offsetof(_QV_PD_INFO, pathCount)),            // pathInfoCount
    bitsField(68, offsetof(_QV_PD_INFO, pathBrokenBits), 0, 4),  // isPathBroken
};

constexpr std::size_t INQUIRY = offsetof(_QV_PD_INFO, inquiryData);

constexpr ByteField DEVICE_BYTES[] = {
    {61, INQUIRY, sizeof(_QV_PD_INFO::inquiryData)},  // inquiryData
    {62, 108, 16},                                     // vpdPage83
};

// Inquiry texts: up to the first zero byte, cut to the field's length, trailing blanks removed.
struct EnclInquiryText {
    int key;
    uint16_t offset;
    uint16_t length;
};
constexpr EnclInquiryText VENDOR_TEXT = {Enclosure::KEY_VENDOR_ID, INQUIRY + 8, 8};
constexpr EnclInquiryText PRODUCT_TEXT = {Enclosure::KEY_PRODUCT_ID, INQUIRY + 16, 16};
constexpr EnclInquiryText REVISION_TEXT = {72, INQUIRY + 32, 4};     // inquiryProductVersion
constexpr EnclInquiryText VENDOR_INFO_TEXT = {73, INQUIRY + 36, 20};  // inquiryVendorInfo
constexpr int KEY_CHASSIS_SERIAL = 74;  // the vendor information until the adapter replaces it

// Keys that hold an empty text or an empty list until the adapter completes them.
constexpr int EMPTY_TEXT_KEYS[] = {60, 75, 80, 81, 82};
constexpr int EMPTY_LIST_KEYS[] = {77, 78, 79};

// ---- helpers ----

fwk::dtype::IntegralValue* enclInteger(long long value) { return new fwk::dtype::IntegralValue(value); }

fwk::dtype::StringValue* enclText(std::string const& value) { return Util::makeStringValue(value.c_str()); }

std::string inquiryText(RecordView const& device, EnclInquiryText const& field) {
    std::string value = device.text(field.offset, field.length);
    env::System::rTrim(value);
    return value;
}

} // namespace

// ---- construction ----

Enclosure::Enclosure(OID oid, TopLevelSystem* system, _ENCL_CONTAINER& container) : StorageComponent(oid, system) {
    initializeEnclosure(container);
}

Enclosure::Enclosure(OID oid, TopLevelSystem* system, _ENCL_CONTAINER_EXT& container)
    : StorageComponent(oid, system) {
    initializeEnclosureExt(container);
}

Enclosure::~Enclosure() {}

// ---- filling ----

InternalController& Enclosure::owningController(char const* context) {
    InternalController* controller = dynamic_cast<InternalController*>(getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, context, "internal controller object is NULL");
    return *controller;
}

void Enclosure::initializeEnclosure(_ENCL_CONTAINER& container) {
    env::FunctionLogger fl("Enclosure::initializeEnclosure");
    InternalController& controller = owningController(fl.name());
    addFields(*this, container.enclInfo, ENCL_LEGACY_ENTRY_ROWS);
    addAttribute(KEY_DEVICE_IDS, slotDeviceIds(container.enclInfo));
    fillFromRecords(fl.name(), controller, container.pdInfo, container.enclConfig, container.enclStatus);
}

void Enclosure::initializeEnclosureExt(_ENCL_CONTAINER_EXT& container) {
    env::FunctionLogger fl("Enclosure::initializeEnclosureExt");
    InternalController& controller = owningController(fl.name());
    addFields(*this, container.enclInfo.info(), ENCL_EXT_ENTRY_ROWS);
    // The list runs from byte 30 to the end of the copied entry: positions beyond it are not read.
    addAttribute(KEY_DEVICE_IDS, slotDeviceIds(container.enclInfo));
    fillFromRecords(fl.name(), controller, container.pdInfo, container.enclConfig, container.enclStatus);
}

void Enclosure::fillFromRecords(char const* context, InternalController& controller, _QV_PD_INFO const& pdInfo,
                                _VK_ENCL_CONFIG_T const& enclConfig, _VK_ENCL_STATUS_T const* enclStatus) {
    addAttribute(KEY_OWN_OID, Util::makeOidStringValue(getOID()));
    addAttribute(KEY_SYSTEM_OID, Util::makeOidStringValue(controller.getOID()));

    // Element status: a missing record reads as all zero (no elements).
    static _VK_ENCL_STATUS_T const NO_STATUS{};
    _VK_ENCL_STATUS_T const& status = enclStatus != nullptr ? *enclStatus : NO_STATUS;
    addFields(*this, status, STATUS_COUNT_ROWS);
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
    std::string const vendor = inquiryText(device, VENDOR_TEXT);
    std::string const product = inquiryText(device, PRODUCT_TEXT);
    addAttribute(VENDOR_TEXT.key, enclText(vendor));
    addAttribute(PRODUCT_TEXT.key, enclText(product));
    addAttribute(REVISION_TEXT.key, enclText(inquiryText(device, REVISION_TEXT)));
    std::string const vendorInfo =
        env::System::truncateNonPrintableChars(inquiryText(device, VENDOR_INFO_TEXT).c_str());
    addAttribute(VENDOR_INFO_TEXT.key, enclText(vendorInfo));
    addAttribute(KEY_CHASSIS_SERIAL, enclText(vendorInfo));
    for (int key : EMPTY_TEXT_KEYS)
        addAttribute(key, enclText(""));
    for (int key : EMPTY_LIST_KEYS)
        addAttribute(key, new CollectionAttribute());

    fillBalmoth(context, enclConfig, product);
    fillKlx(context, controller, vendor, product);
}

void Enclosure::addBytes(int key, RecordView const& record, std::size_t offset, std::size_t length) {
    uint8_t const* bytes = record.bytes(offset, length);
    addAttribute(key, Util::makeStringValue(bytes, static_cast<int>(length)));
}

void Enclosure::fillElementLists(char const* context, RecordView const& status) {
    // The elements follow each other from byte 28, group after group. The counts come from the
    // enclosure: an element is read only when it ends inside the record, and the walk ends at
    // the first one that does not.
    std::size_t position = VK_ENCL_STATUS_HDR_SIZE;
    for (std::size_t group = 0; group < sizeof(ELEMENT_GROUPS) / sizeof(ELEMENT_GROUPS[0]); ++group) {
        ElementGroup const& rule = ELEMENT_GROUPS[group];
        uint64_t const count = status.le(STATUS_COUNT_ROWS[group].offset, 4);
        std::unique_ptr<CollectionAttribute> list(new CollectionAttribute());
        for (uint64_t i = 0; i < count && status.holds(position, VK_ENCL_STATUS_ENTRY_SIZE); ++i) {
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

void Enclosure::fillTypeDescriptors(RecordView const& config) {
    // typeHdrOffset is the page's enclosure descriptor length minus 36, kept in a u32: a short
    // descriptor makes it negative, a corrupt record anything. It is read as the signed value it
    // stands for; when the headers would start outside the record none is read, and headers and
    // texts are cut at the record's end.
    int32_t const headerOffset =
        static_cast<int32_t>(config.le(offsetof(_VK_ENCL_CONFIG_T, typeHdrOffset), 4));
    long long const start = TYPE_HEADERS_BASE + headerOffset;
    uint64_t const count = config.le(TYPE_HEADER_COUNT_OFFSET, 1);
    std::unique_ptr<CollectionAttribute> headers(new CollectionAttribute());
    uint8_t const* texts = nullptr;
    std::size_t textLength = 0;
    if (start >= 0 && start <= static_cast<long long>(config.size())) {
        std::size_t const first = static_cast<std::size_t>(start);
        for (uint64_t i = 0; i < count && config.holds(first + TYPE_HEADER_SIZE * i, TYPE_HEADER_SIZE); ++i) {
            std::size_t const at = first + TYPE_HEADER_SIZE * static_cast<std::size_t>(i);
            TupleAttribute* header = new TupleAttribute();
            headers->addElement(header);
            for (std::size_t b = 0; b < sizeof(TYPE_HEADER_KEYS) / sizeof(TYPE_HEADER_KEYS[0]); ++b)
                header->addElement(TYPE_HEADER_KEYS[b], enclInteger(static_cast<long long>(config.le(at + b, 1))));
        }
        textLength = static_cast<std::size_t>(config.le(offsetof(_VK_ENCL_CONFIG_T, typeTextLength), 4));
        texts = config.bytes(first + TYPE_HEADER_SIZE * static_cast<std::size_t>(count), textLength);
    }
    addAttribute(KEY_TYPE_HEADERS, headers.release());
    addAttribute(KEY_TYPE_TEXTS, Util::makeStringValue(texts, static_cast<int>(textLength)));
}

void Enclosure::fillPathAddresses(_QV_PD_INFO const& pdInfo) {
    // As many addresses as the path count says, but no more than the record's four.
    constexpr uint64_t PATH_SLOTS = sizeof(pdInfo.pathSasAddr) / sizeof(pdInfo.pathSasAddr[0]);
    uint64_t const count = pdInfo.pathCount < PATH_SLOTS ? pdInfo.pathCount : PATH_SLOTS;
    std::unique_ptr<CollectionAttribute> addresses(new CollectionAttribute());
    for (uint64_t i = 0; i < count; ++i) {
        FieldRow const row = u64Field(KEY_PATH_ADDRESSES, offsetof(_QV_PD_INFO, pathSasAddr) + 8 * i);
        addresses->addElement(enclInteger(readField(&pdInfo, sizeof(pdInfo), row)));
    }
    addAttribute(KEY_PATH_ADDRESSES, addresses.release());
}

void Enclosure::fillBalmoth(char const* context, _VK_ENCL_CONFIG_T const& enclConfig, std::string const& product) {
    if (product.compare(0, 2, "BH") != 0) {
        addAttribute(KEY_BALMOTH, enclInteger(0));
        for (TextField const& field : BALMOTH_TEXTS)
            addAttribute(field.key, enclText(""));
        addAttribute(KEY_BALMOTH_MODE, enclInteger(0));
        return;
    }
    addAttribute(KEY_BALMOTH, enclInteger(1));
    env::Trace::traceDebugFormat("%s - vendorSpecificLen: %u ", context, enclConfig.typeHdrOffset);
    addAttribute(KEY_BALMOTH_MODE, enclInteger(readField(&enclConfig, sizeof(enclConfig), BALMOTH_MODE_ROW)));
    RecordView const config = RecordView::of(enclConfig);
    for (TextField const& field : BALMOTH_TEXTS)
        addAttribute(field.key, enclText(fieldText(config, field)));
}

void Enclosure::fillKlx(char const* context, InternalController& controller, std::string const& vendor,
                        std::string const& product) {
    bool const klx = vendor == "KLX";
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
    const char* context;
    int listKey;
    int pgKey;
    int valKey;
    bool (*degraded)(long long pg, long long val);
    bool (*error)(long long pg, long long val);
};

constexpr RollupRule FAN_ROLLUP = {
    "Enclosure::getEnclosureFanStatus", Enclosure::KEY_FAN_STATUS, 29, 30,
    [](long long, long long val) { return val == 2 || val == 3; },
    [](long long, long long val) { return val == 4; }};

// Alarm: bits 25-26 of the raw status: 2 degraded, 1 error.
constexpr RollupRule ALARM_ROLLUP = {
    "Enclosure::getEnclosureAlarmstatus", Enclosure::KEY_ALARM_STATUS, 35, 36,
    [](long long pg, long long) { return ((pg & 0x06000000) >> 25) == 2; },
    [](long long pg, long long) { return ((pg & 0x06000000) >> 25) == 1; }};

constexpr RollupRule POWER_SUPPLY_ROLLUP = {
    "Enclosure::getEnclosurePowerSupplyStatus", Enclosure::KEY_PS_STATUS, 26, 27,
    [](long long pg, long long) { return (pg & (0x1000 | 0x2000)) != 0; },
    [](long long pg, long long) { return (pg & 0x2) != 0; }};

constexpr RollupRule TEMPERATURE_ROLLUP = {
    "Enclosure::getEnclosureTempratureSensorStatus", Enclosure::KEY_TEMP_STATUS, 32, 33,
    [](long long pg, long long) { return (pg & (0x80 | 0x20)) != 0; },
    [](long long pg, long long) { return (pg & (0x40 | 0x10)) != 0; }};

// Calls visit(tuple) for every element of `listKey` of every enclosure of the controller whose
// inventory object is given, enclosure by enclosure; visit returns false to leave the rest of
// that enclosure's list.
template <class Visit>
void forEachEnclosureElement(char const* context, RepositoryObject* controllerInventory, int listKey, Visit&& visit) {
    std::string const systemOid = controllerInventory->getValueAttributeStr(Controller::KEY_TOP_LEVEL_SYSTEM_OID);
    StringValue const value(systemOid.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> enclosures(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        value, Enclosure::KEY_SYSTEM_OID, typeid(Enclosure)));
    QVK_VERIFY(enclosures != nullptr, context, "enclosure list is NULL");
    for (RepositoryObject* object : *enclosures) {
        Enclosure* enclosure = dynamic_cast<Enclosure*>(object);
        QVK_VERIFY(enclosure != nullptr, context, "enclosure Object is NULL");
        CollectionAttribute* list = enclosure->getCollectionAttribute(listKey);
        if (list == nullptr)
            continue;
        fwk::dtype::CollectionIterator it = list->iterator();
        while (it.hasNext()) {
            TupleAttribute* element = it.nextTuple();
            if (element != nullptr && !visit(*element))
                break;
        }
    }
}

std::string rollUp(RollupRule const& rule, RepositoryObject* controllerInventory) {
    env::FunctionLogger fl(rule.context);
    std::string result = Enclosure::OPERATIONALSTATUS_OK;
    bool degraded = false;
    forEachEnclosureElement(fl.name(), controllerInventory, rule.listKey, [&](TupleAttribute const& element) {
        long long const pg = element.getIntValue(rule.pgKey);
        long long const val = element.getIntValue(rule.valKey);
        if (val == 1 && !degraded) {
            result = Enclosure::OPERATIONALSTATUS_OK;
        } else if (rule.degraded(pg, val)) {
            degraded = true;
        } else if (rule.error(pg, val)) {
            result = Enclosure::OPERATIONALSTATUS_ERROR;
            degraded = false;
            return false;
        }
        return true;
    });
    return degraded ? Enclosure::OPERATIONALSTATUS_DEGRADED : result;
}

} // namespace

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

std::string Enclosure::getEnclosureESMStatus(RepositoryObject* controllerInventory) {
    env::FunctionLogger fl("Enclosure::getEnclosureESMStatus");
    std::string result = OPERATIONALSTATUS_OK;
    bool critical = false;
    bool nonCritical = false;
    forEachEnclosureElement(fl.name(), controllerInventory, KEY_SIM_STATUS, [&](TupleAttribute const& element) {
        long long const val = element.getIntValue(39);  // enclstatSIMVal
        if (val == 2)
            critical = true;
        else if (val == 3)
            nonCritical = true;
        else if (val == 1)
            result = OPERATIONALSTATUS_OK;
        return true;
    });
    if (critical)
        return OPERATIONALSTATUS_ERROR;  // with or without a non-critical module
    if (nonCritical)
        return OPERATIONALSTATUS_DEGRADED;
    return result;
}

} // namespace vxk::dtype
