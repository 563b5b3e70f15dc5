// The controller's settings, cache flush, and the base forms of the alarm, erase and patrol-read
// entry points (the controller line replaces them).

#include <cstring>
#include <memory>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"

namespace vxk::dtype {

// Reads and writes the controller's settings and passes simple controller requests to the facade.
// The reads and the cache flush go through withFacade, which supplies the facade and the
// controller id. A settings write runs in three steps, command, read-back and repository update,
// so the inventory takes the values the controller reports. The remaining entry points end in
// refuse. The assertion pins the size of the settings record because it is copied byte for byte to
// and from the facade's record.
static_assert(sizeof(InternalController::_CTRL_PROPERTIES) == 64, "controller properties are 64 bytes");

uint32_t InternalController::getControllerProperties(_CTRL_PROPERTIES& properties) {
    env::FunctionLogger fl("InternalController::getControllerProperties");
    _QV_CTRL_PROP read{};
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getControllerProperties(id, read);
    });
    // The caller's record is written only on success, so after a failure it keeps what it held
    // before. This copy takes its size from the caller's type, while setControllerProperties takes
    // it from the facade's type, so the two records must keep the same size and layout.
    if (status == 0) std::memcpy(&properties, &read, sizeof(properties));
    return status;
}

// A non-zero status from either command returns before the repository is touched. If the write
// succeeds and the read-back fails, the caller gets the read-back's status although the controller
// has already taken the new settings.
uint32_t InternalController::setControllerProperties(_CTRL_PROPERTIES const& properties) {
    env::FunctionLogger fl("InternalController::setControllerProperties");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;

    // The write and the read-back are commands; they run before the transaction opens so that no
    // other writer waits on the controller.
    _QV_CTRL_PROP record{};
    std::memcpy(&record, &properties, sizeof(record));
    uint32_t status = facade->setControllerProperties(controllerId, record);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s: setControllerProperties returned Error: 0x%x", fl.name(), status);
        return status;
    }
    _QV_CTRL_PROP readBack{};
    status = facade->getControllerProperties(controllerId, readBack);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s: getControllerProperties returned Error: 0x%x", fl.name(), status);
        return status;
    }

    // The inventory object shows what the firmware accepted: the record as read back.
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        // The look-up belongs inside the transaction: stored is the repository's own object, and
        // its OID and system are read from it just below. It serves as a source for the change set
        // and is not modified here.
        Controller* stored =
            ctrl::inventoryOf(controllerId, fl.name(), "Controller list is empty", "dynamic cast on Controller failed");
        std::unique_ptr<Controller> change(new Controller(stored->getOID(), stored->getTopLevelSystem()));
        change->setProperties(readBack);
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, change.release());
        return 0;
    });
}

uint32_t InternalController::getControllerInfo(_QV_CTRL_INFO& info) {
    env::FunctionLogger fl("InternalController::getControllerInfo");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getControllerInfo(id, info);
    });
}

uint32_t InternalController::getZHDDInfo(_VK_ZH_DD_INFO_T& record) {
    env::FunctionLogger fl("InternalController::getZHDDInfo");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getZHDDInfo(id, record);
    });
}

uint32_t InternalController::flushCache() {
    env::FunctionLogger fl("InternalController::flushCache");
    return ctrl::withFacade(*this, fl.name(),
                            [&](adap::VexKitFacade& facade, uint32_t id) { return facade.flushCache(id); });
}

// No return statement follows the call, so this body and the ones below depend on refuse not
// coming back to them.
uint32_t InternalController::initiateAlarmAction(AlarmAction) {
    refuse("InternalController::initiateAlarmAction", "InternalController", __LINE__, __FILE__);
}

uint32_t InternalController::erase(int, unsigned int, std::string&) {
    refuse("InternalController::erase", "InternalController::erase", __LINE__, __FILE__);
}

uint32_t InternalController::initiatePatrolReadAction(PatrolReadAction, bool, std::string&) {
    refuse("InternalController::initiatePatrolReadAction", "InternalController::initiatePatrolReadAction", __LINE__,
           __FILE__);
}

uint32_t InternalController::SetPatrolReadOpMode(int) {
    refuse("InternalController::SetPatrolReadOpMode", "InternalController::SetPatrolReadOpMode", __LINE__, __FILE__);
}

uint32_t InternalController::GetPatrolReadOpMode() {
    refuse("InternalController::GetPatrolReadOpMode", "InternalController::GetPatrolReadOpMode", __LINE__, __FILE__);
}

uint32_t InternalController::GetPatrolReadOpMode(int&) {
    refuse("InternalController::GetPatrolReadOpMode", "InternalController::GetPatrolReadOpMode", __LINE__, __FILE__);
}

uint32_t InternalController::getPatrolReadStatusInfo(_QV_PR_STATUS&) {
    refuse("InternalController::getPatrolReadStatusInfo", "InternalController::getPatrolReadStatusInfo", __LINE__,
           __FILE__);
}

}  // namespace vxk::dtype
