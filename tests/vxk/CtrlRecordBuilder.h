#ifndef TESTS_VXK_CTRLRECORDBUILDER_H
#define TESTS_VXK_CTRLRECORDBUILDER_H

// The records a Controller is filled from, zeroed, with a few identity fields set; tests change
// the fields they look at (through the card library's record structs) and build the object.

#include "cardlib/os/SysfsProc.h"
#include "cardlib/records/CtrlCompanionRecords.h"
#include "cardlib/records/CtrlRecords.h"
#include "vxk/dtype/Controller.h"

#include <cstring>
#include <memory>
#include <string>

namespace vxktest {

struct CtrlRecords {
    _QV_CTRL_INFO info{};
    _QV_MFC_MFG mfg{};
    std::string sasAddress = "500605B000000000";
    _QV_DRV_DRIVER_VERSION driverVersion{};
    _QV_DRV_PCI_INFORMATION pci{};
    _QV_SAS_PHY_CONNECTIONS phys{};
    _VK_ZH_DD_INFO_T ddInfo{};
    bool withDriverVersion = true;
    bool withPci = true;

    CtrlRecords() {
        info.maxLDs = 64;
        info.pciVendorId = 0x1000;
        info.pciDevId = 0x5D;
        std::memcpy(info.productName, "Quorvan Test Card", 17);
    }

    std::unique_ptr<vxk::dtype::Controller> build(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system,
                                                  unsigned controllerId) {
        return std::unique_ptr<vxk::dtype::Controller>(new vxk::dtype::Controller(
            oid, system, controllerId, info, mfg, sasAddress, withDriverVersion ? &driverVersion : nullptr,
            withPci ? &pci : nullptr, phys, ddInfo));
    }
};

} // namespace vxktest

#endif // TESTS_VXK_CTRLRECORDBUILDER_H
