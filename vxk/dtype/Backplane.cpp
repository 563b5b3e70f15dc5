#include "vxk/dtype/Backplane.h"

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/UtilDtype.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/EnclosureSlots.h"
#include "vxk/dtype/RecordFields.h"
#include "vxk/dtype/RecordView.h"

namespace vxk::dtype {

using computl::Util;
using fwk::dtype::OID;
using fwk::dtype::TopLevelSystem;

// Row order as the class has always listed them; keys 9 (the connector index) and 11 (the slot
// numbers) have no row and key 10 a row but never a value.
AttributeNameEntry const Backplane::attributeNames[] = {
    {bpattr::DEVICE_ID, "deviceID"},
    {bpattr::PD_COUNT, "backplnPDCount"},
    {bpattr::DEVICE_IDS, "enclPDid"},
    {bpattr::VENDOR_SPECIFIC, "backplnconfigVendorSpecInfo"},
    {bpattr::CONFIG_MODE, "backplnConfigMode"},
    {bpattr::BACKPLANE_TYPE, "backplnconfigBackplaneType"},
    {bpattr::BACKPLANE_PART, "backplnconfigBackplanePart"},
    {bpattr::KERNEL_REVISION, "backplnconfigKernelRevNo"},
    {bpattr::FIRMWARE_VERSION, "backplnconfigApplicationFWVersion"},
    {bpattr::ATTRIB_COUNT, "attribCount"},
};
int const Backplane::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(Backplane::attributeNames) / sizeof(Backplane::attributeNames[0]) == 10,
              "the backplane's name table has 10 rows");

namespace {

constexpr FieldRow LEGACY_ENTRY_ROWS[] = {
    u16Field(Backplane::KEY_DEVICE_ID, offsetof(_QV_ENCL_INFO, enclDeviceId)),
    u8Field(Backplane::KEY_PD_COUNT, offsetof(_QV_ENCL_INFO, pdCount)),
    u8Field(Backplane::KEY_CONNECTOR_INDEX, offsetof(_QV_ENCL_INFO, connectorIndex)),
};

constexpr FieldRow EXT_ENTRY_ROWS[] = {
    u16Field(Backplane::KEY_DEVICE_ID, offsetof(_QV_ENCL_INFO_EXT, enclDeviceId)),
    u16Field(Backplane::KEY_PD_COUNT, offsetof(_QV_ENCL_INFO_EXT, pdCount)),
    u8Field(Backplane::KEY_CONNECTOR_INDEX, offsetof(_QV_ENCL_INFO_EXT, connectorIndex)),
};

// Texts that stay empty unless the product rule finds the maker's backplane.
constexpr int PRODUCT_TEXT_KEYS[] = {Backplane::KEY_BACKPLANE_TYPE, Backplane::KEY_KERNEL_REVISION,
                                     Backplane::KEY_FIRMWARE_VERSION, Backplane::KEY_BACKPLANE_PART};

// The maker's backplane keeps its strings in the vendor-specific bytes of the configuration page,
// which begin at record byte 64.
constexpr std::size_t VENDOR_BYTES_OFFSET = 64;
constexpr FieldRow CONFIG_MODE_ROW = u8Field(Backplane::KEY_CONFIG_MODE, VENDOR_BYTES_OFFSET);
constexpr TextField BACKPLANE_TEXTS[] = {
    {Backplane::KEY_BACKPLANE_TYPE, 65, 32, true},
    {Backplane::KEY_KERNEL_REVISION, 107, 4, false},
    {Backplane::KEY_FIRMWARE_VERSION, 111, 4, false},
    {Backplane::KEY_BACKPLANE_PART, 97, 9, false},
};

// Chip names that stand for themselves in key 2.
constexpr char const* CHIP_NAMES[] = {"SGPIO", "MG9072"};

// Product identifier: inquiry byte 16 of the device record, cut to 9 characters, blanks around it
// removed.
constexpr std::size_t PRODUCT_OFFSET = offsetof(_QV_PD_INFO, inquiryData) + 16;
constexpr std::size_t PRODUCT_LENGTH = 9;

fwk::dtype::StringValue* text(std::string const& value) { return Util::makeStringValue(value.c_str()); }

} // namespace

Backplane::Backplane(OID oid, TopLevelSystem* system, _BACKPLN_CONTAINER& container)
    : StorageComponent(oid, system) {
    initializeBackplane(container);
}

Backplane::Backplane(OID oid, TopLevelSystem* system, _BACKPLN_CONTAINER_EXT& container)
    : StorageComponent(oid, system) {
    initializeBackplaneExt(container);
}

Backplane::~Backplane() {}

void Backplane::initializeBackplane(_BACKPLN_CONTAINER& container) {
    env::FunctionLogger fl("Backplane::initializeBackplane");
    addFields(*this, container.enclInfo, LEGACY_ENTRY_ROWS);
    addSlotLists(*this, KEY_DEVICE_IDS, KEY_SLOT_NUMBERS, container.enclInfo);
    fillProductStrings(fl.name(), container.pdInfo, container.enclConfig);
}

void Backplane::initializeBackplaneExt(_BACKPLN_CONTAINER_EXT& container) {
    env::FunctionLogger fl("Backplane::initializeBackplaneExt");
    addFields(*this, container.enclInfo.info(), EXT_ENTRY_ROWS);
    addSlotLists(*this, KEY_DEVICE_IDS, KEY_SLOT_NUMBERS, container.enclInfo);
    fillProductStrings(fl.name(), container.pdInfo, container.enclConfig);
}

void Backplane::fillProductStrings(char const* context, _QV_PD_INFO const& pdInfo,
                                   _VK_ENCL_CONFIG_T const& enclConfig) {
    for (int key : PRODUCT_TEXT_KEYS)
        addAttribute(key, text(""));
    addAttribute(KEY_CONFIG_MODE, new fwk::dtype::IntegralValue(0));

    std::string const product =
        fwk::utl::UtilDtype::trimStr(RecordView::of(pdInfo).text(PRODUCT_OFFSET, PRODUCT_LENGTH));
    if (product == "BACKPLANE") {
        RecordView const config = RecordView::of(enclConfig);
        env::Trace::traceDebugFormat("%s - vendorSpecificLen: %u ", context, enclConfig.typeHdrOffset);
        // The length is the page's enclosure descriptor length minus 36, kept in a u32: a short
        // descriptor makes it negative (no bytes) and no length reaches past the record.
        int32_t const declared = static_cast<int32_t>(enclConfig.typeHdrOffset);
        std::size_t length = declared > 0 ? static_cast<std::size_t>(declared) : 0;
        uint8_t const* bytes = config.bytes(VENDOR_BYTES_OFFSET, length);
        addAttribute(KEY_VENDOR_SPECIFIC, Util::makeStringValue(bytes, static_cast<int>(length)));
        addFields(*this, enclConfig, {CONFIG_MODE_ROW});
        for (TextField const& field : BACKPLANE_TEXTS)
            addAttribute(field.key, text(fieldText(config, field)));
        return;
    }
    for (char const* chip : CHIP_NAMES) {
        if (product == chip) {
            addAttribute(KEY_VENDOR_SPECIFIC, text(chip));
            return;
        }
    }
    addAttribute(KEY_VENDOR_SPECIFIC, text(""));
}

} // namespace vxk::dtype
