// Fills the enclosure, backplane and battery objects from arbitrary record bytes: element counts,
// the type header offset and text length, the vendor-specific length, path counts, slot offsets
// and texts without a terminator all come from the input, and nothing may be read outside a record.
// Input: the legacy list entry, the device record, the SES configuration and element status
// records, a u16 length and that many bytes of an extended list entry, then the battery's
// properties, capacity, design, status and FRU records and a presence byte (missing bytes are
// zero). The battery is also refreshed through a facade that answers the same records.

#include "fuzz/env/FuzzInput.h"
#include "fuzz/env/FuzzPaths.h"

#include "env/QelaException.h"
#include "fwk/dtype/IntegralValue.h"
#include "tests/vxk/NoDriveReadsFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/Backplane.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using fuzzenv::take;

class FuzzController : public vxk::dtype::InternalController {
public:
    explicit FuzzController(fwk::dtype::OID oid) : InternalController(oid) {}
    bool isQVController() override { return true; }
};

// Answers the battery reads with the input's records; "not present" when the presence byte says so.
class FuzzFacade : public vxktest::NoDriveReadsFacade {
public:
    uint32_t getBBUStatus(uint32_t, _QV_BBU_STATUS& out) override {
        out = container.status;
        return present ? 0 : QV_STATUS_BBU_NOT_PRESENT;
    }
    uint32_t getBBUCapacityInfo(uint32_t, _QV_BBU_CAPACITY_INFO& out) override {
        out = container.capacityInfo;
        return 0;
    }
    uint32_t getBBUDesignInfo(uint32_t, _QV_BBU_DESIGN_INFO& out) override {
        out = container.designInfo;
        return 0;
    }
    uint32_t getBBUProperties(uint32_t, _QV_BBU_PROPERTIES& out) override {
        out = container.properties;
        return 0;
    }
    uint32_t getBBUFRUInfo(uint32_t, _QV_MFC_MFG_2& out) override {
        static_assert(sizeof out.data == sizeof container.fruText, "the FRU text is the whole record");
        std::memcpy(out.data, container.fruText, sizeof out.data);
        return 0;
    }
    uint32_t getEsmFRUandSRNo(uint32_t, uint32_t, std::string& fru, std::string& serial, std::string&) override {
        fru = "FRU";
        serial = "SERIAL";
        return 0;
    }
    _QV_BBU_CONTAINER container;
    bool present = true;
};

unsigned long long g_Now = 0;
unsigned long long fuzzClock() { return g_Now += vxk::dtype::BBU::REFRESH_INTERVAL_MS + 1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    fuzzenv::usePrivatePaths();
    vxk::dtype::_ENCL_CONTAINER enclosure;
    _VK_ENCL_STATUS_T status;
    take(enclosure.enclInfo, data, size);
    take(enclosure.pdInfo, data, size);
    take(enclosure.enclConfig, data, size);
    take(status, data, size);
    enclosure.enclStatus = &status;
    uint16_t extLength = 0;
    take(extLength, data, size);
    size_t const extBytes = extLength < size ? extLength : size;
    std::vector<uint8_t> ext(data, data + extBytes);
    data += extBytes;
    size -= extBytes;

    FuzzFacade facade;
    vxk::dtype::clearBbuContainer(facade.container);
    take(facade.container.properties, data, size);
    take(facade.container.capacityInfo, data, size);
    take(facade.container.designInfo, data, size);
    take(facade.container.status, data, size);
    take(facade.container.fruText, data, size);
    uint8_t presence = 0;
    take(presence, data, size);
    facade.present = (presence & 1) == 0;
    facade.container.fwStatus = facade.container.status.fwStatus;
    facade.container.gasGaugeStatus = facade.container.status.gasGaugeStatus;

    FuzzController controller(computl::Util::makeOid(nullptr, "ctl"));
    controller.addAttribute(vxk::dtype::InternalController::KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(0));
    vxk::adap::VexkitAdapter::registerFacade(0, &facade);
    vxk::dtype::BBU::setClockForTesting(&fuzzClock);

    vxk::dtype::Enclosure legacy(fwk::dtype::OID("e", 2), &controller, enclosure);
    (void)legacy.toStr(0);
    vxk::dtype::_ENCL_CONTAINER_EXT extended;
    extended.enclInfo.assign(ext.data(), ext.size());
    extended.pdInfo = enclosure.pdInfo;
    extended.enclConfig = enclosure.enclConfig;
    extended.enclStatus = &status;
    vxk::dtype::Enclosure fromExt(fwk::dtype::OID("x", 2), &controller, extended);
    (void)fromExt.toStr(0);

    vxk::dtype::_BACKPLN_CONTAINER backplane;
    backplane.enclInfo = enclosure.enclInfo;
    backplane.pdInfo = enclosure.pdInfo;
    backplane.enclConfig = enclosure.enclConfig;
    vxk::dtype::Backplane plane(fwk::dtype::OID("b", 2), &controller, backplane);
    (void)plane.toStr(0);
    vxk::dtype::_BACKPLN_CONTAINER_EXT backplaneExt;
    backplaneExt.enclInfo = extended.enclInfo;
    backplaneExt.pdInfo = enclosure.pdInfo;
    backplaneExt.enclConfig = enclosure.enclConfig;
    vxk::dtype::Backplane planeExt(fwk::dtype::OID("p", 2), &controller, backplaneExt);
    (void)planeExt.toStr(0);

    _QV_BBU_CONTAINER battery = facade.container;
    vxk::dtype::BBU bbu(fwk::dtype::OID("u", 2), &controller, battery);
    (void)bbu.toStr(0);
    bbu.refresh();
    (void)bbu.toStr(0);

    vxk::dtype::BBU::setClockForTesting(nullptr);
    vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
    return 0;
}
