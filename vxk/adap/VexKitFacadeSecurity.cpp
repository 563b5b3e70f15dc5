// Controller-line security and secure-erase commands: lock-key creation, replacement and removal,
// breaking a drive's lock, the key identifier, a foreign configuration's key, securing a logical
// drive, and starting and stopping secure erase. All are direct firmware commands.
//
// Secrets: the key-creation and lock-key records and the key-identifier buffer are WipedRecords,
// so they are wiped on every path once the command has been sent; no trace names a secret.

#include <cstddef>
#include <cstring>
#include <memory>

#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/SecureWipe.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacades.h"
#include "vxk/dtype/Controller.h"

namespace vxk::adap {

namespace {

// Key-creation record, 364 bytes, sent with the create command. Firmware layout: must not change.
constexpr size_t KEY_FIELD = 36;
constexpr size_t KEY_COPY_LIMIT = 33;  // the firmware reads at most 33 bytes of a key field
// A new lock key has at most 32 characters: a longer one would be cut to the field's 33 bytes
// and lock the drives with a key nobody holds.
constexpr size_t NEW_KEY_MAX = 32;
constexpr size_t KEY_ID_FIELD = 256;
#pragma pack(push, 1)
struct KeyCreationRecord {
    char newKey[KEY_FIELD];
    char passPhrase[KEY_FIELD];
    uint8_t reserved72[KEY_FIELD];
    char keyId[KEY_ID_FIELD];
};
// Lock-key record, 104 bytes: one key text at offset 0.
struct LockKeyRecord {
    char key[KEY_FIELD];
    uint8_t reserved36[68];
};
struct KeyIdBuffer {
    char text[KEY_ID_FIELD];
};
#pragma pack(pop)
static_assert(sizeof(KeyCreationRecord) == 364, "key-creation record is 364 bytes");
static_assert(offsetof(KeyCreationRecord, passPhrase) == 36, "key-creation record layout");
static_assert(offsetof(KeyCreationRecord, keyId) == 108, "key-creation record layout");
static_assert(sizeof(LockKeyRecord) == 104, "lock-key record is 104 bytes");

constexpr uint32_t INVALID_DRIVE_ACTION = 50;
constexpr uint32_t REFUSED = 0xFFFFFFFF;
constexpr size_t FOREIGN_KEY_MAX = 32;

// Copies a text into its field; a text longer than `limit` is refused, never cut.
bool putText(char* field, size_t limit, std::string const& text) {
    if (text.size() > limit) return false;
    std::memcpy(field, text.data(), text.size());
    return true;
}

void putU32(uint8_t* mbox, uint32_t value) { facade::putLe(mbox, value, 4); }

using facade::directCommand;

}  // namespace

uint32_t VexKitFacadeQV::initiateSecurity(uint32_t ctrlId, std::string& newKey, std::string& keyId,
                                          std::string& currentKey, std::string& passPhrase) {
    env::FunctionLogger fl("VexKitFacadeQV::initiateSecurity");
    env::WipedRecord<KeyCreationRecord> creation;
    env::WipedRecord<LockKeyRecord> lockKey;
    bool const replace = !currentKey.empty();
    bool fitted = putText(creation->newKey, NEW_KEY_MAX, newKey);
    if (replace) {
        env::Trace::traceDebugFormat("%s going to replace the existing key", fl.name());
        fitted = fitted && putText(lockKey->key, KEY_COPY_LIMIT, currentKey);
    } else {
        fitted = fitted && putText(creation->passPhrase, KEY_COPY_LIMIT, passPhrase) &&
                 putText(creation->keyId, KEY_ID_FIELD, keyId);
    }
    if (!fitted) {
        env::Trace::traceErrorFormat("%s - security text longer than its field", fl.name());
        return REFUSED;
    }
    _VK_DCMD_INPUT_T create = directCommand(QV_DCMD_SEC_CREATE_KEY, VK_DIR_TO_DEVICE, &creation.get(), sizeof(KeyCreationRecord));
    create.mbox[0] = replace ? 4 : 0;
    uint32_t status = fireDCMDPassthru(ctrlId, create);
    env::Trace::traceDebugFormat("%s : return value after create key is executed= %d", fl.name(),
                                 static_cast<int>(status));
    if (status != 0) return status;
    if (replace) {
        _VK_DCMD_INPUT_T swap = directCommand(QV_DCMD_SEC_REPLACE_KEY, VK_DIR_TO_DEVICE, &lockKey.get(), sizeof(LockKeyRecord));
        status = fireDCMDPassthru(ctrlId, swap);
        if (status != 0) {
            env::Trace::traceDebugFormat("%s - failed to replace the lock key no need to update repository", fl.name());
            return status;
        }
    }
    markLockKey(ctrlId, 1, fl.name());
    return 0;
}

uint32_t VexKitFacadeQV::disableSecurity(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacadeQV::disableSecurity");
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_SEC_DISABLE);
    uint32_t const status = fireDCMDPassthru(ctrlId, input);
    if (status == 0) markLockKey(ctrlId, 0, fl.name());
    return status;
}

void VexKitFacadeQV::markLockKey(uint32_t ctrlId, int assigned, char const* name) {
    std::string const sasAddress = getControllerSasAddress(ctrlId);
    fwk::dtype::StringValue const wanted(sasAddress.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        wanted, vxk::dtype::Controller::KEY_SAS_ADDRESS, typeid(vxk::dtype::Controller)));
    if (!found) return;
    for (fwk::dtype::RepositoryObject* object : *found) {
        auto* stored = dynamic_cast<vxk::dtype::Controller*>(object);
        QVK_VERIFY(stored != nullptr, name, "dynamic cast on controller failed");
        auto* update = new vxk::dtype::Controller(stored->getOID(), stored->getTopLevelSystem());
        update->addAttribute(vxk::dtype::Controller::KEY_LOCK_KEY_ASSIGNED, new fwk::dtype::IntegralValue(assigned));
        env::Trace::traceDebugFormat("%s - updating repository with new settings object", name);
        createOrModifyRepositoryObject(update, true);
    }
}

uint32_t VexKitFacadeQV::breakDriveLock(uint32_t ctrlId, uint32_t deviceId, int action) {
    env::FunctionLogger fl("VexKitFacadeQV::breakDriveLock");
    env::Trace::traceDebugFormat("%s - DriveAction: %d", fl.name(), action);
    uint32_t opcode = 0;
    if (action == vxk::dtype::InternalController::DRIVE_BREAK_LOCK)
        opcode = QV_DCMD_PD_BREAK_LOCK;
    else if (action == vxk::dtype::InternalController::DRIVE_BREAK_LOCK_ERASE)
        opcode = QV_DCMD_PD_BREAK_LOCK_ERASE;
    else {
        env::Trace::traceDebugFormat("%s - Invalid DriveAction", fl.name());
        return INVALID_DRIVE_ACTION;
    }
    _VK_DCMD_INPUT_T input = directCommand(opcode);
    putU32(input.mbox, deviceId);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::secureEraseStartPD(uint32_t ctrlId, uint32_t deviceId, uint8_t patternA, uint8_t patternB,
                                            uint32_t eraseType) {
    env::FunctionLogger fl("VexKitFacadeQV::secureEraseStartPD");
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_PD_ERASE_START);
    putU32(input.mbox, deviceId);
    input.mbox[4] = static_cast<uint8_t>(eraseType);
    input.mbox[5] = patternA;
    input.mbox[6] = patternB;
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::secureEraseStopPD(uint32_t ctrlId, uint32_t deviceId) {
    env::FunctionLogger fl("VexKitFacadeQV::secureEraseStopPD");
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_PD_ERASE_STOP);
    putU32(input.mbox, deviceId);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::secureEraseStartLD(uint32_t ctrlId, uint32_t targetId, uint8_t patternA, uint8_t patternB,
                                            uint32_t eraseType, int deleteFlag) {
    env::FunctionLogger fl("VexKitFacadeQV::secureEraseStartLD");
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_LD_ERASE_START);
    putU32(input.mbox, targetId);
    input.mbox[4] = static_cast<uint8_t>(eraseType);
    input.mbox[5] = patternA;
    input.mbox[6] = patternB;
    input.mbox[7] = static_cast<uint8_t>(deleteFlag);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::secureEraseStopLD(uint32_t ctrlId, uint32_t targetId) {
    env::FunctionLogger fl("VexKitFacadeQV::secureEraseStopLD");
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_LD_ERASE_STOP);
    putU32(input.mbox, targetId);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::getSecurityKeyId(uint32_t ctrlId, uint16_t, std::string& keyId) {
    env::FunctionLogger fl("VexKitFacadeQV::getSecurityKeyId");
    env::WipedRecord<KeyIdBuffer> buffer;
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_SEC_GET_KEY_ID, VK_DIR_FROM_DEVICE, &buffer.get(), sizeof(KeyIdBuffer));
    input.mbox[0] = 1;
    uint32_t const status = fireDCMDPassthru(ctrlId, input);
    if (status == 0) keyId.assign(buffer->text, strnlen(buffer->text, sizeof buffer->text));
    return status;
}

uint32_t VexKitFacadeQV::setForeignSecurityKey(uint32_t ctrlId, std::string const& key) {
    env::FunctionLogger fl("VexKitFacadeQV::setForeignSecurityKey");
    env::WipedRecord<LockKeyRecord> lockKey;
    if (!putText(lockKey->key, FOREIGN_KEY_MAX, key)) {
        env::Trace::traceErrorFormat("%s - securityKey not supported", fl.name());
        return REFUSED;
    }
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_SEC_FOREIGN_KEY, VK_DIR_TO_DEVICE, &lockKey.get(), sizeof(LockKeyRecord));
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::makeVDSecure(uint32_t ctrlId, uint32_t targetId) {
    env::FunctionLogger fl("VexKitFacadeQV::makeVDSecure");
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_LD_MAKE_SECURE);
    input.mbox[0] = static_cast<uint8_t>(targetId);
    uint32_t const status = fireDCMDPassthru(ctrlId, input);
    switch (status) {
    case 0:
        break;
    case 76:
        env::Trace::traceErrorFormat("%s - Cannot be secured, security feature is not enabled", fl.name());
        break;
    case 80:
        env::Trace::traceErrorFormat("%s - VD consists of non-FDE drives.", fl.name());
        break;
    case 27:
        env::Trace::traceErrorFormat("%s - LD must be in optimal state to be secured.", fl.name());
        break;
    default:
        env::Trace::traceErrorFormat("%s - Make VD secure command failed with error code: %d", fl.name(),
                                     static_cast<int>(status));
        break;
    }
    return status;
}

}  // namespace vxk::adap
