// Foreign configurations: what an import would bring, the import itself and clearing them.

#include <map>
#include <memory>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"

namespace vxk::dtype {

namespace {

// All foreign configurations at once (controllers with enhanced import).
constexpr uint8_t ALL_FOREIGN = 255;
// A device id of a missing drive in an array slot.
constexpr uint16_t MISSING_DEVICE = 0xFFFF;
constexpr uint16_t MISSING_DEVICE_SHORT = 0x00FF;

// What the three public operations learn first.
struct ForeignStart {
    uint32_t status = 0;     // non-zero: return it
    uint32_t count = 0;      // foreign configurations; 0: nothing to do
    bool enhanced = false;
    bool preventPiImport = false;
};

ForeignStart foreignStart(adap::VexKitFacade& facade, uint32_t controllerId, char const* name) {
    ForeignStart start;
    _QV_FOREIGN_CFG_GUIDS guids{};
    start.status = facade.scanForeignConfig(controllerId, guids);
    if (start.status != 0) {
        env::Trace::traceErrorFormat("%s scanForeignConfig returned Error: 0x%2X.", name, start.status);
        return start;
    }
    start.count = guids.count;
    if (start.count == 0) {
        env::Trace::traceDebugFormat("%s No Foreign config found.", name);
        return start;
    }
    // The inventory object is read under a read lock that ends before any command.
    fwk::rep::RepositoryReadLock lock;
    Controller* controller =
        // (sic) kept as the system writes it
        ctrl::inventoryOf(controllerId, name, "Controler list is empty", "Controller Object is NULL");
    start.enhanced = ctrl::flagOf(*controller, ctrlattr::ENH_FOREIGN_IMPORT);
    start.preventPiImport = ctrl::flagOf(*controller, ctrlattr::PREVENT_PI_IMPORT);
    return start;
}

// The 8-bit index of a foreign configuration; the library addresses at most 255 of them (255
// itself means all), so larger counts are cut there.
uint32_t indexCount(uint32_t count) { return count < ALL_FOREIGN ? count : ALL_FOREIGN; }

}  // namespace

uint32_t InternalController::clearForeignConfiguration() {
    env::FunctionLogger fl("InternalController::clearForeignConfiguration");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    ForeignStart const start = foreignStart(*facade, controllerId, fl.name());
    if (start.status != 0 || start.count == 0) return start.status;

    // The clearing commands run outside the transaction; the drive refresh inside it.
    uint32_t status = 0;
    if (start.enhanced) {
        env::Trace::traceDebugFormat("%s EnhForeignImport is supported", fl.name());
        status = facade->clearForeignConfig(controllerId, ALL_FOREIGN);
    } else {
        env::Trace::traceDebugFormat("%s EnhForeignImport is NOT supported", fl.name());
        for (uint32_t i = 0; i < indexCount(start.count); ++i)
            status = facade->clearForeignConfig(controllerId, static_cast<uint8_t>(i));
    }
    if (status != 0) {
        env::Trace::traceDebugFormat("%s  -- failed, returnCode: 0x%X", fl.name(), status);
        return status;
    }
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        ctrl::ObjectList drives = ctrl::objectsOfType(this, typeid(PhysicalDrive));
        for (fwk::dtype::RepositoryObject* object : *drives) {
            auto* drive = dynamic_cast<PhysicalDrive*>(object);
            QVK_VERIFY(drive != nullptr, fl.name(), "Drive pointer is null");
            if (ctrl::flagOf(*drive, PhysicalDrive::KEY_IS_FOREIGN)) getPdInfoAndUpdateObject(drive, &transaction);
        }
        return 0;
    });
}

uint32_t InternalController::getImportableConfiguration(_ImportableConfiguration& config) {
    env::FunctionLogger fl("InternalController::getImportableConfiguration");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    ForeignStart const start = foreignStart(*facade, controllerId, fl.name());
    if (start.status != 0 || start.count == 0) return start.status;

    uint32_t status = 0;
    if (start.enhanced) {
        env::Trace::traceDebugFormat("%s - EnhForeignImport is supported", fl.name());
        _QV_CONFIG_DATA* raw = nullptr;
        status = facade->previewForeignConfig(controllerId, ALL_FOREIGN, raw);
        ctrl::OwnedConfig preview(raw);
        if (status != 0 || !preview) {
            env::Trace::traceErrorFormat("%s - preview foreign config failed, returnCode: 0x%X", fl.name(), status);
            return status;
        }
        populateFreignConfigDetails(preview.get(), config.arrays, config.spares);
        return status;
    }
    env::Trace::traceDebugFormat("%s EnhForeignImport is NOT supported", fl.name());
    for (uint32_t i = 0; i < indexCount(start.count); ++i) {
        _QV_CONFIG_DATA* raw = nullptr;
        status = facade->previewForeignConfig(controllerId, static_cast<uint8_t>(i), raw);
        ctrl::OwnedConfig preview(raw);
        if (status != 0 || !preview) {
            env::Trace::traceErrorFormat("%s - preview foreign config failed for GUID Index: %d, returnCode: 0x%X",
                                         fl.name(), static_cast<int>(i), status);
            return status;
        }
        populateFreignConfigDetails(preview.get(), config.arrays, config.spares);
    }
    return status;
}

void InternalController::populateFreignConfigDetails(_QV_CONFIG_DATA* previewData,
                                                     std::list<_ImportableArray*>& arrays,
                                                     std::list<_ImportableSpare*>& spares) {
    env::FunctionLogger fl("InternalController::populateFreignConfigDetails");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr || previewData == nullptr) return;
    _QV_CONFIG_DATA* rawNative = nullptr;
    uint32_t const status = facade->getConfigurationData(controllerId, rawNative, true, 0);
    ctrl::OwnedConfig native(rawNative);
    if (status != 0 || !native) {
        env::Trace::traceErrorFormat("%s - getConfigurationData failed.", fl.name());
        return;
    }
    ctrl::ConfigView const nativeView(native.get(), native->size);
    ctrl::ConfigView const preview(previewData, previewData->size);
    env::Trace::traceDebugFormat("%s - arrayCount: %u, foreignArrayCount: %d", fl.name(), nativeView.arrayCount(),
                                 static_cast<int>(preview.arrayCount()));

    // The foreign arrays follow the native ones in the preview; keyed by reference so that the
    // arrays one logical drive spans can be merged into the lowest of them.
    std::map<uint16_t, std::unique_ptr<_ImportableArray>> found;
    for (uint32_t i = nativeView.arrayCount(); i < preview.arrayCount(); ++i) {
        _QV_ARRAY const* record = preview.array(i);
        if (record == nullptr) break;
        std::unique_ptr<_ImportableArray> entry(new _ImportableArray());
        entry->arrayRef = record->arrayRef;
        env::Trace::traceDebugFormat("%s - foreign array found with ID : %d ", fl.name(), static_cast<int>(i));
        uint32_t const slots = record->numDrives < QV_MAX_ARRAY_DRIVES ? record->numDrives : QV_MAX_ARRAY_DRIVES;
        for (uint32_t k = 0; k < slots; ++k) {
            _QV_ARRAY_DRIVE const& slot = record->drives[k];
            if (slot.deviceId == MISSING_DEVICE || slot.deviceId == MISSING_DEVICE_SHORT)
                ++entry->missingDrives;
            else
                entry->drives.push_back(uint32_t(slot.deviceId) | (uint32_t(slot.seqNum) << 16));
        }
        for (uint32_t l = nativeView.ldCount(); l < preview.ldCount(); ++l) {
            _QV_LD_CONFIG const* ld = preview.ld(l);
            if (ld == nullptr) break;
            uint32_t const depth = ld->spanDepth < QV_MAX_SPANS ? ld->spanDepth : QV_MAX_SPANS;
            if (depth <= 1) continue;
            bool spans = false;
            for (uint32_t n = 0; n < depth; ++n) spans = spans || ld->span[n].arrayRef == entry->arrayRef;
            if (!spans) continue;
            entry->spanDepth = ld->spanDepth;
            for (uint32_t n = 0; n < depth; ++n)
                if (ld->span[n].arrayRef != entry->arrayRef) entry->spannedArrays.push_back(ld->span[n].arrayRef);
        }
        found[entry->arrayRef] = std::move(entry);
    }
    for (auto it = found.begin(); it != found.end(); ++it) {
        _ImportableArray& entry = *it->second;
        if (entry.spanDepth > 1) {
            for (uint16_t other : entry.spannedArrays) {
                auto spanned = found.find(other);
                if (spanned == found.end() || spanned == it) continue;
                entry.drives.insert(entry.drives.end(), spanned->second->drives.begin(), spanned->second->drives.end());
                entry.missingDrives += spanned->second->missingDrives;
                found.erase(spanned);  // never the current entry, so `it` stays valid
            }
        }
        arrays.push_back(it->second.release());
    }

    for (uint32_t j = nativeView.spareCount(); j < preview.spareCount(); ++j) {
        _QV_SPARE const* record = preview.spare(j);
        if (record == nullptr) break;
        std::unique_ptr<_ImportableSpare> spare(new _ImportableSpare());
        spare->dedicated = (record->spareType & 0x01) != 0;
        spare->deviceId = record->deviceId;
        if (spare->dedicated) {
            uint32_t const count = record->arrayCount < QV_MAX_SPARE_ARRAYS ? record->arrayCount : QV_MAX_SPARE_ARRAYS;
            for (uint32_t a = 0; a < count; ++a) spare->arrays.push_back(record->arrayRef[a]);
        }
        spares.push_back(spare.release());
    }
}

uint32_t InternalController::importForeignConfiguration() {
    env::FunctionLogger fl("InternalController::importForeignConfiguration");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    ForeignStart const start = foreignStart(*facade, controllerId, fl.name());
    if (start.status != 0 || start.count == 0) return start.status;

    uint32_t status = 0;
    if (start.enhanced) {
        env::Trace::traceDebugFormat("%s - EnhForeignImport is supported", fl.name());
        _QV_CONFIG_DATA* raw = nullptr;
        status = facade->previewForeignConfig(controllerId, ALL_FOREIGN, raw);
        ctrl::OwnedConfig preview(raw);
        QVK_VERIFY(preview != nullptr, fl.name(), "foreignConfigData is NULL");
        ctrl::ConfigView const view(preview.get(), preview->size);
        for (uint32_t l = 0; l < view.ldCount(); ++l) {
            _QV_LD_CONFIG const* ld = view.ld(l);
            if (ld == nullptr) break;
            if (ld->piType != 0 && !start.preventPiImport)
                env::Trace::traceDebugFormat("%s Foreign PI Import: Data loss possible", fl.name());
        }
        preview.reset();
        if (status != 0) {
            env::Trace::traceErrorFormat("%s - preview foreign config failed failed, returnCode: 0x%X", fl.name(),
                                         status);
            return status;
        }
        status = facade->importForeignConfig(controllerId, ALL_FOREIGN);
    } else {
        env::Trace::traceDebugFormat("%s EnhForeignImport is NOT supported", fl.name());
        for (uint32_t i = 0; i < indexCount(start.count); ++i) {
            _QV_CONFIG_DATA* raw = nullptr;
            status = facade->previewForeignConfig(controllerId, static_cast<uint8_t>(i), raw);
            ctrl::OwnedConfig(raw).reset();
            if (status != 0) {
                env::Trace::traceErrorFormat("%s - preview foreign config failed for GUID Index: %d, returnCode: 0x%X",
                                             fl.name(), static_cast<int>(i), status);
                return status;
            }
            status = facade->importForeignConfig(controllerId, static_cast<uint8_t>(i));
            if (status != 0) {
                env::Trace::traceErrorFormat("%s - Import foreign config failed for GUID Index: %d, returnCode: 0x%X",
                                             fl.name(), static_cast<int>(i), status);
                return status;
            }
        }
    }
    if (status != 0) return status;

    // The repository follows the configuration as it now stands. Without it nothing can be
    // reconciled: the import stands and the events or the next discovery bring the repository in
    // step.
    _QV_CONFIG_DATA* raw = nullptr;
    uint32_t const readStatus = facade->getConfigurationData(controllerId, raw, true, 0);
    ctrl::OwnedConfig configuration(raw);
    if (readStatus != 0 || !configuration) {
        env::Trace::traceErrorFormat("%s - getConfigurationData failed after import: 0x%X", fl.name(), readStatus);
        return status;
    }
    _QV_CONFIG_DATA* current = configuration.get();
    compareAndUpdateRepository(current);
    return status;
}

}  // namespace vxk::dtype
