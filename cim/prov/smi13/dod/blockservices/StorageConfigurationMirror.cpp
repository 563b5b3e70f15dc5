// The storage configuration service's methods on one volume's mirror, cache attachment and write
// atomicity: RejoinMirror, ViewMirrorBreak, AttachCacherail and EnableOrDisableAtomicWrite. Each
// resolves its volume references under a short read hold and calls the volume's controller
// without one.

#include "cim/prov/smi13/dod/blockservices/StorageConfigurationServiceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationConversions.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerRecords.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <list>
#include <optional>
#include <sstream>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;
using Service = StorageConfigurationServiceProvider;

namespace {

// clang-format off
const Conversion MIRROR_REJOIN_TABLE = failedCommand("rejoinMirror failed");
// Covers only the resolving of the InLDs references in attachCacherail; the assign call runs after
// that stretch, so its exceptions are not converted by this table.
const Conversion MIRROR_CACHE_TABLE = failedCommand("attaching the volumes to the cache failed");
// The second argument traces every kind of exception at ERROR, where the two tables above trace at
// DEBUG.
const Conversion MIRROR_ATOMIC_TABLE = failedCommand("enableOrDisableAtomicWrite failed", true);
// clang-format on

CimValue mirrorAnswer(const std::string& code) { return CimValue(code, cim::adap::UINT32); }

// "DiskExtent": one disk extent reference per device id, in the controller's order, each naming
// the drive's own controller. A device id without a drive under the controller is skipped after an
// ERROR trace.
void mirrorDiskExtents(cim::prov::ProviderFacade* facade, vxk::dtype::InternalController* controller,
                       const std::vector<int>& deviceIds, const char* context, cim::adap::CimPropertyMap& outArgs) {
    std::vector<std::string> references;
    // Host, namespace and class are the same for every reference, so they are read once, before
    // the read hold begins.
    std::string const host = env::System::getHostName();
    std::string const nameSpace = facade->getNameSpace();
    std::string const extentClass = env::VENDOR_STRING + UNDERSCORE + "DiskExtent";
    {
        // Callers arrive here without a hold, straight from a controller command. This one covers
        // the lookups and every attribute read below, since the drive pointers come from the
        // repository.
        fwk::rep::RepositoryReadLock hold;
        for (int deviceId : deviceIds) {
            // Bounded by the given controller, so a drive with the same device id under another
            // controller is not picked up. Of several matches the first is used.
            dl::ObjectList found =
                dl::objectsWithInt(controller, deviceId, dl::pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
            if (found->empty()) {
                env::Trace::traceErrorFormat("%s: no drive of device id %d under the volume's controller", context, deviceId);
                continue;
            }
            auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(found->front());
            QVK_VERIFY(drive != nullptr, context, "PD list is NULL");
            // The owner is asked of the drive instead of being taken from the `controller`
            // argument, because the reference's SystemName must carry the SAS address of the
            // drive's own system.
            auto* owner = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
            QVK_VERIFY(owner != nullptr, context, "top level system  is NULL");
            // The four keys that identify an extent. DeviceID joins the enclosure's device id and
            // the drive's own with an underscore: enclosure 252 and drive 7 give "252_7".
            cim::adap::CimPropertyMap keys;
            keys.emplace(SYSTEMCREATIONCLASSNAME, CimValue(env::VENDOR_STRING + UNDERSCORE + QUORVANHBA, cim::adap::STRING));
            keys.emplace(CREATIONCLASSNAME, CimValue(extentClass, cim::adap::STRING));
            keys.emplace(DEVICEID, CimValue(drive->getValueAttributeIntStr(dl::pdattr::ENCL_DEVICE_ID) + UNDERSCORE +
                                                drive->getValueAttributeIntStr(dl::pdattr::REF_DEVICE_ID),
                                            cim::adap::STRING));
            keys.emplace(SYSTEMNAME, CimValue(controllerSasAddress(owner), cim::adap::STRING));
            references.push_back(CimObjectPath(host, nameSpace, extentClass, keys).toStr(false));
        }
    }
    // The entry is added even when no drive was found, so the caller then sees an empty list and
    // not a missing "DiskExtent".
    outArgs.emplace("DiskExtent", CimValue(references, cim::adap::REF));
}

// An integer parameter read as a formatted stream reads an int: 0 when missing, NUL or not
// beginning with a number.
int mirrorIntegerOf(const cim::adap::CimPropertyMap& inArgs, const std::string& name) {
    auto const given = inArgs.find(name);
    if (given == inArgs.end() || given->second.isNul())
        return 0;
    // The stream skips leading blanks and stops at the first character that is no digit: "12abc"
    // gives 12 and "abc" gives 0. A number too large for an int makes the extraction fail, so it
    // also ends as 0 and not as the clamped maximum.
    std::istringstream text(given->second.getValue());
    int value = 0;
    if (!(text >> value))
        return 0;
    return value;
}

// The parameter `name` when it is given; null after an ERROR trace (naming it `shown`) when it is
// missing or NUL.
const CimValue* mirrorRequired(const cim::adap::CimPropertyMap& inArgs, const std::string& name, const char* shown,
                               const char* context) {
    // Missing and NUL differ only in their trace; callers answer both with
    // RETURN_INVALID_PARAMETER.
    auto const given = inArgs.find(name);
    if (given == inArgs.end()) {
        env::Trace::traceErrorFormat("%s -  inputparameter \"%s\" is not found", context, shown);
        return nullptr;
    }
    if (given->second.isNul()) {
        env::Trace::traceErrorFormat("%s -  inputparameter \"%s\" is NULL", context, shown);
        return nullptr;
    }
    // Points into `inArgs`, so it is valid only as long as the caller leaves that map alone.
    return &given->second;
}

} // namespace

CimValue Service::rejoinMirror(Call& call) {
    const char* const step = call.name;
    const CimValue* element = mirrorRequired(call.inArgs, THEELEMENT, "TheElement", step);
    if (element == nullptr)
        return mirrorAnswer(RETURN_INVALID_PARAMETER);
    // Read and parsed outside the handler: a list of texts fails the call with "4", a text that is
    // not a path with the parser's failure.
    CimObjectPath const volumePath(element->getValue());
    // Only the exact text "1" turns copying on. A missing or NUL parameter, "0" and any other text
    // such as "true" leave it at 0, and none of them fails the call.
    std::uint32_t copy = 0;
    auto const copyData = call.inArgs.find("copyDataToVD");
    if (copyData == call.inArgs.end()) {
        env::Trace::traceErrorFormat("%s -  inputparameter \"copyDataToVD\" is not found", step);
        env::Trace::traceDebug("Setting copyDataToVD to zero", "", env::INTERNAL);
    } else if (!copyData->second.isNul()) {
        std::string const text = copyData->second.getValue();
        if (text == "1")
            copy = 1;
        else if (text != "0")
            env::Trace::traceDebugFormat("%s: Parameter copyDataToVD is Null, setting it to zero", step);
    }
    return converted(step, MIRROR_REJOIN_TABLE, [&]() -> CimValue {
        // An empty result means the reference led to no usable volume and is answered as an
        // invalid parameter. Exceptions raised while resolving take the table's way out and become
        // code 1.
        std::optional<PathVolume> volume =
            volumeOfPath(getDispatcher(), volumePath, step, "dynamic cast on VirtualDisk is Failed");
        if (!volume)
            return mirrorAnswer(RETURN_INVALID_PARAMETER);
        // The volume's own controller rejoins it, whichever service was asked.
        auto const target = static_cast<std::uint8_t>(volume->targetId);
        // A nonzero status is an answer, RETURN_FAILED; only an exception from the call is turned
        // into "rejoinMirror failed".
        if (volume->controller->rejoinMirror(target, copy) != 0) {
            env::Trace::traceDebugFormat("%s: error in rejoinMirror", step);
            env::Trace::traceErrorFormat("%s -  call to rejoinMirror failed", step);
            return mirrorAnswer(RETURN_FAILED);
        }
        env::Trace::traceDebugFormat("%s - rejoinMirror successful", step);
        env::Trace::traceDebugFormat("%s - getting the PD for the LD", step);
        std::vector<int> deviceIds;
        // The rejoin has already been done here, so a nonzero status from this query does not
        // change the answer; the output then simply has no "DiskExtent".
        if (volume->controller->getAssociatedPhysicalDrives(target, deviceIds) == 0) {
            env::Trace::traceDebugFormat("%s - getAssociatedPhysicalDrives successful", step);
            mirrorDiskExtents(getDispatcher(), volume->controller, deviceIds, step, call.outArgs);
        }
        return mirrorAnswer(RETURN_METHOD_PARAMETERS_CHECKED);
    });
}

CimValue Service::viewMirrorBreak(Call& call) {
    const char* const step = call.name;
    const CimValue* element = mirrorRequired(call.inArgs, THEELEMENT, "TheElement", step);
    if (element == nullptr)
        return mirrorAnswer(RETURN_INVALID_PARAMETER);
    // Parsed ahead of the try block, so a malformed path leaves as the parser's own exception and
    // is not turned into RETURN_FAILED below.
    CimObjectPath const volumePath(element->getValue());
    // No conversion table here, unlike the other three methods: whatever is thrown inside becomes
    // the answer RETURN_FAILED, and the caller sees no exception from this stretch.
    try {
        std::optional<PathVolume> volume = volumeOfPath(getDispatcher(), volumePath, step, "vDisk Object is NULL");
        if (!volume)
            return mirrorAnswer(RETURN_INVALID_PARAMETER);
        // The volume's own controller shows its broken mirror, whichever service was asked.
        std::vector<int> deviceIds;
        std::uint32_t const controllerId = volume->controller->getControllerId();
        if (volume->controller->getMirrorView(controllerId, static_cast<std::uint32_t>(volume->targetId), deviceIds) != 0) {
            env::Trace::traceDebugFormat("%s: error in getMirrorView", step);
            return mirrorAnswer(RETURN_FAILED);
        }
        // Collected in a map of its own and merged last, so call.outArgs stays untouched when
        // building the references fails. insert() keeps an entry that is already there.
        cim::adap::CimPropertyMap extents;
        mirrorDiskExtents(getDispatcher(), volume->controller, deviceIds, step, extents);
        call.outArgs.insert(extents.begin(), extents.end());
        return mirrorAnswer(RETURN_SUCCESS);
    } catch (...) {
        env::Trace::traceError("Caught QELA Exception.....", "", env::INTERNAL);
        return mirrorAnswer(RETURN_FAILED);
    }
}

CimValue Service::attachCacherail(Call& call) {
    const char* const step = call.name;
    // Read before InLDs is checked. A missing ASSIGN is no error: it counts as 0 and goes to the
    // controller as that.
    int const assign = mirrorIntegerOf(call.inArgs, ASSIGN);
    const CimValue* given = mirrorRequired(call.inArgs, INLDS, "InLDs", step);
    if (given == nullptr)
        return mirrorAnswer(RETURN_INVALID_PARAMETER);
    std::vector<std::string> const references = given->getValueCollection();
    // Filled by the lambda below through its reference capture and used after it: the target ids
    // in the order of InLDs and the controller that gets them.
    std::list<int> targetIds;
    vxk::dtype::InternalController* controller = nullptr;
    // The optional is a refusal: a value ends the call with that answer, while nullopt means that
    // all references were resolved and belong to one controller.
    std::optional<CimValue> refused = converted(step, MIRROR_CACHE_TABLE, [&]() -> std::optional<CimValue> {
        // Runs parallel to `references`: each pass adds exactly one entry or returns, so index i
        // names the same volume in both, which the trace in the check relies on.
        std::vector<vxk::dtype::InternalController*> controllers;
        for (std::string const& reference : references) {
            std::optional<PathVolume> volume =
                volumeOfPath(getDispatcher(), CimObjectPath(reference), step, "dynamic cast on VirtualDisk is Failed");
            if (!volume)
                return mirrorAnswer(RETURN_INVALID_PARAMETER);
            targetIds.push_back(volume->targetId);
            controllers.push_back(volume->controller);
            // Ends as the last volume's controller. For volumes on A, A and B it is B, so the
            // check stops at index 0, traces the first reference and refuses the whole list before
            // any command is sent.
            controller = volume->controller;
        }
        // The list goes to the controller of the last listed volume, whichever service was asked;
        // a controller knows its volumes by target id alone, so a list that mixes controllers
        // would hand one of them another's target ids.
        for (std::size_t i = 0; i < controllers.size(); ++i)
            if (controllers[i] != controller) {
                env::Trace::traceErrorFormat("%s -  InLDs names volumes of more than one controller: %s", step,
                                             references[i].c_str());
                return mirrorAnswer(RETURN_INVALID_PARAMETER);
            }
        return std::nullopt;
    });
    if (refused)
        return *refused;
    // An empty InLDs list passes the stretch above without setting a controller and is stopped
    // here. This check is outside the table, so its failure leaves as it was raised.
    QVK_VERIFY(controller != nullptr, step, "topLevelSystem Object is NULL");
    // Called once for the whole list and without a read hold. A nonzero status fails the request
    // as a whole; there is no answer per volume.
    if (controller->assignUnassigncacheRail(targetIds, assign) != 0) {
        env::Trace::traceErrorFormat("%s -  call to pool and volume manager failed", step);
        return mirrorAnswer(RETURN_FAILED);
    }
    env::Trace::traceDebugFormat("%s -  success attaching the volumes to the cache", step);
    return mirrorAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

CimValue Service::enableOrDisableAtomicWrite(Call& call) {
    const char* const step = call.name;
    // A missing or unreadable ATOMICITY counts as 0; the number is later handed to the controller
    // as the enum value of the same number.
    int const atomicity = mirrorIntegerOf(call.inArgs, ATOMICITY);
    const CimValue* given = mirrorRequired(call.inArgs, THELD, "TheLD", step);
    if (given == nullptr)
        return mirrorAnswer(RETURN_INVALID_PARAMETER);
    std::string const text = given->getValue();
    // An empty text is refused like a NUL one, before it reaches the path parser, whose failure
    // would otherwise leave as code 1 with the table's text.
    if (text.empty()) {
        env::Trace::traceErrorFormat("%s -  inputparameter \"TheLD\" is NULL", step);
        return mirrorAnswer(RETURN_INVALID_PARAMETER);
    }
    // Only the parsing and resolving are under the table. The controller call further down is
    // outside it, so a nonzero status there becomes RETURN_FAILED and an exception passes on as it
    // is.
    std::optional<PathVolume> volume = converted(step, MIRROR_ATOMIC_TABLE, [&]() {
        return volumeOfPath(getDispatcher(), CimObjectPath(text), step, "dynamic cast on VirtualDisk is Failed");
    });
    if (!volume)
        return mirrorAnswer(RETURN_INVALID_PARAMETER);
    // The volume's own controller takes the change, whichever service was asked.
    if (volume->controller->enableOrDisableAtomicWrite(volume->targetId, static_cast<_QV_ATOMICITY_TYPE>(atomicity)) != 0) {
        env::Trace::traceErrorFormat("%s -  failed setting write atomicity on volume", step);
        return mirrorAnswer(RETURN_FAILED);
    }
    env::Trace::traceDebugFormat("%s -  success setting write atomicity on volume", step);
    return mirrorAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

} // namespace cim::prov::smi13::dod::blockservices
