// The operations the integrated-RAID and initiator-target facades replace: default self-check
// settings, the consistency check, the manufacturing-defaults read and the integrated-RAID
// facade's own controller reset; and the common bodies of the settings and the consistency check
// that the controller line shares.

#include <cstring>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "cardlib/records/Opcodes.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacades.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/SelfCheckSettings.h"

namespace vxk::adap {

namespace {

constexpr long long LIBTYPE_IR2 = 0x02000000;
constexpr long long LIBTYPE_IR3 = 0x04000000;
constexpr uint32_t ROMB_CONTROLLER_NOT_FOUND = 1;

char const* const ROMB_SETTINGS_PREFIX = "IntegratedRAID:SelfCheckTest";
char const* const ROMB_SETTINGS_NAME = "IntegratedRAID self-check diagnostic";
char const* const SETTINGS_LOOP_CONTROL = "4";
char const* const SETTINGS_LOOP_PARAMETER = "5";

}  // namespace

void VexKitFacade::createSelfCheckSettings(char const* loggerName, long long libtype, bool integratedRaidOnly,
                                           char const* instancePrefix, char const* elementName) {
    fwk::dtype::IntegralValue type(libtype);
    std::unique_ptr<fwk::rep::RepositoryObjectList> controllers(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        type, vxk::dtype::Controller::KEY_LIBTYPE, typeid(vxk::dtype::Controller)));
    if (controllers && integratedRaidOnly) computl::Util::getFilteredIR2Ctrl(controllers.get());
    if (!controllers || controllers->empty()) {
        env::Trace::traceErrorFormat("%s - Controller not found", loggerName);
        return;
    }
    for (fwk::dtype::RepositoryObject* object : *controllers) {
        auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
        QVK_VERIFY(controller != nullptr, loggerName, "dynamic cast on controller failed");
        std::string const instanceId =
            instancePrefix + controller->getValueAttributeStr(vxk::dtype::Controller::KEY_CONTROLLER_ID);
        std::unique_ptr<vxk::dtype::SelfCheckSettings> settings(new vxk::dtype::SelfCheckSettings(
            computl::Util::makeOid(static_cast<char const*>(nullptr), instanceId.c_str()),
            controller->getTopLevelSystem()));
        using vxk::dtype::SelfCheckSettings;
        settings->addAttribute(SelfCheckSettings::KEY_INSTANCE_ID, computl::Util::makeStringValue(instanceId.c_str()));
        settings->addAttribute(SelfCheckSettings::KEY_ELEMENT_NAME, computl::Util::makeStringValue(elementName));
        settings->addAttribute(SelfCheckSettings::KEY_LOOP_CONTROL,
                               computl::Util::makeStringValue(SETTINGS_LOOP_CONTROL));
        settings->addAttribute(SelfCheckSettings::KEY_LOOP_CONTROL_PARAMETER,
                               computl::Util::makeStringValue(SETTINGS_LOOP_PARAMETER));
        env::Trace::traceDebugFormat("%s - updating repository with new settings object", loggerName);
        createOrModifyRepositoryObject(settings.release(), false);
    }
}

uint32_t VexKitFacade::startCheckConsistencyJob(char const* loggerName, uint32_t ctrlId, uint8_t targetId,
                                                std::string& jobId, std::string const& poolOid) {
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_START_CC, ctrlId);
    p.devRef.ld.ldTargetId = targetId;
    fwk::dtype::TopLevelSystem* tls = controllerSystem(ctrlId, loggerName);
    if (tls == nullptr) return ROMB_CONTROLLER_NOT_FOUND;
    auto const number = static_cast<uint32_t>(fwk::dtype::JobComponent::getJobCounter());
    std::string const numberText = std::to_string(number);
    JobRequest const request{JobKind::CHECK_CONSISTENCY, computl::Util::makeOid(nullptr, numberText.c_str()), number,
                             targetId, tls, poolOid};
    uint16_t sequence = 0;
    uint32_t const status = getLDSequenceNumber(ctrlId, targetId, sequence);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - %s", loggerName, facade::failedReadText("GetLDSequenceNumber", status).c_str());
        return status;
    }
    p.devRef.ld.ldSeqNum = sequence;
    return fireAndRecordJob(p, loggerName, request, "memory allocatin for job faliure", jobId);
}

uint32_t VexKitFacadeRomb::readMfcDefaults(char const* loggerName, uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) {
    std::memset(&defaults, 0, sizeof defaults);
    _VK_DCMD_INPUT_T input;
    std::memset(&input, 0, sizeof input);
    input.dataTransferlength = sizeof defaults;
    input.opcode = QV_DCMD_CTRL_MFC_DEFAULTS;
    input.flags = VK_DIR_FROM_DEVICE;
    input.pData = &defaults;
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PASSTHRU_DCMD, ctrlId, &input, sizeof input, false);
    return fireVexkitCommand(p, loggerName);
}

// ---- per family ----

void VexKitFacadeIR::createDefaultSelfCheckSettings() {
    env::FunctionLogger fl("VexKitFacadeIR::createDefaultSelfCheckSettings");
}

uint32_t VexKitFacadeIR::ResetController(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacadeIR::ResetController");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CTRL_RESET, ctrlId);
    return fireVexkitCommand(p, fl.name());
}

void VexKitFacadeIR2::createDefaultSelfCheckSettings() {
    env::FunctionLogger fl("VexKitFacadeIR2::createDefaultSelfCheckSettings");
    createSelfCheckSettings(fl.name(), LIBTYPE_IR2, true, ROMB_SETTINGS_PREFIX, ROMB_SETTINGS_NAME);
}

uint32_t VexKitFacadeIR2::startCheckConsistency(uint32_t ctrlId, uint8_t targetId, std::string& jobId,
                                                std::string poolOid) {
    env::FunctionLogger fl("VexKitFacadeIR2::startCheckConsistency");
    return startCheckConsistencyJob(fl.name(), ctrlId, targetId, jobId, poolOid);
}

uint32_t VexKitFacadeIR2::getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) {
    env::FunctionLogger fl("VexKitFacadeIR2::getMFCDefaultsFunc");
    return readMfcDefaults(fl.name(), ctrlId, defaults);
}

uint32_t VexKitFacadeIT::getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) {
    env::FunctionLogger fl("VexKitFacadeIT::getMFCDefaultsFunc");
    return readMfcDefaults(fl.name(), ctrlId, defaults);
}

void VexKitFacadeIR3::createDefaultSelfCheckSettings() {
    env::FunctionLogger fl("VexKitFacadeIR3::createDefaultSelfCheckSettings");
    createSelfCheckSettings(fl.name(), LIBTYPE_IR3, true, ROMB_SETTINGS_PREFIX, ROMB_SETTINGS_NAME);
}

uint32_t VexKitFacadeIR3::startCheckConsistency(uint32_t ctrlId, uint8_t targetId, std::string& jobId,
                                                std::string poolOid) {
    env::FunctionLogger fl("VexKitFacadeIR3::startCheckConsistency");
    return startCheckConsistencyJob(fl.name(), ctrlId, targetId, jobId, poolOid);
}

uint32_t VexKitFacadeIR3::getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) {
    env::FunctionLogger fl("VexKitFacadeIR3::getMFCDefaultsFunc");
    return readMfcDefaults(fl.name(), ctrlId, defaults);
}

uint32_t VexKitFacadeIT3::getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) {
    env::FunctionLogger fl("VexKitFacadeIT3::getMFCDefaultsFunc");
    return readMfcDefaults(fl.name(), ctrlId, defaults);
}

}  // namespace vxk::adap
