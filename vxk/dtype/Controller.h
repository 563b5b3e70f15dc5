#ifndef VXK_DTYPE_CONTROLLER_H
#define VXK_DTYPE_CONTROLLER_H

// The inventory record of one controller card: identity, limits, supported features, current
// settings, health counters, manufacturing data, driver version and PCI placement, about 260
// numbered attributes filled from the firmware's controller information block and its companion
// records. One per controller, a child of the controller's system object; built by the facade's
// controller update, read by the controller operations and the providers.
//
// Besides its attributes it holds three family flags, set by the filling constructor only.
//
// Threads: as fwk::dtype::RepositoryObject. Filled by the thread that builds it before it enters
// the repository; afterwards changed only by repository merges.

#include <string>

#include "cardlib/os/SysfsProc.h"
#include "cardlib/records/CtrlCompanionRecords.h"
#include "cardlib/records/CtrlRecords.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class Controller : public StorageComponent<Controller> {
public:
    // Library family: the controller id with its low 24 bits cleared (attribute 173 `libtype`).
    enum LIBTYPE {
        LIBTYPE_QV = 0x0000000,   // the controller line served by the card management library
        LIBTYPE_IR = 0x1000000,   // integrated-RAID families
        LIBTYPE_IR2 = 0x2000000,
        LIBTYPE_IR3 = 0x4000000
    };

    // Attribute ids the controller operations and queries read by number.
    static constexpr int KEY_MAX_LDS = ctrlattr::MAX_LDS;
    static constexpr int KEY_SERIAL_NO = ctrlattr::SERIAL_NO;
    static constexpr int KEY_CONTROLLER_OID = ctrlattr::CONTROLLER_OID;
    static constexpr int KEY_TOP_LEVEL_SYSTEM_OID = ctrlattr::TOP_LEVEL_SYSTEM_OID;
    static constexpr int KEY_CONTROLLER_ID = ctrlattr::CONTROLLER_ID;
    static constexpr int KEY_SAS_ADDRESS = ctrlattr::SAS_ADDRESS;
    static constexpr int KEY_LOCK_KEY_ASSIGNED = ctrlattr::LOCK_KEY_ASSIGNED;
    static constexpr int KEY_LIBTYPE = ctrlattr::LIBTYPE;
    static constexpr int KEY_CLUSTER_ID = ctrlattr::CLUSTER_ID;
    static constexpr int KEY_MAX_HA_NODES = ctrlattr::MAX_HA_NODES;
    static constexpr int KEY_SSM_SUPPORT = ctrlattr::SSM_SUPPORT;
    // Family class without a table row: 1 for family 0, else 3 for an IT-type controller, 2 otherwise.
    static constexpr int KEY_FAMILY_CLASS = ctrlattr::PERSONALITY;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare and deep-copy forms: no attributes, flags false.
    Controller(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    Controller(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    // Filling form: the bare form, the three flags from `controllerId` and `info`, then
    // initializeController. `driverVersion` and `pciInfo` may be null; the other records are read
    // as given (the facade passes zeroed ones for those it could not read). An exception from the
    // filling destroys the half-built object and passes on.
    Controller(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, unsigned int controllerId,
               _QV_CTRL_INFO& info, _QV_MFC_MFG& mfg, std::string sasAddress,
               _QV_DRV_DRIVER_VERSION* driverVersion, _QV_DRV_PCI_INFORMATION* pciInfo,
               _QV_SAS_PHY_CONNECTIONS& phyConnections, _VK_ZH_DD_INFO_T& ddInfo);
    ~Controller() override;

    // Adds every attribute from the records (see the filling constructor).
    void initializeController(unsigned int controllerId, _QV_CTRL_INFO& info, _QV_MFC_MFG& mfg,
                              std::string sasAddress, _QV_DRV_DRIVER_VERSION* driverVersion,
                              _QV_DRV_PCI_INFORMATION* pciInfo, _QV_SAS_PHY_CONNECTIONS& phyConnections,
                              _VK_ZH_DD_INFO_T& ddInfo);
    // Adds the 43 settings attributes from a properties record; on a bare object it builds the
    // change set of a properties update.
    void setProperties(_QV_CTRL_PROP const& properties);

    // The predicates read attributes the filling always adds; on an object without them they
    // throw the code-1 lookup failure of getValueAttributeInt.
    // Family 0x2000000 and PCI device id 126: a flash card.
    bool isTidelane();
    // Family 0 and the SSM support bit set.
    bool isVqvOrSkarvel();
    // At least two HA nodes and a cluster id other than 32 '0' characters.
    bool isHA();

    // The controller builds no logical drives (maxLDs 0).
    bool isITControllerType() const { return m_ITType; }
    bool isIR2ControllerType() const { return m_IR2Type; }
    bool isIR3ControllerType() const { return m_IR3Type; }

    // Writes `address` as 16 upper-case hex digits, the high 32 bits first, and a zero into
    // `buffer` (at least 17 bytes); returns the number of characters written (16).
    static int formatSASAddr(unsigned long long address, char* buffer);

private:
    bool m_ITType = false;
    bool m_IR2Type = false;
    bool m_IR3Type = false;
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_CONTROLLER_H
