// The spare configuration service's patrol-read methods (read and set the mode, start a storage
// element check) and the list of the drives that could become spares.

#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/disksparing/SpareConfigurationServiceProvider.h"
#include "cim/prov/smi13/dod/disksparing/SpareSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/adap/FacadeRecords.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"

#include <algorithm>
#include <cstring>

namespace cim::prov::smi13::dod::disksparing {

namespace kit = cim::prov::kit;
namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;
using vxk::dtype::Controller;
using vxk::dtype::InternalController;
using vxk::dtype::PhysicalDrive;

namespace {

// The text of parameter `name`; false when absent. A value that is not one text (NULL, an array)
// fails as CimValue::getValue does, which the frame answers "4".
bool spareParameterText(const cim::adap::CimPropertyMap& in, const char* name, std::string& text) {
    auto const found = in.find(name);
    if (found == in.end())
        return false;
    text = found->second.getValue();
    return true;
}

// The text of the patrol target: empty when absent, which names no controller.
std::string patrolTargetText(const SpareCall& call) {
    std::string reference;
    spareParameterText(call.in, "TargetElement", reference);
    return reference;
}

} // namespace

// ---- patrol read ----

InternalController* SpareConfigurationServiceProvider::patrolTarget(const SpareCall& call, const char* classTrace,
                                                                    const char* controllerMessage) {
    // Two kinds of failure leave this method. A reference whose class does not fit comes back as
    // nullptr, which each of the three patrol methods answers with RETURN_NOT_SUPPORTED. A fitting
    // reference that cannot be followed to a controller throws or fails a check, and those methods
    // have no catch of their own, so it travels on to their caller.
    cim::adap::CimObjectPath const path(patrolTargetText(call));
    cim::adap::CimValue const className = path.getKey("CreationClassName");
    // The null test has to stay first, because getValue fails on a null key. The class is matched
    // as a substring, so a prefixed form such as X_QuorvanHBA passes; the comparison is
    // case-sensitive.
    if (className.isNul() || className.getValue().find("QuorvanHBA") == std::string::npos) {
        // classTrace is itself the format string, so each caller must pass a text with exactly one
        // %s, which call.step fills.
        env::Trace::traceErrorFormat(classTrace, call.step);
        return nullptr;
    }
    // The instance is fetched through the provider registered for the class, and the address is
    // not taken from the keys of the path. The cast also gives nullptr when the dispatcher returns
    // no provider or one of another type.
    auto* provider = dynamic_cast<cim::prov::InstanceProvider*>(
        getDispatcher()->getProvider(cim::adap::CimObjectPath("", "", "quorvanhba", {})));
    if (provider == nullptr) {
        env::Trace::traceInfo("Provider not found", "", env::INTERNAL);
        throw env::QelaException(call.step, 4, "Provider not found", __LINE__, __FILE__);
    }
    std::unique_ptr<cim::adap::CimInstance> instance = provider->getInstance(path);
    if (instance == nullptr) {
        env::Trace::traceInfo("Instance not found", "", env::INTERNAL);
        throw env::QelaException(call.step, 4, "Instance not found", __LINE__, __FILE__);
    }
    // The Name property serves as the SAS address that selects the controller below.
    std::string const sas = instance->getProperty("Name").getValue();
    // The read lock begins only after getInstance has returned. It covers the controller search
    // and the step to the top-level system, and ends with the method, on the throwing paths too.
    fwk::rep::RepositoryReadLock hold;
    kit::ObjectList controllers = blockservices::controllersBySas(sas);
    if (controllers == nullptr || controllers->empty()) {
        env::Trace::traceInfo("Controller not found", "", env::INTERNAL);
        throw env::QelaException(call.step, 4, "Controller not found", __LINE__, __FILE__);
    }
    // The result of the cast is not kept. The check only makes sure of the object's type; what the
    // patrol calls need is its top-level system, fetched next.
    QVK_VERIFY(dynamic_cast<Controller*>(controllers->front()) != nullptr, call.step, controllerMessage);
    auto* system = dynamic_cast<InternalController*>(controllers->front()->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, call.step, "icObj Object is NULL");
    return system;
}

// Resolves the target, asks it for the mode, and fills OperationMode only after both have worked.
// On RETURN_NOT_SUPPORTED or RETURN_FAILED call.out is left as it came, so the return code has to
// be looked at before the parameter.
CimValue SpareConfigurationServiceProvider::getPatrolReadMode(const SpareCall& call) {
    InternalController* system =
        patrolTarget(call, "%s: getPROperationMode:TargetElement entered is not a reference to QV", "cntrlObj Object is NULL");
    if (system == nullptr)
        return spareReturn(RETURN_NOT_SUPPORTED);
    // A failed read is a failure, not a mode.
    int mode = 0;
    if (system->GetPatrolReadOpMode(mode) != 0)
        return spareReturn(RETURN_FAILED);
    // The number goes out as decimal text tagged UINT8, for example mode 2 as "2", the same
    // spelling that setPatrolReadMode accepts.
    call.out.emplace("OperationMode", CimValue(std::to_string(mode), cim::adap::UINT8));
    return spareReturn(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

// The mode is validated before the target is looked up, so a missing or unusable mode gives
// RETURN_INVALID_PARAMETER even when the target would have given RETURN_NOT_SUPPORTED.
CimValue SpareConfigurationServiceProvider::setPatrolReadMode(const SpareCall& call) {
    std::string text;
    if (!spareParameterText(call.in, "OperationMode", text)) {
        env::Trace::traceInfo("Execute Method failed.....Invalid Parameters", "", env::INTERNAL);
        return spareReturn(RETURN_INVALID_PARAMETER);
    }
    // Whole texts are compared, not numbers, so "01" or " 1" is refused. This also guarantees a
    // single digit for the conversion further down.
    if (text != "0" && text != "1" && text != "2")
        return spareReturn(RETURN_INVALID_PARAMETER);
    InternalController* system = patrolTarget(
        call, "%s: setPatrolReadOperationMode:TargetElement entered is not a reference to QV", "cntrlObj Object is NULL");
    if (system == nullptr)
        return spareReturn(RETURN_NOT_SUPPORTED);
    // Relies on the test above: with one character from 0 to 2, subtracting '0' gives the number,
    // so "2" becomes 2. If longer texts were admitted, only their first character would count
    // here.
    if (system->SetPatrolReadOpMode(text[0] - '0') != 0)
        return spareReturn(RETURN_FAILED);
    return spareReturn(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

// Starts a patrol read as a job. The checks run in a fixed order: CheckType, CheckMode, the
// target, then whether a check is already running. The first that fails decides the return code,
// and nothing is started until all have passed.
CimValue SpareConfigurationServiceProvider::checkStorageElement(const SpareCall& call) {
    std::string checkType;
    if (!spareParameterText(call.in, "CheckType", checkType)) {
        env::Trace::traceInfo("Execute Method failed.....Invalid Parameters", "", env::INTERNAL);
        return spareReturn(RETURN_INVALID_PARAMETER);
    }
    // An unaccepted type and an unaccepted mode get different answers: CheckType "2" gives
    // RETURN_NOT_SUPPORTED here, while CheckMode "3" gives RETURN_INVALID_PARAMETER below.
    if (checkType != "3") {
        env::Trace::traceErrorFormat("%s: CheckStorageElement:CheckType entered is incorrect", call.step);
        return spareReturn(RETURN_NOT_SUPPORTED);
    }
    std::string checkMode;
    if (!spareParameterText(call.in, "CheckMode", checkMode)) {
        env::Trace::traceInfo("Execute Method failed.....Invalid Parameters", "", env::INTERNAL);
        return spareReturn(RETURN_INVALID_PARAMETER);
    }
    if (checkMode != "1" && checkMode != "2")
        return spareReturn(RETURN_INVALID_PARAMETER);
    InternalController* system = patrolTarget(
        call, "%s: CheckStorageElement:TargetElement entered is not a reference to QV", "Controller Object is NULL");
    if (system == nullptr)
        return spareReturn(RETURN_NOT_SUPPORTED);
    _QV_PR_STATUS status;
    // The state is read as a raw byte afterwards, so the structure is cleared first. A byte that
    // the call leaves unwritten then reads as 0 and not as a leftover 2.
    std::memset(&status, 0, sizeof status);
    if (system->getPatrolReadStatusInfo(status) != 0)
        return spareReturn(RETURN_FAILED);
    // Reads the byte at offset 4 without naming a member, so the test depends on the layout of
    // _QV_PR_STATUS and has to be revisited if that structure changes. The value 2 is answered as
    // a check in progress, and no second one is started.
    if (reinterpret_cast<const unsigned char*>(&status)[4] == 2)
        return spareReturn(RETURN_ELEMENT_CHECK_ALREADY_IN_PROGRESS);
    std::string jobId;
    // Both conditions are needed: a zero result without a job id would leave no job to report. The
    // id is tested second because the call fills it. CheckMode "1" passes true and "2" passes
    // false.
    if (system->initiatePatrolReadAction(InternalController::PATROL_READ_START, checkMode == "1", jobId) != 0 ||
        jobId.empty())
        return spareReturn(RETURN_FAILED);
    return reportJob(call, jobId, "BadBlockScanJob", typeid(vxk::dtype::BadBlockScanJobComponent),
                     RETURN_METHOD_PARAMETERS_CHECKED);
}

// ---- available spare extents ----

std::vector<fwk::dtype::RepositoryObject*> SpareConfigurationServiceProvider::getArrayObjFromArrayRef(
    long long arrayRef, const std::string& sas, const char* context) {
    // The search by number is not limited to one controller, so it can find groups of several
    // controllers with the same reference. The SAS address of each group's controller decides, and
    // the search ends at the first match. The result holds one array or none, so it must be tested
    // for empty before front() is used.
    std::vector<fwk::dtype::RepositoryObject*> result;
    dl::ObjectList arrays = dl::objectsWithInt(nullptr, arrayRef, vxk::dtype::Array::KEY_ARRAY_REF, typeid(vxk::dtype::Array));
    for (fwk::dtype::RepositoryObject* array : *arrays) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(array) != nullptr, context, "ptrArray Object is NULL");
        auto* system = dynamic_cast<InternalController*>(array->getTopLevelSystem());
        QVK_VERIFY(system != nullptr, context, "QuorvanHBA Object is NULL");
        if (InternalController::getControllerSasAddress(system->getControllerId()) == sas) {
            result.push_back(array);
            break;
        }
    }
    return result;
}

// Finds the pool by its OID, goes through the arrays it lists and compares the number of each with
// arrayRef. A pool with arrays numbered 3 and 7 answers true for 7 at the second element, and
// false for 5 after both.
bool SpareConfigurationServiceProvider::validatePool(const std::string& poolOid, long long arrayRef, const char* context) {
    // GLOBAL_ARRAY_REF is the value getAvailableSpareExtents starts from and keeps when no local
    // set is named. It stands for no drive group and is refused before any lookup.
    if (arrayRef == GLOBAL_ARRAY_REF)
        return false;
    dl::ObjectList pools = dl::objectsWithText(nullptr, poolOid, vxk::dtype::Pool::KEY_POOL_OID, typeid(vxk::dtype::Pool));
    if (pools->empty()) {
        env::Trace::traceInfoFormat("%s: No matching pool found", context);
        return false;
    }
    fwk::dtype::RepositoryObject* pool = pools->front();
    QVK_VERIFY(dynamic_cast<vxk::dtype::Pool*>(pool) != nullptr, context, "pool Object is NULL");
    fwk::dtype::CollectionAttribute* arrays = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, context, "getCollectionAttribute failed");
    fwk::dtype::CollectionIterator element = arrays->iterator();
    while (element.hasNext()) {
        fwk::dtype::ValueAttribute* oid = element.nextValue();
        // The collection is fetched under KEY_ARRAY_REF, but its elements are looked up as array
        // OIDs. Only the array object found that way gives the number to compare; comparing an
        // element with arrayRef directly would mix two kinds of identifier.
        dl::ObjectList found = dl::objectsWithText(nullptr, oid == nullptr ? std::string() : oid->getStrValue(false),
                                                   vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array));
        // An unknown pool merely answers false, but a listed array that cannot be found is a
        // failed check, which getAvailableSpareExtents ends as RETURN_FAILED.
        QVK_VERIFY(!found->empty() && dynamic_cast<vxk::dtype::Array*>(found->front()) != nullptr, context,
                   "Array Object is NULL");
        if (found->front()->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF) == arrayRef)
            return true;
    }
    return false;
}

namespace {

// Each member drive of `array` on `system` (the first drive with the row's device id there).
template <typename Visit>
void spareArrayMembers(fwk::dtype::RepositoryObject* array, fwk::dtype::TopLevelSystem* system, const char* context,
                       Visit&& visit) {
    // An absent drive collection means no members, and rows without a tuple are passed over.
    // Callers therefore need a result that holds for zero visits: getMinDiskCapacityFromArray
    // returns false and isIOInterfaceValid returns true.
    QVK_VERIFY(array != nullptr, context, " ARRAY is NULL");
    fwk::dtype::CollectionAttribute* rows = array->getCollectionAttribute(vxk::dtype::Array::KEY_PD);
    if (rows == nullptr)
        return;
    fwk::dtype::CollectionIterator row = rows->iterator();
    while (row.hasNext()) {
        fwk::dtype::TupleAttribute* tuple = row.nextTuple();
        if (tuple == nullptr)
            continue;
        // The device id is searched without a controller, and the comparison with `system` below
        // picks the right drive. If id 5 exists on two controllers, only the drive under `system`
        // is visited, and each row leads to one visit at most.
        dl::ObjectList drives = dl::objectsWithInt(nullptr, tuple->getIntValue(vxk::dtype::Array::KEY_PD_DEVICE_ID),
                                                   dl::pdattr::REF_DEVICE_ID, typeid(PhysicalDrive));
        QVK_VERIFY(drives != nullptr, context, "Drive List is NULL for given drive Ref");
        for (fwk::dtype::RepositoryObject* drive : *drives) {
            QVK_VERIFY(dynamic_cast<PhysicalDrive*>(drive) != nullptr, context, "physicalDrive Object is NULL");
            if (drive->getTopLevelSystem() == system) {
                visit(drive);
                break;
            }
        }
    }
}

} // namespace

bool SpareConfigurationServiceProvider::getMinDiskCapacityFromArray(fwk::dtype::RepositoryObject* array,
                                                                    fwk::dtype::TopLevelSystem* system,
                                                                    long long& smallest, const char* context) {
    // The first member sets the value and later ones can only lower it: sizes 500, 300 and 400
    // give 500, 300, 300. When no member is visited, smallest is not written, so it means
    // something only if the result is true.
    bool found = false;
    spareArrayMembers(array, system, context, [&](fwk::dtype::RepositoryObject* drive) {
        long long const size = drive->getValueAttributeInt(dl::pdattr::COERCED_SIZE);
        smallest = found ? std::min(smallest, size) : size;
        found = true;
    });
    return found;
}

bool SpareConfigurationServiceProvider::isIOInterfaceValid(fwk::dtype::RepositoryObject* array,
                                                           fwk::dtype::RepositoryObject* drive, const char* context) {
    // Starts true and can only turn false, so a group with no resolvable members accepts any
    // interface. The visitor cannot stop the walk; after a mismatch the remaining members are
    // still read, without changing the result.
    bool valid = true;
    long long const intf = drive->getValueAttributeInt(dl::pdattr::STATE_DDF_INTF);
    spareArrayMembers(array, drive->getTopLevelSystem(), context, [&](fwk::dtype::RepositoryObject* member) {
        if (member->getValueAttributeInt(dl::pdattr::STATE_DDF_INTF) != intf)
            valid = false;
    });
    return valid;
}

// Works in two passes. The first, under one read lock, checks the request and gathers drives by
// their stored state. The second asks the controller about each candidate and then, under a fresh
// lock, applies the pool, set and interface tests and builds the references. What the second pass
// needs is declared ahead of the first, so that it outlives that block.
CimValue SpareConfigurationServiceProvider::getAvailableSpareExtents(const SpareCall& call) {
    env::FunctionLogger fl("SpareConfigurationServiceProvider::getAvailableSpareExtents");
    try {
        std::string const sas = call.path.getKey("SystemName").getValue();
        // The device id is copied while the read lock is held, so the permission query in the
        // second pass does not have to read the drive object for it.
        struct Candidate {
            PhysicalDrive* drive;
            long long deviceId;
        };
        std::vector<Candidate> candidates;
        Controller* controller = nullptr;
        InternalController* system = nullptr;
        bool localSet = false;
        std::vector<fwk::dtype::RepositoryObject*> setArrays;
        std::string globalSetId;
        bool globalSet = false;
        bool mixAllowed = false;
        {
            fwk::rep::RepositoryReadLock hold;
            kit::ObjectList controllers = blockservices::controllersBySas(sas);
            if (controllers == nullptr || controllers->empty()) {
                env::Trace::traceInfoFormat("%s: No matching controller found", fl.name());
                return spareReturn(RETURN_INVALID_PARAMETER);
            }
            controller = dynamic_cast<Controller*>(controllers->front());
            QVK_VERIFY(controller != nullptr, fl.name(), "controller Object is NULL");
            system = dynamic_cast<InternalController*>(controller->getTopLevelSystem());
            QVK_VERIFY(system != nullptr, fl.name(), "InternalController Object is NULL");

            // The redundancy set is optional. When it is absent or null, localSet and globalSet
            // both stay false, so the set-specific tests are skipped and a given pool is not
            // compared with any set.
            long long arrayRef = GLOBAL_ARRAY_REF;
            auto const set = call.in.find(REDUNDANCY_SET);
            if (set != call.in.end() && !set->second.isNul()) {
                cim::adap::CimValue const id = cim::adap::CimObjectPath(set->second.getValue()).getKey("InstanceID");
                if (id.isNul()) {
                    env::Trace::traceDebugFormat("%s: InstanceID is Null", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
                std::string const instanceId = id.getValue();
                // The text before the first underscore must be the SAS address of the controller
                // this service belongs to. In S_SASHDD that part is S.
                std::string::size_type const cut = instanceId.find('_');
                if (cut == std::string::npos) {
                    env::Trace::traceDebugFormat("%s:mal formed object path", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
                std::string const sasPart = instanceId.substr(0, cut);
                if (sasPart != sas) {
                    env::Trace::traceDebugFormat("%s: sas address's are different", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
                if (std::optional<long long> const local = localSetArrayRef(instanceId)) {
                    localSet = true;
                    arrayRef = *local;
                    setArrays = getArrayObjFromArrayRef(arrayRef, sasPart, fl.name());
                }
                // globalSetId must be spelled the way appendParentPoolIds builds its ids: the full
                // S_SASHDD on a QV controller, but only S on others, where that function yields
                // the bare address. Any other form would match no drive in the second pass. For a
                // local set the value is filled here but not consulted.
                if (system->isQVController()) {
                    globalSetId = instanceId;
                } else if (localSet) {
                    env::Trace::traceDebugFormat("%s:Dedicated spare is not supported on IR", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                } else {
                    globalSetId = sasPart;
                }
                globalSet = !localSet;
            }

            auto const pool = call.in.find(INPOOL);
            if (pool != call.in.end() && !pool->second.isNul() && !pool->second.toStr(false).empty()) {
                std::string const text = pool->second.getValue();
                cim::adap::CimObjectPath const path(text);
                if (text.find(STORAGE_POOL) == std::string::npos) {
                    env::Trace::traceErrorFormat("%s: Execute Method failed.....Invalid Object Path", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
                std::string const instanceId = path.getKey("InstanceID").getValue();
                std::string::size_type const at = instanceId.find(UNDERSCORE + STORAGE_POOL);
                if (at == std::string::npos) {
                    env::Trace::traceErrorFormat("%s: Execute Method failed.....Invalid Object Path", fl.name());
                    // Thrown, not returned, so this case ends in the catch below as RETURN_FAILED.
                    // A path that lacks STORAGE_POOL altogether has already been answered with
                    // RETURN_INVALID_PARAMETER.
                    throw env::QelaException(fl.name(), 4, "Invalid Object Path", __LINE__, __FILE__);
                }
                if (instanceId.substr(0, at) != sas) {
                    env::Trace::traceInfoFormat("%s: SAS address misMatch", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
                // Takes the OID from behind the pool marker. If STORAGE_POOL read P, the id S_P_9
                // would give S as the address, P_9 as rest and 9 as poolOid.
                std::string const rest = instanceId.substr(at + 1);
                std::string::size_type const next = rest.find('_');
                std::string const poolOid = next == std::string::npos ? std::string() : rest.substr(next + 1);
                // A global set names no drive group, so no pool is associated with it.
                if ((localSet || globalSet) && !validatePool(poolOid, arrayRef, fl.name())) {
                    // A global set given together with a pool ends here as well: arrayRef still
                    // holds GLOBAL_ARRAY_REF then, and validatePool refuses it.
                    env::Trace::traceInfoFormat("%s: pool is not associated to redundancy set.", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
            }

            // Either capability is enough to go on. The test follows the parameter checks, so a
            // malformed request gets RETURN_INVALID_PARAMETER even on a controller that has
            // neither.
            if (controller->getValueAttributeInt(vxk::dtype::ctrlattr::OPS_GLOBAL_HOT_SPARES) == 0 &&
                controller->getValueAttributeInt(vxk::dtype::ctrlattr::OPS_DEDICATED_HOT_SPARES) == 0)
                return spareReturn(RETURN_NOT_SUPPORTED);
            // Read now, under the lock, for use in the second pass.
            mixAllowed = controller->getValueAttributeInt(vxk::dtype::ctrlattr::ALLOW_MIX_IN_LD) != 0;

            // The drives that pass every stored-state test; the controller's own permission follows
            // once the hold is released.
            dl::ObjectList drives =
                dl::objectsWithText(nullptr, controller->getValueAttributeStr(Controller::KEY_TOP_LEVEL_SYSTEM_OID),
                                    dl::pdattr::TOP_LEVEL_SYSTEM_OID, typeid(PhysicalDrive));
            for (fwk::dtype::RepositoryObject* object : *drives) {
                auto* drive = dynamic_cast<PhysicalDrive*>(object);
                QVK_VERIFY(drive != nullptr, fl.name(), "PD Object is NULL");
                if (drive->getValueAttributeInt(dl::pdattr::FW_STATE) != 0)
                    continue;
                if (localSet && !setArrays.empty()) {
                    QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(setArrays.front()) != nullptr, fl.name(), " ARRAY is NULL");
                    // The minimum is worked out afresh for each drive, and an equal size passes.
                    // With members of 500 and 300, a drive of 300 is kept and one of 299 is
                    // dropped.
                    long long smallest = 0;
                    // A drive group whose drives resolve to none on the controller sets no bound.
                    if (getMinDiskCapacityFromArray(setArrays.front(), system, smallest, fl.name()) &&
                        drive->getValueAttributeInt(dl::pdattr::COERCED_SIZE) < smallest)
                        continue;
                }
                candidates.push_back(Candidate{drive, drive->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID)});
            }
        }

        std::vector<std::string> references;
        for (Candidate const& candidate : candidates) {
            // Asked before this iteration takes its lock, so the method holds no read lock of its
            // own during the query.
            if (!system->isPDMakeSpareAllowed(static_cast<uint32_t>(candidate.deviceId)))
                continue;
            // Each candidate gets its own lock, given up before the next candidate's query to the
            // controller.
            fwk::rep::RepositoryReadLock hold;
            PhysicalDrive* drive = candidate.drive;
            // A drive for which a pool is found on this controller is already taken and is left
            // out.
            if (vxk::dtype::Pool::getPoolForDrive(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR), system) !=
                nullptr)
                continue;
            if (globalSet) {
                // A drive fits a global set when the set's id is among its parent pool ids. On a
                // QV controller a rotational SAS drive has S_Global and, if that kind is enabled,
                // S_SASHDD, so it stays for either of these sets but not for S_SSD.
                std::vector<std::string> ids;
                appendParentPoolIds(drive, ids, "SpareConfigurationServiceProvider::getDriveParentStoragePoolId");
                if (std::find(ids.begin(), ids.end(), globalSetId) == ids.end())
                    continue;
            }
            // The interface comparison matters only where the controller does not allow mixing and
            // the request names a local set. For a global set the pool ids above have already
            // decided.
            if (!mixAllowed && localSet && !setArrays.empty()) {
                QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(setArrays.front()) != nullptr, fl.name(), " ARRAY is NULL");
                if (!isIOInterfaceValid(setArrays.front(), drive, fl.name()))
                    continue;
            }
            auto* owner = dynamic_cast<InternalController*>(drive->getTopLevelSystem());
            QVK_VERIFY(owner != nullptr, fl.name(), "top level system  is NULL");
            cim::adap::CimPropertyMap keys;
            keys.emplace("SystemCreationClassName",
                         CimValue(base::systemClassName(owner->isQVController(), owner->isITCtrlTLS(),
                                                        INITIATORTARGETCONTROLLER),
                                  cim::adap::STRING));
            keys.emplace("CreationClassName", CimValue(env::VENDOR_STRING + UNDERSCORE + DISK_EXTENT, cim::adap::STRING));
            // Enclosure id and device id joined by an underscore, such as 32_5 for device 5 in
            // enclosure 32.
            keys.emplace("DeviceID", CimValue(drive->getValueAttributeStr(dl::pdattr::ENCL_DEVICE_ID) + UNDERSCORE +
                                                  drive->getValueAttributeStr(dl::pdattr::REF_DEVICE_ID),
                                              cim::adap::STRING));
            keys.emplace("SystemName", CimValue(sas, cim::adap::STRING));
            references.push_back(cim::adap::CimObjectPath(env::System::getHostName(), getDispatcher()->getNameSpace(),
                                                          env::VENDOR_STRING + UNDERSCORE + DISK_EXTENT, keys)
                                     .toStr(false));
        }
        // Set even if no drive passed: the list is then empty and the method still reports
        // success.
        call.out.emplace(DISK_EXTENT, CimValue(references, cim::adap::REF));
        return spareReturn(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
    } catch (...) {
        // Whatever the body throws, including a null SystemName key or a failed check in a helper,
        // becomes RETURN_FAILED here, unlike in the patrol methods, which pass exceptions on.
        // Unwinding has released the read locks by this point.
        env::Trace::traceError("Caught QELA Exception.....", "", env::INTERNAL);
        return spareReturn(RETURN_FAILED);
    }
}

} // namespace cim::prov::smi13::dod::disksparing
