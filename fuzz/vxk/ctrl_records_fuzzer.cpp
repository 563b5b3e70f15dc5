// Fills the controller inventory object and a connector from arbitrary record bytes, and builds
// OIDs on arbitrary bases: counts, texts without terminator and base lengths come from the input.
// Input: u32 controller id, then the information block, manufacturing record, driver version,
// PCI information, PHY connection table, flash card record and one connector entry (missing
// bytes are zero); the remaining bytes are an OID base.

#include "fuzz/env/FuzzInput.h"
#include "fuzz/env/FuzzPaths.h"

#include "env/QelaException.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/Controller.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using fuzzenv::take;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    fuzzenv::usePrivatePaths();
    uint32_t controllerId = 0;
    _QV_CTRL_INFO info;
    _QV_MFC_MFG mfg;
    _QV_DRV_DRIVER_VERSION driverVersion;
    _QV_DRV_PCI_INFORMATION pci;
    _QV_SAS_PHY_CONNECTIONS phys;
    _VK_ZH_DD_INFO_T ddInfo;
    _QV_SAS_CONNECTOR_INFO connector;
    take(controllerId, data, size);
    take(info, data, size);
    take(mfg, data, size);
    take(driverVersion, data, size);
    take(pci, data, size);
    take(phys, data, size);
    take(ddInfo, data, size);
    take(connector, data, size);

    vxk::dtype::Controller controller(fwk::dtype::OID("c", 2), nullptr, controllerId, info, mfg, "500605B0",
                                      &driverVersion, &pci, phys, ddInfo);
    (void)controller.toStr(0);
    vxk::dtype::Connector entry(fwk::dtype::OID("n", 2), nullptr, controllerId, connector, 0);
    (void)entry.toStr(0);

    try {
        fwk::dtype::OID base(data, static_cast<int>(size));
        (void)computl::Util::makeOid(base, "suffix");
    } catch (env::QelaException const&) {
        // Bases of length 0 or above 256 bytes are refused.
    }
    return 0;
}
