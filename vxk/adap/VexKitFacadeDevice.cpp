// Enclosure reads, SCSI pass-through reads of drives and enclosures, and the drive reads the
// storage objects make while they fill themselves.

#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkStatus.h"
#include "vxk/adap/VexKitFacade.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexkitAdapterConstants.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_BUFFER_TOO_SMALL;
using __QVK_VELTOLIB__::VK_ERR_INVALID_CTRL;
using __QVK_VELTOLIB__::VK_ERR_INVALID_PARAM;
using __QVK_VELTOLIB__::VK_ERR_OUT_OF_MEMORY;

namespace {

// Status of a SCSI command that failed.
constexpr uint32_t SCSI_FAILED = 45;

// One pass-through request: the 64-byte header and `dataSize` bytes behind it, zeroed.
class ScsiRequest {
public:
    // Builds the request in a single zeroed block, with the header and the data area back to back.
    // The defaults suit a read; a caller that writes or moves no data passes its own direction, as
    // setBalmothStringOutAssetTagPage does with 1 and runDriveSelfCheck with 0. Where the CDB
    // carries an allocation length, it and dataSize are kept in step by hand: 96 bytes go with the
    // 0x60 in an INQUIRY.
    ScsiRequest(uint16_t deviceId, std::initializer_list<uint8_t> cdb, uint32_t dataSize, uint8_t direction = 2,
                uint16_t timeout = 6)
        : m_bytes(sizeof(_VK_SCSI_PASSTHRU_T) + dataSize, 0) {
        _VK_SCSI_PASSTHRU_T* h = header();
        h->target = deviceId;
        h->targetType = VK_SCSI_TARGET_PD;
        h->direction = direction;
        h->timeout = timeout;
        // A CDB longer than VK_SCSI_MAX_CDB is cut, and the copy below uses the clamped length, so
        // it cannot run past that limit.
        h->cdbLength = static_cast<uint8_t>(cdb.size() < VK_SCSI_MAX_CDB ? cdb.size() : VK_SCSI_MAX_CDB);
        std::copy(cdb.begin(), cdb.begin() + h->cdbLength, h->cdb);
        h->dataSize = dataSize;
    }
    // The pointer stays valid for the object's life because m_bytes is not resized after
    // construction.
    _VK_SCSI_PASSTHRU_T* header() { return reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(m_bytes.data()); }
    // With a dataSize of 0 this points just past the block and must not be read.
    uint8_t const* data() const { return m_bytes.data() + sizeof(_VK_SCSI_PASSTHRU_T); }
    // Bytes returned, bounded by the data area.
    uint32_t returned() {
        // After send, the header's dataSize may differ from the size asked for, so the bound comes
        // from the allocation: with 96 bytes allocated, a reported 40 gives 40 and a reported 200
        // gives 96.
        uint32_t const room = static_cast<uint32_t>(m_bytes.size() - sizeof(_VK_SCSI_PASSTHRU_T));
        return header()->dataSize < room ? header()->dataSize : room;
    }
    // The answer, the SCSI status and the sense bytes are read back from this same block, so the
    // object must outlive every use of data(). The return value does not cover scsiStatus in the
    // header, which has to be looked at separately; scsiOutcome does that.
    uint32_t send(VexKitFacade& facade, uint32_t ctrlId, uint16_t deviceId) {
        _VK_SCSI_PASSTHRU_T* request = header();
        return facade.fireSCSIPassthru(ctrlId, request, deviceId);
    }

private:
    std::vector<uint8_t> m_bytes;
};

// The status conventions: a pass-through that went through but whose SCSI status is not 0 is a
// failed SCSI command; a CHECK CONDITION the library reported traces its sense key.
uint32_t scsiOutcome(uint32_t status, ScsiRequest& request, char const* loggerName) {
    // A status of 0 with scsiStatus 2 becomes 45, 0 with 0 stays 0, and another library error
    // passes through unchanged.
    _VK_SCSI_PASSTHRU_T* h = request.header();
    if (status == 0 && h->scsiStatus != 0) {
        env::Trace::traceDebugFormat("%s:  SCSI command failed", loggerName);
        return SCSI_FAILED;
    }
    if (status == SCSI_FAILED && h->scsiStatus == 2)
        env::Trace::traceDebugFormat("%s:  Sense Key: 0x%X", loggerName, h->sense[2] & 0x0F);
    return status;
}

// Whether the drive lists the VPD page; a failed read of the list is traced and its status (0
// when only the SCSI status was bad) left in `status`, with false.
bool listsPage(VexKitFacade& facade, uint32_t ctrlId, uint16_t deviceId, uint8_t page, char const* loggerName,
               uint32_t& status) {
    // INQUIRY with the EVPD bit set and page code 0 asks for the list of supported pages, so that
    // a page is requested only from a drive that has it.
    ScsiRequest pages(deviceId, {0x12, 0x01, 0x00, 0x00, 0x60, 0x00}, 96);
    status = pages.send(facade, ctrlId, deviceId);
    if (status != 0 || pages.header()->scsiStatus != 0) {
        env::Trace::traceDebugFormat("%s:  SCSCI Command Failed to retrive the Supported VPD pages", loggerName);
        return false;
    }
    uint32_t const listed = pages.returned();
    for (uint32_t i = 0; i < listed; ++i)
        if (pages.data()[i] == page) return true;
    // Gives a page that is not listed a non-zero status. getDriveSku and getDriveManufactureDate
    // clear their output on this value and leave it alone on others.
    status = SCSI_FAILED;
    return false;
}

// Big-endian number of `width` bytes.
uint32_t beNumber(uint8_t const* at, size_t width) {
    // Each step moves the earlier bytes up by eight bits, so 07 E4 gives 7 * 256 + 228 = 2020. The
    // result has 32 bits: a width above 4 would push the leading bytes out.
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i) v = v << 8 | at[i];
    return v;
}

// Sense key byte, additional sense code and qualifier of a REQUEST SENSE answer.
struct SenseState {
    uint8_t key = 0, code = 0, qualifier = 0;
    // Sense key 2 with code 4 and qualifier 9 is how a SCSI device says it is not ready because a
    // self-test is running. runDriveSelfCheck polls while this holds.
    bool inProgress() const { return key == 2 && code == 4 && qualifier == 9; }
};

// Both bounds are inclusive, so 8 to 15 gives eight characters. Blanks and zero bytes are kept,
// unlike in the strnlen copies further down, and `to` must lie inside the data area.
std::string bytesText(uint8_t const* data, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i <= to; ++i)
        text += static_cast<char>(data[i]);
    return text;
}

}  // namespace

// ---- enclosure reads ----

uint32_t VexKitFacade::getEnclosureStatus(uint32_t ctrlId, uint16_t enclDeviceId, _VK_ENCL_STATUS_T*& status) {
    env::FunctionLogger fl("VexKitFacade::getEnclosureStatus");
    // The record is allocated here and handed over through the reference even when the command
    // fails, so the caller has to release it with free in either case. A pointer passed in is
    // overwritten, not released.
    status = static_cast<_VK_ENCL_STATUS_T*>(std::calloc(1, sizeof(_VK_ENCL_STATUS_T)));
    QVK_VERIFY(status != nullptr, fl.name(), "enclStatus assert failed");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_ENCL_GET_STATUS, ctrlId, status, sizeof(_VK_ENCL_STATUS_T));
    // The packet built above names only the controller; the enclosure is addressed through devRef.
    p.devRef.encl.enclDeviceId = enclDeviceId;
    uint32_t const result = callLibrary(m_commandEntry, p, fl.name());
    // Failures are only traced here. The library's status goes back unchanged, so a caller can
    // still tell an invalid controller from the rest.
    if (result == VK_ERR_INVALID_CTRL) {
        env::Trace::traceErrorFormat("%s - Invalid controller", fl.name());
    } else if (result != 0) {
        std::stringstream text;
        text << fl.name() << " : ProcessLibCommandCall failed; returnValue = 0x" << std::hex << result;
        env::Trace::traceErrorFormat("%s - %s", fl.name(), fwk::utl::UtilDtype::stringStreamToString(text).c_str());
    }
    return result;
}

// Works as getEnclosureStatus does, but fills a record the caller owns, so nothing has to be
// released.
uint32_t VexKitFacade::getEnclosureConfig(uint32_t ctrlId, uint16_t enclDeviceId, _VK_ENCL_CONFIG_T& config) {
    env::FunctionLogger fl("VexKitFacade::getEnclosureConfig");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_ENCL_GET_CONFIG, ctrlId, &config, sizeof config);
    p.devRef.encl.enclDeviceId = enclDeviceId;
    uint32_t const result = callLibrary(m_commandEntry, p, fl.name());
    if (result == VK_ERR_INVALID_CTRL) {
        env::Trace::traceErrorFormat("%s - Invalid controller", fl.name());
    } else if (result != 0) {
        std::stringstream text;
        text << fl.name() << " : ProcessLibCommandCall failed; returnValue = 0x" << std::hex << result;
        env::Trace::traceErrorFormat("%s - %s", fl.name(), fwk::utl::UtilDtype::stringStreamToString(text).c_str());
    }
    return result;
}

// Reads the list in two passes: a 40-byte header read tells the enclosure count and the full size,
// then a second read fetches everything. `list` comes from malloc and belongs to the caller on
// every return, failed ones included, so it has to be released with free. Finding no enclosure is
// not a success here: it returns 0xFFFFFFFF.
uint32_t VexKitFacade::getEnclosureListExt(uint32_t ctrlId, _QV_ENCL_LIST_EXT*& list) {
    env::FunctionLogger fl("VexKitFacade::getEnclosureListExt");
    constexpr uint32_t HEADER = 40;
    // The list cannot describe more than 256 enclosures of at most 64 KiB each.
    constexpr uint32_t MAX_SIZE = 256u * 65536u;
    list = static_cast<_QV_ENCL_LIST_EXT*>(std::malloc(HEADER));
    QVK_VERIFY(list != nullptr, fl.name(), "Memory allocation failure");
    // malloc leaves the block unset. Once cleared, a reply that fills in nothing reads as zero
    // enclosures and not as leftover memory.
    std::memset(list, 0, HEADER);
    _VK_DCMD_INPUT_T input;
    std::memset(&input, 0, sizeof input);
    input.opcode = QV_DCMD_ENCL_LIST;
    input.flags = VK_DIR_FROM_DEVICE;
    input.dataTransferlength = HEADER;
    input.mbox[0] = 1;
    input.pData = list;
    uint32_t status = fireDCMDPassthru(ctrlId, input);
    if (status != 0) {
        // This only selects the form of the trace; the status returned is the same either way.
        if (status == 1 || status == 3 || status == 4 || status == 12 || status == 32 || status == 50)
            facade::traceDirectStatus(facade::StatusColumn::ENCLOSURE_LIST, fl.name(), status);
        else
            env::Trace::traceErrorFormat("%s fireDCMDPassthru failed ; rval = 0x%X\n", fl.name(), status);
        return status;
    }
    if (list->enclCount == 0) {
        env::Trace::traceDebugFormat("No EnclosureFound");
        return 0xFFFFFFFF;
    }
    uint32_t const total = list->listSize;
    // The size comes from the controller, so it is checked before it drives an allocation.
    // Accepted are 40 bytes up to 256 * 65536 = 16777216. On refusal enclCount is zeroed because
    // the block holds just the header, and a caller walking the entries would run past it.
    if (total < HEADER || total > MAX_SIZE) {
        env::Trace::traceErrorFormat("%s - enclosure list size %u out of range", fl.name(), total);
        list->enclCount = 0;
        return 0xFFFFFFFF;
    }
    // The header block is dropped, not grown, as the second read fetches the list from its start
    // again. input.pData still points at the old block until it is set anew below.
    std::free(list);
    list = static_cast<_QV_ENCL_LIST_EXT*>(std::malloc(total));
    QVK_VERIFY(list != nullptr, fl.name(), "Memory allocation failure");
    std::memset(list, 0, total);
    // Rebuilt in full, so nothing the first call left in the structure is carried into the second.
    std::memset(&input, 0, sizeof input);
    input.opcode = QV_DCMD_ENCL_LIST;
    input.flags = VK_DIR_FROM_DEVICE;
    input.dataTransferlength = total;
    input.mbox[0] = 1;
    input.pData = list;
    status = fireDCMDPassthru(ctrlId, input);
    // Traced whatever the status is. After a failed second read the caller still holds a list of
    // the full size, cleared except for what the command wrote.
    facade::traceDirectStatus(facade::StatusColumn::ENCLOSURE_LIST, fl.name(), status);
    // A list whose own size field grew between the reads is read only as far as it was fetched.
    if (list->listSize > total)
        list->listSize = total;
    return status;
}

// ---- SCSI pass-through reads ----

uint32_t VexKitFacade::getInquiryData(uint32_t ctrlId, uint16_t deviceId, uint8_t* buffer) {
    env::FunctionLogger fl("VexKitFacade::getInquiryData");
    // The same 96 as the 0x60 in the CDB. The caller's buffer must hold all of it, since the full
    // area is copied even after a shorter answer, with zeros behind the data. A null buffer skips
    // the copy.
    constexpr uint32_t SIZE = 96;
    ScsiRequest request(deviceId, {0x12, 0x00, 0x00, 0x00, 0x60, 0x00}, SIZE);
    uint32_t const status = request.send(*this, ctrlId, deviceId);
    if (status == 0 && buffer != nullptr)
        std::memcpy(buffer, request.data(), SIZE);
    return status;
}

uint32_t VexKitFacade::getBootFlagData(uint32_t ctrlId, int blockSize, uint16_t deviceId, int& flag) {
    env::FunctionLogger fl("VexKitFacade::getBootFlagData");
    // A block size the drive record cannot mean (0 is 512) is read as 512 bytes.
    uint32_t const size = blockSize <= 0 || blockSize > 65536 ? 512 : static_cast<uint32_t>(blockSize);
    // READ(10) of one block at address 0, with a timeout of 180 in place of the default 6. The CDB
    // counts blocks, not bytes, so the size worked out above must supply the room: a blockSize of
    // 4096 gives 4096 bytes, while 0 or -1 gives 512.
    ScsiRequest request(deviceId, {0x28, 0, 0, 0, 0, 0, 0, 0, 0x01, 0}, size, 2, 180);
    uint32_t const status = request.send(*this, ctrlId, deviceId);
    if (status != 0)
        return status;
    // The offsets are the four partition entries of a master boot record, 16 bytes apart; 0x80 in
    // an entry's first byte marks it active. Offsets beyond the bytes returned are skipped. `flag`
    // is raised but not lowered here, so the caller must start it at 0.
    uint32_t const returned = request.returned();
    for (uint32_t at : {446u, 462u, 478u, 494u})
        if (at < returned && request.data()[at] == 0x80)
            flag = 1;
    return status;
}

uint32_t VexKitFacade::getDriveRotationalSpeed(uint32_t ctrlId, uint16_t deviceId, uint32_t& speed) {
    env::FunctionLogger fl("VexKitFacade::getDriveRotationalSpeed");
    ScsiRequest pages(deviceId, {0x12, 0x01, 0x00, 0x00, 0x60, 0x00}, 96);
    uint32_t status = pages.send(*this, ctrlId, deviceId);
    if (status != 0 || pages.header()->scsiStatus != 0) {
        env::Trace::traceDebugFormat("%s:  SCSCI Command Failed to retrive the Supported VPD pages", fl.name());
        return status;
    }
    bool supported = false;
    uint32_t const listed = pages.returned();
    for (uint32_t i = 0; i < listed && !supported; ++i)
        supported = pages.data()[i] == 0xB1;
    if (!supported) {
        env::Trace::traceDebugFormat("%s:  Rotational speed VDP page not supported.", fl.name());
        // A zero speed with SCSI_FAILED stands for a drive that does not list the page. The other
        // failures leave the caller's value in place.
        speed = 0;
        return SCSI_FAILED;
    }
    ScsiRequest page(deviceId, {0x12, 0x01, 0xB1, 0x00, 0x08, 0x00}, 8);
    status = page.send(*this, ctrlId, deviceId);
    env::Trace::traceDebugFormat("%s:  SCSI Status: 0x%x", fl.name(), page.header()->scsiStatus);
    status = scsiOutcome(status, page, fl.name());
    if (status == 0) {
        // The rate is big-endian in bytes 4 and 5: 0x1C and 0x20 give 28 * 256 + 32 = 7200. SCSI
        // reserves the value 1 for a medium that does not rotate, so the number is not always a
        // speed.
        speed = page.data()[4] * 256u + page.data()[5];
        env::Trace::traceDebugFormat("%s:  SCSI INQUIRY DATA byte4: 0x%x, byte5: 0x%x, rotational speed: %u", fl.name(),
                                     page.data()[4], page.data()[5], speed);
    }
    return status;
}

uint32_t VexKitFacade::getChassisSKU(uint32_t ctrlId, uint16_t deviceId, std::string& sku, std::string& serial) {
    env::FunctionLogger fl("VexKitFacade::getChassisSKU");
    ScsiRequest page(deviceId, {0x12, 0x01, 0x01, 0x00, 0x20, 0x00}, 32);
    uint32_t status = page.send(*this, ctrlId, deviceId);
    env::Trace::traceDebugFormat("%s:  SCSI Status: 0x%x", fl.name(), page.header()->scsiStatus);
    status = scsiOutcome(status, page, fl.name());
    if (status == 0) {
        // Fixed-width fields of eight and twelve characters, taken with whatever padding they
        // hold. Both strings stay untouched unless the command and its SCSI status are good.
        sku = bytesText(page.data(), 8, 15);
        serial = bytesText(page.data(), 20, 31);
    }
    return status;
}

// Reads the page with RECEIVE DIAGNOSTIC RESULTS, page code 4. `page` is set only on success, to
// an array the caller releases with delete[]. On failure it keeps its value, so callers start from
// a null pointer, as getBalmothString and setBalmothStringOutAssetTagPage do before handing it to
// a unique_ptr.
uint32_t VexKitFacade::getBalmothStringInPage(uint32_t ctrlId, uint16_t deviceId, char*& page) {
    env::FunctionLogger fl("VexKitFacade::getBalmothStringInPage");
    constexpr uint32_t SIZE = 242;
    // 0xF2 is SIZE, 242; the two have to change together.
    ScsiRequest request(deviceId, {0x1C, 0x01, 0x04, 0x00, 0xF2, 0x00}, SIZE);
    uint32_t status = request.send(*this, ctrlId, deviceId);
    env::Trace::traceDebugFormat("%s:  SCSI Status: 0x%x, data size %u", fl.name(), request.header()->scsiStatus,
                                 request.header()->dataSize);
    status = scsiOutcome(status, request, fl.name());
    if (status != 0)
        return status;
    uint32_t const returned = request.returned();
    // Room for the whole page whatever came back, so readers of its fixed fields stay inside; the
    // bytes not returned are zero.
    page = new char[SIZE + 1]();
    // returned() is at most SIZE, so the extra last byte stays zero and the array is always
    // terminated.
    std::memcpy(page, request.data(), returned);
    for (uint32_t i = 0; i < returned; ++i)
        env::Trace::traceDebugFormat("i: %d:'%c'", static_cast<int>(i), page[i]);
    return status;
}

// The device id comes before the controller id here, the reverse of the methods around it, and
// both are uint32_t, so swapped arguments would compile. When the second of the two page reads
// fails, fru and serial are already filled in while zoning keeps the caller's value.
uint32_t VexKitFacade::getEsmFRUandSRNo(uint32_t enclosureDeviceId, uint32_t ctrlId, std::string& fru,
                                        std::string& serial, std::string& zoning) {
    env::FunctionLogger fl("VexKitFacade::getEsmFRUandSRNo");
    uint16_t const deviceId = static_cast<uint16_t>(enclosureDeviceId);
    ScsiRequest first(deviceId, {0x12, 0x01, 0x01, 0x00, 0xFF, 0x00}, 255, 2, 6);
    uint32_t status = first.send(*this, ctrlId, deviceId);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s ::scsi passthru failed for page 01", fl.name());
        return status;
    }
    for (int i = 0; i < 8; ++i) env::Trace::traceDebugFormat("i: %d:'%c'", i, first.data()[8 + i]);
    for (int i = 0; i < 6; ++i) env::Trace::traceDebugFormat("i: %d:'%c'", i, first.data()[26 + i]);
    // strnlen stops at the first zero byte or at the field's width, so a full field needs no
    // terminator: bytes 8 to 15 for fru, 26 to 31 for serial.
    fru = std::string(reinterpret_cast<char const*>(first.data()) + 8, strnlen(reinterpret_cast<char const*>(first.data()) + 8, 8));
    serial = std::string(reinterpret_cast<char const*>(first.data()) + 26,
                         strnlen(reinterpret_cast<char const*>(first.data()) + 26, 6));
    ScsiRequest second(deviceId, {0x12, 0x01, 0xC3, 0x00, 0xFF, 0x00}, 255, 2, 6);
    status = second.send(*this, ctrlId, deviceId);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s ::scsi passthru failed for page 0xC3", fl.name());
        return status;
    }
    // Four characters and a zero byte the copy does not reach, so the text is terminated when it
    // is passed on as a C string.
    char text[5] = {};
    std::memcpy(text, second.data() + 8, 4);
    for (int i = 0; i < 4; ++i) env::Trace::traceDebugFormat("i: %d:'%c'", i, text[i]);
    zoning = env::System::truncateNonPrintableChars(text);
    env::Trace::traceDebugFormat("%s ::zoning string %s", fl.name(), zoning.c_str());
    return status;
}

// Looks the drive up in the repository by device id to learn its block size, then fetches the ATA
// IDENTIFY data through the SCSI pass-through. `identify` is replaced only on success. Status 1
// can mean that no drive was found or that the transfer had the wrong size.
uint32_t VexKitFacade::getSataDriveInfoUsingSCSI(uint32_t ctrlId, uint8_t deviceId, uint16_t,
                                                 std::vector<uint8_t>& identify) {
    env::FunctionLogger fl("VexKitFacade::getSataDriveInfoUsingSCSI");
    fwk::dtype::IntegralValue id(deviceId);
    std::unique_ptr<fwk::rep::RepositoryObjectList> drives(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        id, vxk::dtype::PhysicalDrive::KEY_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive)));
    QVK_VERIFY(drives != nullptr, fl.name(), "No PD found");
    if (drives->empty())
        return 1;
    auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(drives->front());
    QVK_VERIFY(drive != nullptr, fl.name(), "No PD found");
    std::string const blockSize = drive->getValueAttributeStr(vxk::dtype::PhysicalDrive::KEY_USER_DATA_BLOCK_SIZE);
    // "0" and "512" give 512 bytes; any other text, an empty one included, gives 4096.
    uint32_t const size = blockSize == "0" || blockSize == "512" ? 512 : 4096;
    // ATA PASS-THROUGH(12), with the ATA command IDENTIFY DEVICE, 0xEC, in byte 9.
    ScsiRequest request(deviceId, {0xA1, 0x08, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00, 0x00}, size);
    uint32_t const status = request.send(*this, ctrlId, deviceId);
    if (status != 0)
        return status;
    env::Trace::traceDebugFormat("%s: scsiPassthru->dataSize: %d IDENTITFY_BUFFER_SIZE %d ", fl.name(),
                                 static_cast<int>(request.header()->dataSize), static_cast<int>(size));
    // A transfer of another length is refused, because the assignment below takes the full size
    // and zero padding would pass for drive data.
    if (request.header()->dataSize != size) {
        env::Trace::traceErrorFormat("%s: scsiPassthru->dataSize: %d and IDENTITFY_BUFFER_SIZE %d are not same",
                                     fl.name(), static_cast<int>(request.header()->dataSize), static_cast<int>(size));
        return 1;
    }
    identify.assign(request.data(), request.data() + size);
    // IDENTIFY data consists of 16-bit words whose text has its two characters reversed, so
    // 'B','A' becomes 'A','B'. Numeric words end up high byte first. The bound i + 1 < size keeps
    // the partner byte inside the vector.
    for (uint32_t i = 0; i + 1 < size; i += 2)
        std::swap(identify[i], identify[i + 1]);
    return status;
}

uint32_t VexKitFacade::getPdSmartInfo(uint32_t ctrlId, uint8_t deviceId, _QV_PD_SMART_INFO& info) {
    env::FunctionLogger fl("VexKitFacade::getPdSmartInfo");
    // Cleared first, so readings from an earlier call cannot survive a failed command.
    std::memset(&info, 0, sizeof info);
    // The buffers are chained: the packet points at input, and input points at info. The packet is
    // built here and not by fireDCMDPassthru, which takes no device id to put into devRef.
    _VK_DCMD_INPUT_T input = facade::directCommand(QV_DCMD_PD_GET_SMART, VK_DIR_FROM_DEVICE, &info, sizeof info);
    qvSetLe16(input.mbox, 0, deviceId);
    // The pass-through packet names the drive as well.
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PASSTHRU_DCMD, ctrlId, &input, sizeof input, false);
    p.devRef.pd.pdDeviceId = deviceId;
    return fireVexkitCommand(p, fl.name());
}

// `record` is the caller's block and must hold the header plus 20 data bytes. All of that is
// cleared here, so a smaller block would be overrun; senseOf allocates exactly this much. The
// sense data is then found behind the header.
uint32_t VexKitFacade::requestSenseData(uint32_t ctrlId, uint16_t deviceId, _VK_SCSI_PASSTHRU_T*& record) {
    env::FunctionLogger fl("VexKitFacade::requestSenseData");
    constexpr uint32_t SIZE = 20;
    QVK_VERIFY(record != nullptr, fl.name(), "scsiPassthru is NULL");
    std::memset(record, 0, sizeof(_VK_SCSI_PASSTHRU_T) + SIZE);
    record->target = deviceId;
    record->targetType = VK_SCSI_TARGET_PD;
    record->direction = VK_DIR_FROM_DEVICE;
    record->timeout = 6;
    record->cdbLength = 6;
    // REQUEST SENSE. 0x14 is the 20 of SIZE, which reaches past the qualifier in byte 13.
    uint8_t const cdb[] = {0x03, 0x00, 0x00, 0x00, 0x14, 0x00};
    std::memcpy(record->cdb, cdb, sizeof cdb);
    record->dataSize = SIZE;
    uint32_t const status = fireSCSIPassthru(ctrlId, record, deviceId);
    if (status != 0) env::Trace::traceInfoFormat("Failed with rval %d - fireSCSIPassthru", static_cast<int>(status));
    return status;
}

namespace {

// The sense state of the drive, or the status of a failed request.
uint32_t senseOf(VexKitFacade& facade, uint32_t ctrlId, uint16_t deviceId, SenseState& sense) {
    std::vector<uint8_t> bytes(sizeof(_VK_SCSI_PASSTHRU_T) + 20, 0);
    auto* record = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(bytes.data());
    uint32_t const status = facade.requestSenseData(ctrlId, deviceId, record);
    if (status != 0) return status;
    uint8_t const* data = bytes.data() + sizeof(_VK_SCSI_PASSTHRU_T);
    // Offsets of fixed-format sense data. After a failed request `sense` keeps its earlier
    // contents, so callers must look at the status before they use it.
    sense.key = data[2];
    sense.code = data[12];
    sense.qualifier = data[13];
    return 0;
}

// A job object that carries only the changes of `job` for a modification.
std::unique_ptr<vxk::dtype::DiskDefaultDiagnosticJobComponent> bareJob(fwk::dtype::JobComponent& job) {
    return std::make_unique<vxk::dtype::DiskDefaultDiagnosticJobComponent>(job.getOID(), job.getTopLevelSystem());
}

}  // namespace

// Starts the test, records it as a repository job and then blocks the calling thread until the
// drive reports an end or the limit is reached. The test is started first, so a command that fails
// at once leaves no job behind. `jobId` is filled only on success, although the job is in the
// repository from its creation on.
uint32_t VexKitFacade::runDriveSelfCheck(uint32_t ctrlId, uint16_t deviceId, std::string& jobId) {
    env::FunctionLogger fl("VexKitFacade::runDriveSelfCheck");
    // SEND DIAGNOSTIC with self-test code 1 in the top three bits of byte 1 (1 << 5 = 0x20), the
    // short test run in the background. The command returns before the test ends, which is why the
    // outcome is polled with REQUEST SENSE below. No data moves, hence the size and direction of
    // 0.
    ScsiRequest test(deviceId, {0x1D, 0x20, 0x00, 0x00, 0x00, 0x00}, 0, 0);
    uint32_t status = test.send(*this, ctrlId, deviceId);
    if (status != 0) return status;

    env::Trace::traceInfoFormat("%s - to create a job.", fl.name());
    fwk::dtype::IntegralValue id(ctrlId);
    std::unique_ptr<fwk::rep::RepositoryObjectList> controllers(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        id, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    if (!controllers || controllers->empty()) return 1;
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    QVK_VERIFY(controller != nullptr, fl.name(), "repCtrl dynamic_cast failed");
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    if (tls == nullptr) {
        env::Trace::traceDebugFormat("%s - TLS not found.", fl.name());
        return 1;
    }

    unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
    std::string const numberText = std::to_string(number);
    std::unique_ptr<fwk::dtype::JobComponent> job(
        makeJob({JobKind::DRIVE_DIAGNOSTIC, computl::Util::makeOid("", numberText.c_str()),
                 static_cast<uint32_t>(number), deviceId, tls, TEST_DURATION_DEFAULT_DIAGNOSTIC}));
    QVK_VERIFY(job != nullptr, fl.name(), "memory allocation for job failed");
    job->updateJobComponent(10, 10);
    // Read before release() below, after which `job` is empty. The same holds for the OID and
    // system that bareJob takes from it.
    std::string const jobNumber = job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY);
    // The repository keeps the job; what follows changes it only through modifications.
    std::unique_ptr<vxk::dtype::DiskDefaultDiagnosticJobComponent> finished = bareJob(*job);
    // The second argument is false to create the object; the later calls pass true to modify it.
    createOrModifyRepositoryObject(job.release(), false);

    // A test that failed, never ended or could no longer be asked is a failed job, not one left
    // running at 10 %.
    auto failJob = [&](int errorCode) {
        // Uses up `finished`: release() leaves it null, so this may run only once and not after
        // the successful ending. Each call is followed by a return.
        finished->setErrorCode(errorCode);
        finished->updateJobComponent(10, -1);
        createOrModifyRepositoryObject(finished.release(), true);
    };
    SenseState sense;
    status = senseOf(*this, ctrlId, deviceId, sense);
    if (status != 0) {
        failJob(static_cast<int>(status));
        return status;
    }
    env::Trace::traceInfoFormat("values of sense %x asc %x ascq %x", sense.key, sense.code, sense.qualifier);

    std::string const intervalText = env::System::getVkCallInterval();
    char* end = nullptr;
    unsigned long long interval = std::strtoull(intervalText.c_str(), &end, 10);
    // Empty text, zero, or anything behind the digits falls back to 3500, so "500ms" and "0" both
    // do. Zero must not get through: `waited` would not grow and the loop below would lose its
    // time limit.
    if (intervalText.empty() || end == nullptr || *end != '\0' || interval == 0) interval = 3500;
    uint64_t waited = 0;
    // `waited` adds up the sleeps only, so the real time can pass the limit by the duration of the
    // commands and by part of an interval. With an interval of 3500, a limit of 10000 would end
    // the loop at 10500. The sense state is tested first, so a test that is already over costs no
    // sleep.
    while (sense.inProgress() && waited < DRIVE_SELF_TEST_LIMIT_MS) {
        env::Trace::traceInfoFormat("Diagnostic In progress");
        env::Trace::traceInfoFormat("%s, Interval time %d", fl.name(), static_cast<int>(interval));
        env::System::sleep(interval);
        waited += interval;
        status = senseOf(*this, ctrlId, deviceId, sense);
        if (status != 0) {
            env::Trace::traceInfoFormat("Failed inside WHILE LOOP with rval %d ", static_cast<int>(status));
            failJob(static_cast<int>(status));
            return status;
        }
    }
    // Reached when the time ran out with the test still running, or when the drive ended it with a
    // non-zero key. Both return SCSI_FAILED and store the key as the job's error code, which is 2
    // for a test still running.
    if (sense.inProgress() || sense.key != 0) {
        if (sense.inProgress())
            env::Trace::traceErrorFormat("%s - self test still running after %llu ms", fl.name(),
                                         static_cast<unsigned long long>(waited));
        else
            env::Trace::traceErrorFormat("!ERROR %x %x %x", sense.key, sense.code, sense.qualifier);
        failJob(sense.key);
        return SCSI_FAILED;
    }
    env::Trace::traceInfoFormat("Diagnostic complete");
    finished->updateJobComponent(7, 100);
    // The text was saved before the job was handed over. This is the one place where the caller's
    // string is set.
    jobId = jobNumber;
    createOrModifyRepositoryObject(finished.release(), true);
    return 0;
}

uint32_t VexKitFacade::getSASFru(uint32_t ctrlId, uint16_t deviceId, std::string& fru) {
    env::FunctionLogger fl("VexKitFacade::getSASFru");
    // Compared with the whole eight-byte vendor field of the INQUIRY answer, so blank padding
    // would count; the literal has exactly eight characters.
    static char const OEM_VENDOR[] = "KLX-ESXS";
    ScsiRequest request(deviceId, {0x12, 0x00, 0x00, 0x00, 0x80, 0x00}, 128);
    uint32_t status = request.send(*this, ctrlId, deviceId);
    env::Trace::traceDebugFormat("%s:  SCSI Status: 0x%x", fl.name(), request.header()->scsiStatus);
    if (status != 0) return status;
    status = scsiOutcome(status, request, fl.name());
    if (status != 0) return status;
    std::string const vendor = bytesText(request.data(), 8, 15);
    env::Trace::traceDebugFormat("%s:==%s", vendor.c_str(), OEM_VENDOR);
    // For any other vendor the method still returns 0 and leaves `fru` as it was, so a caller must
    // clear it beforehand to notice. Bytes 114 to 125 give twelve characters, inside the 128
    // requested.
    if (vendor == OEM_VENDOR) {
        env::Trace::traceDebugFormat("it is an KLX sas");
        fru = bytesText(request.data(), 114, 125);
    }
    return status;
}

uint32_t VexKitFacade::getDriveSku(uint32_t ctrlId, uint16_t deviceId, std::string& sku) {
    env::FunctionLogger fl("VexKitFacade::getDriveSku");
    uint32_t status = 0;
    if (!listsPage(*this, ctrlId, deviceId, 0xDC, fl.name(), status)) {
        if (status == SCSI_FAILED) {
            env::Trace::traceDebugFormat("%s:  drive sku VDP page not supported.", fl.name());
            sku.clear();
        }
        return status;
    }
    // Bytes 3 and 4 of the CDB are the allocation length, high byte first: 0x0124 is 292, the size
    // of the data area.
    ScsiRequest page(deviceId, {0x12, 0x01, 0xDC, 0x01, 0x24, 0x00}, 292);
    status = page.send(*this, ctrlId, deviceId);
    env::Trace::traceDebugFormat("%s:  SCSI Status: 0x%x", fl.name(), page.header()->scsiStatus);
    status = scsiOutcome(status, page, fl.name());
    if (status == 0) {
        // 262 + 24 = 286 stays inside the 292 bytes. Where the answer was shorter the area is
        // still zero, so the text simply ends early.
        char const* text = reinterpret_cast<char const*>(page.data() + 262);
        sku.assign(text, strnlen(text, 24));
        env::Trace::traceDebugFormat("%s:  SCSI INQUIRY DATA drive sku: %s", fl.name(), sku.c_str());
    }
    return status;
}

uint32_t VexKitFacade::getDriveManufactureDate(uint32_t ctrlId, uint16_t deviceId, std::string& date) {
    env::FunctionLogger fl("VexKitFacade::getDriveManufactureDate");
    uint32_t status = 0;
    if (!listsPage(*this, ctrlId, deviceId, 0xDC, fl.name(), status)) {
        if (status == SCSI_FAILED) {
            env::Trace::traceDebugFormat("%s:  manufacture date VDP page not supported.", fl.name());
            date.clear();
        }
        return status;
    }
    ScsiRequest page(deviceId, {0x12, 0x01, 0xDC, 0x01, 0x24, 0x00}, 292);
    status = page.send(*this, ctrlId, deviceId);
    env::Trace::traceDebugFormat("%s:  SCSI Status: 0x%x", fl.name(), page.header()->scsiStatus);
    status = scsiOutcome(status, page, fl.name());
    if (status == 0) {
        char text[40];
        // Three big-endian numbers, taken in the order 252, 250, 246: 00 0F, 00 03 and 00 00 07 E4
        // give "15 3 2020". The longest result has 5 + 5 + 10 digits, two blanks and the
        // terminator, 23 characters, so it fits the array.
        std::snprintf(text, sizeof text, "%u %u %u", beNumber(page.data() + 252, 2), beNumber(page.data() + 250, 2),
                      beNumber(page.data() + 246, 4));
        // Appended, not assigned, so text the caller already had in `date` stays in front.
        date += text;
        env::Trace::traceDebugFormat("%s:  SCSI INQUIRY DATA manufactureDate: %s", fl.name(), date.c_str());
    }
    return status;
}

namespace {

// Fields of the enclosure string pages: where they sit in the string-in page, and their width.
// The string-out page carries string-in bytes 33 to 132 from its byte 5.
struct BalmothField {
    // inAt counts from the start of the string-in page. width is also the longest value accepted
    // for writing.
    size_t inAt, width;
};
// In the string-out page each field sits 33 - 5 = 28 bytes lower, which puts these three at 15, 27
// and 39.
constexpr BalmothField SERVICE_TAG{43, 10}, ASSET_TAG{55, 10}, ASSET_NAME{67, 32};
// 5 + 100 = 105: the bytes copied from the string-in page fill the string-out page to its end.
constexpr size_t STRING_OUT_SIZE = 105;
constexpr size_t STRING_IN_COPIED_FROM = 33;
constexpr size_t STRING_OUT_COPIED_TO = 5;
constexpr size_t STRING_OUT_COPIED = 100;

std::string balmothText(char const* page, BalmothField field) {
    // A value that fills its field has no zero byte of its own behind it, so the width bounds the
    // search; otherwise the text would run on into the bytes that follow.
    return std::string(page + field.inAt, strnlen(page + field.inAt, field.width));
}

}  // namespace

uint32_t VexKitFacade::getBalmothString(uint32_t ctrlId, uint16_t deviceId, std::string& serviceTag,
                                        std::string& assetTag, std::string& assetName) {
    env::FunctionLogger fl("VexKitFacade::getBalmothString");
    char* raw = nullptr;
    uint32_t const status = getBalmothStringInPage(ctrlId, deviceId, raw);
    // Takes ownership at once, so the array is released on every path below.
    std::unique_ptr<char[]> page(raw);
    if (status != 0 || !page) {
        env::Trace::traceErrorFormat("%s:  Failed to get String In Page, Error: 0x%X", fl.name(), status);
        // A missing page must not look like success, so a status of 0 is replaced by SCSI_FAILED.
        return status != 0 ? status : SCSI_FAILED;
    }
    serviceTag = balmothText(page.get(), SERVICE_TAG);
    assetTag = balmothText(page.get(), ASSET_TAG);
    assetName = balmothText(page.get(), ASSET_NAME);
    return 0;
}

// Reads the current page, changes the given fields and writes the page back, so that the rest
// keeps its contents. An empty string means the field is left alone, and a field therefore cannot
// be blanked through this method. All three lengths are checked before anything is sent, so an
// oversized value changes nothing.
uint32_t VexKitFacade::setBalmothStringOutAssetTagPage(uint32_t ctrlId, uint16_t deviceId, std::string& serviceTag,
                                                       std::string& assetTag, std::string& assetName) {
    env::FunctionLogger fl("VexKitFacade::setBalmothStringOutAssetTagPage");
    if (serviceTag.size() > SERVICE_TAG.width || assetTag.size() > ASSET_TAG.width ||
        assetName.size() > ASSET_NAME.width) {
        env::Trace::traceDebugFormat("%s:  values size not supported, serviceTag: %d, assetTag: %d, assetName: %d",
                                     fl.name(), static_cast<int>(serviceTag.size()), static_cast<int>(assetTag.size()),
                                     static_cast<int>(assetName.size()));
        return 0xFFFFFFFF;
    }
    char* raw = nullptr;
    uint32_t status = getBalmothStringInPage(ctrlId, deviceId, raw);
    std::unique_ptr<char[]> in(raw);
    if (status != 0 || !in) {
        env::Trace::traceErrorFormat("%s:  Failed to get String In Page, Error: 0x%X", fl.name(), status);
        return status != 0 ? status : SCSI_FAILED;
    }
    // SEND DIAGNOSTIC with the page-format bit, 0x10. 0x69 is STRING_OUT_SIZE, 105, and the
    // direction of 1 sends the data area to the device.
    ScsiRequest request(deviceId, {0x1D, 0x10, 0x04, 0x00, 0x69, 0x00}, STRING_OUT_SIZE, 1);
    // data() gives read-only access, so the writable start of the data area is worked out from the
    // header.
    uint8_t* out = reinterpret_cast<uint8_t*>(request.header()) + sizeof(_VK_SCSI_PASSTHRU_T);
    // Page code 4 in byte 0 and, in byte 3, the length of what follows the four-byte page header:
    // 105 - 4 = 101.
    out[0] = 4;
    out[3] = 101;
    out[4] = 0x20;
    // Has to come before the loop, or the old values would overwrite the new ones.
    std::memcpy(out + STRING_OUT_COPIED_TO, in.get() + STRING_IN_COPIED_FROM, STRING_OUT_COPIED);
    size_t const shift = STRING_IN_COPIED_FROM - STRING_OUT_COPIED_TO;
    for (auto const& value : {std::make_pair(SERVICE_TAG, &serviceTag), std::make_pair(ASSET_TAG, &assetTag),
                              std::make_pair(ASSET_NAME, &assetName)}) {
        if (value.second->empty()) continue;
        // For the service tag this is 43 - 28 = 15. Clearing the whole width first removes the
        // tail of a longer old value: "AB" written over ten characters leaves "AB" and eight
        // zeros. The copy fits because of the length check at the top.
        uint8_t* field = out + value.first.inAt - shift;
        std::memset(field, 0, value.first.width);
        std::memcpy(field, value.second->data(), value.second->size());
    }
    status = request.send(*this, ctrlId, deviceId);
    env::Trace::traceDebugFormat("%s:  SCSI Status: 0x%x, data size %u", fl.name(), request.header()->scsiStatus,
                                 request.header()->dataSize);
    // Handled here to trace the SCSI status itself, which scsiOutcome leaves out. What remains for
    // the call below is a clean success or a send that failed.
    if (status == 0 && request.header()->scsiStatus != 0) {
        env::Trace::traceDebugFormat("%s:  SCSI command failed with error: 0x%x", fl.name(),
                                     request.header()->scsiStatus);
        return SCSI_FAILED;
    }
    return scsiOutcome(status, request, fl.name());
}

// Reverses the whole range, so 1 2 3 4 becomes 4 3 2 1, unlike the pairwise swap in
// getSataDriveInfoUsingSCSI. The two ranges must not overlap: done in place, the second half would
// be read after it was overwritten and give 4 3 3 4.
void VexKitFacade::swapBytes(uint8_t const* source, uint8_t* destination, size_t length) {
    for (size_t i = 0; i < length; ++i) destination[i] = source[length - 1 - i];
}

namespace {

// The caller's element type -> the SES element type code.
uint8_t sesElementCode(uint8_t elementType) {
    // A type outside the three is not refused here; it goes into the command as code 0.
    switch (elementType) {
    case 0: return 0x04;  // temperature sensor
    case 1: return 0x12;  // voltage sensor
    case 2: return 0x13;  // current sensor
    default: return 0;
    }
}

// Traces only. Its callers return the status unchanged, whichever text was chosen.
void traceElementFailure(char const* loggerName, uint32_t status) {
    switch (status) {
    case 0: return;
    case VK_ERR_OUT_OF_MEMORY: env::Trace::traceErrorFormat("%s - Failed to allocate memory", loggerName); return;
    case VK_ERR_INVALID_PARAM: env::Trace::traceErrorFormat("%s - Invalid input parameter", loggerName); return;
    case VK_ERR_BUFFER_TOO_SMALL:
        env::Trace::traceErrorFormat("%s - Data size did not match the minimum buffer size required", loggerName);
        return;
    default: env::Trace::traceErrorFormat("%s - ProcessLibCommandCall failed; rval = 0x%X\n", loggerName, status);
    }
}

}  // namespace

uint32_t VexKitFacade::getEnclElemInfo(uint32_t ctrlId, uint8_t enclosure, uint8_t elementType, uint8_t elementIndex,
                                       _VK_ENCL_GET_ELEM_DATA_T& data) {
    env::FunctionLogger fl("VexKitFacade::getEnclElemInfo");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_ENCL_GET_ELEMENT, ctrlId, &data, sizeof data);
    p.devRef.encl.enclDeviceId = enclosure;
    // The type code fills the low byte and the element index the next one: type 1 with index 3
    // gives 0x12 | 0x300 = 0x312. The widening to 64 bits comes before the shift.
    p.cmdParam = uint64_t(sesElementCode(elementType)) | uint64_t(elementIndex) << 8;
    uint32_t const status = fireVexkitCommand(p, fl.name());
    traceElementFailure(fl.name(), status);
    return status;
}

uint32_t VexKitFacade::setEnclElemData(uint32_t ctrlId, uint8_t enclosure, uint8_t elementType,
                                       _VK_ENCL_SET_ELEM_DATA_T& data) {
    env::FunctionLogger fl("VexKitFacade::setEnclElemData");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_ENCL_SET_ELEMENT, ctrlId, &data, sizeof data, false);
    p.devRef.encl.enclDeviceId = enclosure;
    // Unlike the read above, the parameter carries the type code alone, and the method takes no
    // element index.
    p.cmdParam = sesElementCode(elementType);
    uint32_t const status = fireVexkitCommand(p, fl.name());
    traceElementFailure(fl.name(), status);
    return status;
}

// ---- drive and logical-drive library commands with a base form of their own ----

uint32_t VexKitFacade::createGlobalHotspare(uint32_t ctrlId, uint16_t deviceId) {
    env::FunctionLogger fl("VexKitFacade::createGlobalHotspare");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PD_MAKE_GLOBAL_HOTSPARE, ctrlId);
    // The packet holds no drive yet; the device id goes to the helper along with it. deleteLD does
    // the same with its target id.
    return facade::fireWithPDSequence(*this, fl.name(), true, ctrlId, deviceId, p);
}

uint32_t VexKitFacade::clearConfiguration(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacade::clearConfiguration");
    // Names nothing but the controller, so it goes out directly, without a sequence helper.
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CONFIG_CLEAR, ctrlId);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::deleteLD(uint32_t ctrlId, uint8_t targetId) {
    env::FunctionLogger fl("VexKitFacade::deleteLD");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_DELETE, ctrlId);
    return facade::fireWithLDSequence(*this, fl.name(), true, ctrlId, targetId, p);
}

}  // namespace vxk::adap
