// Enclosure reads, SCSI pass-through reads of drives and enclosures, and the drive reads the
// storage objects make while they fill themselves.

#include "vxk/adap/VexKitFacade.h"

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
#include "vxk/dtype/PhysicalDrive.h"

namespace vxk {
namespace adap {

namespace {

// Status of a SCSI command that failed.
constexpr uint32_t SCSI_FAILED = 45;

// One pass-through request: the 64-byte header and `dataSize` bytes behind it, zeroed.
class ScsiRequest {
public:
    ScsiRequest(uint16_t deviceId, std::initializer_list<uint8_t> cdb, uint32_t dataSize, uint8_t direction = 2,
                uint16_t timeout = 6)
        : m_bytes(sizeof(_VK_SCSI_PASSTHRU_T) + dataSize, 0) {
        _VK_SCSI_PASSTHRU_T* h = header();
        h->target = deviceId;
        h->targetType = VK_SCSI_TARGET_PD;
        h->direction = direction;
        h->timeout = timeout;
        h->cdbLength = static_cast<uint8_t>(cdb.size() < VK_SCSI_MAX_CDB ? cdb.size() : VK_SCSI_MAX_CDB);
        std::copy(cdb.begin(), cdb.begin() + h->cdbLength, h->cdb);
        h->dataSize = dataSize;
    }
    _VK_SCSI_PASSTHRU_T* header() { return reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(m_bytes.data()); }
    uint8_t const* data() const { return m_bytes.data() + sizeof(_VK_SCSI_PASSTHRU_T); }
    // Bytes returned, bounded by the data area.
    uint32_t returned() {
        uint32_t const room = static_cast<uint32_t>(m_bytes.size() - sizeof(_VK_SCSI_PASSTHRU_T));
        return header()->dataSize < room ? header()->dataSize : room;
    }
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
    _VK_SCSI_PASSTHRU_T* h = request.header();
    if (status == 0 && h->scsiStatus != 0) {
        env::Trace::traceDebugFormat("%s:  SCSI command failed", loggerName);
        return SCSI_FAILED;
    }
    if (status == SCSI_FAILED && h->scsiStatus == 2)
        env::Trace::traceDebugFormat("%s:  Sense Key: 0x%X", loggerName, h->sense[2] & 0x0F);
    return status;
}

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
    status = static_cast<_VK_ENCL_STATUS_T*>(std::calloc(1, sizeof(_VK_ENCL_STATUS_T)));
    QVK_VERIFY(status != nullptr, fl.name(), "enclStatus assert failed");
    _VK_LIB_CMD_PARAM_T p = facade::packet(8, 1, ctrlId, status, sizeof(_VK_ENCL_STATUS_T));
    p.devRef.encl.enclDeviceId = enclDeviceId;
    uint32_t const result = m_commandEntry == nullptr ? 0x800A : m_commandEntry(&p);
    if (result == 0x800A) {
        env::Trace::traceErrorFormat("%s - Invalid controller", fl.name());
    } else if (result != 0) {
        std::stringstream text;
        text << fl.name() << " : ProcessLibCommandCall failed; returnValue = 0x" << std::hex << result;
        env::Trace::traceErrorFormat("%s - %s", fl.name(), fwk::utl::UtilDtype::stringStreamToString(text).c_str());
    }
    return result;
}

uint32_t VexKitFacade::getEnclosureConfig(uint32_t ctrlId, uint16_t enclDeviceId, _VK_ENCL_CONFIG_T& config) {
    env::FunctionLogger fl("VexKitFacade::getEnclosureConfig");
    _VK_LIB_CMD_PARAM_T p = facade::packet(8, 0, ctrlId, &config, sizeof config);
    p.devRef.encl.enclDeviceId = enclDeviceId;
    uint32_t const result = m_commandEntry == nullptr ? 0x800A : m_commandEntry(&p);
    if (result == 0x800A) {
        env::Trace::traceErrorFormat("%s - Invalid controller", fl.name());
    } else if (result != 0) {
        std::stringstream text;
        text << fl.name() << " : ProcessLibCommandCall failed; returnValue = 0x" << std::hex << result;
        env::Trace::traceErrorFormat("%s - %s", fl.name(), fwk::utl::UtilDtype::stringStreamToString(text).c_str());
    }
    return result;
}

uint32_t VexKitFacade::getEnclosureListExt(uint32_t ctrlId, _QV_ENCL_LIST_EXT*& list) {
    env::FunctionLogger fl("VexKitFacade::getEnclosureListExt");
    constexpr uint32_t HEADER = 40;
    // The list cannot describe more than 256 enclosures of at most 64 KiB each.
    constexpr uint32_t MAX_SIZE = 256u * 65536u;
    list = static_cast<_QV_ENCL_LIST_EXT*>(std::malloc(HEADER));
    QVK_VERIFY(list != nullptr, fl.name(), "Memory allocation failure");
    std::memset(list, 0, HEADER);
    _VK_DCMD_INPUT_T input;
    std::memset(&input, 0, sizeof input);
    input.opcode = 0x09010000;
    input.flags = VK_DIR_FROM_DEVICE;
    input.dataTransferlength = HEADER;
    input.mbox[0] = 1;
    input.pData = list;
    uint32_t status = fireDCMDPassthru(ctrlId, input);
    if (status != 0) {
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
    if (total < HEADER || total > MAX_SIZE) {
        env::Trace::traceErrorFormat("%s - enclosure list size %u out of range", fl.name(), total);
        list->enclCount = 0;
        return 0xFFFFFFFF;
    }
    std::free(list);
    list = static_cast<_QV_ENCL_LIST_EXT*>(std::malloc(total));
    QVK_VERIFY(list != nullptr, fl.name(), "Memory allocation failure");
    std::memset(list, 0, total);
    std::memset(&input, 0, sizeof input);
    input.opcode = 0x09010000;
    input.flags = VK_DIR_FROM_DEVICE;
    input.dataTransferlength = total;
    input.mbox[0] = 1;
    input.pData = list;
    status = fireDCMDPassthru(ctrlId, input);
    facade::traceDirectStatus(facade::StatusColumn::ENCLOSURE_LIST, fl.name(), status);
    // A list whose own size field grew between the reads is read only as far as it was fetched.
    if (list->listSize > total)
        list->listSize = total;
    return status;
}

// ---- SCSI pass-through reads ----

uint32_t VexKitFacade::getInquiryData(uint32_t ctrlId, uint16_t deviceId, uint8_t* buffer) {
    env::FunctionLogger fl("VexKitFacade::getInquiryData");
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
    ScsiRequest request(deviceId, {0x28, 0, 0, 0, 0, 0, 0, 0, 0x01, 0}, size, 2, 180);
    uint32_t const status = request.send(*this, ctrlId, deviceId);
    if (status != 0)
        return status;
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
        speed = 0;
        return SCSI_FAILED;
    }
    ScsiRequest page(deviceId, {0x12, 0x01, 0xB1, 0x00, 0x08, 0x00}, 8);
    status = page.send(*this, ctrlId, deviceId);
    env::Trace::traceDebugFormat("%s:  SCSI Status: 0x%x", fl.name(), page.header()->scsiStatus);
    status = scsiOutcome(status, page, fl.name());
    if (status == 0) {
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
        sku = bytesText(page.data(), 8, 15);
        serial = bytesText(page.data(), 20, 31);
    }
    return status;
}

uint32_t VexKitFacade::getBalmothStringInPage(uint32_t ctrlId, uint16_t deviceId, char*& page) {
    env::FunctionLogger fl("VexKitFacade::getBalmothStringInPage");
    constexpr uint32_t SIZE = 242;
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
    std::memcpy(page, request.data(), returned);
    for (uint32_t i = 0; i < returned; ++i)
        env::Trace::traceDebugFormat("i: %d:'%c'", static_cast<int>(i), page[i]);
    return status;
}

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
    fru = std::string(reinterpret_cast<char const*>(first.data()) + 8, strnlen(reinterpret_cast<char const*>(first.data()) + 8, 8));
    serial = std::string(reinterpret_cast<char const*>(first.data()) + 26,
                         strnlen(reinterpret_cast<char const*>(first.data()) + 26, 6));
    ScsiRequest second(deviceId, {0x12, 0x01, 0xC3, 0x00, 0xFF, 0x00}, 255, 2, 6);
    status = second.send(*this, ctrlId, deviceId);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s ::scsi passthru failed for page 0xC3", fl.name());
        return status;
    }
    char text[5] = {};
    std::memcpy(text, second.data() + 8, 4);
    zoning = env::System::truncateNonPrintableChars(text);
    env::Trace::traceDebugFormat("%s ::zoning string %s", fl.name(), zoning.c_str());
    return status;
}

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
    uint32_t const size = blockSize == "0" || blockSize == "512" ? 512 : 4096;
    ScsiRequest request(deviceId, {0xA1, 0x08, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00, 0x00}, size);
    uint32_t const status = request.send(*this, ctrlId, deviceId);
    if (status != 0)
        return status;
    env::Trace::traceDebugFormat("%s: scsiPassthru->dataSize: %d IDENTITFY_BUFFER_SIZE %d ", fl.name(),
                                 static_cast<int>(request.header()->dataSize), static_cast<int>(size));
    if (request.header()->dataSize != size) {
        env::Trace::traceErrorFormat("%s: scsiPassthru->dataSize: %d and IDENTITFY_BUFFER_SIZE %d are not same",
                                     fl.name(), static_cast<int>(request.header()->dataSize), static_cast<int>(size));
        return 1;
    }
    identify.assign(request.data(), request.data() + size);
    for (uint32_t i = 0; i + 1 < size; i += 2)
        std::swap(identify[i], identify[i + 1]);
    return status;
}

uint32_t VexKitFacade::getPdSmartInfo(uint32_t ctrlId, uint8_t deviceId, _QV_PD_SMART_INFO& info) {
    env::FunctionLogger fl("VexKitFacade::getPdSmartInfo");
    std::memset(&info, 0, sizeof info);
    _VK_DCMD_INPUT_T input = facade::directCommand(0x02020100, VK_DIR_FROM_DEVICE, &info, sizeof info);
    qvSetLe16(input.mbox, 0, deviceId);
    // The pass-through packet names the drive as well.
    _VK_LIB_CMD_PARAM_T p = facade::packet(6, 3, ctrlId, &input, sizeof input, false);
    p.devRef.pd.pdDeviceId = deviceId;
    return fireVexkitCommand(p, fl.name());
}

// ---- drive and logical-drive library commands with a base form of their own ----

uint32_t VexKitFacade::createGlobalHotspare(uint32_t ctrlId, uint16_t deviceId) {
    env::FunctionLogger fl("VexKitFacade::createGlobalHotspare");
    _VK_LIB_CMD_PARAM_T p = facade::packet(2, 10, ctrlId);
    return facade::fireWithPDSequence(*this, fl.name(), true, ctrlId, deviceId, p);
}

uint32_t VexKitFacade::clearConfiguration(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacade::clearConfiguration");
    _VK_LIB_CMD_PARAM_T p = facade::packet(4, 2, ctrlId);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::deleteLD(uint32_t ctrlId, uint8_t targetId) {
    env::FunctionLogger fl("VexKitFacade::deleteLD");
    _VK_LIB_CMD_PARAM_T p = facade::packet(3, 3, ctrlId);
    return facade::fireWithLDSequence(*this, fl.name(), true, ctrlId, targetId, p);
}

}  // namespace adap
}  // namespace vxk
