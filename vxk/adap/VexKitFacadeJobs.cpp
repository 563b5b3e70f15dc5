// Job synchronisation and look-up: progress queries, the start-up re-synchronisation of restored
// jobs, the live job of a device, and drives by descriptor.

#include "vxk/adap/VexKitFacade.h"

#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/DeferredChanges.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"

namespace vxk::adap {

namespace {

constexpr long long JOB_RUNNING = 4;
constexpr long long JOB_UNKNOWN = 11;

uint32_t traceProgressFailure(uint32_t status, char const* loggerName, char const* notFoundText) {
    if (status == 12)
        env::Trace::traceErrorFormat(notFoundText, loggerName);
    else if (status == 0x800A)
        env::Trace::traceErrorFormat("%s -  Invalid controller", loggerName);
    else if (status != 0)
        env::Trace::traceErrorFormat("%s -  ProcessLibCommandCall failed ; returnValue = 0x%X\n", loggerName, status);
    return status;
}

}  // namespace

uint32_t VexKitFacade::getLDJobStatus(unsigned ctrlId, unsigned targetId, _QV_LD_PROGRESS& progress) {
    env::FunctionLogger fl("VexKitFacade::getJobLDStatus");
    _VK_LIB_CMD_PARAM_T p = facade::packet(3, 8, ctrlId, &progress, sizeof progress);
    p.devRef.ld.ldTargetId = static_cast<uint8_t>(targetId);
    return traceProgressFailure(fireVexkitCommand(p, fl.name()), fl.name(), "%s -  Target ID not found");
}

uint32_t VexKitFacade::getPDJobStatus(unsigned ctrlId, unsigned deviceId, _QV_PD_PROGRESS& progress) {
    env::FunctionLogger fl("VexKitFacade::getJobPDStatus");
    _VK_LIB_CMD_PARAM_T p = facade::packet(2, 7, ctrlId, &progress, sizeof progress);
    p.devRef.pd.pdDeviceId = static_cast<uint16_t>(deviceId);
    return traceProgressFailure(fireVexkitCommand(p, fl.name()), fl.name(), "%s -  Device ID not found");
}

uint32_t VexKitFacade::syncJobObjects() {
    env::FunctionLogger fl("VexKitFacade::syncJobObjects");
    std::type_info const* const TYPES[] = {
        &typeid(vxk::dtype::BackgroundInitializationJobComponent), &typeid(vxk::dtype::BadBlockScanJobComponent),
        &typeid(vxk::dtype::CheckConsistencyJobComponent),         &typeid(vxk::dtype::CopybackJobComponent),
        &typeid(vxk::dtype::ForegroundInitializationJobComponent), &typeid(vxk::dtype::LdReconstructionJobComponent),
        &typeid(vxk::dtype::PdRebuildJobComponent)};
    fwk::rep::RepositoryObjectList jobs;
    fwk::dtype::IntegralValue running(JOB_RUNNING);
    for (std::type_info const* type : TYPES) {
        std::unique_ptr<fwk::rep::RepositoryObjectList> found(
            fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(running, dtype::jobattr::JOB_STATE, *type));
        if (found)
            jobs.insert(jobs.end(), found->begin(), found->end());
    }
    uint32_t result = 0;
    for (fwk::dtype::RepositoryObject* object : jobs) {
        auto* job = dynamic_cast<fwk::dtype::JobComponent*>(object);
        QVK_VERIFY(job != nullptr, fl.name(), "Job pointer is null");
        int state = static_cast<int>(JOB_RUNNING);
        float progress = 0;
        try {
            result = job->getJobStatus(state, progress);
        } catch (env::QelaException const& e) {
            // One job whose query fails must not end the start-up; it stays as restored.
            env::Trace::traceErrorFormat("%s -  getJobStatus Failed! %s", fl.name(), e.toStr().c_str());
            continue;
        }
        if (result != 0) {
            env::Trace::traceErrorFormat("%s -  getJobStatus Failed!", fl.name());
            continue;
        }
        if (state != JOB_RUNNING) {
            env::Trace::traceDebugFormat("%s -  Job is not running. Setting state to UNKNOWN...", fl.name());
            // A commit like any other, so that the journal holds what the job shows.
            std::unique_ptr<fwk::dtype::RepositoryObject> change(job->deepCopy(true));
            auto* carrier = dynamic_cast<fwk::dtype::JobComponent*>(change.get());
            QVK_VERIFY(carrier != nullptr, fl.name(), "Job pointer is null");
            carrier->updateJobComponent(JOB_UNKNOWN, -1);
            fwk::rep::DeferredChanges::commitSoon(std::move(change), [](fwk::dtype::RepositoryObject& stored) {
                fwk::dtype::ValueAttribute* value = stored.getValueAttributePermissive(dtype::jobattr::JOB_STATE);
                return value != nullptr && value->getIntValue() == JOB_RUNNING;
            });
        }
    }
    return result;
}

fwk::dtype::RepositoryObject* VexKitFacade::getJob(int ctrlId, int targetId, std::type_info const& type,
                                                   std::string key) {
    env::FunctionLogger fl("VexKitFacade::getJob");
    return findJob(fl.name(), ctrlId, targetId, type, std::move(key), [&](fwk::dtype::JobComponent& job) {
        fwk::dtype::ValueAttribute* stateValue = job.getValueAttributePermissive(dtype::jobattr::JOB_STATE);
        long long const state = stateValue == nullptr ? 0 : stateValue->getIntValue();
        env::Trace::traceDebugFormat("%s - job state %u", fl.name(), static_cast<unsigned>(state));
        return state == 5 || state == 4 || state == 3 || state == 2;
    });
}

fwk::dtype::RepositoryObject* VexKitFacade::getJobStartedSince(int ctrlId, int targetId, std::type_info const& type,
                                                               std::string key, uint32_t since) {
    env::FunctionLogger fl("VexKitFacade::getJobStartedSince");
    return findJob(fl.name(), ctrlId, targetId, type, std::move(key), [&](fwk::dtype::JobComponent& job) {
        fwk::dtype::ValueAttribute* start =
            job.getValueAttributePermissive(vxk::dtype::StorageJobComponent::KEY_START_TIME);
        return start != nullptr && start->getIntValue() >= static_cast<long long>(since);
    });
}

fwk::dtype::RepositoryObject* VexKitFacade::findJob(char const* loggerName, int ctrlId, int targetId,
                                                    std::type_info const& type, std::string key,
                                                    std::function<bool(fwk::dtype::JobComponent&)> const& wanted) {
    env::Lock lock(&m_jobMutex);
    if (key.empty())
        key = env::System::unsignedLongLongToString(static_cast<unsigned long long>(targetId));
    fwk::dtype::StringValue value(key.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(
        fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(value, dtype::jobattr::AFFECTED_ELEMENT, type));
    if (!found || found->empty()) {
        env::Trace::traceDebugFormat("%s - No job found", loggerName);
        return nullptr;
    }
    for (fwk::dtype::RepositoryObject* object : *found) {
        auto* job = dynamic_cast<fwk::dtype::JobComponent*>(object);
        QVK_VERIFY(job != nullptr, loggerName, "job object is NULL");
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(job->getTopLevelSystem());
        if (controller == nullptr || controller->getControllerId() != static_cast<uint32_t>(ctrlId))
            continue;
        if (wanted(*job))
            return job;
    }
    return nullptr;
}

void VexKitFacade::removeJob(int ctrlId, int targetId, std::type_info const& type) {
    env::FunctionLogger fl("VexKitFacade::removeJob");
    fwk::dtype::RepositoryObject* job = getJob(ctrlId, targetId, type, std::string());
    if (job == nullptr)
        return;
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), job);
    transaction.end();
}

unsigned VexKitFacade::getDeviceIdFromDescriptor(unsigned ctrlId, std::string descriptor) {
    env::FunctionLogger fl("VexKitFacade::getDeviceIdFromDescriptor");
    fwk::dtype::StringValue value(descriptor.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        value, vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR, typeid(vxk::dtype::PhysicalDrive)));
    if (found) {
        for (fwk::dtype::RepositoryObject* object : *found) {
            auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(object);
            QVK_VERIFY(drive != nullptr, fl.name(), "pd dynamic_cast failed");
            // Only a drive of the controller the request is for: the same descriptor text may
            // name a drive of another controller.
            auto* controller = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
            if (controller != nullptr && controller->getControllerId() == ctrlId)
                return static_cast<unsigned>(drive->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_DEVICE_ID));
        }
    }
    env::Trace::traceErrorFormat("%s: Drive not found for descriptor %s", fl.name(), descriptor.c_str());
    throw QVK_EXCEPTION(fl.name(), 0x2001, "");
}

}  // namespace vxk::adap
