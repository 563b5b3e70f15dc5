// Device object builders: one library record (and what else the object needs) into one storage
// object, delivered in a transaction of its own.

#include "vxk/adap/VexKitFacade.h"

#include <cstring>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "cardlib/records/VkStatus.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Backplane.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/EnclosureAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_INVALID_CTRL;

namespace {

using fwk::rep::RepositoryObjectList;

// Bytes of the INQUIRY data, and where its vendor-specific text starts.
constexpr uint32_t INQUIRY_SIZE = 96;
constexpr uint32_t INQUIRY_VENDOR_SPECIFIC = 36;

// The words of the streamed pieces joined without blanks.
template <class... Pieces>
std::string joined(Pieces const&... pieces) {
    std::stringstream text;
    (text << ... << pieces);
    return fwk::utl::UtilDtype::stringStreamToString(text);
}

// The controller inventory object of the controller id, or null when there is none. A null first
// object fails `message`.
vxk::dtype::Controller* controllerObject(unsigned ctrlId, char const* context, char const* message) {
    fwk::dtype::IntegralValue id(ctrlId);
    std::unique_ptr<RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        id, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    if (!found || found->empty())
        return nullptr;
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(found->front());
    QVK_VERIFY(controller != nullptr, context, message);
    return controller;
}

// A text of `width` bytes of `bytes` ending at the first NUL.
std::string fieldText(char const* bytes, size_t width) { return std::string(bytes, strnlen(bytes, width)); }

fwk::dtype::CollectionAttribute* twoTexts(char const* page, size_t firstAt, size_t secondAt, size_t width) {
    auto* collection = new fwk::dtype::CollectionAttribute();
    collection->addElement(new fwk::dtype::StringValue(fieldText(page + firstAt, width).c_str()));
    collection->addElement(new fwk::dtype::StringValue(fieldText(page + secondAt, width).c_str()));
    return collection;
}

}  // namespace

namespace {
char const OID_BLANKS[] = " \t\r\n\v\f";
}  // namespace

std::string driveOidText(std::string serialNo, unsigned deviceId) {
    size_t const first = serialNo.find_first_not_of(OID_BLANKS);
    size_t const last = serialNo.find_last_not_of(OID_BLANKS);
    std::string const trimmed = first == std::string::npos ? std::string() : serialNo.substr(first, last - first + 1);
    return trimmed + ":PD" + std::to_string(deviceId);
}

std::string volumeOidText(std::string const& serialNo, unsigned targetId) {
    std::string text;
    for (char c : serialNo)
        if (std::string(OID_BLANKS).find(c) == std::string::npos)
            text += c;
    return text + ":VD" + std::to_string(targetId);
}

// Discovery meets objects the repository already holds (a root restored from the persistence
// file, or any object when a controller is discovered again): those receive the new object as a
// modification, since creating an OID that exists fails for a class that does not persist.
static void deliver(VexKitFacade& facade, fwk::dtype::RepositoryObject* object) {
    bool const exists = fwk::rep::RepositoryQueryIntf::getInstance(object->getOID(), false) != nullptr;
    facade.createOrModifyRepositoryObject(object, exists);
}

void VexKitFacade::updateRepositorySystem(unsigned ctrlId, _Vxk_System_Info& info, fwk::dtype::TopLevelSystem*& tls) {
    env::FunctionLogger fl("VexKitFacade::updateRepositorySystem");
    env::Trace::traceDebugFormat("%s - getting sysInfo.productname", fl.name());
    std::string text = info.productName + ":";
    env::Trace::traceDebugFormat("%s - getting sysinfo.serialno", fl.name());
    text += info.serialNo;
    env::Trace::traceDebugFormat("%s - making oid for %s", fl.name(), text.c_str());
    fwk::dtype::OID oid = computl::Util::makeOid(static_cast<char const*>(nullptr), text.c_str());

    env::Trace::traceDebugFormat("%s - making new InternalController", fl.name());
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (facade == nullptr)
        facade = this;  // a facade not (yet) filed discovers its own controllers
    std::unique_ptr<vxk::dtype::InternalController> root(facade->createInternalController(oid, ctrlId, info));
    QVK_VERIFY(root != nullptr, fl.name(), "systemObj assert failed");
    env::Trace::traceDebugFormat("%s - populating new InternalController", fl.name());
    env::Trace::traceDebugFormat("%s - getting lop level system from InternalController", fl.name());
    tls = root->getTopLevelSystem();
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");

    auto* existing = dynamic_cast<fwk::dtype::TopLevelSystem*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, true));
    if (existing != nullptr) {
        env::Trace::traceDebugFormat("%s - TopLevelSystem already exists.", fl.name());
        createOrModifyRepositoryObject(root.release(), true);
        tls = dynamic_cast<fwk::dtype::TopLevelSystem*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
    } else {
        env::Trace::traceDebugFormat("%s - adding new InternalController to the repository", fl.name());
        fwk::dtype::TopLevelSystem* made = tls;
        createOrModifyRepositoryObject(root.release(), false);
        tls = made;
    }
}

void VexKitFacade::updateRepositoryController(unsigned ctrlId, _QV_CTRL_INFO& info, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::updateRepositoryController");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    _QV_MFC_MFG mfg;
    auto driverVersion = std::make_unique<_QV_DRV_DRIVER_VERSION>();
    auto pci = std::make_unique<_QV_DRV_PCI_INFORMATION>();
    auto phy = std::make_unique<_QV_SAS_PHY_CONNECTIONS>();
    _VK_ZH_DD_INFO_T dd;
    std::memset(&mfg, 0, sizeof mfg);
    std::memset(driverVersion.get(), 0, sizeof *driverVersion);
    std::memset(pci.get(), 0, sizeof *pci);
    std::memset(phy.get(), 0, sizeof *phy);
    std::memset(&dd, 0, sizeof dd);

    getMFCManufacturingInfo(ctrlId, mfg);
    getDriverVersion(ctrlId, *driverVersion);
    if (getPCIInfo(ctrlId, *pci) != 0) {
        env::Trace::traceDebugFormat("%s - Setting the PCI Info values to zeros", fl.name());
        std::memset(pci.get(), 0, sizeof *pci);
    }
    if (getSASPHYConnections(ctrlId, *phy) != 0) {
        env::Trace::traceDebugFormat("%s - Setting the PHY Connection values to zeros", fl.name());
        std::memset(phy.get(), 0, sizeof *phy);
    }
    if ((ctrlId & VexkitAdapter::FAMILY_MASK) == VexkitAdapter::FAMILY_IR2 && info.pciDevId == 0x7E &&
        getZHDDInfo(ctrlId, dd) != 0) {
        env::Trace::traceDebugFormat("%s - Setting the ZH DD Info values to zeros", fl.name());
        std::memset(&dd, 0, sizeof dd);
    }

    std::string const sasAddress = getControllerSasAddress(ctrlId);
    std::string oidText = sasAddress;
    if (sasAddress.empty() || sasAddress.find_first_not_of('0') == std::string::npos) {
        // An address that could not be read is the same text for every such controller; the
        // controller id keeps their objects apart.
        oidText = sasAddress + ":" + std::to_string(ctrlId);
        env::Trace::traceErrorFormat("%s - SAS address of controller %u not available, object named %s", fl.name(),
                                     ctrlId, oidText.c_str());
    }
    fwk::dtype::OID oid = computl::Util::makeOid(tls->getOID(), oidText.c_str());
    env::Trace::traceDebugFormat("%s - Making new controller, oid: %s", fl.name(), oid.toStr(false).c_str());
    std::unique_ptr<vxk::dtype::Controller> controller(new vxk::dtype::Controller(
        oid, tls, ctrlId, info, mfg, sasAddress, driverVersion.get(), pci.get(), *phy, dd));
    QVK_VERIFY(controller != nullptr, fl.name(), "ctrlObj assert failed");

    _QV_MFC_DEFAULTS defaults;
    std::memset(&defaults, 0, sizeof defaults);
    getMFCDefaultsFunc(ctrlId, defaults);
    controller->addAttribute(dtype::ctrlattr::TREAT_R1E_AS_R10, new fwk::dtype::IntegralValue(defaults.treatR1EAsR10));
    controller->addAttribute(dtype::ctrlattr::ENABLE_VOSKER_STATE, new fwk::dtype::IntegralValue((defaults.flags64 >> 7) & 1));
    env::Trace::traceDebugFormat("%s - Updating repository with new controller", fl.name());
    deliver(*this, controller.release());
}

void VexKitFacade::updateRepositoryPhysicalDevice(unsigned ctrlId, _QV_PD_INFO& pdInfo, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::updateRepositoryPhysicalDevice");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    vxk::dtype::Controller* controller = controllerObject(ctrlId, fl.name(), "Controller Object is NULL");
    if (controller == nullptr)
        return;
    std::string const text =
        driveOidText(controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SERIAL_NO), pdInfo.deviceId);
    fwk::dtype::OID oid = computl::Util::makeOid(tls->getOID(), text.c_str());

    std::string const fallback = std::to_string(ctrlId) + ":" + std::to_string(pdInfo.deviceId);
    std::string descriptor = fallback;
    if ((m_ctrlList.flags & VK_CTRL_LIST_FLAG_SIMULATION) == 0) {
        uint8_t inquiry[INQUIRY_SIZE] = {};
        if (getInquiryData(ctrlId, pdInfo.deviceId, inquiry) != 0) {
            env::Trace::traceErrorFormat("%s: Inquiry failed for deviceId 0X%x", fl.name(), pdInfo.deviceId);
        } else {
            std::string const vendorText = fieldText(reinterpret_cast<char const*>(inquiry) + INQUIRY_VENDOR_SPECIFIC,
                                                     INQUIRY_SIZE - INQUIRY_VENDOR_SPECIFIC);
            if (vendorText.empty())
                env::Trace::traceErrorFormat("%s: Inquiry data is empty for deviceId 0X%x", fl.name(), pdInfo.deviceId);
            else
                descriptor = vendorText;
        }
    }

    std::unique_ptr<vxk::dtype::PhysicalDrive> drive(new vxk::dtype::PhysicalDrive(oid, tls, pdInfo, descriptor));
    QVK_VERIFY(drive != nullptr, fl.name(), "vxkObj assert failed");
    uint32_t speed = 0;
    if (getDriveRotationalSpeed(ctrlId, pdInfo.deviceId, speed) == 0)
        drive->addAttribute(vxk::dtype::PhysicalDrive::KEY_ROTATIONAL_SPEED, new fwk::dtype::IntegralValue(speed));
    else
        drive->addAttribute(vxk::dtype::PhysicalDrive::KEY_ROTATIONAL_SPEED, new fwk::dtype::ValueAttribute());
    int bootFlag = 0;
    if (getBootFlagData(ctrlId, pdInfo.blockSize, pdInfo.deviceId, bootFlag) != 0)
        bootFlag = 0;
    drive->addAttribute(vxk::dtype::PhysicalDrive::KEY_BOOT_FLAG, new fwk::dtype::IntegralValue(bootFlag));
    deliver(*this, drive.release());
}

namespace {

// Blade chassis and Balmoth texts of an enclosure, added to `enclosure` before its delivery.
void addEnclosureTexts(VexKitFacade& facade, unsigned ctrlId, _QV_PD_INFO const& pdInfo, vxk::dtype::Enclosure& enclosure,
                       char const* loggerName) {
    std::string product = fieldText(reinterpret_cast<char const*>(pdInfo.inquiryData) + 16, 16);
    env::System::rTrim(product);
    if (product.find("BCS-DSS") != std::string::npos) {
        std::string sku;
        std::string serial;
        if (facade.getChassisSKU(ctrlId, pdInfo.enclDeviceId, sku, serial) == 0) {
            enclosure.addAttribute(dtype::enclattr::CHASSIS_SKU, new fwk::dtype::StringValue(sku.c_str()));
            enclosure.addAttribute(dtype::enclattr::CHASSIS_SERIAL, new fwk::dtype::StringValue(serial.c_str()));
        }
    } else {
        env::Trace::traceDebugFormat("%s:  Not a Blade enclosure", loggerName);
    }
    fwk::dtype::ValueAttribute* balmoth = enclosure.getValueAttributePermissive(vxk::dtype::Enclosure::KEY_BALMOTH);
    if (balmoth == nullptr || balmoth->getIntValue() == 0)
        return;
    char* raw = nullptr;
    if (facade.getBalmothStringInPage(ctrlId, pdInfo.enclDeviceId, raw) != 0 || raw == nullptr) {
        delete[] raw;
        return;
    }
    // The page holds at least the 242 bytes of its read, zero beyond what was returned.
    std::unique_ptr<char[]> page(raw);
    char const* bytes = page.get();
    enclosure.addAttribute(dtype::enclattr::BALMOTH_PS_SKU, twoTexts(bytes, 174, 183, 9));
    enclosure.addAttribute(dtype::enclattr::BALMOTH_SIM_FW, twoTexts(bytes, 16, 20, 4));
    enclosure.addAttribute(dtype::enclattr::BALMOTH_SIM_SKU, twoTexts(bytes, 145, 154, 9));
    enclosure.addAttribute(dtype::enclattr::ASSET_NAME, new fwk::dtype::StringValue(fieldText(bytes + 67, 32).c_str()));
    enclosure.addAttribute(dtype::enclattr::SERVICE_TAG, new fwk::dtype::StringValue(fieldText(bytes + 43, 10).c_str()));
    enclosure.addAttribute(dtype::enclattr::ASSET_TAG, new fwk::dtype::StringValue(fieldText(bytes + 55, 10).c_str()));
}

}  // namespace

void VexKitFacade::updateRepositoryEnclosure(unsigned ctrlId, vxk::dtype::_ENCL_CONTAINER& container,
                                             fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::updateRepositoryEnclosure");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    std::string const text = joined("Controller ", ctrlId, ":Enclosure ", container.enclInfo.enclDeviceId);
    fwk::dtype::OID oid = computl::Util::makeOid(tls->getOID(), text.c_str());
    std::unique_ptr<vxk::dtype::Enclosure> enclosure(new vxk::dtype::Enclosure(oid, tls, container));
    QVK_VERIFY(enclosure != nullptr, fl.name(), "vxkObj assert failed");
    addEnclosureTexts(*this, ctrlId, container.pdInfo, *enclosure, fl.name());
    deliver(*this, enclosure.release());
}

void VexKitFacade::updateRepositoryEnclosureExt(unsigned ctrlId, vxk::dtype::_ENCL_CONTAINER_EXT& container,
                                                fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::updateRepositoryEnclosureExt");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    std::string const text = joined("Controller ", ctrlId, ":Enclosure ", container.enclInfo.info().enclDeviceId);
    fwk::dtype::OID oid = computl::Util::makeOid(tls->getOID(), text.c_str());
    std::unique_ptr<vxk::dtype::Enclosure> enclosure(new vxk::dtype::Enclosure(oid, tls, container));
    QVK_VERIFY(enclosure != nullptr, fl.name(), "vxkObj assert failed");
    addEnclosureTexts(*this, ctrlId, container.pdInfo, *enclosure, fl.name());
    deliver(*this, enclosure.release());
}

void VexKitFacade::updateRepositoryLogicalDevice(unsigned ctrlId, _QV_LD_INFO& ldInfo, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::updateRepositoryLogicalDevice");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    vxk::dtype::Controller* controller = controllerObject(ctrlId, fl.name(), "ctrlObj assert failed");
    if (controller == nullptr)
        return;
    std::string const text = volumeOidText(controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SERIAL_NO),
                                           ldInfo.ldConfig.properties.targetId);
    fwk::dtype::OID oid = computl::Util::makeOid(tls->getOID(), text.c_str());
    std::unique_ptr<vxk::dtype::VirtualDisk> disk(new vxk::dtype::VirtualDisk(oid, tls, ldInfo));
    QVK_VERIFY(disk != nullptr, fl.name(), "vxkObj assert failed");
    deliver(*this, disk.release());
}

void VexKitFacade::updateRepositorySpare(unsigned ctrlId, _QV_SPARE* spare, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::updateRepositorySpare");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    QVK_VERIFY(spare != nullptr, fl.name(), "spare record is NULL");
    std::string const text = joined("Controller ", ctrlId, ":Spare ", spare->deviceId);
    fwk::dtype::OID oid = computl::Util::makeOid(tls->getOID(), text.c_str());
    std::unique_ptr<vxk::dtype::Spare> object(new vxk::dtype::Spare(oid, tls, spare));
    QVK_VERIFY(object != nullptr, fl.name(), "vxkObj assert failed");
    deliver(*this, object.release());
}

void VexKitFacade::updateRepositoryBackplane(unsigned ctrlId, vxk::dtype::_BACKPLN_CONTAINER& container,
                                             fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::updateRepositoryBackplane");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    std::string const text = joined("Controller ", ctrlId, ":Backplane ", container.enclInfo.enclDeviceId);
    fwk::dtype::OID oid = computl::Util::makeOid(tls->getOID(), text.c_str());
    std::unique_ptr<vxk::dtype::Backplane> backplane(new vxk::dtype::Backplane(oid, tls, container));
    QVK_VERIFY(backplane != nullptr, fl.name(), "vxkObj assert failed");
    deliver(*this, backplane.release());
}

void VexKitFacade::updateRepositoryBackplaneExt(unsigned ctrlId, vxk::dtype::_BACKPLN_CONTAINER_EXT& container,
                                                fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::updateRepositoryBackplaneExt");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    std::string const text = joined("Controller ", ctrlId, ":Backplane ", container.enclInfo.info().enclDeviceId);
    fwk::dtype::OID oid = computl::Util::makeOid(tls->getOID(), text.c_str());
    std::unique_ptr<vxk::dtype::Backplane> backplane(new vxk::dtype::Backplane(oid, tls, container));
    QVK_VERIFY(backplane != nullptr, fl.name(), "vxkObj assert failed");
    deliver(*this, backplane.release());
}

uint32_t VexKitFacade::getBackplaneConfig(unsigned ctrlId, unsigned short deviceId, _VK_ENCL_CONFIG_T& config) {
    env::FunctionLogger fl("VexKitFacade::getBackplaneConfig");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_ENCL_GET_CONFIG, ctrlId, &config, sizeof config);
    p.devRef.encl.enclDeviceId = deviceId;
    uint32_t const status = callLibrary(m_commandEntry, p, fl.name());
    if (status == VK_ERR_INVALID_CTRL) {
        env::Trace::traceErrorFormat("%s - Invalid controller", fl.name());
    } else if (status != 0) {
        std::stringstream text;
        text << " : ProcessLibCommandCall failed; returnValue = 0x" << std::hex << status;
        env::Trace::traceErrorFormat("%s - %s", fl.name(), text.str().c_str());
    }
    return status;
}

}  // namespace vxk::adap
