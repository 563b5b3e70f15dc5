/*
 * Publishes one spare service instance per controller and runs the methods called on it. A call
 * enters executeMethod, which turns the path's SystemName into a controller, finds the method's
 * row in METHODS, refuses it where the controller kind rules it out, and hands the row's body a
 * SpareCall. assignSpares and unassignSpares resolve extent references to repository objects, test
 * them against the target controller, and then send one request per drive or spare. Those objects
 * are looked up again by OID before each request, because a request alters the repository.
 * Outcomes leave as return codes; an exception ends in executeMethod as RETURN_FAILED.
 */
#include "cim/prov/smi13/dod/disksparing/SpareConfigurationServiceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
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
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

#include <algorithm>
#include <cstring>
#include <list>

namespace cim::prov::smi13::dod::disksparing {

namespace kit = cim::prov::kit;
namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;
using vxk::dtype::Controller;
using vxk::dtype::InternalController;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::Pool;

namespace {

const kit::KeyCodec SPARE_SERVICE_KEY{"SystemName", kit::KeyForm::TEXT, "",
                                      {"failed to resolve SystemName", env::TRACE_ERROR, kit::NO_LIST, kit::WITH_PATH,
                                       
                                       kit::AbsentKey::REFUSED}};

// clang-format off
const kit::PropertyRow<SpareService> SPARE_SERVICE_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const SpareService& s) -> kit::Value { return s.systemClass; }},
    {"SystemName",              cim::adap::STRING, [](const SpareService& s) -> kit::Value { return s.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_SpareConfigurationService")},
    {"Name",                    cim::adap::STRING, kit::constant("Spare Configuration Service")},
};
// clang-format on
const kit::Rows<kit::PropertyRow<SpareService>> SPARE_SERVICE_NO_PROPERTIES{nullptr, 0};

// The class consists of its four keys alone, so the table of further properties is a null pointer
// with length 0. A property added later needs a real table there, filled from SpareService, and
// snapshot must then supply its value.
const kit::ClassRows<SpareService> SPARE_SERVICE_ROWS{"SpareConfigurationServiceProvider", "SpareConfigurationService",
                                                      SPARE_SERVICE_KEY, kit::rows(SPARE_SERVICE_KEYS),
                                                      SPARE_SERVICE_NO_PROPERTIES};

// A body's own failures leave as CIM failures of the body; the frame answers them with "4".
constexpr kit::FailurePolicy SPARE_BODY_FAILURE =
    kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_DEBUG).otherAt(env::TRACE_DEBUG)
        .otherAs("caught unexpected exception");

// A parameter counts as given when it is in the map and its plain text is not empty.
bool spareTextGiven(const cim::adap::CimPropertyMap& in, const char* name) {
    // A true result also proves that the entry exists, which is why callers may follow it with
    // in.at() without risking std::out_of_range. A parameter that is present with empty text
    // counts as left out, not as an error.
    auto const found = in.find(name);
    return found != in.end() && !found->second.toStr(false).empty();
}

// The user-data block size as the spare rules compare it: "0" and "512" are 512, all else 4096.
std::string spareDriveBlockSize(const std::string& text) {
    // The result is never empty, so assignSpares can use an empty reference size to mean that no
    // drive has been seen yet. Drives reporting "0" and "512" compare equal, while an empty text
    // lands with "4096".
    return text == "0" || text == "512" ? "512" : "4096";
}

} // namespace

// What each method takes, in the order each reads it: references and texts. The methods answer
// every argument themselves and no failure leaves the frame, so the declaration answers ("5") only
// where a misfit would reach the card with a change. A patrol-read target left out is no
// controller-line controller ("1"); a NULL one cannot be read ("4").
namespace {
using kit::Presence;
using kit::Shape;
// clang-format off
// A check type other than 3 answers "1" before the mode is looked at.
const kit::ParameterRow CHECK_ELEMENT_ARGUMENTS[] = {
    {"CheckType",     kit::ANY_TYPE,  Shape::ONE, Presence::REQUIRED},
    {"CheckMode",     kit::ANY_TYPE,  Shape::ONE, Presence::REQUIRED},
    {"TargetElement", cim::adap::REF, Shape::ONE, Presence::OPTIONAL},
};
const kit::ParameterRow GET_PATROL_ARGUMENTS[] = {
    {"TargetElement", cim::adap::REF, Shape::ONE, Presence::OPTIONAL},
};
const kit::ParameterRow SET_PATROL_ARGUMENTS[] = {
    {"OperationMode", kit::ANY_TYPE,  Shape::ONE, Presence::REQUIRED},
    {"TargetElement", cim::adap::REF, Shape::ONE, Presence::OPTIONAL},
};
// Shared by three rows of METHODS: repairparity, checkparityconsistency and rebuildstorageextent.
// A change made here for one of them changes what the other two accept.
const kit::ParameterRow TARGET_ARGUMENTS[] = {
    {"Target", cim::adap::REF, Shape::ONE, Presence::REQUIRED},
};
// The redundancy set's text is read as a path only after the drives were spun up, which happens
// whatever it holds: its type and shape are the method's to answer.
const kit::ParameterRow ASSIGN_ARGUMENTS[] = {
    {"InPool",        cim::adap::REF, Shape::ONE,    Presence::OPTIONAL},
    {"InExtents",     cim::adap::REF, Shape::ARRAY,  Presence::REQUIRED},
    {"RedundancySet", kit::ANY_TYPE,  Shape::EITHER, Presence::OPTIONAL},
};
const kit::ParameterRow UNASSIGN_ARGUMENTS[] = {
    {"InPool",    cim::adap::REF, Shape::ONE,   Presence::OPTIONAL},
    {"InExtents", cim::adap::REF, Shape::ARRAY, Presence::REQUIRED},
};
const kit::ParameterRow COPYBACK_ARGUMENTS[] = {
    {"Source",      cim::adap::REF, Shape::ONE, Presence::REQUIRED},
    {"Destination", cim::adap::REF, Shape::ONE, Presence::REQUIRED},
};
const kit::ParameterRow AVAILABLE_ARGUMENTS[] = {
    {"RedundancySet", cim::adap::REF, Shape::ONE, Presence::OPTIONAL},
    {"InPool",        cim::adap::REF, Shape::ONE, Presence::OPTIONAL},
};
// clang-format on
} // namespace

// Each row holds the method name, whether integrated controllers refuse it too, the refusal trace,
// the body and the argument declaration. Names must be lower case, because executeMethod lowers
// the caller's name before comparing. Each refusal text must keep exactly one %s, which is filled
// with the step name. The first five rows are refused on integrated and IT controllers, the last
// five on IT controllers only. Both parity rows lead to checkParity, and the method name passed in
// SpareCall is what tells them apart.
const SpareConfigurationServiceProvider::MethodRow SpareConfigurationServiceProvider::METHODS[] = {
    {"checkstorageelement", true, "%s: CheckStorageElement not supported on IR/IR2/IT",
     &SpareConfigurationServiceProvider::checkStorageElement, kit::arguments(CHECK_ELEMENT_ARGUMENTS, kit::answering("5"))},
    {"getproperationmode", true, "%s: GetPROperationMode not supported on IR/IR2/IT",
     &SpareConfigurationServiceProvider::getPatrolReadMode, kit::arguments(GET_PATROL_ARGUMENTS, kit::answering("5"))},
    {"setpatrolreadoperationmode", true, "%s: setpetrolreadoperationmode not supported on IR/IR2/IT",
     &SpareConfigurationServiceProvider::setPatrolReadMode, kit::arguments(SET_PATROL_ARGUMENTS, kit::answering("5"))},
    {"repairparity", true, "%s: RepairParity is not supported on IR & IT", &SpareConfigurationServiceProvider::checkParity,
     kit::arguments(TARGET_ARGUMENTS, kit::answering("5"))},
    {"checkparityconsistency", true, "%s: CheckParityConsistency is not supported on IR/IT",
     &SpareConfigurationServiceProvider::checkParity, kit::arguments(TARGET_ARGUMENTS, kit::answering("5"))},
    {"assignspares", false, "%s: assignspares is not supported on IT", &SpareConfigurationServiceProvider::assignSpares,
     kit::arguments(ASSIGN_ARGUMENTS, kit::answering("5"))},
    {"unassignspares", false, "%s: unassignspares is not supported on IT",
     &SpareConfigurationServiceProvider::unassignSpares, kit::arguments(UNASSIGN_ARGUMENTS, kit::answering("5"))},
    {"rebuildstorageextent", false, "%s: rebuildstorageextent is not supported on IT",
     &SpareConfigurationServiceProvider::rebuildStorageExtent, kit::arguments(TARGET_ARGUMENTS, kit::answering("5"))},
    {"copyback", false, "%s: copyback is not supported on IT", &SpareConfigurationServiceProvider::copyback,
     kit::arguments(COPYBACK_ARGUMENTS, kit::answering("5"))},
    {"getavailablespareextents", false, "%s: getAvailableSpareExtents is not supported on IT",
     &SpareConfigurationServiceProvider::getAvailableSpareExtents, kit::arguments(AVAILABLE_ARGUMENTS, kit::answering("5"))},
};

// Built from METHODS and therefore defined after it: dynamic initialisers within one source file
// run in the order of definition. A row added to the table shows up in the signatures without a
// second edit.
const kit::MethodSignatures SpareConfigurationServiceProvider::SIGNATURES{kit::rows(METHODS)};

SpareConfigurationServiceProvider::SpareConfigurationServiceProvider(cim::prov::ProviderFacade* facade)
    : ControllerRowProvider(facade, SPARE_SERVICE_ROWS) {}

SpareConfigurationServiceProvider::~SpareConfigurationServiceProvider() = default;

SpareService SpareConfigurationServiceProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    QVK_VERIFY(dynamic_cast<Controller*>(object) != nullptr, "SpareConfigurationServiceProvider::populateKeyAttributes()",
               "Controller Object is NULL");
    // The static_cast relies on the dynamic_cast tested just above; without that check, an object
    // of another type would be read as a Controller.
    auto* controller = static_cast<Controller*>(object);
    auto* system = dynamic_cast<InternalController*>(controller->getTopLevelSystem());
    // The system is dereferenced for isQVController in the next statement, so the cast result has
    // to be checked first. The class name depends on both the system and the controller type,
    // which is why two objects are consulted for one instance.
    QVK_VERIFY(system != nullptr, "SpareConfigurationServiceProvider::populateKeyAttributes", "topLevelSystem NULL");
    return SpareService{controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS),
                        base::systemClassName(system->isQVController(), controller->isITControllerType(),
                                              INITIATORTARGETCONTROLLER)};
}

// ---- the frame ----

SpareServiceTarget SpareConfigurationServiceProvider::resolveTarget(const cim::adap::CimObjectPath& path,
                                                                    const char* step) {
    // SystemName alone selects the controller; the path's other keys are not looked at here. An
    // unknown address raises a QelaException, which executeMethod turns into RETURN_FAILED, so a
    // caller sees that code before the method name is even considered.
    std::string const sas = path.getKey("SystemName").getValue();
    // The lock ends when this method returns, yet the target carries repository pointers out of
    // it. Code that later reads attributes through them takes a lock of its own, as assignSpares
    // does.
    fwk::rep::RepositoryReadLock hold;
    kit::ObjectList found = blockservices::controllersBySas(sas);
    // A null list and an empty one both mean that no controller was found, and both must be ruled
    // out before front() is called.
    if (found == nullptr || found->empty()) {
        env::Trace::traceInfo("Controller not found", "", env::INTERNAL);
        throw env::QelaException(step, 4, "Controller not found", __LINE__, __FILE__);
    }
    SpareServiceTarget target;
    target.controller = dynamic_cast<Controller*>(found->front());
    QVK_VERIFY(target.controller != nullptr, step, "controller Object is NULL");
    // The system may stay null here, as only the controller is verified. assignSpares checks it
    // before use. unassignSpares merely compares it with the spares' own systems, which are known
    // to be non-null by then, so a null system ends there as RETURN_INVALID_PARAMETER.
    target.system = dynamic_cast<InternalController*>(target.controller->getTopLevelSystem());
    target.sas = sas;
    target.integrated = isIntegratedLibtype(target.controller->getValueAttributeInt(Controller::KEY_LIBTYPE));
    target.it = target.controller->isITControllerType();
    return target;
}

// Every path out of the try block yields a return code, and the handler below catches everything
// else, so neither a body nor the target lookup can throw into the caller.
CimValue SpareConfigurationServiceProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                          const std::string& methodName,
                                                          const cim::adap::CimPropertyMap& in,
                                                          cim::adap::CimPropertyMap& out) {
    env::FunctionLogger fl("SpareConfigurationServiceProvider::executeMethod");
    kit::RequestScope scope;
    try {
        SpareServiceTarget const target = resolveTarget(path, fl.name());
        // Makes method names case-insensitive: "AssignSpares" and "ASSIGNSPARES" both match the
        // row "assignspares". The name as given travels along in the SpareCall next to the lowered
        // one.
        std::string const lower = cim::adap::toLowerAscii(methodName);
        for (MethodRow const& row : METHODS) {
            if (lower != row.name)
                continue;
            // The IT test covers every row, whatever its flag. For example, checkstorageelement is
            // refused on an integrated controller because its flag is true, assignspares passes
            // there, and on an IT controller both are refused. The refusal comes before the body
            // runs, so bodies need not test for IT themselves.
            if (target.it || (row.refusedOnIntegrated && target.integrated)) {
                env::Trace::traceDebugFormat(row.refusal, fl.name());
                return spareReturn(RETURN_NOT_SUPPORTED);
            }
            SpareCall const call{target, path, lower, methodName, in, out, fl.name()};
            return (this->*row.body)(call);
        }
        // Reached only when no row matched. An unknown method therefore gets the same code as one
        // refused for the controller kind, and only the trace tells the two apart.
        env::Trace::traceDebugFormat("%s: Invalid method name", fl.name());
        return spareReturn(RETURN_NOT_SUPPORTED);
    } catch (...) {
        // The handler is the last stop for failed checks in unassignSpares, which has no failure
        // policy of its own, as well as for what leaves runStep in assignSpares. The exception's
        // text is not traced here, so detail has to be traced where the failure arises.
        env::Trace::traceError("Caught QELA Exception.....", "", env::INTERNAL);
        return spareReturn(RETURN_FAILED);
    }
}

kit::Rows<kit::MethodSignature> SpareConfigurationServiceProvider::methodSignatures() const {
    return SIGNATURES.rows();
}

// ---- argument resolution ----

namespace {

// The parts of a disk-extent reference: false when its class is no disk extent; a DeviceID
// without "_" fails with code 4 "Invalid Object Path" after the ERROR `invalidTrace`.
bool spareExtentParts(const std::string& reference, long long& enclosure, long long& device, std::string& sas,
                      const char* context, const char* invalidTrace) {
    cim::adap::CimObjectPath const path(reference);
    // A substring test, so any class name containing "DiskExtent" passes, and it is
    // case-sensitive. Returning false leaves the three output values untouched; callers must not
    // read them in that case.
    if (path.getKey("CreationClassName").getValue().find("DiskExtent") == std::string::npos)
        return false;
    std::string const deviceId = path.getKey("DeviceID").getValue();
    // DeviceID is split at its first underscore: "252_7" gives enclosure 252 and device 7. With
    // nothing behind the underscore, substr(cut + 1) starts exactly at the end of the text, which
    // the standard permits and answers with an empty string.
    std::string::size_type const cut = deviceId.find('_');
    if (cut == std::string::npos) {
        env::Trace::traceErrorFormat(invalidTrace, context);
        throw env::QelaException(context, 4, "Invalid Object Path", __LINE__, __FILE__);
    }
    enclosure = env::System::stringToLongLong(deviceId.substr(0, cut));
    device = env::System::stringToLongLong(deviceId.substr(cut + 1));
    sas = path.getKey("SystemName").getValue();
    return true;
}

std::string spareSasOfSystem(fwk::dtype::TopLevelSystem* system, const char* context) {
    // The address is looked up through the controller id instead of being read from an attribute.
    // The result is what callers compare with the SystemName of an extent reference to decide
    // whether an object belongs to the named controller.
    auto* controller = dynamic_cast<InternalController*>(system);
    QVK_VERIFY(controller != nullptr, context, "InternalController Object is NULL");
    return InternalController::getControllerSasAddress(controller->getControllerId());
}

} // namespace

std::vector<PhysicalDrive*> SpareConfigurationServiceProvider::getPdFromExtents(const std::vector<std::string>& extents) {
    env::FunctionLogger fl("SpareConfigurationServiceProvider::getPdFromExtents");
    // All or nothing: the result holds one drive per reference in the order given, or is empty as
    // soon as one reference names no disk extent or no known drive. No references also give an
    // empty result. A drive named twice appears twice, which assignSpares depends on for its
    // repetition check.
    std::vector<PhysicalDrive*> result;
    try {
        fwk::rep::RepositoryReadLock hold;
        for (std::string const& reference : extents) {
            long long enclosure = 0;
            long long device = 0;
            std::string sas;
            if (!spareExtentParts(reference, enclosure, device, sas, fl.name(),
                                  "%s: Execute Method failed.....Invalid Object Path"))
                return {};
            PhysicalDrive* named = nullptr;
            // The device id does not settle which drive is meant, so each candidate must also
            // match the enclosure and the controller's address. For "252_7", a drive with id 7 in
            // enclosure 64 is skipped, and so is 252_7 on a controller with another address.
            dl::ObjectList drives = dl::objectsWithInt(nullptr, device, dl::pdattr::REF_DEVICE_ID, typeid(PhysicalDrive));
            for (fwk::dtype::RepositoryObject* object : *drives) {
                PhysicalDrive* drive = dl::asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
                if (drive->getValueAttributeInt(dl::pdattr::ENCL_DEVICE_ID) != enclosure)
                    continue;
                if (spareSasOfSystem(drive->getTopLevelSystem(), fl.name()) == sas) {
                    named = drive;
                    break;
                }
            }
            // One unresolved reference discards the drives already found. A partial list would let
            // the caller make spares of some drives while the others went unreported.
            if (named == nullptr)
                return {};
            result.push_back(named);
        }
    } catch (const env::QelaException& e) {
        // Both handlers end in the same CimException, so a malformed DeviceID or a failed check
        // reaches the caller as "pd not found" with code 1. Only the trace keeps the original
        // cause. This differs from an empty result, which assignSpares answers with
        // RETURN_INVALID_PARAMETER.
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
        throw cim::adap::CimException(fl.name(), 1, "pd not found", __LINE__, __FILE__);
    } catch (...) {
        env::Trace::traceDebugFormat("%s: caught unexpected exception", fl.name());
        throw cim::adap::CimException(fl.name(), 1, "pd not found", __LINE__, __FILE__);
    }
    return result;
}

std::vector<fwk::dtype::RepositoryObject*> SpareConfigurationServiceProvider::getSparesFromExtents(
    const std::vector<std::string>& extents) {
    env::FunctionLogger fl("SpareConfigurationServiceProvider::getSparesFromExtents");
    // All or nothing like getPdFromExtents, but without handlers: a DeviceID lacking an underscore
    // throws through to executeMethod and becomes RETURN_FAILED, whereas a reference to another
    // class or an unknown spare gives an empty list and hence RETURN_INVALID_PARAMETER.
    std::vector<fwk::dtype::RepositoryObject*> result;
    fwk::rep::RepositoryReadLock hold;
    for (std::string const& reference : extents) {
        long long enclosure = 0;
        long long device = 0;
        std::string sas;
        if (!spareExtentParts(reference, enclosure, device, sas, fl.name(), "%s: ....Invalid Object Path")) {
            env::Trace::traceErrorFormat("%s: Extent is not a disk extent", fl.name());
            return {};
        }
        fwk::dtype::RepositoryObject* named = nullptr;
        dl::ObjectList spares =
            dl::objectsWithInt(nullptr, device, vxk::dtype::Spare::KEY_DEVICE_ID, typeid(vxk::dtype::Spare));
        for (fwk::dtype::RepositoryObject* spare : *spares) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Spare*>(spare) != nullptr, fl.name(), "Spare Object is NULL");
            // Device ids are looked up without naming a system, so the address from the reference
            // picks the spare of the right controller. The search stops at the first match.
            if (spareSasOfSystem(spare->getTopLevelSystem(), fl.name()) == sas) {
                named = spare;
                break;
            }
        }
        if (named == nullptr)
            return {};
        result.push_back(named);
    }
    return result;
}

bool SpareConfigurationServiceProvider::isDriveMemberOfRedundancySet(fwk::dtype::RepositoryObject* drive, Pool*& pool) {
    env::FunctionLogger fl("SpareConfigurationServiceProvider::isDriveMemberOfRedundancySet");
    fwk::rep::RepositoryReadLock hold;
    // Only a pool of the drive's own controller can hold it: descriptors repeat across controllers.
    Pool* found = Pool::getPoolForDrive(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR),
                                        drive->getTopLevelSystem());
    // RAID level 0 has no redundancy, so a drive in such a pool is no member of a redundancy set.
    // The output pool is written only when true is returned; after false the caller's pointer
    // keeps its old value.
    if (found == nullptr || found->getValueAttributeInt(Pool::KEY_RAID_LEVEL) == 0)
        return false;
    pool = found;
    return true;
}

std::vector<fwk::dtype::RepositoryObject*> SpareConfigurationServiceProvider::getVdListfromPool(
    fwk::dtype::RepositoryObject* pool) {
    env::FunctionLogger fl("SpareConfigurationServiceProvider::getVdListfromPool");
    std::vector<fwk::dtype::RepositoryObject*> result;
    fwk::rep::RepositoryReadLock hold;
    fwk::dtype::CollectionAttribute* arrays = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
    fwk::dtype::CollectionIterator first = arrays->iterator();
    // Only the pool's first array is used for matching. A volume counts as lying on the pool when
    // one of its examined spans refers to that array's OID. A pool without arrays gives an empty
    // list and not a failure.
    fwk::dtype::ValueAttribute* firstArray = first.hasNext() ? first.nextValue() : nullptr;
    if (firstArray == nullptr) {
        env::Trace::traceDebugFormat("%s: Pool has no Arrays", fl.name());
        return result;
    }
    std::string const arrayOid = firstArray->getStrValue(false);
    dl::ObjectList volumes = dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
    for (fwk::dtype::RepositoryObject* volume : *volumes) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(volume) != nullptr, fl.name(), "vd Object is NULL");
        fwk::dtype::CollectionAttribute* spans = volume->getCollectionAttribute(vxk::dtype::vdattr::SPAN);
        if (spans == nullptr)
            continue;  // a volume without spans lies on no drive group
        // The span depth decides how far the list is read. At depth 1, only the first span tuple
        // is compared and any further entries are ignored; at depth 2 or more, every tuple is
        // compared.
        bool const allSpans = volume->getValueAttributeInt(vxk::dtype::vdattr::SPAN_DEPTH) > 1;
        fwk::dtype::CollectionIterator span = spans->iterator();
        while (span.hasNext()) {
            fwk::dtype::TupleAttribute* tuple = span.nextTuple();
            if (tuple != nullptr && tuple->getStrValue(vxk::dtype::vdattr::SPAN_ARRAY_OID) == arrayOid)
                result.push_back(volume);
            if (!allSpans)
                break;
        }
    }
    return result;
}

// ---- assigning and unassigning spares ----

Pool* SpareConfigurationServiceProvider::getPoolFromArrayRef(long long arrayRef, const std::string& sas,
                                                            const char* context) {
    fwk::rep::RepositoryReadLock hold;
    fwk::dtype::RepositoryObject* array = nullptr;
    // Array references are not unique across controllers, so the lookup may return several arrays
    // and the loop keeps the one whose controller has the given address. With two controllers that
    // each have array 0, the address alone decides between them.
    dl::ObjectList arrays = dl::objectsWithInt(nullptr, arrayRef, vxk::dtype::Array::KEY_ARRAY_REF, typeid(vxk::dtype::Array));
    for (fwk::dtype::RepositoryObject* candidate : *arrays) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(candidate) != nullptr, context, "Array Object is NULL");
        auto* system = dynamic_cast<InternalController*>(candidate->getTopLevelSystem());
        QVK_VERIFY(system != nullptr, context, "TLS Object is NULL");
        if (InternalController::getControllerSasAddress(system->getControllerId()) == sas) {
            array = candidate;
            break;
        }
    }
    // An unknown array is an ordinary outcome, answered with null for the caller to judge. From
    // here on the array exists, so a pool that cannot be found for it is treated as a failed
    // check.
    if (array == nullptr) {
        env::Trace::traceDebugFormat("%s -  Array not found.", context);
        return nullptr;
    }
    // Restricting the query to the array's own system keeps a pool with the same OID text on
    // another controller out of the result. The list is then checked for null before empty() and
    // front() are called on it.
    dl::ObjectList pools = dl::objectsWithText(array->getTopLevelSystem(),
                                               array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID),
                                               Pool::KEY_POOL_OID, typeid(Pool));
    QVK_VERIFY(pools != nullptr, context, "Pool List is NULL");
    Pool* pool = pools->empty() ? nullptr : dynamic_cast<Pool*>(pools->front());
    QVK_VERIFY(pool != nullptr, context, "dynamic_cast on Pool failed");
    return pool;
}

std::vector<fwk::dtype::RepositoryObject*> SpareConfigurationServiceProvider::getArrayListFromArrayRef(
    long long arrayRef, const std::string& sas, const char* context) {
    std::vector<fwk::dtype::RepositoryObject*> result;
    // Goes from the reference to the pool and back to the pool's arrays, and keeps the one
    // carrying the same reference. The loop ends at the first match, so the list holds at most one
    // array; it is empty when no pool was found.
    Pool* pool = getPoolFromArrayRef(arrayRef, sas, context);
    if (pool == nullptr) {
        env::Trace::traceDebugFormat("%s -  Pool not found.", context);
        return result;
    }
    fwk::rep::RepositoryReadLock hold;
    fwk::dtype::CollectionAttribute* arrays = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, context, "getCollectionAttribute failed");
    fwk::dtype::CollectionIterator element = arrays->iterator();
    while (element.hasNext()) {
        fwk::dtype::ValueAttribute* oid = element.nextValue();
        if (oid == nullptr)
            continue;
        dl::ObjectList found = dl::objectsWithText(nullptr, oid->getStrValue(false), vxk::dtype::Array::KEY_ARRAY_OID,
                                                   typeid(vxk::dtype::Array));
        // The emptiness test stands first so that front() is never called on an empty list; the &&
        // operator evaluates left to right and stops at the first false operand.
        QVK_VERIFY(!found->empty() && dynamic_cast<vxk::dtype::Array*>(found->front()) != nullptr, context,
                   "Array Object is NULL");
        if (found->front()->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF) == arrayRef) {
            result.push_back(found->front());
            break;
        }
    }
    return result;
}

bool SpareConfigurationServiceProvider::fireMakeSpareOperation(const std::vector<PhysicalDrive*>& drives,
                                                               const std::vector<int>& arrayRefs, bool dedicated,
                                                               const char* context) {
    // Drives are handled one by one, and the first nonzero status ends the loop. If the second of
    // three drives fails, the third is never requested, and the first has already become a spare.
    // A false result therefore does not mean that nothing changed.
    for (PhysicalDrive* given : drives) {
        // Found again: an earlier spare request of this call changed the repository.
        auto* drive = kit::resolveAgain<PhysicalDrive>(given->getOID());
        QVK_VERIFY(drive != nullptr, context, dedicated ? "pdObj Object is NULL" : "pdObj object is null");
        auto* system = dynamic_cast<InternalController*>(drive->getTopLevelSystem());
        QVK_VERIFY(system != nullptr, context, dedicated ? "icObj Object is NULL" : "icObj object is null");
        // The array references matter for dedicated spares only; a global request ignores them.
        // Status 0 is success for both calls.
        uint32_t const status =
            dedicated ? system->createDedicatedHotspare(drive, arrayRefs) : system->createGlobalHotspare(drive);
        if (status != 0)
            return false;
    }
    return true;
}

bool SpareConfigurationServiceProvider::fireRemoveSpareOperation(const std::vector<fwk::dtype::RepositoryObject*>& spares,
                                                                 const char* context) {
    for (fwk::dtype::RepositoryObject* given : spares) {
        // The pointer handed in may be out of date after an earlier removal in this loop, so the
        // spare is fetched anew by its OID and checked before use. As with making spares, the
        // first nonzero status stops the loop and earlier removals stay in place.
        auto* spare = kit::resolveAgain<vxk::dtype::Spare>(given->getOID());
        QVK_VERIFY(spare != nullptr, context, "spare Object is NULL");
        auto* system = dynamic_cast<InternalController*>(spare->getTopLevelSystem());
        QVK_VERIFY(system != nullptr, context, "icObj Object is NULL");
        if (system->removeHotSpare(spare) != 0)
            return false;
    }
    return true;
}

CimValue SpareConfigurationServiceProvider::assignSpares(const SpareCall& call) {
    env::FunctionLogger fl("SpareConfigurationServiceProvider::assignSpares");
    return kit::runStep(fl.name(), SPARE_BODY_FAILURE, [&]() -> CimValue {
        SpareServiceTarget const& target = call.target;
        bool const integrated = target.integrated;
        // resolveTarget passes a failed system cast on as null, and nearly every later step calls
        // through this pointer, so it is checked once at the start.
        QVK_VERIFY(target.system != nullptr, fl.name(), "InternalController Object is NULL");

        // Read for every call; a failed read leaves the record zero, so the controller counts as
        // without protection information and the dedicated road skips those rules.
        _QV_CTRL_PROP properties;
        _QV_CTRL_INFO information;
        std::memset(&properties, 0, sizeof properties);
        std::memset(&information, 0, sizeof information);
        if (target.system->getQVCtrlPropAndInfo(properties, information) != 0)
            env::Trace::traceError("InternalController::getControllerInfo failed ", "", env::INTERNAL);
        // Tests the lowest bit of one byte of the record: 0x03 counts as capable, 0x02 does not.
        // Viewing the structure through an unsigned char pointer is allowed by the language's
        // aliasing rules. The offset is bound to the layout of _QV_CTRL_INFO and has to follow any
        // change to that structure.
        bool const piCapable = (reinterpret_cast<const unsigned char*>(&information)[1956] & 0x01) != 0;

        long long supportPowerState = 0;
        long long powerStateForConfig = 0;
        {
            // The braces end the read lock as soon as both values are copied. The same pattern is
            // used in the drive loop, where the lock is released before the controller is asked
            // whether a drive may become a spare.
            fwk::rep::RepositoryReadLock hold;
            supportPowerState = target.controller->getValueAttributeInt(vxk::dtype::ctrlattr::SUPPORT_POWER_STATE);
            powerStateForConfig = target.controller->getValueAttributeInt(vxk::dtype::ctrlattr::SET_POWER_STATE_FOR_CFG);
        }
        // The values are long long while the format uses %d, which takes an int, hence the casts.
        env::Trace::traceDebugFormat("%s supportpowerstate = %d setpowerstateforcfg = %d", fl.name(),
                                     static_cast<int>(supportPowerState), static_cast<int>(powerStateForConfig));

        bool const poolGiven = spareTextGiven(call.in, "InPool");
        std::string poolId;
        if (poolGiven) {
            cim::adap::CimObjectPath const pool(call.in.at("InPool").getValue());
            std::string const className = cim::adap::toLowerAscii(pool.getClassName());
            std::string sasPart;
            // The two controller kinds write the pool's InstanceID differently. On an integrated
            // one the whole text is the address, so "5000" belongs to controller "5000" and
            // "5000_1" does not. Elsewhere the address ends at the first underscore, so "5000_1"
            // belongs to "5000" and a text without an underscore is refused.
            if (integrated) {
                if (className != "qvk_integratedparentstoragepool") {
                    env::Trace::traceErrorFormat("%s: Invalid INPOOL, class name: %s ", fl.name(), className.c_str());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
                poolId = pool.getKey("InstanceID").getValue();
                sasPart = poolId;
            } else {
                if (className != "qvk_parentstoragepool") {
                    env::Trace::traceInfoFormat("%s: inPool is not valid!", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
                poolId = pool.getKey("InstanceID").getValue();
                if (poolId.find('_') == std::string::npos) {
                    env::Trace::traceErrorFormat("%s: Execute Method failed.....Invalid \"inPool\" Object Path", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
                sasPart = poolId.substr(0, poolId.find('_'));
            }
            if (sasPart != target.sas) {
                env::Trace::traceInfoFormat("%s: inPool is not part of specified controller, SAS Add: %s", fl.name(),
                                            sasPart.c_str());
                return spareReturn(RETURN_INVALID_PARAMETER);
            }
        }

        auto const extents = call.in.find("InExtents");
        if (extents == call.in.end()) {
            env::Trace::traceErrorFormat("%s: Execute Method failed.....InExtents is Null", fl.name());
            return spareReturn(RETURN_INVALID_PARAMETER);
        }
        std::vector<std::string> texts;
        // A NULL InExtents leaves the list of texts empty. It then resolves to no drives and is
        // refused below with the same code as an absent parameter.
        if (!extents->second.isNul()) {
            texts = extents->second.getValueCollection();
            if (integrated) {
                std::size_t spares = 0;
                {
                    fwk::rep::RepositoryReadLock hold;
                    dl::ObjectList all = dl::ownedList(
                        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(target.system, typeid(vxk::dtype::Spare)));
                    spares = all->size();
                }
                // An integrated controller may have two spares at most, counting those it already
                // has. With one present, one more extent passes (1 + 1 = 2) and two are refused (1
                // + 2 = 3). The references are counted as given, before they are resolved or
                // checked for repetition.
                if (spares + texts.size() > 2) {
                    env::Trace::traceErrorFormat("%s: maximum spares configured", fl.name());
                    return spareReturn(RETURN_NOT_SUPPORTED);
                }
            }
        }
        std::vector<PhysicalDrive*> const drives = getPdFromExtents(texts);
        if (drives.empty()) {
            env::Trace::traceErrorFormat("%s: Pd not found", fl.name());
            return spareReturn(RETURN_INVALID_PARAMETER);
        }
        // Starts true and is cleared by the first drive that is not FDE capable. One such drive
        // among many is enough to keep the whole request off an encrypted pool later on.
        bool allFde = true;
        std::string referenceBlockSize;
        // Declared outside the loop because the dedicated-spare rules compare it with the pool's
        // block size afterwards. By then it holds the last drive's value, which stands for all of
        // them, since a drive that differs from the first ends the call.
        std::string driveBlockSize;
        std::list<int> deviceIds;
        for (PhysicalDrive* drive : drives) {
            long long deviceId = 0;
            {
                fwk::rep::RepositoryReadLock hold;
                driveBlockSize = spareDriveBlockSize(drive->getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE));
                if (referenceBlockSize.empty())
                    referenceBlockSize = driveBlockSize;
                if (driveBlockSize != referenceBlockSize) {
                    env::Trace::traceError("Cannot Create a pool with PD's of Different BlockSizes", "", env::INTERNAL);
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
                // Pointer identity is enough, as both sides are systems of the same repository.
                // The check must precede the use of the device id, because the id is later handed
                // to target.system and would mean a different drive, or none, on another
                // controller.
                if (drive->getTopLevelSystem() != target.system) {
                    env::Trace::traceErrorFormat("%s: PD not connected to controller", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
                deviceId = drive->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID);
                deviceIds.push_back(static_cast<int>(deviceId));
                long long const state = drive->getValueAttributeInt(dl::pdattr::FW_STATE);
                // Any state other than 0 is refused as in use, as is a drive that already belongs
                // to a pool a few lines below. Both answer RETURN_IN_USE, while a misfit of the
                // arguments answers RETURN_INVALID_PARAMETER.
                if (state != 0) {
                    env::Trace::traceErrorFormat("%s: PD state is invalid: %d", fl.name(), static_cast<int>(state));
                    return spareReturn(RETURN_IN_USE);
                }
                if (drive->getValueAttributeInt(dl::pdattr::FDE_CAPABLE) == 0)
                    allFde = false;
                if (Pool::getPoolForDrive(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR), target.system) !=
                    nullptr) {
                    env::Trace::traceErrorFormat("%s: Cannot create spare. PD is part of the Pool", fl.name());
                    return spareReturn(RETURN_IN_USE);
                }
            }
            if (!target.system->isPDMakeSpareAllowed(static_cast<uint32_t>(deviceId))) {
                env::Trace::traceErrorFormat("%s: Spare is not allowed on specified PD", fl.name());
                return spareReturn(RETURN_INVALID_PARAMETER);
            }
            if (poolGiven) {
                std::vector<std::string> ids;
                {
                    fwk::rep::RepositoryReadLock hold;
                    appendParentPoolIds(drive, ids, "SpareConfigurationServiceProvider::getDriveParentStoragePoolId");
                }
                // InPool acts as a filter on the drives: each one must list the given pool among
                // its parent pools. The texts are compared whole, so the InstanceID has to match
                // exactly and not just in its address part.
                if (std::find(ids.begin(), ids.end(), poolId) == ids.end()) {
                    env::Trace::traceErrorFormat("%s: PD is not part of specified inPool", fl.name());
                    return spareReturn(RETURN_INVALID_PARAMETER);
                }
            }
        }

        // One drive named twice passes every rule twice, and its second spare request would fail
        // once the first made it a spare, the change made: refused before the spin-up, the first
        // request that changes anything. (A drive of another controller failed the controller
        // rule above, before any request reached this one.)
        if (blockservices::holdsRepeated(std::vector<fwk::dtype::RepositoryObject*>(drives.begin(), drives.end()))) {
            env::Trace::traceErrorFormat("%s: InExtents names one drive twice", fl.name());
            return spareReturn(RETURN_INVALID_PARAMETER);
        }

        // Both attributes must be nonzero; a controller that supports power states but is not set
        // to use them for configuration gets no spin-up. It runs before the spare requests, with
        // the ids collected in the loop, one per drive.
        if (powerStateForConfig != 0 && supportPowerState != 0) {
            env::Trace::traceDebugFormat("%s DROWZEL 1 is enabled ", fl.name());
            target.system->spinUpDrives(deviceIds, 0);
        }

        // Three cases follow from these flags. Without a set, the drives become global spares.
        // With a local set, dedicated is true and they serve that set's array. With any other set,
        // they are still global spares, and the set must agree with InPool when that is given.
        bool setGiven = false;
        bool dedicated = false;
        std::string setId;
        std::string sasPart;
        long long arrayRef = 0;
        std::vector<fwk::dtype::RepositoryObject*> arrays;
        auto const set = call.in.find("RedundancySet");
        if (set != call.in.end() && !set->second.isNul()) {
            setGiven = true;
            setId = cim::adap::CimObjectPath(set->second.getValue()).getKey("InstanceID").getValue();
            // A set identity without an underscore throws instead of returning, so it ends as
            // RETURN_FAILED, whereas a well-formed one that belongs to another controller is
            // answered with RETURN_INVALID_PARAMETER.
            if (setId.find('_') == std::string::npos) {
                env::Trace::traceErrorFormat("%s: Execute Method failed.....Invalid \"RedundancySet\" Object Path",
                                             fl.name());
                throw env::QelaException(fl.name(), 4, "Invalid Object Path", __LINE__, __FILE__);
            }
            sasPart = setId.substr(0, setId.find('_'));
            if (sasPart != target.sas) {
                env::Trace::traceErrorFormat("%s: RedundancySet is not part of specified controller", fl.name());
                return spareReturn(RETURN_INVALID_PARAMETER);
            }
            // A local set is told by the InstanceID as given, also on an integrated-RAID
            // controller, whose set identity is its SAS address alone.
            if (std::optional<long long> const local = localSetArrayRef(setId)) {
                dedicated = true;
                arrayRef = *local;
                arrays = getArrayListFromArrayRef(arrayRef, sasPart, fl.name());
            }
            // Brings the set's identity into the form of an integrated pool's InstanceID, which is
            // the address alone, so that the comparison with poolId further down can succeed:
            // "5000_1" becomes "5000". It has to come after localSetArrayRef, which needs the full
            // text.
            if (integrated)
                setId = sasPart;
        }

        if (dedicated && !integrated) {
            Pool* pool = getPoolFromArrayRef(arrayRef, sasPart, fl.name());
            QVK_VERIFY(pool != nullptr, fl.name(), "pool object is Null");
            auto* poolSystem = dynamic_cast<InternalController*>(pool->getTopLevelSystem());
            QVK_VERIFY(poolSystem != nullptr, fl.name(), "InternalController Object is NULL");
            std::string poolBlockSize;
            std::string emulated;
            // Held to the end of this block, so that the block size, encryption and PI attributes
            // of the pool and the drives are all read under one lock.
            fwk::rep::RepositoryReadLock hold;
            poolSystem->getBlockSizedata(pool, poolBlockSize, emulated);
            // Gives the pool's "0" the same meaning as in spareDriveBlockSize. Other texts stay as
            // they are, so a pool reporting "4096" matches 4096 drives, while one reporting "520"
            // matches none, because a drive's value is only ever "512" or "4096".
            if (poolBlockSize == "0")
                poolBlockSize = "512";
            if (poolBlockSize != driveBlockSize) {
                env::Trace::traceErrorFormat("%s: pd blocksize and pool blocksize mismatch", fl.name());
                return spareReturn(RETURN_NOT_SUPPORTED);
            }
            if (pool->getValueAttributeInt(Pool::KEY_ENCRYPTION) == 1 && !allFde) {
                env::Trace::traceDebugFormat("%s: Attempt to assign a non FDE drive on a FDE Secure pool is Invalid",
                                             fl.name());
                return spareReturn(RETURN_FAILED);
            }
            long long const poolPI = pool->getValueAttributeInt(Pool::KEY_PI_TYPE);
            // The drives' protection type matters only when the controller is capable and the pool
            // uses protection. With pool type 2, an eligible drive of type 1 is refused and one of
            // type 2 passes; with pool type 0, the loop is skipped. Eligibility is tested first,
            // so an ineligible drive is refused whatever its type.
            if (piCapable && poolPI != 0)
                for (PhysicalDrive* drive : drives) {
                    if (drive->getValueAttributeInt(dl::pdattr::PI_ELIGIBLE) == 0) {
                        env::Trace::traceDebugFormat(
                            "%s: Attempt to assign a non PIEligible drive on a PI enable pool is Invalid", fl.name());
                        return spareReturn(RETURN_FAILED);
                    }
                    long long const drivePI = drive->getValueAttributeInt(dl::pdattr::PI_TYPE);
                    if (drivePI != poolPI) {
                        env::Trace::traceDebugFormat("%s: Pool and PD PIType mismatch ! PD PItyep: %d, Pool PIType: %d",
                                                     fl.name(), static_cast<int>(drivePI), static_cast<int>(poolPI));
                        return spareReturn(RETURN_FAILED);
                    }
                }
        }

        // Applies to global spares only, since a local set's identity names an array and would not
        // equal a pool's InstanceID. With either parameter left out, there is nothing to compare.
        if (poolGiven && setGiven && !dedicated && poolId != setId) {
            env::Trace::traceErrorFormat("%s: inPool and Redundancy set mismatch!", fl.name());
            return spareReturn(RETURN_NOT_SUPPORTED);
        }
        // Integrated controllers take global spares only. The dedicated rules above skip them, so
        // this test has to stand before the request is sent.
        if (dedicated && integrated) {
            env::Trace::traceErrorFormat("%s: Local spare is not allowed on IR", fl.name());
            return spareReturn(RETURN_NOT_SUPPORTED);
        }

        // Stays empty for global spares. For dedicated ones it receives the references of the
        // arrays found earlier, at most one, narrowed to int because createDedicatedHotspare takes
        // a vector of int.
        std::vector<int> arrayRefs;
        if (dedicated) {
            fwk::rep::RepositoryReadLock hold;
            for (fwk::dtype::RepositoryObject* array : arrays) {
                QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(array) != nullptr, fl.name(), "ptrArray Object is NULL");
                arrayRefs.push_back(static_cast<int>(array->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF)));
            }
        }
        if (!fireMakeSpareOperation(drives, arrayRefs, dedicated, fl.name())) {
            env::Trace::traceErrorFormat("%s: MakeSpare operation failed!", fl.name());
            return spareReturn(RETURN_FAILED);
        }
        return spareReturn(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
    });
}

CimValue SpareConfigurationServiceProvider::unassignSpares(const SpareCall& call) {
    // InPool is optional here and serves only as a check; the spares to remove come from InExtents
    // alone. The pool must be primordial and belong to the target controller, or the call ends
    // before any spare is looked up.
    if (spareTextGiven(call.in, "InPool")) {
        cim::adap::CimObjectPath const pool(call.in.at("InPool").getValue());
        // The pool's own provider is found through the dispatcher, and the instance it returns
        // decides whether the pool is primordial. A provider of another kind gives null from the
        // dynamic_cast and fails the check below instead of being called.
        cim::prov::InstanceProvider* provider = dynamic_cast<cim::prov::InstanceProvider*>(getDispatcher()->getProvider(pool));
        QVK_VERIFY(provider != nullptr, call.step, "InstanceProvider is null");
        std::unique_ptr<cim::adap::CimInstance> instance = provider->getInstance(pool);
        QVK_VERIFY(instance != nullptr, call.step, "No Instance for ParentStoragePool");
        if (instance->getProperty("Primordial").getValue() != "TRUE") {
            env::Trace::traceErrorFormat("%s: Execute Method failed.....InPool is not a primordial pool", call.step);
            return spareReturn(RETURN_INVALID_PARAMETER);
        }
        // A parent pool's InstanceID is its controller's SAS address, then "_" and its kind (the
        // integrated-RAID controller's has the address alone).
        CimValue const id = pool.getKey("InstanceID");
        // One expression covers both forms of the InstanceID: find returns npos when there is no
        // underscore, and substr(0, npos) is the whole text. "5000_1" and "5000" both yield
        // "5000". The NULL test comes first so that the value of a missing key is never taken.
        if (id.isNul() || id.getValue().substr(0, id.getValue().find('_')) != call.target.sas) {
            env::Trace::traceErrorFormat("%s -  InPool names an element of another controller: %s", call.step,
                                         pool.toStr(false).c_str());
            return spareReturn(RETURN_INVALID_PARAMETER);
        }
    }
    auto const extents = call.in.find("InExtents");
    if (extents == call.in.end()) {
        env::Trace::traceErrorFormat("%s: Execute Method failed.....InExtents is Null", call.step);
        return spareReturn(RETURN_INVALID_PARAMETER);
    }
    // The list is empty when any one reference fails to resolve, so the test below refuses the
    // whole request and does not remove just the spares that were found.
    std::vector<fwk::dtype::RepositoryObject*> const spares = getSparesFromExtents(extents->second.getValueCollection());
    if (spares.empty())
        return spareReturn(RETURN_INVALID_PARAMETER);
    // The service removes only its own controller's spares, each once.
    for (fwk::dtype::RepositoryObject* spare : spares)
        if (spare->getTopLevelSystem() != call.target.system) {
            env::Trace::traceErrorFormat("%s: spare is not part of specified controller", call.step);
            return spareReturn(RETURN_INVALID_PARAMETER);
        }
    // Must run before the first removal: a spare listed twice would be gone when its second turn
    // came, and the lookup by OID would then fail with the first removal already done.
    if (blockservices::holdsRepeated(spares)) {
        env::Trace::traceErrorFormat("%s: InExtents names one spare twice", call.step);
        return spareReturn(RETURN_INVALID_PARAMETER);
    }
    // The only step here that changes the controller, placed after all argument checks, so every
    // RETURN_INVALID_PARAMETER answer means that no spare was touched. RETURN_FAILED gives no such
    // assurance, as some removals may have succeeded before the failing one.
    if (!fireRemoveSpareOperation(spares, call.step))
        return spareReturn(RETURN_FAILED);
    return spareReturn(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

} // namespace cim::prov::smi13::dod::disksparing
