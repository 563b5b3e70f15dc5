// Controller-line security and secure erase: the controller object's side. It chooses how a
// drive's lock is broken, runs the commands that change drives inside one update transaction
// (runGuarded), and brings drives, logical drives, pools and secure-erase jobs in step.
// No key, key identifier or pass phrase is traced or put into a repository object.

#include <memory>
#include <string>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

// Bit 1 of the allowed-operations set's third byte: the firmware allows breaking the lock with
// drive action 9.
constexpr uint32_t ALLOWED_BREAK_LOCK = 1u << 17;
constexpr uint32_t INVALID_DRIVE_OPERATION = 50;

// A new secure-erase job of class Job for the device or target; its number goes to `jobId`.
template <typename Job>
void deliverEraseJob(fwk::dvapi::TransactionId transaction, fwk::dtype::TopLevelSystem* system, uint32_t element,
                     bool& started, std::string& jobId) {
    unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
    std::string const text = std::to_string(number);
    std::unique_ptr<Job> job(new Job(computl::Util::makeOid("", text.c_str()), static_cast<unsigned int>(number),
                                     static_cast<unsigned short>(element), system));
    jobId = job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY);
    started = true;
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction, job.release());
}

// A drive command's start: the controller's facade and the operations the firmware allows drive
// `deviceId` now. A status other than 0 (no facade, or the card refused the question) is the
// command's answer; `name` traces the missing facade.
struct DriveCommand {
    adap::VexKitFacade* facade = nullptr;
    uint32_t allowed = 0;
    uint32_t status = 0;
};
DriveCommand driveCommand(uint32_t controllerId, uint32_t deviceId, const char* name) {
    DriveCommand command;
    command.facade = ctrl::facadeOf(controllerId, name);
    if (command.facade == nullptr) {
        command.status = ctrl::NO_FACADE_STATUS;
        return command;
    }
    command.status = command.facade->getPDAllowedOperations(controllerId, static_cast<uint16_t>(deviceId),
                                                            command.allowed);
    return command;
}

}  // namespace

uint32_t QuorvanHba::initiateSecurity(std::string& newKey, std::string& keyId, std::string& currentKey,
                                      std::string& passPhrase) {
    env::FunctionLogger fl("QuorvanHba::initiateSecurity");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.initiateSecurity(id, newKey, keyId, currentKey, passPhrase);
    });
}

uint32_t QuorvanHba::disableSecurity() {
    env::FunctionLogger fl("QuorvanHba::disableSecurity");
    return ctrl::withFacade(*this, fl.name(),
                            [&](adap::VexKitFacade& facade, uint32_t id) { return facade.disableSecurity(id); });
}

uint32_t QuorvanHba::breakDriveLock(uint32_t deviceId, bool foreignLocked) {
    env::FunctionLogger fl("QuorvanHba::breakDriveLock");
    uint32_t const controllerId = getControllerId();
    DriveCommand const drive = driveCommand(controllerId, deviceId, fl.name());
    if (drive.status != 0) return drive.status;
    adap::VexKitFacade* facade = drive.facade;
    DriveAction action;
    if ((drive.allowed & ALLOWED_BREAK_LOCK) != 0)
        action = DRIVE_BREAK_LOCK;
    else if (foreignLocked)
        action = DRIVE_BREAK_LOCK_ERASE;
    else {
        env::Trace::traceDebugFormat("%s - Invalid Drive Operation", fl.name());
        return INVALID_DRIVE_OPERATION;
    }
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        uint32_t const broken = facade->breakDriveLock(controllerId, deviceId, action);
        if (broken != 0) return broken;
        ctrl::ObjectList drives = ctrl::objectsWithInt(this, static_cast<uint16_t>(deviceId), PhysicalDrive::KEY_DEVICE_ID,
                                                       typeid(PhysicalDrive));
        if (drives->empty()) return 0;
        QVK_VERIFY(dynamic_cast<PhysicalDrive*>(drives->front()) != nullptr, fl.name(),
                                   "PhysicalDrive Object is NULL");
        std::unique_ptr<PhysicalDrive> fresh = ctrl::refreshedDrive(*facade, controllerId, *drives->front(), fl.name());
        if (fresh) fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, fresh.release());
        return 0;
    });
}

uint32_t QuorvanHba::secureEraseStartPD(uint32_t deviceId, uint8_t patternA, uint8_t patternB, uint32_t eraseType,
                                        bool& started, std::string& jobId) {
    env::FunctionLogger fl("QuorvanHba::secureEraseStartPD");
    uint32_t const controllerId = getControllerId();
    DriveCommand const drive = driveCommand(controllerId, deviceId, fl.name());
    if (drive.status != 0) return drive.status;
    adap::VexKitFacade* facade = drive.facade;
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        uint32_t const erased = facade->secureEraseStartPD(controllerId, deviceId, patternA, patternB, eraseType);
        if (erased == 0) deliverEraseJob<PdSecureEraseJobComponent>(transaction, this, deviceId, started, jobId);
        return erased;
    });
}

uint32_t QuorvanHba::secureEraseStopPD(uint32_t deviceId) {
    env::FunctionLogger fl("QuorvanHba::secureEraseStopPD");
    uint32_t const controllerId = getControllerId();
    DriveCommand const drive = driveCommand(controllerId, deviceId, fl.name());
    if (drive.status != 0) return drive.status;
    adap::VexKitFacade* facade = drive.facade;
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId) -> uint32_t {
        return facade->secureEraseStopPD(controllerId, deviceId);
    });
}

uint32_t QuorvanHba::secureEraseStartLD(uint32_t targetId, uint8_t patternA, uint8_t patternB, uint32_t eraseType,
                                        int deleteFlag, bool& started, std::string& jobId) {
    env::FunctionLogger fl("QuorvanHba::secureEraseStartLD");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        uint32_t const erased =
            facade->secureEraseStartLD(controllerId, targetId, patternA, patternB, eraseType, deleteFlag);
        if (erased == 0) deliverEraseJob<LdSecureEraseJobComponent>(transaction, this, targetId, started, jobId);
        return erased;
    });
}

uint32_t QuorvanHba::secureEraseStopLD(uint32_t targetId) {
    env::FunctionLogger fl("QuorvanHba::secureEraseStopLD");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId) -> uint32_t {
        return facade->secureEraseStopLD(controllerId, targetId);
    });
}

uint32_t QuorvanHba::getSecurityKeyId(uint16_t value, std::string& keyId) {
    env::FunctionLogger fl("QuorvanHba::getSecurityKeyId");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getSecurityKeyId(id, value, keyId);
    });
}

uint32_t QuorvanHba::setForeignSecurityKey(std::string const& key) {
    env::FunctionLogger fl("QuorvanHba::setForeignSecurityKey");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.setForeignSecurityKey(id, key);
    });
}

uint32_t QuorvanHba::makeVDSecure(uint32_t targetId, VirtualDisk* vd, Pool* pool) {
    env::FunctionLogger fl("QuorvanHba::makeVDSecure");
    QVK_VERIFY(vd != nullptr && pool != nullptr, fl.name(), "VirtualDisk or Pool is NULL");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    uint32_t status = facade->makeVDSecure(controllerId, targetId);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s: makeVDSecure() failed!", fl.name());
        return status;
    }
    _QV_LD_INFO info{};
    uint8_t const storedTarget = static_cast<uint8_t>(vd->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID));
    status = facade->getVirtualDiskInfo(controllerId, storedTarget, info);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s: getVirtualDiskInfo() failed!", fl.name());
        return status;
    }
    std::unique_ptr<VirtualDisk> fresh(new VirtualDisk(vd->getOID(), vd->getTopLevelSystem()));
    fresh->initializeVirtualDisk(info);
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, fresh.release());
        std::unique_ptr<fwk::rep::RepositoryObjectList> drives(modifyDrivesForPool(pool));
        if (drives) ctrl::deliverModifications(transaction, *drives);
        std::unique_ptr<Pool> secured(new Pool(pool->getOID(), pool->getTopLevelSystem()));
        secured->addAttribute(Pool::KEY_ENCRYPTION, new fwk::dtype::IntegralValue(1));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, secured.release());
        return 0u;
    });
}

}  // namespace vxk::dtype
