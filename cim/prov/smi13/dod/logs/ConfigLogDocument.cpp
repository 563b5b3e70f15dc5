// The XML document of a configuration log record: one line, the declaration, then the
// CONTROLLER element with its children in a fixed order. Values are written as the record holds
// them: nothing is escaped (a "<" or "&" in a text stands as it is), bytes above 127 are copied
// unchanged.

#include "cim/prov/smi13/dod/logs/ConfigLogProvider.h"

#include "env/Trace.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace cim::prov::smi13::dod::logs {

namespace {

using DocRecord = ConfigLogProvider::Record;
using DocLdEntry = vxk::dtype::InternalController::_FW_CONFIGLOG_LD_DATA;
using DocPdEntry = vxk::dtype::InternalController::_FW_CONFIGLOG_PD_DATA;
using vxk::dtype::InternalController;

constexpr char XML_DECLARATION[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A text field up to its first zero byte, never past its end.
template <std::size_t N>
std::string docField(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
}
std::string docBytesText(const unsigned char* bytes, std::size_t size) {
    auto const* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, strnlen(text, size));
}

// At most `room` of a count field.
std::size_t boundedCount(unsigned long long count, std::size_t room) {
    return static_cast<std::size_t>(std::min<unsigned long long>(count, room));
}

// The family's parts of the document.
struct DocumentLayout {
    const char* name;  // the writer's name for its traces
    bool full;         // controller line: every element; otherwise the reduced document
};

void openElement(ConfigLogText& out, const char* element) { out.open(element); }
void closeElement(ConfigLogText& out, const char*) { out.close(); }

void writeImageElement(ConfigLogText& out, const InternalController::_FW_CONFIGLOG_IMAGE& image, const DocumentLayout& layout) {
    openElement(out, "IMAGE");
    ConfigLogProvider::writeStringXML(out, "NAME", docField(image.imageName));
    ConfigLogProvider::writeStringXML(out, "VERSION", docField(image.imageVersion));
    if (layout.full)  // the 16-byte date and the 16-byte time after it, read as one field
        ConfigLogProvider::writeStringXML(out, "BUILD_DATE", docField(image.imageBuildDate));
    closeElement(out, "IMAGE");
}

void writeLogicalDriveElement(ConfigLogText& out, const DocLdEntry& ld, const DocumentLayout& layout) {
    openElement(out, "LOGICAL_DRIVE");
    if (layout.full)
        ConfigLogProvider::writeStringXML(out, "NAME", docField(ld.name));
    ConfigLogProvider::writeNumberXML(out, "LUN", ld.lun);
    std::string const raid = docField(ld.raidLevel);
    env::Trace::traceDebugFormat("raid level = %s", raid.c_str());
    ConfigLogProvider::writeStringXML(out, "RAID", raid);
    ConfigLogProvider::writeNumberXML(out, "STRIPE", ld.stripeSize);
    ConfigLogProvider::writeNumberXML(out, "SIZE", ld.sizeMB);
    ConfigLogProvider::writeStringXML(out, "STATE", docField(ld.state));
    ConfigLogProvider::writeStringXML(out, "HOT_SPARE", docField(ld.hotSpare));
    if (layout.full) {
        std::size_t const policies = boundedCount(ld.cachePolicyCount, InternalController::CONFIGLOG_CACHE_TEXTS);
        if (policies == 0)
            ConfigLogProvider::writeStringXML(out, "CACHE_POLICY", std::string());
        for (std::size_t p = 0; p < policies; ++p)
            ConfigLogProvider::writeStringXML(out, "CACHE_POLICY", docField(ld.cachePolicy[p]));
    }
    ConfigLogProvider::writeNumberXML(out, "DISK_COUNT", ld.diskCount);
    closeElement(out, "LOGICAL_DRIVE");
}

void writePhysicalDriveElement(ConfigLogText& out, const DocPdEntry& pd) {
    openElement(out, "PHYSICAL_DRIVE");
    ConfigLogProvider::writeStringXML(out, "INQUIRY", ConfigLogProvider::PrintPDInquiryData(pd.inquiryData));
    ConfigLogProvider::writeStringXML(out, "VPD83",
                                      ConfigLogProvider::HexDump(pd.vpdPage83, static_cast<int>(sizeof pd.vpdPage83)));
    ConfigLogProvider::writeNumberXML(out, "ID", pd.deviceId);
    ConfigLogProvider::writeNumberXML(out, "SEQ", pd.seqNum);
    ConfigLogProvider::writeNumberXML(out, "ENCLOSURE_ID", pd.enclosureId);
    std::size_t const addresses = boundedCount(pd.sasAddressCount, InternalController::CONFIGLOG_SAS_ADDRESSES);
    if (addresses == 0)
        ConfigLogProvider::writeStringXML(out, "WWN", std::string());
    for (std::size_t a = 0; a < addresses; ++a)
        ConfigLogProvider::writeStringXML(out, "WWN", docField(pd.sasAddress[a]));
    ConfigLogProvider::writeStringXML(out, "LINK_SPEED", docField(pd.linkSpeed));
    ConfigLogProvider::writeStringXML(out, "INTERFACE", docField(pd.interfaceType));
    ConfigLogProvider::writeStringXML(out, "STATE", docField(pd.state));
    ConfigLogProvider::writeStringXML(out, "ARRAY", docField(pd.arrayText));
    // 512-byte blocks to MiB, rounded down, in unsigned 64-bit arithmetic.
    ConfigLogProvider::writeNumberXML(out, "RAW_SIZE", (pd.rawSize << 9) >> 20);
    closeElement(out, "PHYSICAL_DRIVE");
}

void writeConfigDocument(ConfigLogText& out, const DocRecord& r, const DocumentLayout& layout) {
    env::Trace::traceDebug(std::string("ConfigLogProvider::") + layout.name + " - enter", "", env::INTERNAL);
    out.append(XML_DECLARATION);
    openElement(out, "CONTROLLER");
    ConfigLogProvider::writeStringXML(out, "PRODUCT_NAME", docField(r.productName));
    ConfigLogProvider::writeStringXML(out, "SERIAL_NUMBER", docField(r.serialNumber));
    if (layout.full)
        ConfigLogProvider::writeNumberXML(out, "FLASH_SIZE", r.flashSize);
    ConfigLogProvider::writeNumberXML(out, "NVRAM_SIZE", r.nvramSize);
    if (layout.full) {
        ConfigLogProvider::writeNumberXML(out, "MEMORY_SIZE", r.memorySize);
        ConfigLogProvider::writeStringXML(out, "PATROL_READ_STATE", docField(r.patrolReadState));
        ConfigLogProvider::writeStringXML(out, "PATROL_READ_CONFIG", docField(r.patrolReadConfig));
        ConfigLogProvider::writeNumberXML(out, "PATROL_READ_RATE", r.patrolReadRate);
        ConfigLogProvider::writeStringXML(out, "RECONSTRUCTION_STATE", docField(r.reconstructionState));
        ConfigLogProvider::writeNumberXML(out, "RECONSTRUCTION_RATE", r.reconstructionRate);
    }
    std::size_t const images = boundedCount(r.imageCount, InternalController::CONFIGLOG_IMAGES);
    for (std::size_t i = 0; i < images; ++i)
        writeImageElement(out, r.images[i], layout);
    ConfigLogProvider::writeNumberXML(out, "CTRL_STATE", r.ctrlState);
    if (layout.full) {
        ConfigLogProvider::writeStringXML(out, "BATTERY_STATUS", docField(r.batteryStatus));
        ConfigLogProvider::writeNumberXML(out, "BATTERY_TEMP", r.batteryTemp);
    }
    ConfigLogProvider::writeNumberXML(out, "PD_COUNT", r.pdCount);
    ConfigLogProvider::writeNumberXML(out, "PD_FAILED", r.pdFailed);
    ConfigLogProvider::writeNumberXML(out, "PD_PREDICTED_FAULURE", r.pdPredictedFailure);
    ConfigLogProvider::writeNumberXML(out, "LD_COUNT", r.ldCount);
    ConfigLogProvider::writeNumberXML(out, "LD_DEGRADED", r.ldDegraded);
    ConfigLogProvider::writeNumberXML(out, "LD_OFFLINE", r.ldOffline);
    std::size_t const lds = boundedCount(r.ldCount, InternalController::CONFIGLOG_MAX_LDS);
    for (std::size_t i = 0; i < lds; ++i)
        writeLogicalDriveElement(out, r.ldData[i], layout);
    std::size_t const pds = boundedCount(r.pdCount, InternalController::CONFIGLOG_MAX_PDS);
    for (std::size_t i = 0; i < pds; ++i)
        writePhysicalDriveElement(out, r.pdData[i]);
    closeElement(out, "CONTROLLER");
    env::Trace::traceDebug(std::string("ConfigLogProvider::") + layout.name + " - exit", "", env::INTERNAL);
}

} // namespace

void ConfigLogText::append(const std::string& piece) { appendElement(nullptr, piece); }

bool ConfigLogText::fits(std::size_t size) {
    if (m_Cut)
        return false;
    if (size <= m_Room - m_Text.size() - m_Closing)
        return true;
    m_Cut = true;
    for (auto open = m_Open.rbegin(); open != m_Open.rend(); ++open)
        m_Text.append("</").append(*open).append(">");
    m_Open.clear();
    m_Closing = 0;
    return false;
}

void ConfigLogText::open(const char* name) {
    std::size_t const nameLength = std::strlen(name);
    if (!fits(2 * nameLength + 5))
        return;
    m_Text.append("<").append(name, nameLength).append(">");
    m_Open.emplace_back(name, nameLength);
    m_Closing += nameLength + 3;
}

void ConfigLogText::close() {
    if (m_Cut || m_Open.empty())
        return;
    m_Closing -= m_Open.back().size() + 3;
    m_Text.append("</").append(m_Open.back()).append(">");
    m_Open.pop_back();
}

void ConfigLogText::appendElement(const char* name, const std::string& text) {
    std::size_t const nameLength = name != nullptr ? std::strlen(name) : 0;
    std::size_t const size = text.size() + (name != nullptr ? 2 * nameLength + 5 : 0);
    if (!fits(size))
        return;
    if (name == nullptr) {
        m_Text += text;
        return;
    }
    m_Text.append("<").append(name, nameLength).append(">").append(text);
    m_Text.append("</").append(name, nameLength).append(">");
}

void ConfigLogProvider::writeStringXML(ConfigLogText& out, const char* name, const std::string& text) {
    out.appendElement(name, text);
}

void ConfigLogProvider::writeNumberXML(ConfigLogText& out, const char* name, unsigned long long value) {
    writeStringXML(out, name, std::to_string(value));
}

void ConfigLogProvider::writeConfigLogQVXML(ConfigLogText& out, const Record& record) {
    writeConfigDocument(out, record, DocumentLayout{"writeConfigLogQVXML", true});
}

void ConfigLogProvider::writeConfigLogRombControllerXML(ConfigLogText& out, const Record& record) {
    writeConfigDocument(out, record, DocumentLayout{"writeConfigLogRombControllerXML", false});
}

std::string ConfigLogProvider::PrintPDInquiryData(const unsigned char* inquiry) {
    // Fields of the standard INQUIRY data: offset and length.
    struct Field {
        const char* label;
        std::size_t offset;
        std::size_t length;
    };
    static Field const FIELDS[] = {{"Vendor ID", 8, 8},
                                   {"Product ID", 16, 16},
                                   {"Product Revision Level", 32, 4},
                                   {"Vendor Specific Info", 36, 32}};
    std::string text;
    for (Field const& f : FIELDS) {
        if (!text.empty())
            text += ", ";
        text += std::string(f.label) + ": " + docBytesText(inquiry + f.offset, f.length);
    }
    return text;
}

std::string ConfigLogProvider::HexDump(const unsigned char* data, int length) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    if (data == nullptr || length <= 0)
        return text;
    text.reserve(static_cast<std::size_t>(length) * 4);
    for (int i = 0; i < length; ++i) {
        text += DIGITS[data[i] >> 4];
        text += DIGITS[data[i] & 0x0F];
        text += "  ";
    }
    return text;
}

} // namespace cim::prov::smi13::dod::logs
