// Enclosure commands (class 8): the enclosure's SES pages read and written through the SCSI
// pass-through (Configuration 01h, Enclosure Status/Control 02h, Threshold In/Out 05h), and
// the firmware's locate command.
#include <new>
#include <vector>

#include "cardlib/commands/CmdEnclosure.h"
#include "cardlib/commands/CmdUtil.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/transport/Passthru.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr uint16_t SES_TIMEOUT_SECONDS = 180;
constexpr uint8_t SEND_DIAG_PAGE_FORMAT = 0x10;

constexpr uint8_t PAGE_CONFIGURATION = 0x01;
constexpr uint8_t PAGE_STATUS_CONTROL = 0x02;
constexpr uint8_t PAGE_THRESHOLD = 0x05;

constexpr uint8_t ELEM_DEVICE_SLOT = 0x01;
constexpr uint8_t ELEM_POWER_SUPPLY = 0x02;
constexpr uint8_t ELEM_COOLING = 0x03;
constexpr uint8_t ELEM_TEMPERATURE = 0x04;
constexpr uint8_t ELEM_ALARM = 0x06;
constexpr uint8_t ELEM_SES_CONTROLLER = 0x07;
constexpr uint8_t ELEM_KEYPAD = 0x0D;
constexpr uint8_t ELEM_VOLTAGE = 0x12;
constexpr uint8_t ELEM_CURRENT = 0x13;
constexpr uint8_t ELEM_ARRAY_DEVICE_SLOT = 0x17;
constexpr uint8_t ELEM_LAST = 0x19;

// Record offsets of _VK_ENCL_CONFIG_T.
constexpr size_t EC_TYPE_HDR_OFFSET = 4;
constexpr size_t EC_TYPE_HDR_LENGTH = 8;
constexpr size_t EC_TYPE_TEXT_LENGTH = 12;
constexpr size_t EC_PAGE_CODE = ENCL_CONFIG_PAGE + 0;
constexpr size_t EC_NUM_TYPE_HDRS = ENCL_CONFIG_PAGE + 10;
constexpr size_t EC_ENCL_DESC_LENGTH = ENCL_CONFIG_PAGE + 11;
constexpr size_t EC_TYPE_HDRS = 64;  // where the headers start when the descriptor is 36 bytes
constexpr uint32_t SES_STD_ENCL_DESC_LENGTH = 36;

// One type descriptor header of the Configuration page.
struct TypeHeader {
    uint8_t type;
    uint8_t possible;
};

// The type descriptor headers of a _VK_ENCL_CONFIG_T record, read from where its header says
// and never beyond the record's 1024 bytes.
std::vector<TypeHeader> typeHeaders(const uint8_t* config) {
    std::vector<TypeHeader> headers;
    const size_t start = EC_TYPE_HDRS + qvLe32(config, EC_TYPE_HDR_OFFSET);
    const size_t count = qvLe32(config, EC_TYPE_HDR_LENGTH) / 4;
    for (size_t i = 0; i < count && start + 4 * i + 4 <= VK_ENCL_CONFIG_SIZE; ++i) {
        headers.push_back({config[start + 4 * i], config[start + 4 * i + 1]});
    }
    return headers;
}

// Reads the Configuration page into `config`, logging a failure with the caller's name.
uint32_t readConfig(uint32_t ctrlId, uint16_t deviceId, uint8_t* config) {
    return FireEnclConfig(ctrlId, deviceId, config);
}

uint32_t readPage(uint32_t ctrlId, uint16_t deviceId, uint8_t pageCode, uint32_t length, uint8_t* page,
                  const char* who) {
    const uint32_t status = GetEnclosurePages(ctrlId, deviceId, pageCode, length, page);
    if (status != 0) {
        DebugLog("%s: Receive Diagnostic for page code %d failed!!! Encl Dev Id %d, rval 0x%X", who, pageCode,
                 deviceId, status);
    }
    return status;
}

// The length of a page to send: its page length (bytes 2-3, big-endian) plus the 4-byte page
// header, never more than the buffer that holds it.
uint32_t sendLength(const uint8_t* page, uint32_t bufferSize) {
    const uint32_t length = ((uint32_t{page[2]} << 8) | page[3]) + 4;
    return length < bufferSize ? length : bufferSize;
}

// One element status entry: the four status bytes as they stand in the page, and the status code.
void putEntry(uint8_t* entry, const uint8_t* element) {
    qvSetLe32(entry, 0, qvLe32(element, 0));
    qvSetLe32(entry, 4, element[0] & 0x0F);
}

const char* typeName(uint8_t type) {
    switch (type) {
        case ELEM_POWER_SUPPLY: return "ps";
        case ELEM_COOLING: return "fan";
        case ELEM_TEMPERATURE: return "temp sensor";
        case ELEM_ALARM: return "alarm";
        case ELEM_SES_CONTROLLER: return "sim";
        case ELEM_ARRAY_DEVICE_SLOT: return "array device slot";
        default: return "device slot";
    }
}

// Fills `count` entries of one element type from `page` (`pageBytes` read) at `entries`. Stops
// at the first element whose descriptor offset is 0 or lies outside what was read.
void fillType(const uint8_t* config, const uint8_t* page, size_t pageBytes, uint8_t type, uint32_t count,
              uint8_t* entries, const char* who) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t off = SESEnclGetElemOffset(config, type, i);
        if (off == 0) {
            DebugLog("%s: SESEnclGetElemOffset returned 0 for %s %d!!!", who, typeName(type), i);
            return;
        }
        if (off + 4 > pageBytes) {
            DebugLog("%s: element offset %u of %s %d is beyond the page read", who, off, typeName(type), i);
            return;
        }
        putEntry(entries + 8 * i, page + off);
    }
}

uint32_t checkedAlloc(std::vector<uint8_t>& buffer, size_t size, const char* who) {
    try {
        buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        DebugLog("%s: Memory Alloc Failed", who);
        return VK_ERR_OUT_OF_MEMORY;
    }
    return 0;
}

}  // namespace

uint32_t GetEnclosurePages(uint32_t ctrlId, uint16_t deviceId, uint8_t pageCode, uint32_t length, uint8_t* buffer) {
    std::vector<uint8_t> request;
    if (checkedAlloc(request, sizeof(_VK_SCSI_PASSTHRU_T) + length, "GetEnclosurePages ") != 0) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    auto* scsi = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(request.data());
    scsi->target = deviceId;
    scsi->targetType = VK_SCSI_TARGET_PD;
    scsi->direction = VK_DIR_FROM_DEVICE;
    scsi->timeout = SES_TIMEOUT_SECONDS;
    scsi->cdbLength = 6;
    const uint8_t cdb[6] = {SCSI_RECEIVE_DIAGNOSTIC, static_cast<uint8_t>(pageCode != 0 ? 1 : 0), pageCode,
                            static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0};
    std::memcpy(scsi->cdb, cdb, sizeof cdb);
    scsi->dataSize = length;
    const uint32_t status = SendDCDB(ctrlId, scsi);
    if (status == 0) {
        const uint32_t got = scsi->dataSize < length ? scsi->dataSize : length;
        std::memcpy(buffer, request.data() + sizeof(_VK_SCSI_PASSTHRU_T), got);
    }
    return status;
}

uint32_t SetEnclosurePages(uint32_t ctrlId, uint16_t deviceId, uint32_t length, const uint8_t* page) {
    std::vector<uint8_t> request;
    if (checkedAlloc(request, sizeof(_VK_SCSI_PASSTHRU_T) + length, "SetEnclosurePages ") != 0) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    auto* scsi = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(request.data());
    scsi->target = deviceId;
    scsi->targetType = VK_SCSI_TARGET_PD;
    scsi->direction = VK_DIR_TO_DEVICE;
    scsi->timeout = SES_TIMEOUT_SECONDS;
    scsi->cdbLength = 6;
    const uint8_t cdb[6] = {SCSI_SEND_DIAGNOSTIC, SEND_DIAG_PAGE_FORMAT, 0, static_cast<uint8_t>(length >> 8),
                            static_cast<uint8_t>(length), 0};
    std::memcpy(scsi->cdb, cdb, sizeof cdb);
    scsi->dataSize = length;
    std::memcpy(request.data() + sizeof(_VK_SCSI_PASSTHRU_T), page, length);
    return SendDCDB(ctrlId, scsi);
}

void FillEnclConfigHeader(uint8_t* config) {
    qvSetLe32(config, 0, qvLe16(config, ENCL_CONFIG_PAGE + 2) + 19u);
    // The type descriptor headers follow the enclosure descriptor (4 + its length bytes from
    // page byte 8). A descriptor shorter than the standard 36 bytes is taken as 36, so the
    // offset never goes negative; one longer than the record leaves no room for headers.
    const uint32_t descLength = config[EC_ENCL_DESC_LENGTH];
    uint32_t hdrOffset = descLength > SES_STD_ENCL_DESC_LENGTH ? descLength - SES_STD_ENCL_DESC_LENGTH : 0;
    if (hdrOffset > VK_ENCL_CONFIG_SIZE - EC_TYPE_HDRS) hdrOffset = VK_ENCL_CONFIG_SIZE - EC_TYPE_HDRS;
    qvSetLe32(config, EC_TYPE_HDR_OFFSET, hdrOffset);
    const size_t start = EC_TYPE_HDRS + hdrOffset;
    const size_t room = (VK_ENCL_CONFIG_SIZE - start) / 4;
    const size_t headers = config[EC_NUM_TYPE_HDRS] < room ? config[EC_NUM_TYPE_HDRS] : room;
    qvSetLe32(config, EC_TYPE_HDR_LENGTH, static_cast<uint32_t>(4 * headers));
    uint32_t textLength = 0;
    for (size_t i = 0; i < headers; ++i) textLength += config[start + 4 * i + 3];
    qvSetLe32(config, EC_TYPE_TEXT_LENGTH, textLength);
}

uint32_t FireEnclConfig(uint32_t ctrlId, uint16_t deviceId, uint8_t* config) {
    std::memset(config, 0, VK_ENCL_CONFIG_SIZE);
    const uint32_t status =
        GetEnclosurePages(ctrlId, deviceId, PAGE_CONFIGURATION, VK_ENCL_CONFIG_PAGE_SIZE, config + ENCL_CONFIG_PAGE);
    if (status != 0) {
        DebugLog("GetEnclConfig: Receive Diagnostic for page code %d failed!!! Encl Dev Id %d, rval 0x%X",
                 PAGE_CONFIGURATION, deviceId, status);
        return status;
    }
    FillEnclConfigHeader(config);
    return 0;
}

uint16_t SESEnclGetElemOffset(const uint8_t* config, uint8_t elementType, uint32_t index) {
    if (config[EC_PAGE_CODE] != PAGE_CONFIGURATION) {
        DebugLog("SESEnclGetElemOffset: Unknown page code PgCode = 0x%X", config[EC_PAGE_CODE]);
        return 0;
    }
    uint32_t passed = 0;
    uint32_t elements = 0;
    for (const TypeHeader& h : typeHeaders(config)) {
        if (h.type == elementType) {
            const uint32_t off = 8 + 4 * (passed + 1 + elements + index);
            return off <= 0xFFFF ? static_cast<uint16_t>(off) : 0;
        }
        ++passed;
        elements += h.possible;
    }
    DebugLog("SESEnclGetElemOffset: Could not find Element type element type %d", elementType);
    return 0;
}

uint32_t GetEnclStatusFunc(uint32_t ctrlId, uint16_t deviceId, uint32_t bufferSize, uint8_t* record) {
    uint8_t config[VK_ENCL_CONFIG_SIZE];
    uint32_t status = readConfig(ctrlId, deviceId, config);
    if (status != 0) return status;
    bool deviceSlots = false;
    bool arraySlots = false;
    for (const TypeHeader& h : typeHeaders(config)) {
        switch (h.type) {
            case ELEM_DEVICE_SLOT: qvSetLe32(record, 4, h.possible); deviceSlots = true; break;
            case ELEM_ARRAY_DEVICE_SLOT: qvSetLe32(record, 4, h.possible); arraySlots = true; break;
            case ELEM_POWER_SUPPLY: qvSetLe32(record, 8, h.possible); break;
            case ELEM_COOLING: qvSetLe32(record, 12, h.possible); break;
            case ELEM_TEMPERATURE: qvSetLe32(record, 16, h.possible); break;
            case ELEM_ALARM: qvSetLe32(record, 20, h.possible); break;
            case ELEM_SES_CONTROLLER: qvSetLe32(record, 24, h.possible); break;
            default: DebugLog("GetEnclStatusFunc: Unknown SES element type %d", h.type); break;
        }
    }
    if (deviceSlots && arraySlots) {
        DebugLog("GetEnclStatusFunc: Both Array Device and Device Elements were found!! One will override the "
                 "other depending upon occurrence in config struct");
    }
    uint32_t counts[6];
    uint64_t sum = 0;
    for (int i = 0; i < 6; ++i) {
        counts[i] = qvLe32(record, 4 + 4 * i);
        sum += counts[i];
    }
    const uint64_t size = VK_ENCL_STATUS_HDR_SIZE + 8 * sum;
    qvSetLe32(record, 0, size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size));
    if (size > bufferSize) return 0;  // the caller learns the size and asks again

    std::vector<uint8_t> page;
    if (checkedAlloc(page, VK_ENCL_STATUS_SIZE, "GetEnclStatusFunc") != 0) return VK_ERR_OUT_OF_MEMORY;
    status = readPage(ctrlId, deviceId, PAGE_STATUS_CONTROL, VK_ENCL_STATUS_SIZE, page.data(), "GetEnclStatusFunc");
    if (status != 0) return status;

    uint8_t* entries = record + VK_ENCL_STATUS_HDR_SIZE;
    const uint8_t order[5] = {ELEM_POWER_SUPPLY, ELEM_COOLING, ELEM_TEMPERATURE, ELEM_ALARM, ELEM_SES_CONTROLLER};
    size_t position = counts[0];
    for (int i = 0; i < 5; ++i) {
        fillType(config, page.data(), page.size(), order[i], counts[i + 1], entries + 8 * position, "FillEnclStatus");
        position += counts[i + 1];
    }
    // Array device slots first, then device slots into the same positions: device slots win.
    fillType(config, page.data(), page.size(), ELEM_ARRAY_DEVICE_SLOT, counts[0], entries, "FillEnclStatus");
    fillType(config, page.data(), page.size(), ELEM_DEVICE_SLOT, counts[0], entries, "FillEnclStatus");
    return 0;
}

uint32_t GetEnclStatusExFunc(uint32_t ctrlId, uint16_t deviceId, uint32_t bufferSize, uint8_t* record) {
    uint8_t config[VK_ENCL_CONFIG_SIZE];
    uint32_t status = readConfig(ctrlId, deviceId, config);
    if (status != 0) return status;
    bool deviceSlots = false;
    bool arraySlots = false;
    for (const TypeHeader& h : typeHeaders(config)) {
        if (h.type == 0 || h.type > ELEM_LAST) {
            DebugLog("GetEnclStatusExFunc: Unknown SES element type %d", h.type);
            continue;
        }
        record[5 + h.type] = h.possible;
        deviceSlots = deviceSlots || h.type == ELEM_DEVICE_SLOT;
        arraySlots = arraySlots || h.type == ELEM_ARRAY_DEVICE_SLOT;
    }
    if (deviceSlots && arraySlots) {
        DebugLog("GetEnclStatusExFunc: Both Array Device and Device Elements were found!! One will override the "
                 "other depending upon occurrence in config struct");
    }
    uint32_t sum = 0;
    for (uint8_t t = 1; t <= ELEM_LAST; ++t) sum += record[5 + t];
    const uint32_t size = static_cast<uint32_t>(ENCL_STATUS_EX_HDR + 8 * sum);
    qvSetLe32(record, 0, size);
    if (size > bufferSize) return 0;

    std::vector<uint8_t> page;
    if (checkedAlloc(page, ENCL_STATUS_EX_PAGE_SIZE, "GetEnclStatusExFunc") != 0) return VK_ERR_OUT_OF_MEMORY;
    status = readPage(ctrlId, deviceId, PAGE_STATUS_CONTROL, ENCL_STATUS_EX_PAGE_SIZE, page.data(),
                      "GetEnclStatusExFunc");
    if (status != 0) return status;

    uint8_t* entries = record + ENCL_STATUS_EX_HDR;
    size_t position = 0;
    for (uint8_t t = 1; t <= ELEM_LAST; ++t) {
        const uint32_t count = record[5 + t];
        const bool filled = (t >= ELEM_POWER_SUPPLY && t <= ELEM_KEYPAD) || t == ELEM_VOLTAGE || t == ELEM_DEVICE_SLOT;
        if (filled) fillType(config, page.data(), page.size(), t, count, entries + 8 * position, "FillEnclStatusEx");
        if (t == ELEM_VOLTAGE) {
            // The sensor's voltage (status bytes 2-3, big-endian in the page) as a little-endian
            // value in the upper half of the raw status.
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t off = SESEnclGetElemOffset(config, t, i);
                if (off == 0 || off + 4 > page.size()) break;
                uint8_t* e = entries + 8 * (position + i);
                const uint16_t volts = static_cast<uint16_t>((page[off + 2] << 8) | page[off + 3]);
                qvSetLe16(e, 2, volts);
            }
        }
        position += count;
    }
    return 0;
}

uint32_t GetEnclConfig(_VK_LIB_CMD_PARAM_T* p) {
    uint8_t config[VK_ENCL_CONFIG_SIZE];
    const uint32_t status = FireEnclConfig(p->ctrlId, p->devRef.encl.enclDeviceId, config);
    if (status != 0) return status;
    std::memcpy(p->pData, config, p->dataSize >= VK_ENCL_CONFIG_SIZE ? VK_ENCL_CONFIG_SIZE : 16);
    return 0;
}

uint32_t GetEnclStatus(_VK_LIB_CMD_PARAM_T* p) {
    const uint32_t status = GetEnclStatusFunc(p->ctrlId, p->devRef.encl.enclDeviceId, p->dataSize, packetData(p));
    if (status == 0) p->dataSize = qvLe32(packetData(p), 0);
    return status;
}

uint32_t GetEnclStatusEx(_VK_LIB_CMD_PARAM_T* p) {
    // The counts sit at bytes 6-30 of the extended header: a buffer shorter than the header
    // still receives them, so it is checked against the header before anything is written.
    if (p->dataSize < ENCL_STATUS_EX_HDR) {
        uint8_t header[ENCL_STATUS_EX_HDR] = {};
        std::memcpy(header, p->pData, p->dataSize);
        const uint32_t status = GetEnclStatusExFunc(p->ctrlId, p->devRef.encl.enclDeviceId, p->dataSize, header);
        std::memcpy(p->pData, header, p->dataSize);
        if (status == 0) p->dataSize = qvLe32(header, 0);
        return status;
    }
    const uint32_t status = GetEnclStatusExFunc(p->ctrlId, p->devRef.encl.enclDeviceId, p->dataSize, packetData(p));
    if (status == 0) p->dataSize = qvLe32(packetData(p), 0);
    return status;
}

uint32_t LocateEncl(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_ENCL_LOCATE, DIR_NONE, nullptr, 0, Mbox().u16(0, p->devRef.encl.enclDeviceId));
}

uint32_t GetEnclElement(_VK_LIB_CMD_PARAM_T* p) {
    const uint8_t type = paramByte(p, 0);
    const uint8_t index = paramByte(p, 1);
    const uint16_t devId = p->devRef.encl.enclDeviceId;
    if (type != ELEM_TEMPERATURE && type != ELEM_VOLTAGE && type != ELEM_CURRENT) {
        DebugLog("GetEnclElement: invalid element type %d", type);
        return VK_ERR_INVALID_PARAM;
    }
    uint8_t config[VK_ENCL_CONFIG_SIZE];
    uint32_t status = readConfig(p->ctrlId, devId, config);
    if (status != 0) return status;
    uint32_t count = 0;
    for (const TypeHeader& h : typeHeaders(config)) {
        if (h.type == type) {
            count = h.possible;
            break;
        }
    }
    std::vector<uint8_t> page;
    if (checkedAlloc(page, VK_ENCL_STATUS_SIZE, "GetEnclElement") != 0) return VK_ERR_OUT_OF_MEMORY;
    status = readPage(p->ctrlId, devId, PAGE_THRESHOLD, VK_ENCL_STATUS_SIZE, page.data(), "GetEnclElement");
    if (status != 0) return status;
    if (index >= count) return VK_ERR_INVALID_PARAM;
    const uint32_t off = SESEnclGetElemOffset(config, type, index);
    if (off == 0 || off + 4 > page.size()) {
        DebugLog("GetEnclElement: SESEnclGetElemOffset returned 0!!! Encl Dev Id %d, element index %d", devId, index);
        return 0;
    }
    uint8_t* out = packetData(p);
    out[0] = page[off + 1];  // high warning
    out[1] = page[off + 2];  // low warning
    out[2] = page[off + 0];  // high critical
    out[3] = page[off + 3];  // low critical
    return 0;
}

uint32_t SetEnclElement(_VK_LIB_CMD_PARAM_T* p) {
    const uint8_t type = paramByte(p, 0);
    const uint8_t index = paramByte(p, 1);
    const uint16_t devId = p->devRef.encl.enclDeviceId;
    if (type != ELEM_TEMPERATURE) {
        DebugLog("SetEnclElement: invalid element type %d", type);
        return VK_ERR_INVALID_PARAM;
    }
    uint8_t config[VK_ENCL_CONFIG_SIZE];
    uint32_t status = readConfig(p->ctrlId, devId, config);
    if (status != 0) return status;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    if (checkedAlloc(in, VK_ENCL_STATUS_SIZE, "SetEnclElement") != 0 ||
        checkedAlloc(out, VK_ENCL_STATUS_SIZE, "SetEnclElement") != 0) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    status = readPage(p->ctrlId, devId, PAGE_THRESHOLD, VK_ENCL_STATUS_SIZE, in.data(), "SetEnclElement");
    if (status != 0) return status;
    const uint32_t off = SESEnclGetElemOffset(config, ELEM_TEMPERATURE, 0);
    if (off == 0 || off + 4 > in.size()) {
        DebugLog("SetEnclElement: SESEnclGetElemOffset returned 0!!! Encl Dev Id %d, element index %d", devId, index);
        return VK_ERR_INVALID_PARAM;
    }
    const uint8_t* data = packetData(p);
    const uint8_t newHighWarning = data[0];
    const uint8_t newLowWarning = data[1];
    const uint8_t highCritical = in[off];
    const uint8_t lowCritical = in[off + 3];
    if (!(newHighWarning < highCritical && newLowWarning > lowCritical)) {
        DebugLog("SetEnclElement: Temperature values are not within permissible limits!!!\n Encl Dev Id %d, element "
                 "index %d High Critical Temp %d, Low Critical %d, High Warning %d, Low Warning %d\n",
                 devId, index, highCritical, lowCritical, newHighWarning, newLowWarning);
        return VK_ERR_INVALID_PARAM;
    }
    std::memcpy(out.data(), in.data(), 8);
    out[0] = PAGE_THRESHOLD;
    out[1] = 0;
    out[off - 4] = highCritical;
    out[off - 3] = newHighWarning;
    out[off - 2] = newLowWarning;
    out[off - 1] = lowCritical;
    status = SetEnclosurePages(p->ctrlId, devId, sendLength(out.data(), VK_ENCL_STATUS_SIZE), out.data());
    if (status == 0) {
        DebugLog("SetEnclElement: Send Threshold out succeeded. page code %d, Encl Dev Id %d, element index %d, "
                 "rval 0x%X",
                 PAGE_THRESHOLD, devId, index, status);
    } else {
        DebugLog("SetEnclElement: Send Threshold out failed!!! page code %d, Encl Dev Id %d, rval 0x%X",
                 PAGE_THRESHOLD, devId, status);
    }
    return status;
}

uint32_t ShutdownEncl(_VK_LIB_CMD_PARAM_T* p) {
    const uint16_t devId = p->devRef.encl.enclDeviceId;
    uint8_t config[VK_ENCL_CONFIG_SIZE];
    uint32_t status = readConfig(p->ctrlId, devId, config);
    if (status != 0) return status;
    const uint32_t off = SESEnclGetElemOffset(config, ELEM_POWER_SUPPLY, 0);
    if (off == 0 || off + 4 > VK_ENCL_STATUS_SIZE) {
        DebugLog("ShutdownEncl: SESEnclGetElemOffset returned 0!!! Encl Dev Id %d, rval 0x%X", devId,
                 VK_ERR_INVALID_PARAM);
        return VK_ERR_INVALID_PARAM;
    }
    std::vector<uint8_t> page;
    if (checkedAlloc(page, VK_ENCL_STATUS_SIZE, "ShutdownEncl") != 0) return VK_ERR_OUT_OF_MEMORY;
    status = readPage(p->ctrlId, devId, PAGE_STATUS_CONTROL, VK_ENCL_STATUS_SIZE, page.data(), "ShutdownEncl");
    if (status != 0) return status;
    const uint8_t lengthHigh = page[2];
    const uint8_t lengthLow = page[3];
    std::fill(page.begin(), page.end(), 0);
    page[0] = PAGE_STATUS_CONTROL;
    page[2] = lengthHigh;
    page[3] = lengthLow;
    page[off - 4] = 0x80;  // select; request-on (bit 4 of byte 3) stays clear
    status = SetEnclosurePages(p->ctrlId, devId, sendLength(page.data(), VK_ENCL_STATUS_SIZE), page.data());
    if (status != 0) {
        DebugLog("ShutdownEncl: Send Diagnostic for page code %d failed!!! Encl Dev Id %d, rval 0x%X",
                 PAGE_STATUS_CONTROL, devId, status);
    }
    return status;
}

}  // namespace __QVK_VELTOLIB__
