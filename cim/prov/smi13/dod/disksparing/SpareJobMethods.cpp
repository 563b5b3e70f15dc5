// The methods of the spare configuration service that start work that runs on in the controller
// (rebuild, parity check and repair, copyback), and the report of the job each one started.

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/disksparing/SpareConfigurationServiceProvider.h"
#include "cim/prov/smi13/dod/disksparing/SpareSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

namespace cim::prov::smi13::dod::disksparing {

namespace kit = cim::prov::kit;
namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;
using vxk::dtype::InternalController;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::Pool;

namespace {

// A copyback's failures leave as CIM failures of the step; the frame answers them with "4".
constexpr kit::FailurePolicy SPARE_COPYBACK_FAILURE =
    kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_DEBUG).otherAt(env::TRACE_DEBUG)
        .otherAs("caught unexpected exception");

// What a copyback compares of one of its drives, copied under a read hold of its own.
struct CopybackSide {
    // Compared as text: only "1" counts as eligible.
    std::string pi;
    std::string blocks;
    // A source must be in state 24, a destination in state 0 or 2.
    long long state = 0;
    // Narrowed to 32 bits, the width copyback() hands to startCopyback().
    uint32_t ref = 0;
};
// Reads all four values under one hold, so they describe the drive at one moment. The hold ends on
// return, which lets copyback() send its card command later without holding the lock. The drive
// must not be null; both callers test that first.
CopybackSide copybackSideOf(PhysicalDrive* drive) {
    fwk::rep::RepositoryReadLock hold;
    return CopybackSide{drive->getValueAttributeStr(dl::pdattr::PI_ELIGIBLE),
                        drive->getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE),
                        drive->getValueAttributeInt(dl::pdattr::FW_STATE),
                        static_cast<uint32_t>(drive->getValueAttributeInt(dl::pdattr::REF))};
}

// The Target of a rebuild or parity method as one extent text; false when absent.
bool spareTargetText(const cim::adap::CimPropertyMap& in, std::string& text) {
    // When this returns false, `text` keeps what it held. A Target that is present but is not one
    // text fails in getValue() and does not count as absent.
    auto const found = in.find("Target");
    if (found == in.end())
        return false;
    text = found->second.getValue();
    return true;
}

} // namespace

// Names the job for the client first, then looks for its stored component and records the call
// there. It takes a read hold of its own, so callers come here after their controller command has
// been accepted.
CimValue SpareConfigurationServiceProvider::reportJob(const SpareCall& call, const std::string& jobId,
                                                      const char* classWord, const std::type_info& jobType,
                                                      const std::string& code) {
    // copyback() passes null here, so its caller gets no "Job" output, while the search below
    // still records the call.
    if (classWord != nullptr) {
        std::string const className = env::VENDOR_STRING + UNDERSCORE + classWord;
        cim::adap::CimPropertyMap keys;
        keys.emplace(INSTANCEID, CimValue(jobId, cim::adap::STRING));
        cim::adap::CimObjectPath const job(env::System::getHostName(), getDispatcher()->getNameSpace(), className, keys);
        // Has to come before recordMethodCall(), which is given `call.out`: added later, the
        // reference would be missing from the output passed on with the record.
        call.out.emplace("Job", CimValue(job.toStr(false), cim::adap::REF));
    }
    // Held to the end of the method, so the job found below stays readable while the call is
    // recorded on it.
    fwk::rep::RepositoryReadLock hold;
    // The stored jobs as they are: a refresh would ask the card under the hold.
    fwk::rep::Repository::StoredValuesOnly const storedValues;
    dl::ObjectList jobs = dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(jobType));
    // Stops at the first job with this id. If none matches, or the id is empty, nothing is
    // recorded and the client still gets `code`, because the work has already been started.
    for (fwk::dtype::RepositoryObject* candidate : *jobs) {
        // Compared as text: the job id is filed as a number.
        if (jobId.empty() || candidate->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) != jobId)
            continue;
        auto* job = dynamic_cast<vxk::dtype::StorageJobComponent*>(candidate);
        QVK_VERIFY(job != nullptr, call.step, "job object is NULL");
        blockservices::recordMethodCall(job, call.lower, call.in, call.out, code);
        break;
    }
    return spareReturn(code);
}

// Tests run in a fixed order and the first failure decides the answer. On success `answer` stays
// untouched and `pool` holds the redundancy set's pool; on null the caller returns `answer` as it
// is.
PhysicalDrive* SpareConfigurationServiceProvider::redundantTarget(const SpareCall& call, const SpareTargetRule& rule,
                                                                  Pool*& pool, CimValue& answer) {
    std::string target;
    if (!spareTargetText(call.in, target)) {
        if (rule.traceMissing)
            env::Trace::traceError("Target not found", "", env::INTERNAL);
        answer = spareReturn(RETURN_INVALID_PARAMETER);
        return nullptr;
    }
    // An empty list means the reference is no disk extent or names no drive. Other lookup failures
    // leave as an exception and do not pass through `answer`.
    std::vector<PhysicalDrive*> const drives = getPdFromExtents({target});
    if (drives.empty()) {
        answer = spareReturn(RETURN_INVALID_PARAMETER);
        return nullptr;
    }
    PhysicalDrive* drive = drives.front();
    QVK_VERIFY(drive != nullptr, call.step, rule.nullDrive);
    // The pool is searched on the drive's own controller, before that controller is compared with
    // the service's. A drive of another controller that is in no redundancy set therefore gets
    // `notMember`, not the invalid-parameter answer.
    if (!isDriveMemberOfRedundancySet(drive, pool)) {
        env::Trace::traceErrorFormat("%s: Execute Method failed....not a member of Storageredundancy set", call.step);
        answer = spareReturn(rule.notMember);
        return nullptr;
    }
    // A drive of another controller is no argument of this service: the work would start on a
    // controller the client did not address.
    if (drive->getTopLevelSystem() != call.target.system) {
        env::Trace::traceErrorFormat("%s: Target is not part of specified controller", call.step);
        answer = spareReturn(RETURN_INVALID_PARAMETER);
        return nullptr;
    }
    return drive;
}

// The pool serves only as proof that the drive belongs to a redundancy set; the command itself
// needs just the drive's device id.
CimValue SpareConfigurationServiceProvider::rebuildStorageExtent(const SpareCall& call) {
    Pool* pool = nullptr;
    CimValue answer;
    PhysicalDrive* drive =
        redundantTarget(call, {true, "pdObj is empty", RETURN_NOT_MEMBER_OF_STORAGEREDUNDANCYSET}, pool, answer);
    if (drive == nullptr)
        return answer;
    // redundantTarget() has already matched this controller to the service's, so the command goes
    // to the controller the client addressed.
    auto* system = dynamic_cast<InternalController*>(drive->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, "SpareConfigurationServiceProvider::execute", "InternalController Object is NULL");
    uint16_t deviceId = 0;
    {
        // The block ends the hold before initiateDriveAction() runs, so no card command is sent
        // under the read lock.
        fwk::rep::RepositoryReadLock hold;
        deviceId = static_cast<uint16_t>(drive->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID));
    }
    std::string jobId;
    // Status 0 with an empty job id also counts as failed: reportJob() would otherwise hand out a
    // job reference with an empty InstanceID.
    if (system->initiateDriveAction(deviceId, InternalController::DRIVE_START_REBUILD, jobId) != 0 || jobId.empty())
        return spareReturn(RETURN_FAILED);
    return reportJob(call, jobId, "PdRebuildJob", typeid(vxk::dtype::PdRebuildJobComponent),
                     RETURN_METHOD_PARAMETERS_CHECKED);
}

CimValue SpareConfigurationServiceProvider::checkParity(const SpareCall& call) {
    // Both parity methods share this body. The flag picks only the texts of the null checks;
    // tests, start command and job type are the same.
    bool const repair = call.lower == "repairparity";
    Pool* pool = nullptr;
    CimValue answer;
    SpareTargetRule const rule{false, repair ? "pdObj Object is NULL" : "pdObj object is null", RETURN_NO_PARITY_TO_CHECK};
    // Only the pool matters from here on, since the work is done per volume; the drive was just
    // the way to find it.
    if (redundantTarget(call, rule, pool, answer) == nullptr)
        return answer;
    std::vector<fwk::dtype::RepositoryObject*> const volumes = getVdListfromPool(pool);
    std::string poolOid;
    // Filled under the hold and used after it, so the card commands below need no repository
    // access. A controller that fails the cast is stored as null and caught in the start loop.
    std::vector<std::pair<InternalController*, int>> targets;  // each volume's controller and target id
    auto* poolSystem = dynamic_cast<InternalController*>(pool->getTopLevelSystem());
    QVK_VERIFY(poolSystem != nullptr, call.step, "InternalController Object is NULL");
    {
        fwk::rep::RepositoryReadLock hold;
        poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
        for (fwk::dtype::RepositoryObject* volume : volumes) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(volume) != nullptr, call.step,
                       repair ? "vd Object is NULL" : "vd object is null");
            targets.emplace_back(dynamic_cast<InternalController*>(volume->getTopLevelSystem()),
                                 static_cast<int>(volume->getValueAttributeInt(vxk::dtype::vdattr::TARGET_ID)));
        }
    }
    // A pool without volumes has no parity to check: nothing is started, so no job to name.
    if (targets.empty()) {
        env::Trace::traceErrorFormat("%s: Execute Method failed....pool has no volumes", call.step);
        return spareReturn(RETURN_NO_PARITY_TO_CHECK);
    }
    // Every volume is checked before any check starts.
    for (auto const& volume : targets) {
        uint32_t operations = 0;
        // Only the low 8 bits of the target id are sent: 5 stays 5, while 261 (0x105) would also
        // become 5.
        if (poolSystem->getAllowedOperationsonLD(operations, static_cast<uint8_t>(volume.second & 0xFF)) != 0) {
            env::Trace::traceErrorFormat("%s: getAllowedOperationsonLD() failed!", call.step);
            return spareReturn(RETURN_NOT_SUPPORTED);
        }
        // Tests bit 2 alone: operations 0x06 gives 0x04 and passes, 0x03 gives 0 and refuses the
        // whole request, even if the other volumes would allow it.
        if ((operations & 0x04u) == 0) {
            env::Trace::traceErrorFormat("%s: Execute Method failed....startcc attribute of vd is not set to true",
                                         call.step);
            return spareReturn(RETURN_NOT_SUPPORTED);
        }
    }
    // One variable goes through all the starts, and reportJob() gets what it holds after the last
    // one, so the client sees one job for the whole pool.
    std::string jobId;
    for (auto const& volume : targets) {
        QVK_VERIFY(volume.first != nullptr, call.step, "InternalController Object is NULL");
        // The first refusal ends the loop. With three volumes and a failure on the second, the
        // first has been started, the third is not tried, and no job is reported.
        if (volume.first->checkConsistency(volume.second, jobId, poolOid) != 0)
            return spareReturn(RETURN_FAILED);
    }
    return reportJob(call, jobId, "CheckConsistencyJob", typeid(vxk::dtype::CheckConsistencyJobComponent),
                     RETURN_METHOD_PARAMETERS_CHECKED);
}

// ---- copyback ----

bool SpareConfigurationServiceProvider::isDriveMemberPoolPIEnabled(fwk::dtype::RepositoryObject* drive) {
    env::FunctionLogger fl("SpareConfigurationServiceProvider::isDriveMemberPoolPIEnabled");
    fwk::rep::RepositoryReadLock hold;
    // Only a pool of the drive's own controller can hold it.
    Pool* pool = Pool::getPoolForDrive(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR), drive->getTopLevelSystem());
    if (pool == nullptr)
        return false;
    // Every text other than "0" counts as protection enabled; a drive in no pool has already
    // answered false.
    return pool->getValueAttributeStr(Pool::KEY_PI_TYPE) != "0";
}

PhysicalDrive* SpareConfigurationServiceProvider::copybackDrive(const SpareCall& call, cim::prov::InstanceProvider* extents,
                                                                const char* name) {
    auto const found = call.in.find(name);
    if (found == call.in.end() || found->second.isNul())
        return nullptr;
    cim::adap::CimObjectPath const path(found->second.getValue());
    // Class names are compared without regard to case, and before the provider is asked, so a path
    // of another class never reaches it.
    if (cim::adap::toLowerAscii(path.getClassName()) != cim::adap::toLowerAscii(env::VENDOR_STRING + UNDERSCORE + "DiskExtent"))
        return nullptr;
    fwk::rep::RepositoryReadLock hold;
    cim::prov::MappedObjects const drives = extents->mappedObjectsOf(path);
    // The cast yields null for a null entry as well as for an object that is no physical drive, so
    // the caller has one test for both.
    return dynamic_cast<PhysicalDrive*>(drives.front());
}

CimValue SpareConfigurationServiceProvider::copyback(const SpareCall& call) {
    env::FunctionLogger fl("SpareConfigurationServiceProvider::copyback");
    // The checks run from source to destination to the pair, and the first failure answers. A
    // source in the wrong state is thus reported even when "Destination" is missing.
    return kit::runStep(fl.name(), SPARE_COPYBACK_FAILURE, [&]() -> CimValue {
        // The disk extents' provider resolves both drives: looked up before either is read.
        cim::prov::InstanceProvider* extents = blockservices::instanceProviderFor(
            getDispatcher(), env::VENDOR_STRING + UNDERSCORE + "DiskExtent", fl.name(), "InstanceProvider is null");
        PhysicalDrive* source = copybackDrive(call, extents, "Source");
        if (source == nullptr || source->getTopLevelSystem() != call.target.system) {
            env::Trace::traceDebugFormat("%s -    Invalid Parameter \"Source\" ", fl.name());
            return spareReturn(RETURN_INVALID_PARAMETER);
        }
        CopybackSide const from = copybackSideOf(source);
        // The trace prints the state in hexadecimal, so the required 24 corresponds to 0x18 there.
        if (from.state != 24) {
            env::Trace::traceDebugFormat("%s -    Drive is not in Online state, state: 0x%X ", fl.name(),
                                         static_cast<unsigned>(from.state));
            return spareReturn(RETURN_SOURCE_DRIVE_WRONG_STATE);
        }
        PhysicalDrive* destination = copybackDrive(call, extents, "Destination");
        if (destination == nullptr || destination->getTopLevelSystem() != call.target.system) {
            env::Trace::traceDebugFormat("%s -    Invalid Parameter \"Destination\" ", fl.name());
            return spareReturn(RETURN_INVALID_PARAMETER);
        }
        CopybackSide const to = copybackSideOf(destination);
        // Everything except "4096" is treated as "512", including an empty text. So "" and "512"
        // match, while "4096" and "512" do not.
        auto const normalised = [](const std::string& text) { return text == "4096" ? text : std::string("512"); };
        if (normalised(from.blocks) != normalised(to.blocks)) {
            env::Trace::traceDebugFormat("%s -    BlockSize doesn't match ", fl.name());
            return spareReturn(RETURN_INVALID_PARAMETER);
        }
        if (to.state != 2 && to.state != 0) {
            env::Trace::traceDebugFormat("%s -    Drive is not in Spare state, state: 0x%X ", fl.name(),
                                         static_cast<unsigned>(to.state));
            return spareReturn(RETURN_DESTINATION_DRIVE_IS_IN_USE);
        }
        // The pool lookup runs only for an eligible source. If the source's pool has PI type "0",
        // the destination's eligibility does not matter.
        if (from.pi == "1" && isDriveMemberPoolPIEnabled(source) && to.pi != "1") {
            env::Trace::traceDebugFormat("%s - \"Destination\" PD not PI Eligible", fl.name());
            return spareReturn(RETURN_INVALID_PARAMETER);
        }
        // The controller comparisons above would also pass if both sides were null, so this check
        // has to precede the call through the pointer.
        QVK_VERIFY(call.target.system != nullptr, fl.name(), "InternalController Object is NULL");
        std::string jobId;
        // No read hold is open here: each helper above released its own before returning.
        uint32_t const status = call.target.system->startCopyback(from.ref, to.ref, jobId);
        env::Trace::traceDebugFormat("%s -    startCopyback returned: 0x%X ", fl.name(), status);
        switch (status) {
        case 0:
            return reportJob(call, jobId, nullptr, typeid(vxk::dtype::CopybackJobComponent), RETURN_COPYBACK_STARTED);
        case 1:
            return spareReturn(RETURN_NOT_SUPPORTED);
        case 12: case 13: case 38: case 50: case 51:
            return spareReturn(RETURN_DRIVES_NOT_COMPATIBLE);
        // Gives the same answer as the state test above, so the client sees one code whether the
        // stored state or the controller rejected the destination.
        case 24: case 28: case 29: case 63:
            return spareReturn(RETURN_DESTINATION_DRIVE_IS_IN_USE);
        default:
            return spareReturn(RETURN_FAILED);
        }
    });
}

} // namespace cim::prov::smi13::dod::disksparing
