// Controller discovery: every controller of the facade's list with its object tree, and the
// delivery of one object per update transaction.

#include "vxk/adap/VexKitFacade.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dvapi/DevicePass.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacades.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/Pool.h"

namespace vxk::adap {

namespace {

using fwk::rep::RepositoryObjectList;

std::unique_ptr<RepositoryObjectList> ownedOrNull(RepositoryObjectList* list) {
    return std::unique_ptr<RepositoryObjectList>(list);
}

// Owners of the buffers the wrappers allocate for their caller.
struct ArrayDeleter {
    void operator()(void* p) const { delete[] static_cast<uint8_t*>(p); }
};
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

bool isBackplaneProduct(_QV_PD_INFO const& info) {
    static char const BACKPLANE[] = "BACKPLANE";
    return std::memcmp(info.inquiryData + 16, BACKPLANE, sizeof BACKPLANE - 1) == 0;
}

// The pools discovered on this thread, gathered while the pool builders run and delivered together
// in one update transaction: those of one configuration, or, while a facade discovers its
// controllers, those of all of them. Every transaction that touches a persisted object is flushed
// to the disk before it ends (its journal record, or the whole file when it folds), so one
// transaction per pool would pay a flush per pool. The
// pool builders look for pools of their own controller only, and not for those of their own pass
// (each array of a pass files into one pool only), so gathering changes nothing they see. Pool
// names are the exception: a batch is a naming pass, so that the pools it gathers, which do not
// see each other in the repository, never get one name twice. A batch opened while another is
// open on the thread adds to the outer one.
class PoolBatch {
public:
    PoolBatch() : m_Outer(t_Current) {
        if (m_Outer == nullptr)
            t_Current = this;
    }
    ~PoolBatch() {
        if (m_Outer != nullptr)
            return;
        t_Current = nullptr;
        try {
            deliver();
        } catch (env::QelaException& e) {
            env::Trace::traceErrorFormat("VexKitFacade::discoverPoolAndArrayData - %s", e.toStr().c_str());
        }
    }
    PoolBatch(PoolBatch const&) = delete;
    PoolBatch& operator=(PoolBatch const&) = delete;

    // The batch open on this thread, or null.
    static PoolBatch* current() { return t_Current; }
    void add(fwk::dtype::RepositoryObject* obj, bool modify) { m_Events.push_back({obj, modify}); }
    // Keeps the pool-number mark of `controller` (the repository's root, not owned) with the
    // delivery.
    void keepPoolNumbersOf(vxk::dtype::InternalController* controller) {
        if (std::find(m_Marks.begin(), m_Marks.end(), controller) == m_Marks.end())
            m_Marks.push_back(controller);
    }
    // Whether an event gathered holds `oid`.
    bool holds(fwk::dtype::OID const& oid) const {
        for (Event const& event : m_Events) {
            if (event.obj == nullptr)
                continue;
            fwk::dtype::OID const& held = event.obj->getOID();
            if (!(held < oid) && !(oid < held))
                return true;
        }
        return false;
    }
    // One transaction for everything gathered; the objects are the repository's afterwards. An
    // inner batch leaves the delivery to the outer one.
    void deliver() {
        if (m_Outer != nullptr)
            return;
        t_Current = nullptr;
        if (m_Events.empty() && m_Marks.empty())
            return;
        std::vector<Event> events;
        events.swap(m_Events);
        std::vector<vxk::dtype::InternalController*> marks;
        marks.swap(m_Marks);
        fwk::dvapi::UpdateTransaction transaction;
        for (Event const& event : events) {
            if (event.modify)
                fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), event.obj);
            else
                fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), event.obj);
        }
        // Read inside the transaction: a pool numbered on another thread meanwhile is counted.
        for (vxk::dtype::InternalController* controller : marks)
            controller->keepPoolNumbers(transaction.id());
        transaction.end();
    }

private:
    struct Event {
        fwk::dtype::RepositoryObject* obj;
        bool modify;
    };
    PoolBatch* const m_Outer;  // the batch open when this one was made, or null
    vxk::dtype::Pool::NamingPass m_Names;
    std::vector<Event> m_Events;
    std::vector<vxk::dtype::InternalController*> m_Marks;  // roots whose pool numbers to keep
    static thread_local PoolBatch* t_Current;
};

thread_local PoolBatch* PoolBatch::t_Current = nullptr;

// The drive record, the configuration and the status of enclosure `deviceId` into `container`,
// asked in that order; false at the first the card refuses (or a status without its block).
// `status` keeps the block the container's enclStatus then points at.
template <class Container>
bool readEnclosure(VexKitFacade& facade, unsigned ctrlId, uint16_t deviceId, Container& container,
                   std::unique_ptr<_VK_ENCL_STATUS_T, FreeDeleter>& status) {
    if (facade.getPhysicalDeviceInfo(ctrlId, deviceId, container.pdInfo) != 0)
        return false;
    if (facade.getEnclosureConfig(ctrlId, deviceId, container.enclConfig) != 0)
        return false;
    _VK_ENCL_STATUS_T* raw = nullptr;
    uint32_t const result = facade.getEnclosureStatus(ctrlId, deviceId, raw);
    status.reset(raw);
    if (result != 0 || !status)
        return false;
    container.enclStatus = status.get();
    return true;
}

// The drive record of backplane `deviceId` into `container`, then its configuration when the
// record names a backplane product; false, with an ERROR trace in `name`, at the first the card
// refuses.
template <class Container>
bool readBackplane(VexKitFacade& facade, unsigned ctrlId, uint16_t deviceId, Container& container,
                   const char* name) {
    if (facade.getPhysicalDeviceInfo(ctrlId, deviceId, container.pdInfo) != 0) {
        env::Trace::traceErrorFormat("%s: getPhysicalDeviceInfo() failed ", name);
        return false;
    }
    if (isBackplaneProduct(container.pdInfo) &&
        facade.getBackplaneConfig(ctrlId, deviceId, container.enclConfig) != 0) {
        env::Trace::traceErrorFormat("%s: getBackplaneConfig failed ", name);
        return false;
    }
    return true;
}

}  // namespace

// ---- delivery ----

void VexKitFacade::createOrModifyRepositoryObject(fwk::dtype::RepositoryObject* obj, bool modify) {
    env::FunctionLogger fl("VexKitFacade::createOrModifyRepositoryObject");
    env::Lock lock(&m_repMutex);
    if (obj == nullptr)
        QVK_VERIFY(false, fl.name(), "vxkObj assert failed");
    std::unique_ptr<fwk::dtype::RepositoryObject> owned(obj);
    env::Trace::traceDebugFormat("%s - Staring Transaction", fl.name());
    fwk::dvapi::UpdateTransaction transaction;
    if (modify) {
        env::Trace::traceDebugFormat("%s- Posting modification event", fl.name());
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), obj);
    } else {
        env::Trace::traceDebugFormat("%s - Posting creation event", fl.name());
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), obj);
    }
    owned.release();  // delivered: the repository's now
    env::Trace::traceDebugFormat("%s - committing transaction", fl.name());
    transaction.end();
}

bool VexKitFacade::changePendingInPass(fwk::dtype::OID const& oid) {
    PoolBatch const* batch = PoolBatch::current();
    return batch != nullptr && batch->holds(oid);
}

namespace {

// The creation of `obj` (owned from here on), with the pool-number mark of `numbering` when it is
// not null: in the pools' batch open on this thread, else in one transaction of their own.
// `context` names the caller in traces and assertions.
void deliverNonPhysicalCreation(fwk::dtype::RepositoryObject* obj, vxk::dtype::InternalController* numbering,
                                char const* context) {
    if (obj == nullptr)
        QVK_VERIFY(false, context, "vxkObj assert failed");
    if (PoolBatch* batch = PoolBatch::current()) {
        batch->add(obj, false);
        if (numbering != nullptr)
            batch->keepPoolNumbersOf(numbering);
        return;
    }
    std::unique_ptr<fwk::dtype::RepositoryObject> owned(obj);
    env::Trace::traceDebugFormat("%s - Staring Transaction", context);
    fwk::dvapi::UpdateTransaction transaction;
    env::Trace::traceDebugFormat("%s - Posting creation event", context);
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), obj);
    owned.release();  // delivered: the repository's now
    if (numbering != nullptr)
        numbering->keepPoolNumbers(transaction.id());
    env::Trace::traceDebugFormat("%s - committing transaction", context);
    transaction.end();
}

}  // namespace

void VexKitFacade::updateRepositoryForNonPhysicalObject(fwk::dtype::RepositoryObject* obj) {
    env::FunctionLogger fl("VexKitFacade::updateRepositoryForNonPhysicalObject");
    deliverNonPhysicalCreation(obj, nullptr, fl.name());
}

void VexKitFacade::storeNewPool(fwk::dtype::RepositoryObject* pool, vxk::dtype::InternalController& controller) {
    env::FunctionLogger fl("VexKitFacade::storeNewPool");
    deliverNonPhysicalCreation(pool, &controller, fl.name());
}

void VexKitFacade::keepPoolNumbers(vxk::dtype::InternalController& controller) {
    if (PoolBatch* batch = PoolBatch::current()) {
        batch->keepPoolNumbersOf(&controller);
        return;
    }
    fwk::dvapi::UpdateTransaction transaction;
    controller.keepPoolNumbers(transaction.id());
    transaction.end();
}

void VexKitFacade::modifyRepositoryObject(fwk::dtype::RepositoryObject* obj, std::string) {
    if (PoolBatch* batch = PoolBatch::current()) {
        batch->add(obj, true);
        return;
    }
    std::unique_ptr<fwk::dtype::RepositoryObject> owned(obj);
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), obj);
    owned.release();  // delivered: the repository's now
    transaction.end();
}

// ---- discovery of a facade ----

void VexKitFacade::populateRepository() {
    env::FunctionLogger fl("VexKitFacade::populateRepository");
    PoolBatch pools;
    for (int i = 0; i < getControllerCount(); ++i) {
        VexkitAdapter::endIfStartupStopped(fl.name());
        discoverOneController(i, true, true, fl.name());
    }
    VexkitAdapter::endIfStartupStopped(fl.name());
    pools.deliver();
}

void VexKitFacadeRomb::populateInitiatorTarget(char const* loggerName, bool withBattery) {
    env::FunctionLogger fl(loggerName);
    for (int i = 0; i < getControllerCount(); ++i) {
        VexkitAdapter::endIfStartupStopped(fl.name());
        discoverOneController(i, false, withBattery, fl.name());
    }
    VexkitAdapter::endIfStartupStopped(fl.name());
}

void VexKitFacade::discoverOneController(int position, bool withConfig, bool withBattery, char const* loggerName) {
    // The controller's discovery is one pass: its builders and the allowed-operation
    // computations share one read of the configuration.
    fwk::dvapi::DevicePass pass;
    unsigned const ctrlId = m_ctrlList.ctrlIds[position];
    std::unique_ptr<_QV_CONFIG_DATA, ArrayDeleter> config;
    try {
        env::Trace::traceDebugFormat("%s - Examining Controller number: %d", loggerName, position);
        _Vxk_System_Info info;
        env::Trace::traceDebugFormat("%s - getting SasAddress", loggerName);
        info.sasAddress = getControllerSasAddress(ctrlId);

        if (withConfig) {
            env::Trace::traceDebugFormat("%s - getting config data", loggerName);
            _QV_CONFIG_DATA* raw = nullptr;
            getConfigurationData(ctrlId, raw, true, 0);
            config.reset(raw);
            QVK_VERIFY(config != nullptr, loggerName, "configData assert failed");
        }

        env::Trace::traceDebugFormat("%s - getting controller info", loggerName);
        auto ctrlInfo = std::make_unique<_QV_CTRL_INFO>();
        if (getControllerInfo(ctrlId, *ctrlInfo) != 0) {
            // Only this controller is skipped: the others of the list are still discovered.
            env::Trace::traceErrorFormat("%s - getting controller info -- failed", loggerName);
            return;
        }
        info.productName.assign(ctrlInfo->productName, strnlen(ctrlInfo->productName, sizeof ctrlInfo->productName));
        info.serialNo.assign(ctrlInfo->serialNo, strnlen(ctrlInfo->serialNo, sizeof ctrlInfo->serialNo));
        if (config) {
            info.arrayCount = config->arrayCount;
            info.logDrvCount = config->ldCount;
            info.sparesCount = config->spareCount;
        }

        fwk::dtype::TopLevelSystem* tls = nullptr;
        if (withConfig)
            env::Trace::traceDebugFormat("%s - updating repository for system", loggerName);
        else
            env::Trace::traceDebugFormat("%s - updating repository for system, ctrl id is - %d", loggerName,
                                         static_cast<int>(ctrlId));
        updateRepositorySystem(ctrlId, info, tls);
        QVK_VERIFY(tls != nullptr, loggerName, "tls assert failed");

        env::Trace::traceDebugFormat("%s - discovering controller data", loggerName);
        discoverControllerData(ctrlId, tls);

        // Whether every read that tells what the controller holds answered: only then may what
        // the repository holds beyond it be taken as gone from the card.
        bool whole = true;
        env::Trace::traceDebugFormat("%s - geting PD list", loggerName);
        {
            _QV_PD_LIST* raw = nullptr;
            uint32_t const listed = getPhysicalDevicesList(ctrlId, raw);
            std::unique_ptr<_QV_PD_LIST, ArrayDeleter> list(raw);
            QVK_VERIFY(list != nullptr, loggerName, "pdList assert failed");
            // A list the card did not answer holds nothing that was read.
            if (listed != 0) {
                whole = false;
                list->header.count = 0;
            }
            uint32_t count = list->header.count;
            uint32_t const room = sizeof list->entries / sizeof list->entries[0];
            if (count > room)
                count = room;
            for (uint32_t j = 0; j < count; ++j) {
                // A stop ends the controller here; the loop over the controllers ends the rest.
                VexkitAdapter::endIfStartupStopped(loggerName);
                _QV_PD_LIST_ENTRY const& entry = list->entries[j];
                env::Trace::traceDebugFormat("%s - %d getting PD data for disk id 0x%x in controller %d", loggerName,
                                             static_cast<int>(j), entry.deviceId, position);
                if (!discoverPhysicalDiskData(ctrlId, entry.deviceId, entry.enclPosition, entry.slotNumber, tls))
                    whole = false;
            }
        }

        bool extended = false;
        if (withConfig) {
            fwk::dtype::IntegralValue id(ctrlId);
            auto controllers = ownedOrNull(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                id, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
            if (!controllers || controllers->empty()) {
                env::Trace::traceErrorFormat("%s - controller object of controller %u not found", loggerName, ctrlId);
                return;
            }
            auto* controller = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
            QVK_VERIFY(controller != nullptr, loggerName, "repCtrl dynamic_cast failed");
            fwk::dtype::ValueAttribute* ext = controller->getValueAttributePermissive(dtype::ctrlattr::SUPPORT_EXT_ENCL_DRV_COUNT);
            extended = ext != nullptr && ext->getIntValue() != 0;
        }

        env::Trace::traceDebugFormat("%s - getting enclosure list", loggerName);
        if (extended) {
            _QV_ENCL_LIST_EXT* raw = nullptr;
            getEnclosureListExt(ctrlId, raw);
            std::unique_ptr<_QV_ENCL_LIST_EXT, FreeDeleter> list(raw);
            if (list) {
                uint32_t const bytes = list->listSize;
                qvWalkEnclListExt(reinterpret_cast<uint8_t const*>(list.get()), bytes,
                                  [&](uint32_t, uint8_t const* entry, uint32_t) {
                                      _QV_ENCL_INFO_EXT fixed = qvEnclExtFixedPart(entry);
                                      env::Trace::traceDebugFormat(
                                          "%s - getting data for enclosure id 0x%x in controller %d", loggerName,
                                          fixed.enclDeviceId, position);
                                      auto pdInfo = std::make_unique<_QV_PD_INFO>();
                                      if (getPhysicalDeviceInfo(ctrlId, fixed.enclDeviceId, *pdInfo) != 0) {
                                          env::Trace::traceErrorFormat("%s - getting backplane info -- failed",
                                                                       loggerName);
                                          return;
                                      }
                                      // The whole entry, its device-id list included.
                                      auto* whole = reinterpret_cast<_QV_ENCL_INFO_EXT*>(const_cast<uint8_t*>(entry));
                                      if (fixed.enclType == 0xFF || isBackplaneProduct(*pdInfo)) {
                                          env::Trace::traceDebugFormat("%s - PD Count - %u ", loggerName,
                                                                       static_cast<unsigned>(fixed.numSlots));
                                          if (fixed.numSlots != 0)
                                              discoverBackplaneDataExt(ctrlId, *whole, tls);
                                      } else {
                                          discoverEnclosureDataExt(ctrlId, *whole, tls);
                                      }
                                  });
            }
        } else {
            auto list = std::make_unique<_QV_ENCL_LIST>();
            getEnclosureList(ctrlId, *list);
            qvWalkEnclList(*list, [&](uint32_t k, _QV_ENCL_INFO const&) {
                _QV_ENCL_INFO& entry = list->entries[k];
                env::Trace::traceDebugFormat("%s - getting data for enclosure id 0x%x in controller %d", loggerName,
                                             entry.enclDeviceId, position);
                auto pdInfo = std::make_unique<_QV_PD_INFO>();
                if (getPhysicalDeviceInfo(ctrlId, entry.enclDeviceId, *pdInfo) != 0) {
                    env::Trace::traceErrorFormat("%s - getting backplane info -- failed", loggerName);
                    return;
                }
                if (entry.enclType == 0xFF || isBackplaneProduct(*pdInfo)) {
                    env::Trace::traceDebugFormat("%s - PD Count - %u ", loggerName,
                                                 static_cast<unsigned>(entry.numSlots));
                    if (entry.numSlots != 0)
                        discoverBackplaneData(ctrlId, entry, tls);
                } else {
                    discoverEnclosureData(ctrlId, entry, tls);
                }
            });
        }

        if (withConfig) {
            discoverPoolAndArrayData(ctrlId, config.get(), tls);

            dtype::ctrl::ConfigView const view(config.get(), configurationBytes(*config));
            for (uint32_t k = 0; k < view.ldCount(); ++k) {
                _QV_LD_CONFIG const* ld = view.ld(k);
                if (ld == nullptr) break;
                env::Trace::traceDebugFormat("%s - getting LD data for volume %d in controller %d", loggerName,
                                             static_cast<int>(k), position);
                if (!discoverLogicalDiskData(ctrlId, ld->properties.targetId, tls))
                    whole = false;
            }
            for (uint32_t k = 0; k < view.spareCount(); ++k) {
                _QV_SPARE const* record = view.spare(k);
                if (record == nullptr) break;
                _QV_SPARE spare = *record;
                updateRepositorySpare(ctrlId, &spare, tls);
            }
            config.reset();
        }

        // What the controller holds is read: the battery and connector steps after it (a family
        // without a battery refuses its step) tell nothing of what the repository keeps of it.
        if (whole)
            if (auto* root = dynamic_cast<vxk::dtype::InternalController*>(tls))
                root->markReadFromCard();
        if (withBattery)
            discoverBBU(ctrlId, tls);
        discoverConnectorData(ctrlId, tls);
    } catch (env::QelaException& e) {
        std::stringstream text;
        text << e.getErrorString() << " ; Error code = " << e.getErrorCode();
        env::Trace::traceErrorFormat("%s - %s", loggerName, fwk::utl::UtilDtype::stringStreamToString(text).c_str());
    }
}

// ---- per-kind discover operations ----

void VexKitFacade::discoverControllerData(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::discoverControllerData");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    auto info = std::make_unique<_QV_CTRL_INFO>();
    uint32_t const status = getControllerInfo(ctrlId, *info);
    if (status != 0)
        throw QVK_EXCEPTION(fl.name(), static_cast<int>(status), "Data discovery failed for Controller");
    updateRepositoryController(ctrlId, *info, tls);
}

bool VexKitFacade::discoverPhysicalDiskData(unsigned ctrlId, unsigned short deviceId, unsigned char enclIndex,
                                            unsigned char slotNumber, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::DiscoverPhysicalDiskData()");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    auto info = std::make_unique<_QV_PD_INFO>();
    if (getPhysicalDeviceInfo(ctrlId, deviceId, *info) != 0)
        return false;
    env::Trace::traceDebugFormat("%s: DBG Scsi Type%d ", fl.name(), info->scsiDevType);
    // Disks, tapes and optical drives; enclosure services devices and the rest make no drive.
    if (info->scsiDevType != 0 && info->scsiDevType != 1 && info->scsiDevType != 5)
        return true;
    info->slotNumber = slotNumber;
    info->enclPosition = enclIndex;
    updateRepositoryPhysicalDevice(ctrlId, *info, tls);
    return true;
}

void VexKitFacade::discoverEnclosureData(unsigned ctrlId, _QV_ENCL_INFO& entry, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::discoverEnclosureData");
    auto container = std::make_unique<vxk::dtype::_ENCL_CONTAINER>();
    container->enclInfo = entry;
    std::unique_ptr<_VK_ENCL_STATUS_T, FreeDeleter> block;
    if (readEnclosure(*this, ctrlId, entry.enclDeviceId, *container, block))
        updateRepositoryEnclosure(ctrlId, *container, tls);
}

void VexKitFacade::discoverEnclosureDataExt(unsigned ctrlId, _QV_ENCL_INFO_EXT& entry,
                                            fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::discoverEnclosureDataExt");
    auto container = std::make_unique<vxk::dtype::_ENCL_CONTAINER_EXT>();
    // The entry lies wholly inside the caller's list (its walker checked entrySize).
    if (!container->enclInfo.assign(reinterpret_cast<uint8_t const*>(&entry), entry.entrySize))
        return;
    std::unique_ptr<_VK_ENCL_STATUS_T, FreeDeleter> block;
    if (readEnclosure(*this, ctrlId, entry.enclDeviceId, *container, block))
        updateRepositoryEnclosureExt(ctrlId, *container, tls);
}

bool VexKitFacade::discoverLogicalDiskData(unsigned ctrlId, unsigned char targetId, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::discoverLogicalDiskData");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    auto info = std::make_unique<_QV_LD_INFO>();
    if (getVirtualDiskInfo(ctrlId, targetId, *info) != 0)
        return false;
    updateRepositoryLogicalDevice(ctrlId, *info, tls);
    return true;
}

void VexKitFacade::discoverPoolAndArrayData(unsigned ctrlId, _QV_CONFIG_DATA* config, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::discoverPoolAndArrayData");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    QVK_VERIFY(config != nullptr, fl.name(), "configData assert failed");
    PoolDataMap poolData;
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(tls);
    QVK_VERIFY(controller != nullptr, fl.name(), "InternalController dynamic_cast failed");
    controller->resetPoolCtr();
    env::Trace::traceDebugFormat("%s - Array Count: %d", fl.name(), config->arrayCount);
    dtype::ctrl::ConfigView const view(config, configurationBytes(*config));
    for (uint32_t i = 0; i < view.arrayCount(); ++i) {
        _QV_ARRAY const* record = view.array(i);
        if (record == nullptr) break;
        _QV_ARRAY array = *record;
        vxk::dtype::Array* made = nullptr;
        updateRepositoryArray(ctrlId, array, tls, poolData, made, config);
    }
    PoolBatch batch;
    for (auto entry = poolData.begin(); entry != poolData.end(); ++entry) {
        vxk::dtype::Pool* pool = nullptr;
        updateRepositoryPool(ctrlId, tls, entry, pool);
    }
    batch.deliver();
}

void VexKitFacade::discoverNewPoolAndArrayData(unsigned ctrlId, _QV_ARRAY& array, fwk::dtype::TopLevelSystem* tls,
                                               vxk::dtype::Pool*& pool, PoolDataMap& poolData) {
    env::FunctionLogger fl("VexKitFacade::discoverNewPoolAndArrayData");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    vxk::dtype::Array* made = nullptr;
    updateRepositoryArray(ctrlId, array, tls, poolData, made);
    for (auto entry = poolData.begin(); entry != poolData.end(); ++entry)
        updateRepositoryPool(ctrlId, tls, entry, pool);
}

void VexKitFacade::discoverBackplaneData(unsigned ctrlId, _QV_ENCL_INFO& entry, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::discoverBackplaneData");
    auto container = std::make_unique<vxk::dtype::_BACKPLN_CONTAINER>();
    container->enclInfo = entry;
    if (readBackplane(*this, ctrlId, entry.enclDeviceId, *container, fl.name()))
        updateRepositoryBackplane(ctrlId, *container, tls);
}

void VexKitFacade::discoverBackplaneDataExt(unsigned ctrlId, _QV_ENCL_INFO_EXT& entry,
                                            fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacade::discoverBackplaneDataExt");
    auto container = std::make_unique<vxk::dtype::_BACKPLN_CONTAINER_EXT>();
    if (!container->enclInfo.assign(reinterpret_cast<uint8_t const*>(&entry), entry.entrySize))
        return;
    if (readBackplane(*this, ctrlId, entry.enclDeviceId, *container, fl.name()))
        updateRepositoryBackplaneExt(ctrlId, *container, tls);
}

}  // namespace vxk::adap
