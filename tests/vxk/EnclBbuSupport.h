#ifndef TESTS_VXK_ENCLBBUSUPPORT_H
#define TESTS_VXK_ENCLBBUSUPPORT_H

// Test support for the enclosure, backplane and battery objects: a facade that answers from
// records the test sets (and counts and fails reads on request), its registration as the facade
// of family 0, a controller object with its id, and builders of the card library's records.

#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/EnclSesRecords.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/OID.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Containers.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "tests/vxk/NoDriveReadsFacade.h"
#include "tests/vxk/VxkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vxktest {

// Answers the battery and module reads from its members. Set them before other threads read.
class EnclFakeFacade : public NoDriveReadsFacade {
public:
    EnclFakeFacade() {
        std::memset(&status, 0, sizeof status);
        std::memset(&capacity, 0, sizeof capacity);
        std::memset(&design, 0, sizeof design);
        std::memset(&properties, 0, sizeof properties);
        std::memset(fru, 0, sizeof fru);
    }

    uint32_t getBBUStatus(uint32_t, _QV_BBU_STATUS& out) override {
        ++statusReads;
        out = status;
        if (varyVoltage)
            out.voltage = static_cast<uint16_t>(++voltageTick);
        return statusResult;
    }
    uint32_t getBBUCapacityInfo(uint32_t, _QV_BBU_CAPACITY_INFO& out) override {
        ++capacityReads;
        out = capacity;
        return capacityResult;
    }
    uint32_t getBBUDesignInfo(uint32_t, _QV_BBU_DESIGN_INFO& out) override {
        ++designReads;
        out = design;
        return designResult;
    }
    uint32_t getBBUProperties(uint32_t, _QV_BBU_PROPERTIES& out) override {
        ++propertyReads;
        out = properties;
        return propertiesResult;
    }
    unsigned getBBUFRUInfo(uint32_t, _QV_MFC_MFG_2& out) override {
        ++fruReads;
        std::memcpy(out.data, fru, sizeof out.data);
        return fruResult;
    }
    uint32_t getEsmFRUandSRNo(uint32_t device, uint32_t, std::string& fruText, std::string& serial,
                              std::string& zoning) override {
        ++esmReads;
        esmDevice = device;
        fruText = esmFru;
        serial = esmSerial;
        zoning = esmZoning;
        return esmResult;
    }

    _QV_BBU_STATUS status;
    _QV_BBU_CAPACITY_INFO capacity;
    _QV_BBU_DESIGN_INFO design;
    _QV_BBU_PROPERTIES properties;
    char fru[32];
    unsigned statusResult = 0;
    unsigned capacityResult = 0;
    unsigned designResult = 0;
    unsigned propertiesResult = 0;
    unsigned fruResult = 0;
    bool varyVoltage = false;  // each status read answers the next voltage
    std::atomic<int> voltageTick{0};
    std::atomic<int> statusReads{0};
    std::atomic<int> capacityReads{0};
    std::atomic<int> designReads{0};
    std::atomic<int> propertyReads{0};
    std::atomic<int> fruReads{0};

    std::string esmFru;
    std::string esmSerial;
    std::string esmZoning;
    unsigned esmResult = 0;
    int esmReads = 0;
    uint32_t esmDevice = 0;
};

// The facade of family 0 for the scope's lifetime.
class FacadeScope {
public:
    explicit FacadeScope(vxk::adap::VexKitFacade* facade) { vxk::adap::VexkitAdapter::registerFacade(0, facade); }
    ~FacadeScope() { vxk::adap::VexkitAdapter::registerFacade(0, nullptr); }
    FacadeScope(FacadeScope const&) = delete;
    FacadeScope& operator=(FacadeScope const&) = delete;
};

// A controller object of controller id `id` (not in the repository; owned by the caller).
inline vxk::dtype::InternalController* newController(fwk::dtype::OID oid, uint32_t id) {
    auto* controller = new vxk::dtype::QuorvanHba(oid);
    controller->addAttribute(vxk::dtype::InternalController::KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(id));
    return controller;
}

// A controller object and its inventory object (topLevelSystemOid set), committed to the
// repository, which owns them.
struct CommittedController {
    vxk::dtype::InternalController* controller;
    vxk::dtype::Controller* inventory;
};
inline CommittedController commitController(fwk::dtype::OID oid, uint32_t id) {
    CommittedController made;
    made.controller = newController(oid, id);
    commitCreation(made.controller);
    made.inventory = new vxk::dtype::Controller(computl::Util::makeOid(oid, ":Ctrl"), made.controller);
    made.inventory->addAttribute(vxk::dtype::Controller::KEY_TOP_LEVEL_SYSTEM_OID,
                                 computl::Util::makeOidStringValue(oid));
    commitCreation(made.inventory);
    return made;
}

// One expected attribute of a table test: the integer (intOf) or text (strOf) under `key`.
struct AttributeRow {
    char const* name;
    int key;
    std::string expected;
};
template <class Read, std::size_t N>
void expectRows(fwk::dtype::RepositoryObject& obj, AttributeRow const (&rows)[N], Read read) {
    for (AttributeRow const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, read(obj, row.key));
    }
}

// Copies `text` into `field` of `size` bytes, without a terminator when it fills the field, the
// rest zero (blank-padded when `pad` is a blank).
inline void putText(void* field, std::size_t size, std::string const& text, char pad = '\0') {
    std::memset(field, pad, size);
    std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}

inline void putLe(void* record, std::size_t offset, uint64_t value, unsigned width) {
    auto* bytes = static_cast<uint8_t*>(record);
    for (unsigned i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// An inquiry of an enclosure device: vendor, product and revision blank-padded, the vendor
// information at inquiry byte 36.
inline void putInquiry(_QV_PD_INFO& pd, std::string const& vendor, std::string const& product,
                       std::string const& revision, std::string const& vendorInfo = "") {
    putText(pd.inquiryData + 8, 8, vendor, ' ');
    putText(pd.inquiryData + 16, 16, product, ' ');
    putText(pd.inquiryData + 32, 4, revision, ' ');
    putText(pd.inquiryData + 36, 20, vendorInfo, ' ');
}

// One element group of a status record: {raw status, status value} per element.
using Elements = std::vector<std::pair<uint32_t, uint32_t>>;

// A status record with the six groups (slots, power supplies, fans, temperature sensors, alarms,
// modules) in order; the counts are the groups' sizes.
inline _VK_ENCL_STATUS_T statusRecord(std::vector<Elements> const& groups) {
    _VK_ENCL_STATUS_T record;
    std::memset(&record, 0, sizeof record);
    uint32_t* counts[] = {&record.slotCount, &record.psCount, &record.fanCount,
                          &record.tempSensorCount, &record.alarmCount, &record.simCount};
    std::size_t at = 0;
    for (std::size_t g = 0; g < groups.size() && g < 6; ++g) {
        *counts[g] = static_cast<uint32_t>(groups[g].size());
        for (auto const& element : groups[g]) {
            putLe(record.elemStatus, at, element.first, 4);
            putLe(record.elemStatus, at + 4, element.second, 4);
            at += 8;
        }
    }
    record.size = static_cast<uint32_t>(VK_ENCL_STATUS_HDR_SIZE + at);
    return record;
}

// An extended list entry of `fixed` followed by `ids`, its entrySize set.
inline std::vector<uint8_t> extEntry(_QV_ENCL_INFO_EXT fixed, std::vector<uint16_t> const& ids) {
    fixed.entrySize = static_cast<uint32_t>(sizeof(fixed) + 2 * ids.size());
    std::vector<uint8_t> bytes(fixed.entrySize);
    std::memcpy(bytes.data(), &fixed, sizeof fixed);
    for (std::size_t i = 0; i < ids.size(); ++i)
        putLe(bytes.data(), sizeof fixed + 2 * i, ids[i], 2);
    return bytes;
}

} // namespace vxktest

#endif // TESTS_VXK_ENCLBBUSUPPORT_H
