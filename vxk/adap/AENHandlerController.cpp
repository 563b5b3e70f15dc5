// Controller, configuration and enclosure events: the controller object's attributes, the
// patrol-read job, pinned cache, clearing and importing a configuration, and the enclosures.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cardlib/records/VkStatus.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/AENHandlerSupport.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_INVALID_CTRL;

using namespace aen;
using vxk::dtype::Controller;

namespace {

// Controller attributes the events write.
constexpr int C_PORT_COUNT = vxk::dtype::ctrlattr::DEVICE_PORT_COUNT;
constexpr int C_PORT_ADDR = vxk::dtype::ctrlattr::DEVICE_PORT_ADDR;
constexpr int C_PENDING_COUNT = vxk::dtype::ctrlattr::PENDING_IMAGE_COMPONENT_COUNT;
constexpr int C_REBUILD_RATE = vxk::dtype::ctrlattr::REBUILD_RATE;
constexpr int C_PR_RATE = vxk::dtype::ctrlattr::PATROL_READ_RATE;
constexpr int C_BGI_RATE = vxk::dtype::ctrlattr::BGI_RATE;
constexpr int C_CC_RATE = vxk::dtype::ctrlattr::CC_RATE;
constexpr int C_RECON_RATE = vxk::dtype::ctrlattr::RECON_RATE;
constexpr int C_ALARM = vxk::dtype::ctrlattr::ALARM_ENABLE;
constexpr int C_PACKAGE_VERSION = vxk::dtype::ctrlattr::PACKAGE_VERSION;
constexpr int C_PORT_ADDR2 = vxk::dtype::ctrlattr::DEVICE_PORT_ADDR2;
constexpr int C_EVENT_STRING = vxk::dtype::ctrlattr::EVENT_STRING;
constexpr int C_CACHE_PINNED = vxk::dtype::ctrlattr::CACHE_PINNED;
constexpr int C_ALLOW_ENCRYPTION = vxk::dtype::ctrlattr::ALLOW_CTRL_ENCRYPTION;
constexpr int C_FDE_ONLY = vxk::dtype::ctrlattr::USE_FDE_ONLY;
constexpr int C_SPIN_DOWN_TIME = vxk::dtype::ctrlattr::SPIN_DOWN_TIME;
constexpr int C_PHY_TUPLE = vxk::dtype::ctrlattr::PHY_CONNECTIONS;
constexpr int E_EVENT_STRING = vxk::dtype::Enclosure::KEY_EVENT_STRING;

// What a controller event does to the controller object once the patrol-read job's step is
// taken.
enum class ControllerThen : uint8_t {
    RECORD_EVENT_TEXT,           // the controller's event text set and delivered
    SET_RATE,                    // the row's attribute takes the event's rate, with the event text
    SET_WITH_EVENT_TEXT,         // the row's attribute takes the row's value, with the event text
    SET,                         // the row's attribute takes the row's value
    PATROL_READ_STARTED,
    READ_FIRMWARE_PACKAGE,
    READ_PROPERTIES,
    PIN_CACHE,
    MARK_PINNED_VOLUMES,
    MARK_DISCARDED_VOLUMES,
    DESTAGE_CACHE,
};

// A controller event: what it does to the patrol-read job, then to the controller (the attribute
// and value the setting kinds write; NO_ATTRIBUTE for the others). Codes without a row record
// the event text.
constexpr int NO_ATTRIBUTE = -1;
struct ControllerRow {
    uint32_t code;
    JobStep patrolRead;
    ControllerThen then;
    int key;
    int value;
};

constexpr ControllerRow CONTROLLER_ROWS[] = {
    {QV_EVT_CTRL_BGI_RATE_CHANGED, NO_JOB, ControllerThen::SET_RATE, C_BGI_RATE, 0},
    {QV_EVT_CTRL_CC_RATE_CHANGED, NO_JOB, ControllerThen::SET_RATE, C_CC_RATE, 0},
    {QV_EVT_CTRL_PR_RATE_CHANGED, NO_JOB, ControllerThen::SET_RATE, C_PR_RATE, 0},
    {QV_EVT_CTRL_REBUILD_RATE_CHANGED, NO_JOB, ControllerThen::SET_RATE, C_REBUILD_RATE, 0},
    {QV_EVT_CTRL_RECON_RATE_CHANGED, NO_JOB, ControllerThen::SET_RATE, C_RECON_RATE, 0},
    {QV_EVT_CTRL_ALARM_DISABLED, NO_JOB, ControllerThen::SET_WITH_EVENT_TEXT, C_ALARM, 0},
    {QV_EVT_CTRL_ALARM_ENABLED, NO_JOB, ControllerThen::SET_WITH_EVENT_TEXT, C_ALARM, 1},
    {QV_EVT_CTRL_LOCK_KEY_CREATED, NO_JOB, ControllerThen::SET, Controller::KEY_LOCK_KEY_ASSIGNED, 1},
    {QV_EVT_CTRL_LOCK_KEY_DESTROYED, NO_JOB, ControllerThen::SET, Controller::KEY_LOCK_KEY_ASSIGNED, 0},
    {QV_EVT_CTRL_PR_DONE, COMPLETES, ControllerThen::RECORD_EVENT_TEXT, NO_ATTRIBUTE, 0},
    {QV_EVT_CTRL_PR_PAUSE, movesTo(JOB_SUSPENDED), ControllerThen::RECORD_EVENT_TEXT, NO_ATTRIBUTE, 0},
    {QV_EVT_CTRL_PR_RESUME, movesTo(JOB_RUNNING), ControllerThen::RECORD_EVENT_TEXT, NO_ATTRIBUTE, 0},
    {QV_EVT_CTRL_PR_START, NO_JOB, ControllerThen::PATROL_READ_STARTED, NO_ATTRIBUTE, 0},
    {QV_EVT_PD_PR_PROGRESS, NO_JOB, ControllerThen::PATROL_READ_STARTED, NO_ATTRIBUTE, 0},
    {QV_EVT_CTRL_FLASH_OK, NO_JOB, ControllerThen::READ_FIRMWARE_PACKAGE, NO_ATTRIBUTE, 0},
    {QV_EVT_CTRL_RESETNOW_DONE, NO_JOB, ControllerThen::READ_FIRMWARE_PACKAGE, NO_ATTRIBUTE, 0},
    {QV_EVT_CTRL_PROP_CHANGED, NO_JOB, ControllerThen::READ_PROPERTIES, NO_ATTRIBUTE, 0},
    {QV_EVT_LD_CACHE_PINNED, NO_JOB, ControllerThen::PIN_CACHE, NO_ATTRIBUTE, 0},
    {QV_EVT_CTRL_BOOT_LDS_CACHE_PINNED, NO_JOB, ControllerThen::MARK_PINNED_VOLUMES, NO_ATTRIBUTE, 0},
    {QV_EVT_CTRL_LDS_CACHE_DISCARDED_BY_USER, NO_JOB, ControllerThen::MARK_DISCARDED_VOLUMES, NO_ATTRIBUTE, 0},
    {QV_EVT_LD_CACHE_DESTAGED, NO_JOB, ControllerThen::DESTAGE_CACHE, NO_ATTRIBUTE, 0},
};
static_assert(oneRowPerCode(CONTROLLER_ROWS), "one row per event code");

// Controller properties of the on/off word compared before they are written (attribute, bit);
// useFdeOnly is handled on its own as it brings allowCtrlEncryption along.
struct PropRow {
    int key;
    int bit;
};
namespace ctrlattr = vxk::dtype::ctrlattr;
constexpr PropRow PROP_ROWS[] = {{ctrlattr::PR_CORRECT_UNCONFIGURED_AREAS, 2},
                                 {ctrlattr::DISABLE_NCQ, 4},
                                 {ctrlattr::ENABLE_SPIN_DOWN_UG, 7},
                                 {ctrlattr::DISABLE_SPIN_DOWN_HS, 12},
                                 {ctrlattr::AUTO_ENHANCED_IMPORT, 8},
                                 {ctrlattr::ENABLE_SECRET_KEY_CONTROL, 9},
                                 {ctrlattr::COPYBACK_DISABLE, 0},
                                 {ctrlattr::SSD_COPYBACK_ENABLED, 5},
                                 {ctrlattr::SSD_PATROL_READ_ENABLED, 6},
                                 {ctrlattr::SMART_ER_ENABLED, 1},
                                 {ctrlattr::ENABLE_PI, 16},
                                 {ctrlattr::PREVENT_PI_IMPORT, 17}};
constexpr PropRow EMERGENCY_ROWS[] = {{ctrlattr::USE_GLOBAL_SPARES_FOR_EMERGENCY, 18},
                                      {ctrlattr::USE_UNCONF_GOOD_FOR_EMERGENCY, 19},
                                      {ctrlattr::USE_EMERGENCY_SPARES_FOR_SMART, 20}};
constexpr size_t CTRL_ONOFF_AT = 1568;
constexpr size_t CTRL_ENCRYPTION_AT = 1509;

// Image components: the attributes of the BIOS and APP kinds (version, date, time).
constexpr int ACTIVE_BIOS[] = {ctrlattr::IMAGE_BIOS_VERSION, ctrlattr::IMAGE_BIOS_BUILD_DATE,
                               ctrlattr::IMAGE_BIOS_BUILD_TIME};
constexpr int ACTIVE_APP[] = {ctrlattr::IMAGE_APP_VERSION, ctrlattr::IMAGE_APP_BUILD_DATE,
                              ctrlattr::IMAGE_APP_BUILD_TIME};
constexpr int PENDING_BIOS[] = {ctrlattr::PENDING_IMAGE_BIOS_VERSION, ctrlattr::PENDING_IMAGE_BIOS_BUILD_DATE,
                                ctrlattr::PENDING_IMAGE_BIOS_BUILD_TIME};
constexpr int PENDING_APP[] = {ctrlattr::PENDING_IMAGE_APP_VERSION, ctrlattr::PENDING_IMAGE_APP_BUILD_DATE,
                               ctrlattr::PENDING_IMAGE_APP_BUILD_TIME};

std::string field(char const* text, size_t width) { return std::string(text, strnlen(text, width)); }

void setImageComponents(Controller* delta, _QV_IMAGE_COMPONENT const* components, uint32_t count, int const* bios,
                        int const* app) {
    for (int k = 0; k < 3; ++k) {
        setStr(delta, app[k], "");
        setStr(delta, bios[k], "");
    }
    if (count > QV_MAX_IMAGE_COMPONENTS)
        count = QV_MAX_IMAGE_COMPONENTS;
    for (uint32_t i = 0; i < count; ++i) {
        _QV_IMAGE_COMPONENT const& c = components[i];
        std::string const name = field(c.name, sizeof c.name);
        int const* keys = name.find("BIOS") != std::string::npos ? bios
                          : name.find("APP") != std::string::npos ? app
                                                                  : nullptr;
        if (keys == nullptr)
            continue;
        setStr(delta, keys[0], field(c.version, sizeof c.version));
        setStr(delta, keys[1], field(c.buildDate, sizeof c.buildDate));
        setStr(delta, keys[2], field(c.buildTime, sizeof c.buildTime));
    }
}

fwk::dtype::CollectionAttribute* intCollection(uint64_t const* values, size_t count) {
    auto* collection = new fwk::dtype::CollectionAttribute();
    for (size_t i = 0; i < count; ++i)
        collection->addElement(new fwk::dtype::IntegralValue(static_cast<long long>(values[i])));
    return collection;
}

}  // namespace

// The port count and addresses and the PHY connection tuple of the controller, and the event's
// description, on a controller delta delivered as one modification. Shared by the enclosure and
// the drive events that change what the controller's ports see.
void refreshControllerPorts(Controller* controller, uint32_t ctrlId, std::string const& description,
                            char const* context, char const* failure) {
    // (sic) kept as the system writes it
    env::Trace::traceDebugFormat("%s -  enclosure event that needs controller update occured", context);
    std::unique_ptr<Controller> copy = delta<Controller>(controller);
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    auto info = std::make_unique<_QV_CTRL_INFO>();
    std::memset(info.get(), 0, sizeof *info);
    uint32_t const status = facade == nullptr ? VK_ERR_INVALID_CTRL : facade->getControllerInfo(ctrlId, *info);
    if (status != 0)
        throw QVK_EXCEPTION(static_cast<int>(status), failure);
    uint8_t const ports = info->devicePortCount < 8 ? info->devicePortCount : 8;
    setInt(copy.get(), C_PORT_COUNT, info->devicePortCount);
    env::Trace::traceDebugFormat("%s -  updated controller port count", context);
    copy->addAttribute(C_PORT_ADDR, intCollection(info->devicePortAddr, ports));
    env::Trace::traceDebugFormat("%s -  updated interface port address 1", context);
    copy->addAttribute(C_PORT_ADDR2, intCollection(info->devicePortAddr2, 8));
    env::Trace::traceDebugFormat("%s -  updated interface port address 2", context);
    auto phy = std::make_unique<_QV_SAS_PHY_CONNECTIONS>();
    std::memset(phy.get(), 0, sizeof *phy);
    if (facade->getSASPHYConnections(ctrlId, *phy) != 0) {
        env::Trace::traceDebugFormat("%s - Setting the PHY Connection values to zeros", context);
        std::memset(phy.get(), 0, sizeof *phy);
    }
    auto* system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, context, "Top Level System NULL");
    auto* tuple = new fwk::dtype::TupleAttribute();
    if (system->isQVController()) {
        uint32_t const count = phy->count < QV_MAX_SAS_PHY_CONNECTIONS ? phy->count : QV_MAX_SAS_PHY_CONNECTIONS;
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t const value = qvLe64(&phy->entries[i], 0);
            if (value != 0)
                tuple->addElement(static_cast<int>(i), new fwk::dtype::IntegralValue(static_cast<long long>(value)));
        }
    }
    copy->addAttribute(C_PHY_TUPLE, tuple);
    setStr(copy.get(), C_EVENT_STRING, description);
    env::Trace::traceDebugFormat("%s -  updated event string", context);
    AENHandler::modifyRepositoryObject(copy.release());
}

// ---- controller events ----

int AENHandler::processControllerEvent(_VK_EVENT_DETAIL_T const& event) {
    env::FunctionLogger fl("AENHandler::processControllerEvent");
    EventView const v(event);
    Controller* controller = findController(v.ctrlId());
    if (controller == nullptr)
        return 1;
    std::unique_ptr<Controller> copy = delta<Controller>(controller);
    fwk::dtype::TopLevelSystem* system = copy->getTopLevelSystem();
    if (system == nullptr) {
        env::Trace::traceDebugFormat("%s - TLS not found.", fl.name());
        return 1;
    }
    uint32_t const ctrlId = v.ctrlId();
    uint32_t const code = v.code();
    uint32_t const rate = v.argType() == QV_EVT_ARGS_RATE ? v.a32(0) : 0;
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    auto closing = [&]() {
        setStr(copy.get(), C_EVENT_STRING, v.description());
        modifyRepositoryObject(copy.release());
        return 0;
    };
    auto modifyOnly = [&]() {
        modifyRepositoryObject(copy.release());
        return 0;
    };
    ControllerRow const* action = rowOf(CONTROLLER_ROWS, code);
    if (action == nullptr)
        return closing();
    // A patrol read belongs to the whole controller: its job is named by the controller.
    moveActiveJob<vxk::dtype::BadBlockScanJobComponent>(action->patrolRead, facade, v, static_cast<int>(ctrlId),
                                                         "");
    switch (action->then) {
        case ControllerThen::RECORD_EVENT_TEXT:
            return closing();
        case ControllerThen::SET_RATE:
            setInt(copy.get(), action->key, rate);
            return closing();
        case ControllerThen::SET_WITH_EVENT_TEXT:
            setInt(copy.get(), action->key, action->value);
            return closing();
        case ControllerThen::SET:
            setInt(copy.get(), action->key, action->value);
            return modifyOnly();
        case ControllerThen::PATROL_READ_STARTED:
            recordPatrolReadForReport(facade, ctrlId, v.timeStamp(), system);
            return closing();
        case ControllerThen::READ_FIRMWARE_PACKAGE: {
            auto info = std::make_unique<_QV_CTRL_INFO>();
            std::memset(info.get(), 0, sizeof *info);
            uint32_t const status = facade == nullptr ? VK_ERR_INVALID_CTRL : facade->getControllerInfo(ctrlId, *info);
            if (status != 0) {
                env::Trace::traceErrorFormat("%s - getControllerInfo failed: %s ", fl.name(),
                                             std::to_string(status).c_str());
                return static_cast<int>(status);
            }
            env::Trace::traceDebugFormat("%s - Updating FirmwarePackageIdentity Attributes", fl.name());
            setStr(copy.get(), C_PACKAGE_VERSION, field(info->packageVersion, sizeof info->packageVersion));
            setImageComponents(copy.get(), info->imageComponent, info->imageComponentCount, ACTIVE_BIOS, ACTIVE_APP);
            // After a reset the controller has taken its pending images: the pending count and
            // components it reports then (none) replace the ones the flash left behind.
            setInt(copy.get(), C_PENDING_COUNT, info->pendingImageComponentCount);
            setImageComponents(copy.get(), info->pendingImageComponent, info->pendingImageComponentCount,
                               PENDING_BIOS, PENDING_APP);
            return modifyOnly();
        }
        case ControllerThen::READ_PROPERTIES: {
            auto info = std::make_unique<_QV_CTRL_INFO>();
            std::memset(info.get(), 0, sizeof *info);
            if (facade != nullptr && facade->getControllerInfo(ctrlId, *info) == 0) {
                uint32_t const word = qvLe32(info.get(), CTRL_ONOFF_AT);
                auto bit = [word](int n) { return static_cast<long long>((word >> n) & 1); };
                for (PropRow const& row : EMERGENCY_ROWS)
                    setInt(copy.get(), row.key, bit(row.bit));
                if (intOr(controller, C_FDE_ONLY, -1) != bit(3)) {
                    setInt(copy.get(), C_FDE_ONLY, bit(3));
                    setInt(copy.get(), C_ALLOW_ENCRYPTION,
                           reinterpret_cast<uint8_t const*>(info.get())[CTRL_ENCRYPTION_AT] & 1);
                }
                for (PropRow const& row : PROP_ROWS) {
                    if (row.key == ctrlattr::DISABLE_SPIN_DOWN_HS) {
                        // The spin-down time comes before the spin-down of hot spares.
                        long long const minutes = info->properties.spinDownTime;
                        if (intOr(controller, C_SPIN_DOWN_TIME, -1) != minutes)
                            setInt(copy.get(), C_SPIN_DOWN_TIME, minutes);
                    }
                    if (intOr(controller, row.key, -1) != bit(row.bit))
                        setInt(copy.get(), row.key, bit(row.bit));
                }
            }
            return modifyOnly();
        }
        case ControllerThen::PIN_CACHE:
            if (intOr(controller, C_CACHE_PINNED, 0) != 0)
                return closing();
            setInt(copy.get(), C_CACHE_PINNED, 1);
            return modifyOnly();
        case ControllerThen::MARK_PINNED_VOLUMES:
        case ControllerThen::MARK_DISCARDED_VOLUMES: {
            bool const pinned = action->then == ControllerThen::MARK_PINNED_VOLUMES;
            setInt(copy.get(), C_CACHE_PINNED, pinned ? 1 : 0);
            modifyRepositoryObject(copy.release());
            unsigned const count = v.a8(0);
            if (count == 0 || (pinned && count > 8)) {
                env::Trace::traceDebugFormat(pinned ? "%s - Wrong bitmap for Pinned cache bitmap.count: %u"
                                                    : "%s - Wrong bitmap for discard cache bitmap.count: %u",
                                             fl.name(), count);
                return 0;
            }
            uint64_t bitmap = 0;
            for (unsigned i = 0; i < count && i < 8; ++i)
                bitmap |= static_cast<uint64_t>(v.a8(4 + i)) << (8 * i);
            List volumes = allOf(system, typeid(vxk::dtype::VirtualDisk));
            QVK_VERIFY(volumes != nullptr, fl.name(), "LdList is Null");
            for (fwk::dtype::RepositoryObject* object : *volumes) {
                auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
                QVK_VERIFY(volume != nullptr, fl.name(), "VirtualDisk is Null");
                long long const target = intOr(volume, vxk::dtype::VirtualDisk::KEY_TARGET_ID, -1);
                uint64_t const targetBit = target >= 0 && target < 64 ? (uint64_t(1) << target) : 0;
                env::Trace::traceDebugFormat("%s - bitmap: 0x%llX, targetId :%d, targetIdBitmap: 0x%llX", fl.name(),
                                             static_cast<unsigned long long>(bitmap), static_cast<int>(target),
                                             static_cast<unsigned long long>(targetBit));
                if (targetBit != 0 && (bitmap & targetBit) != 0) {
                    std::unique_ptr<vxk::dtype::VirtualDisk> mark = delta<vxk::dtype::VirtualDisk>(volume);
                    setInt(mark.get(), VD_PINNED, pinned ? 1 : 0);
                    modifyRepositoryObject(mark.release());
                }
            }
            return 0;
        }
        case ControllerThen::DESTAGE_CACHE: {
            if (intOr(controller, C_CACHE_PINNED, 0) != 0 && facade != nullptr) {
                uint64_t list = 0;
                if (facade->getPinnedCacheList(ctrlId, list) == 0 && list == 0) {
                    setInt(copy.get(), C_CACHE_PINNED, 0);
                    return modifyOnly();
                }
            }
            return closing();
        }
    }
    return closing();
}

// ---- configuration events ----

int AENHandler::processConfigurationEvent(_VK_EVENT_DETAIL_T const& event) {
    env::FunctionLogger fl("AENHandler::processConfigurationEvent");
    EventView const v(event);
    List found = byAttr(static_cast<long long>(v.ctrlId()), Controller::KEY_CONTROLLER_ID, typeid(Controller));
    if (empty(found))
        return 1;
    auto* controller = dynamic_cast<Controller*>(found->front());
    QVK_VERIFY(controller != nullptr, fl.name(), "ctrl is empty");
    found.reset();
    uint32_t const ctrlId = v.ctrlId();
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    switch (v.code()) {
        case QV_EVT_CFG_CLEARED:
            processClearConfig(controller, ctrlId);
            if (facade != nullptr)
                facade->discoverControllerData(ctrlId, controller->getTopLevelSystem());
            break;
        case QV_EVT_FOREIGN_CFG_IMPORTED:
        case QV_EVT_FOREIGN_CFG_PARTIAL_IMPORT: {
            auto* system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
            QVK_VERIFY(system != nullptr, fl.name(), "topLevelsystem is empty");
            _QV_CONFIG_DATA* raw = nullptr;
            uint32_t const status =
                facade == nullptr ? VK_ERR_INVALID_CTRL : facade->getConfigurationData(ctrlId, raw, true, 0);
            std::unique_ptr<uint8_t[]> owned(reinterpret_cast<uint8_t*>(raw));
            if (status == 0 && raw != nullptr)
                system->compareAndUpdateRepository(raw);
            break;
        }
        case QV_EVT_FOREIGN_CFG_CLEARED: {
            auto* system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
            QVK_VERIFY(system != nullptr, fl.name(), "TopLevelSystem pointer is null in Controller");
            List drives(vxk::serv::VexKtRepositoryIntf::getDrives(system));
            if (drives) {
                for (fwk::dtype::RepositoryObject* object : *drives) {
                    QVK_VERIFY(dynamic_cast<vxk::dtype::PhysicalDrive*>(object) != nullptr, fl.name(),
                               "Drive pointer is null");
                    if (intOr(object, vxk::dtype::PhysicalDrive::KEY_IS_FOREIGN, 0) != 0)
                        system->getPdInfoAndUpdateObject(object, nullptr);
                }
            }
            break;
        }
        default:
            break;
    }
    std::unique_ptr<Controller> copy = delta<Controller>(controller);
    if (copy->getTopLevelSystem() == nullptr) {
        env::Trace::traceDebugFormat("%s - TLS not found.", fl.name());
        return 1;
    }
    setStr(copy.get(), C_EVENT_STRING, v.description());
    modifyRepositoryObject(copy.release());
    return 0;
}

namespace {

// What the controller's configuration holds as it reads now, under the identities the repository
// files its objects by: each array by its OID (made from its drives, as discovery makes it), each
// volume by its target id with the array references of its spans, each spare by its drive; and
// the drives of its arrays. The clear emptied the configuration, so whatever it holds once the
// clear's report is handled was made after the clear. `read` is false when the configuration
// could not be read: then nothing is known of it.
struct HeldConfiguration {
    bool read = false;
    std::set<std::string> arrays;
    HeldVolumes volumes;
    std::set<uint16_t> spares;
    std::set<uint16_t> arrayDrives;
};

HeldConfiguration heldConfiguration(VexKitFacade* facade, uint32_t ctrlId, fwk::dtype::TopLevelSystem* system) {
    HeldConfiguration held;
    ConfigBuffer owner;
    _QV_CONFIG_DATA const* raw = readConfig(facade, ctrlId, owner);
    if (raw == nullptr)
        return held;
    held.read = true;
    vxk::dtype::ctrl::ConfigView const view(raw, configurationBytes(*raw));
    for (uint32_t i = 0; i < view.arrayCount() && view.array(i) != nullptr; ++i) {
        _QV_ARRAY record = *view.array(i);
        held.arrays.insert(computl::Util::makeOidBuf(facade->getArrayOid(ctrlId, system, record)));
        for (uint32_t row = 0; row < record.numDrives && row < QV_MAX_ARRAY_DRIVES; ++row)
            held.arrayDrives.insert(record.drives[row].deviceId);
    }
    held.volumes = configVolumes(raw);
    for (uint32_t i = 0; i < view.spareCount() && view.spare(i) != nullptr; ++i)
        held.spares.insert(view.spare(i)->deviceId);
    return held;
}

}  // namespace

void AENHandler::processClearConfig(Controller* controller, uint32_t ctrlId) {
    env::FunctionLogger fl("AENHandler::processClearConfig");
    QVK_VERIFY(controller != nullptr, fl.name(), "Controller pointer is null");
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    QVK_VERIFY(tls != nullptr, fl.name(), "TopLevelSystem pointer is null in Controller");
    auto* system = dynamic_cast<vxk::dtype::InternalController*>(tls);
    QVK_VERIFY(system != nullptr, fl.name(), "icObj is null");
    using vxk::dtype::Array;
    using vxk::dtype::Pool;
    using vxk::dtype::Spare;
    using vxk::dtype::VirtualDisk;
    using vxk::serv::VexKtRepositoryIntf;
    List spares(VexKtRepositoryIntf::getSpares(tls));
    List volumes(VexKtRepositoryIntf::getVirtualDisks(tls));
    List arrays(VexKtRepositoryIntf::getArrays(tls));
    List pools(VexKtRepositoryIntf::getPools(tls));
    List drives(VexKtRepositoryIntf::getDrives(tls));
    // The report may be handled long after the clear (the method that cleared has emptied the
    // repository at once): a client may have made pools, volumes and spares since, which the
    // controller holds. Only what the lists above hold and the controller no longer does is
    // removed; the lists are taken before the controller is read, so nothing made after the read
    // is in them. The controller is read with no repository hold taken.
    HeldConfiguration const held = heldConfiguration(VexkitAdapter::getFacadeInstance(ctrlId), ctrlId, tls);
    // A configuration that cannot be read tells nothing of what the clear took away, and all the
    // repository holds may have been made since: the method that cleared emptied it, and the
    // controller reports each volume a clear of its own deletes before it reports the clear, the
    // handling of those reports taking away the volume and the arrays and pool that went with it.
    // Nothing is removed and no job ended; the next read of the configuration (an event's, a
    // creation's, a start's) finds what the controller holds.
    if (!held.read)
        env::Trace::traceInfoFormat("%s - configuration of controller %u not read: nothing removed", fl.name(), ctrlId);
    // Deletes, in list order, each object of `list` that `gone` picks, by `remove`; `is` checks
    // its class.
    auto removeGone = [&](List const& list, auto is, char const* message, auto gone, auto remove) {
        if (!list)
            return;
        for (fwk::dtype::RepositoryObject* object : *list) {
            QVK_VERIFY(is(object), fl.name(), message);
            if (held.read && gone(object))
                remove(object);
        }
    };
    auto plainly = [](fwk::dtype::RepositoryObject* o) { deleteRepositoryObject(o); };
    removeGone(spares, [](fwk::dtype::RepositoryObject* o) { return dynamic_cast<Spare*>(o) != nullptr; },
         "spare pointer is null", [&](fwk::dtype::RepositoryObject* o) {
             return held.spares.count(static_cast<uint16_t>(intOr(o, Spare::KEY_DEVICE_ID, -1))) == 0;
         }, plainly);
    // A volume goes with the end of its jobs in the same change, as with a client's deletion.
    removeGone(volumes, [](fwk::dtype::RepositoryObject* o) { return dynamic_cast<VirtualDisk*>(o) != nullptr; },
         "Volume pointer is null", [&](fwk::dtype::RepositoryObject* o) { return goneFromCard(held.volumes, o); }, [&](fwk::dtype::RepositoryObject* o) { deleteVolumeRepositoryObject(static_cast<VirtualDisk*>(o)); });
    removeGone(arrays, [](fwk::dtype::RepositoryObject* o) { return dynamic_cast<Array*>(o) != nullptr; },
         "Array pointer is null", [&](fwk::dtype::RepositoryObject* o) {
             return held.arrays.count(computl::Util::makeOidBuf(o->getOID())) == 0;
         }, plainly);
    // The pools go by the rule of a clear, the arrays the controller holds now (made since the
    // clear) keeping theirs: one none of whose arrays is held, one the controller's reports of the
    // clear's deletions emptied before this one came, and one spanning them.
    std::set<std::string> poolsGoing;
    if (pools && held.read)
        poolsGoing = Pool::goneWithAClear(*pools, [&](std::string const& a) { return held.arrays.count(a) != 0; });
    removeGone(pools, [](fwk::dtype::RepositoryObject* o) { return dynamic_cast<Pool*>(o) != nullptr; },
         "Pool pointer is null", [&](fwk::dtype::RepositoryObject* o) {
             return poolsGoing.count(strOr(o, Pool::KEY_POOL_OID)) != 0;
         }, plainly);
    if (drives) {
        for (fwk::dtype::RepositoryObject* object : *drives) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::PhysicalDrive*>(object) != nullptr, fl.name(), "Drive pointer is null");
            system->getPdInfoAndUpdateObject(object, nullptr);
        }
    }
    // The other jobs end through a commit, as any change does, so that the journal holds their
    // end. Only the jobs at work on an element the clear took away end: on a volume the
    // controller no longer holds at the job's target (one stored no more), or on a drive's place
    // in an array when the drive is in none of the arrays it holds. A job started since on what it
    // holds (a new volume's initialisation) runs on; so does one on an unconfigured drive or on
    // the controller, whose operation the clear leaves running and whose end the controller
    // reports.
    using vxk::dtype::StorageJobComponent;
    std::set<std::string> arrayDrivesHeld;
    for (uint16_t drive : held.arrayDrives)
        arrayDrivesHeld.insert(StorageJobComponent::driveKey(drive));
    Gathered killed;
    for (vxk::dtype::ClearedJobClass const& row : vxk::dtype::CLEARED_JOB_CLASSES) {
        if (!held.read)
            break;
        List jobs = byAttr(JOB_RUNNING, JOB_KEY_STATE, *row.type);
        if (!jobs)
            continue;
        for (fwk::dtype::RepositoryObject* object : *jobs) {
            auto* job = dynamic_cast<fwk::dtype::JobComponent*>(object);
            QVK_VERIFY(job != nullptr, fl.name(), "Job pointer is null");
            auto* owner = dynamic_cast<vxk::dtype::InternalController*>(job->getTopLevelSystem());
            if (owner == nullptr || owner->getControllerId() != ctrlId)
                continue;
            std::string const element = job->activeElementKey();
            int const target = StorageJobComponent::volumeTargetOf(element);
            bool const onVolumeGone = target >= 0 && held.volumes.count(target) == 0;
            bool const onArrayGone = row.arrayWork && arrayDrivesHeld.count(element) == 0;
            if (!onVolumeGone && !onArrayGone)
                continue;
            std::unique_ptr<fwk::dtype::RepositoryObject> change(job->deepCopy(true));
            recordJobState(change.get(), JOB_KILLED, PERCENT_KEPT);
            killed.modify(change.release());
        }
    }
    killed.deliver();
    system->resetPoolCtr();
}

// ---- enclosure events ----

namespace {

enum EnclGroup { GROUP_OTHER, GROUP_CONTROLLER, GROUP_FANS, GROUP_POWER, GROUP_SIMS, GROUP_TEMPS };

EnclGroup enclGroup(uint32_t code) {
    switch (code) {
        case QV_EVT_ENCL_DISCOVERED_SES:
        case QV_EVT_ENCL_DISCOVERED_SAFTE:
        case QV_EVT_ENCL_COMMUNICATION_LOST:
        case QV_EVT_ENCL_COMMUNICATION_RESTORED:
        case QV_EVT_ENCL_NOT_RESPONDING:
        case QV_EVT_ENCL_SES_HOTPLUG_DETECTED:
            return GROUP_CONTROLLER;
        case QV_EVT_ENCL_FAN_FAILED:
        case QV_EVT_ENCL_FAN_INSERTED:
        case QV_EVT_ENCL_FAN_REMOVED:
        case QV_EVT_ENCL_FAN_RETURNED_TO_NORMAL:
            return GROUP_FANS;
        case QV_EVT_ENCL_POWER_FAILED:
        case QV_EVT_ENCL_POWER_INSERTED:
        case QV_EVT_ENCL_POWER_REMOVED:
        case QV_EVT_ENCL_POWER_SUPPLY_OFF:
        case QV_EVT_ENCL_POWER_SUPPLY_ON:
        case QV_EVT_ENCL_POWER_SUPPLY_CABLE_REMOVED:
        case QV_EVT_ENCL_POWER_SUPPLY_CABLE_INSERTED:
            return GROUP_POWER;
        case QV_EVT_ENCL_SIM_FAILED:
        case QV_EVT_ENCL_SIM_INSERTED:
        case QV_EVT_ENCL_SIM_REMOVED:
            return GROUP_SIMS;
        case QV_EVT_ENCL_BAD_SENSOR:
            return GROUP_TEMPS;
        default: return GROUP_OTHER;
    }
}

bool isLostCode(uint32_t code) {
    return code == QV_EVT_ENCL_COMMUNICATION_LOST || code == QV_EVT_ENCL_NOT_RESPONDING;
}

// Per element kind: its position among the status block's counts (after the slot count), the
// collection and count attributes, and the tuple element ids of page and value.
struct KindRow {
    EnclGroup group;
    int countIndex;  // 0 power supplies, 1 fans, 2 temperature sensors, 3 alarms, 4 SIMs
    int collectionKey;
    int countKey;
    int pageKey;
    int valueKey;
};
constexpr KindRow KIND_ROWS[] = {{GROUP_POWER, 0, 28, 18, 26, 27},
                                 {GROUP_FANS, 1, 31, 19, 29, 30},
                                 {GROUP_TEMPS, 2, 34, 20, 32, 33},
                                 {GROUP_SIMS, 4, 40, 22, 38, 39}};

constexpr size_t ENCL_STATUS_SIZE = 1024;
constexpr size_t ENCL_STATUS_ENTRIES_AT = 28;

// The first object of `list` whose system is `system`, checked as a T with `message`.
template <class T>
T* firstOfSystem(List const& list, fwk::dtype::TopLevelSystem* system, char const* context, char const* message) {
    if (!list)
        return nullptr;
    for (fwk::dtype::RepositoryObject* object : *list) {
        auto* typed = dynamic_cast<T*>(object);
        QVK_VERIFY(typed != nullptr, context, message);
        if (typed->getTopLevelSystem() == system)
            return typed;
    }
    return nullptr;
}

}  // namespace

// Re-discovers the enclosure with device id `deviceId` from the controller's enclosure list (the
// extended one when the controller offers it): the discovery modifies what exists and creates
// what is new.
void rediscoverEnclosure(VexKitFacade* facade, Controller* controller, uint32_t ctrlId, uint16_t deviceId) {
    if (facade == nullptr)
        return;
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    if (intOr(controller, C_EXT_ENCL, 0) != 0) {
        _QV_ENCL_LIST_EXT* raw = nullptr;
        facade->getEnclosureListExt(ctrlId, raw);
        std::unique_ptr<_QV_ENCL_LIST_EXT, void (*)(void*)> list(raw, std::free);
        QVK_VERIFY(list != nullptr, "AENHandler::processEnclosureEvent", "memory allocation for enclList is failed");
        bool done = false;
        qvWalkEnclListExt(reinterpret_cast<uint8_t const*>(list.get()), list->listSize,
                          [&](uint32_t, uint8_t const* entry, uint32_t) {
                              if (done || qvEnclExtFixedPart(entry).enclDeviceId != deviceId)
                                  return;
                              done = true;
                              facade->discoverEnclosureDataExt(
                                  ctrlId, *reinterpret_cast<_QV_ENCL_INFO_EXT*>(const_cast<uint8_t*>(entry)), tls);
                          });
        return;
    }
    auto list = std::make_unique<_QV_ENCL_LIST>();
    std::memset(list.get(), 0, sizeof *list);
    facade->getEnclosureList(ctrlId, *list);
    bool done = false;
    qvWalkEnclList(*list, [&](uint32_t k, _QV_ENCL_INFO const& entry) {
        if (done || entry.enclDeviceId != deviceId)
            return;
        done = true;
        facade->discoverEnclosureData(ctrlId, list->entries[k], tls);
    });
}

// Every pool loses the drive descriptor: one modification per pool, gathered into one transaction.
void dropDescriptorFromPools(std::string const& descriptor) {
    List pools = allOf(typeid(vxk::dtype::Pool));
    Gathered changes;
    if (pools) {
        for (fwk::dtype::RepositoryObject* object : *pools) {
            auto* pool = dynamic_cast<vxk::dtype::Pool*>(object);
            QVK_VERIFY(pool != nullptr, "AENHandler::processEnclosureEvent", "poolObj object is null");
            fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
            QVK_VERIFY(drives != nullptr, "AENHandler::processEnclosureEvent", "drives object is null");
            auto* kept = new fwk::dtype::CollectionAttribute();
            for (auto it = drives->iterator(); it.hasNext();) {
                fwk::dtype::ValueAttribute* value = it.nextValue();
                if (value != nullptr && value->getStrValue(false) != descriptor)
                    kept->addElement(new fwk::dtype::StringValue(value->getStrValue(false).c_str()));
            }
            std::unique_ptr<vxk::dtype::Pool> copy = delta<vxk::dtype::Pool>(pool);
            copy->addAttribute(vxk::dtype::Pool::KEY_DRIVES, kept);
            changes.modify(copy.release());
        }
    }
    changes.deliver();
}

int AENHandler::processEnclosureEvent(_VK_EVENT_DETAIL_T const& event) {
    env::FunctionLogger fl("AENHandler::processEnclosureEvent");
    EventView const v(event);
    Controller* controller = findController(v.ctrlId());
    if (controller == nullptr)
        return 1;
    uint32_t const ctrlId = v.ctrlId();
    uint32_t const code = v.code();
    uint16_t const deviceId = v.a16(0);
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (code == QV_EVT_ENCL_COMMUNICATION_RESTORED)
        rediscoverEnclosure(facade, controller, ctrlId, deviceId);

    vxk::dtype::Enclosure* enclosure = firstOfSystem<vxk::dtype::Enclosure>(
        byAttr(deviceId, vxk::dtype::Enclosure::KEY_DEVICE_ID, typeid(vxk::dtype::Enclosure)), tls, fl.name(),
        "pdComp object is null");
    if (enclosure == nullptr)
        return 1;
    std::unique_ptr<vxk::dtype::Enclosure> copy = delta<vxk::dtype::Enclosure>(enclosure);
    EnclGroup const group = enclGroup(code);
    bool const driveArgument = v.argType() == 10 || v.argType() == 23;

    if (group == GROUP_CONTROLLER) {
        refreshControllerPorts(controller, ctrlId, v.description(), fl.name(),
                               "AENHandler::processEnclosureEvent()- Data discovery failed for Controller");
        if (isLostCode(code)) {
            // The lost enclosure is found by its own device id, also when that id is 0: an event
            // without a drive argument names the enclosure by the same first argument field.
            List lost = byAttr(deviceId, vxk::dtype::Enclosure::KEY_DEVICE_ID, typeid(vxk::dtype::Enclosure));
            std::vector<fwk::dtype::RepositoryObject*> mine;
            if (lost)
                for (fwk::dtype::RepositoryObject* object : *lost)
                    if (object->getTopLevelSystem() == tls)
                        mine.push_back(object);
            if (mine.empty()) {
                env::Trace::traceDebugFormat("%s - no enclosure list, returning", fl.name());
                return 1;
            }
            for (fwk::dtype::RepositoryObject* object : mine)
                deleteRepositoryObject(object);
        }
    } else if (group != GROUP_OTHER) {
        _VK_ENCL_STATUS_T* raw = nullptr;
        uint32_t const status =
            facade == nullptr ? VK_ERR_INVALID_CTRL : facade->getEnclosureStatus(ctrlId, deviceId, raw);
        std::unique_ptr<_VK_ENCL_STATUS_T, void (*)(void*)> block(raw, std::free);
        if (status == 0 && block) {
            uint8_t const* bytes = reinterpret_cast<uint8_t const*>(block.get());
            uint32_t counts[6];
            for (int i = 0; i < 6; ++i)
                counts[i] = qvLe32(bytes, 4 + 4 * i);
            for (KindRow const& row : KIND_ROWS) {
                if (row.group != group)
                    continue;
                // Entries are grouped by kind in count order, slots first; every read stays
                // inside the 1024-byte block.
                uint64_t first = counts[0];
                for (int i = 0; i < row.countIndex; ++i)
                    first += counts[1 + i];
                uint32_t const count = counts[1 + row.countIndex];
                auto* collection = new fwk::dtype::CollectionAttribute();
                for (uint32_t i = 0; i < count; ++i) {
                    uint64_t const at = ENCL_STATUS_ENTRIES_AT + 8 * (first + i);
                    if (at + 8 > ENCL_STATUS_SIZE)
                        break;
                    uint32_t const page = qvLe32(bytes, at);
                    uint32_t const value = qvLe32(bytes, at + 4);
                    if (group == GROUP_POWER)
                        env::Trace::traceDebugFormat("%s -  PS_ID: %u, Page: %u, Status: %u", fl.name(), i, page,
                                                     value);
                    auto* tuple = new fwk::dtype::TupleAttribute();
                    tuple->addElement(row.pageKey, new fwk::dtype::IntegralValue(page));
                    tuple->addElement(row.valueKey, new fwk::dtype::IntegralValue(value));
                    collection->addElement(tuple);
                }
                copy->addAttribute(row.collectionKey, collection);
                setInt(copy.get(), row.countKey, count);
            }
        }
    }

    if (!isLostCode(code)) {
        setStr(copy.get(), E_EVENT_STRING, v.description());
        modifyRepositoryObject(copy.release());
    }
    if (driveArgument) {
        vxk::dtype::PhysicalDrive* drive = firstOfSystem<vxk::dtype::PhysicalDrive>(
            byAttr(deviceId, vxk::dtype::PhysicalDrive::KEY_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive)), tls,
            fl.name(), "repDrive object is null");
        if (drive == nullptr)
            return 1;
        if (isLostCode(code)) {
            dropDescriptorFromPools(drive->getValueAttributeStr(vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR));
            deleteRepositoryObject(drive);
        }
    } else if (v.argType() == 2) {
        vxk::dtype::VirtualDisk* volume = firstOfSystem<vxk::dtype::VirtualDisk>(
            byAttr(deviceId, vxk::dtype::VirtualDisk::KEY_TARGET_ID, typeid(vxk::dtype::VirtualDisk)), tls, fl.name(),
            "repLd object is null");
        if (volume == nullptr)
            return 1;
        if (code == QV_EVT_ENCL_COMMUNICATION_LOST)
            volumeGoneFromCard(ctrlId, volume);
    }
    return 0;
}

}  // namespace vxk::adap
