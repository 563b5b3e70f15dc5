// Changes of controller properties and logical-drive settings, and the commands on drives, flash
// modules and high-availability sharing that go with them. A property write never follows a
// failed property read, and the repository is changed only after the firmware took the change.

#include <cstring>
#include <memory>
#include <string>

#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

// Controller properties byte 34: bit 0 protection information enabled, bit 1 import of drives
// with protection information prevented.
constexpr uint8_t PROP_PI_ENABLED = 0x01;
// Both protection bits share one byte with other flags, so setPIPropertyBit changes a single bit
// in the byte it has just read and leaves the rest as the firmware reported them.
constexpr uint8_t PROP_PI_IMPORT_PREVENTED = 0x02;
// Controller information byte 1956, bit 0: the controller supports protection information.
constexpr uint8_t INFO_PI_SUPPORTED = 0x01;
// Spin-up statuses that mean the drives are still coming up: the caller waits for them.
constexpr uint32_t SPINUP_IN_PROGRESS_A = 0x55;
constexpr uint32_t SPINUP_IN_PROGRESS_B = 0x56;
// Fifteen seconds, spent on the calling thread: spinUpDrives does not return until the wait
// function has come back.
constexpr unsigned long long SPINUP_WAIT_MS = 15000;

void defaultSpinUpWait(unsigned long long milliseconds) { env::System::sleep(milliseconds); }
// One hook shared by every controller object. It is never null, because it starts at the default
// and setSpinUpWait swaps null for the default, so spinUpDrives calls it without a test.
InternalController::SpinUpWait g_spinUpWait = &defaultSpinUpWait;

void tracePropertiesReadFailed() {
    env::Trace::traceError("InternalController::getControllerProperties failed ", "", env::INTERNAL);
}

void traceInfoReadFailed() {
    env::Trace::traceError("InternalController::getControllerInfo failed ", "", env::INTERNAL);
}

}  // namespace

// Replaces the wait that spinUpDrives makes while drives come up, for example with a function that
// returns at once. Passing null brings the real sleep back.
void InternalController::setSpinUpWait(SpinUpWait wait) { g_spinUpWait = wait != nullptr ? wait : &defaultSpinUpWait; }

uint32_t InternalController::clearBadBlocks(uint32_t targetId) {
    env::FunctionLogger fl("InternalController::clearBadBlocks");
    return ctrl::withFacade(*this, fl.name(),
                            [&](adap::VexKitFacade& facade, uint32_t id) { return facade.clearBadBlocks(id, targetId); });
}

// Both outcomes are traced at debug level with the status, and the status goes back to the caller
// as the facade gave it.
uint32_t InternalController::rejoinMirror(uint8_t targetId, uint32_t copyData) {
    env::FunctionLogger fl("InternalController::rejoinMirror");
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.rejoinMirrorDCMD(id, targetId, copyData);
    });
    env::Trace::traceDebugFormat(status != 0 ? "%s: rejoinMirror failed : %d" : "%s: rejoinMirror successful : %d",
                                 fl.name(), static_cast<int>(status));
    return status;
}

// Changes the default cache policy in three steps: read the logical drive's current properties,
// write them back with one byte replaced, then publish that byte to the stored object named by
// oid. A failure in either firmware step returns before anything is published.
uint32_t InternalController::setLdCachePolicy(int ldReference, int policy, fwk::dtype::OID oid) {
    env::FunctionLogger fl("InternalController::setLdCachePolicy");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    // Only the low byte of the reference addresses the drive: a reference of 0x0103 gives target
    // 3.
    auto const targetId = static_cast<uint8_t>(ldReference & 0xFF);
    std::unique_ptr<_QV_LD_INFO> info(new _QV_LD_INFO());
    uint32_t status = facade->getVirtualDiskInfo(controllerId, targetId, *info);
    if (status != 0) {
        env::Trace::traceError("InternalController::setLdCachePolicy getVirtualDiskInfo failed", "", env::INTERNAL);
        // Status 12 from this read is reported as ctrl::RESULT_LIBRARY_12; other failures pass
        // through. The write further down returns its status without this translation.
        return status == 12 ? ctrl::RESULT_LIBRARY_12 : status;
    }
    // The write takes the whole property record, so it starts from a copy of what the firmware
    // holds. Starting from an empty record would reset every other property of the logical drive.
    _QV_LD_PROPERTIES properties = info->ldConfig.properties;
    properties.defaultCachePolicy = static_cast<uint8_t>(policy & 0xFF);
    status = facade->setVirtualDiskProperties(controllerId, targetId, properties);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - setLdCachePolicy failed.", fl.name());
        return status;
    }
    // The stored VirtualDisk holds the policy byte as an integer (as discovery fills it); a text
    // value would be refused by the repository as a change of kind after the firmware already
    // took the policy, so the byte written is delivered as an integer.
    std::unique_ptr<VirtualDisk> change(new VirtualDisk(oid, this));
    // The attribute takes the byte that was sent, not the policy argument: a policy of 0x105 is
    // written and published as 0x05.
    change->addAttribute(vdattr::DEFAULT_CACHE_POLICY, new fwk::dtype::IntegralValue(properties.defaultCachePolicy));
    InternalController::ConfigurationTransaction transaction;
    // release() gives the change object up to the delivery call, so it must not be touched or
    // deleted here afterwards. The delivery needs the transaction's id and therefore has to come
    // before end().
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change.release());
    transaction.end();
    return 0;
}

// work is filled by the read and changed in place, so after a success the caller holds the
// complete properties as they were written, not just the new time.
uint32_t InternalController::SetDefaultSpindownTime(_QV_CTRL_PROP& work, int minutes) {
    env::FunctionLogger fl("InternalController::SetDefaultSpindownTime");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) -> uint32_t {
        uint32_t status = facade.getControllerProperties(id, work);
        if (status != 0) {
            tracePropertiesReadFailed();
            return status;
        }
        // The field is 16 bits wide and the value is not range-checked: 30 is stored as 30, while
        // 65566 wraps to 30 and -1 becomes 65535. Callers must pass 0 to 65535.
        work.spinDownTime = static_cast<uint16_t>(minutes);
        status = facade.setControllerProperties(id, work);
        if (status != 0) env::Trace::traceErrorFormat("%s -  setControllerProperties failed.", fl.name());
        return status;
    });
}

// Only bit 0 of enable counts: 1 and 3 both switch protection information on, 0 and 2 both switch
// it off.
uint32_t InternalController::setEnablePI(_QV_CTRL_PROP& work, uint32_t enable) {
    env::FunctionLogger fl("InternalController::setEnablePI");
    return setPIPropertyBit(work, PROP_PI_ENABLED, (enable & 1) != 0, "%s -  setControllerProperties failed.",
                            fl.name());
}

uint32_t InternalController::setPreventPIImport(_QV_CTRL_PROP& work, uint32_t prevent) {
    env::FunctionLogger fl("InternalController::setPreventPIImport");
    std::memset(&work, 0, sizeof work);
    return setPIPropertyBit(work, PROP_PI_IMPORT_PREVENTED, (prevent & 1) != 0,
                            "%s -\tsetControllerProperties failed.", fl.name());
}

// Shared read, check and write behind setEnablePI and setPreventPIImport. A controller that does
// not report protection information support gets no write, yet the call returns 0, so a zero
// status alone does not prove that the bit changed. failureText must hold exactly one %s, which
// receives name.
uint32_t InternalController::setPIPropertyBit(_QV_CTRL_PROP& work, uint8_t bit, bool on, char const* failureText,
                                              char const* name) {
    return ctrl::withFacade(*this, name, [&](adap::VexKitFacade& facade, uint32_t id) -> uint32_t {
        uint32_t status = facade.getControllerProperties(id, work);
        if (status != 0) {
            tracePropertiesReadFailed();
            return status;
        }
        std::unique_ptr<_QV_CTRL_INFO> info(new _QV_CTRL_INFO());
        status = facade.getControllerInfo(id, *info);
        if (status != 0) {
            traceInfoReadFailed();
            // Zeroing the record clears the support bit, so the test below skips the write after a
            // failed information read. The status of that read is still in place and is what the
            // caller receives.
            std::memset(info.get(), 0, sizeof(_QV_CTRL_INFO));
        }
        if ((info->adapterOperations5 & INFO_PI_SUPPORTED) != 0) {
            // With flags 0x01 and bit 0x02, switching on gives 0x03; switching off again gives
            // 0x03 & ~0x02 = 0x01. The other bits survive both ways.
            work.propFlags3 = static_cast<uint8_t>(on ? (work.propFlags3 | bit) : (work.propFlags3 & ~bit));
            status = facade.setControllerProperties(id, work);
        }
        if (status != 0) env::Trace::traceErrorFormat(failureText, name);
        return status;
    });
}

// Reads both records independently: a failed property read is traced and the information read
// still runs. The returned status is that of the information read alone, so the trace is the one
// sign that the properties could not be read.
uint32_t InternalController::getQVCtrlPropAndInfo(_QV_CTRL_PROP& properties, _QV_CTRL_INFO& info) {
    env::FunctionLogger fl("InternalController::getQVCtrlPropAndInfo");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) -> uint32_t {
        std::memset(&properties, 0, sizeof properties);
        if (facade.getControllerProperties(id, properties) != 0) tracePropertiesReadFailed();
        // Cleared right before its own read, so nothing the caller left in the record can be taken
        // for firmware data.
        std::memset(&info, 0, sizeof info);
        uint32_t const status = facade.getControllerInfo(id, info);
        if (status != 0) traceInfoReadFailed();
        return status;
    });
}

// The property record is not used; phy and speed go straight to the facade. Of the failures, 3
// becomes 5 and 2 becomes 1, and others are returned unchanged, so a facade status that is already
// 5 looks the same to the caller as a translated 3.
uint32_t InternalController::SetLinkSpeed(_QV_CTRL_PROP&, int phy, int speed) {
    env::FunctionLogger fl("InternalController::SetLinkSpeed");
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.setLinkSpeed(id, static_cast<uint32_t>(phy), static_cast<uint32_t>(speed));
    });
    if (status == 0) return 0;
    env::Trace::traceErrorFormat("%s -  setLinkSpeed failed.", fl.name());
    // The provider reads 1 as "not supported" and 5 as "invalid parameter".
    if (status == 3) return 5;
    if (status == 2) return 1;
    return status;
}

// Asks for the active power state for all listed drives in one call. The second argument is
// ignored.
uint32_t InternalController::spinUpDrives(std::list<int> drives, int) {
    env::FunctionLogger fl("InternalController::spinUpDrives");
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.spinUpDrives(QV_PD_POWER_STATE_ACTIVE, drives, id);
    });
    // The wait does not alter the result: the caller still gets the in-progress status afterwards
    // and has to treat it as "started", without a second query of the drives having been made.
    if (status == SPINUP_IN_PROGRESS_A || status == SPINUP_IN_PROGRESS_B) g_spinUpWait(SPINUP_WAIT_MS);
    return status;
}

uint32_t InternalController::formatSSD(uint32_t moduleIndex) {
    env::FunctionLogger fl("InternalController::formatSSD");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    // The facade is looked up before runGuarded is entered, so a controller without one returns
    // early and no guarded operation begins. The command itself has no use for the transaction id
    // it is offered.
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId) { return facade->formatSSD(controllerId, moduleIndex); });
}

uint32_t InternalController::formatDD() {
    env::FunctionLogger fl("InternalController::formatDD");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId) { return facade->formatDD(controllerId); });
}

uint32_t InternalController::ShareHAStorageVolume(uint8_t targetId, bool share) {
    env::FunctionLogger fl("InternalController::ShareHAStorageVolume");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        // The facade takes the share flag before the target id, the reverse of this method's
        // order. A bool and a uint8_t convert to each other silently, so swapping them would still
        // compile.
        return facade.ShareHAVD(id, share, targetId);
    });
}

}  // namespace vxk::dtype
