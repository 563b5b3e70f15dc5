// The storage configuration service: its instances, the dispatch of its methods, the three methods
// that remove configuration, the frame of CreateOrModifyStoragePool and the references its answers
// carry. Pool creation, change, securing and the request checks are in
// StorageConfigurationPools.cpp.

#include "cim/prov/smi13/dod/blockservices/StorageConfigurationServiceProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationConversions.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationSupport.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

#include <optional>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
namespace kit = cim::prov::kit;
using cim::adap::CimException;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;
using Service = StorageConfigurationServiceProvider;

namespace {

constexpr char SERVICE_SUFFIX[] = "_StorageConfigurationService";

// A service's Name is its controller's SAS address with the suffix behind it. For an address of
// 500A1 the codec formats 500A1_StorageConfigurationService, and split cuts it back to a head of
// 500A1, which byKey looks up. Both directions go through this one object, so changing the suffix
// changes the published names and the accepted ones together.
const kit::KeyCodec SERVICE_KEY{"Name", kit::KeyForm::BEFORE_SUFFIX, SERVICE_SUFFIX,
                                {nullptr, env::TRACE_OFF, kit::NO_LIST, kit::WITHOUT_PATH,
                                 kit::AbsentKey::REFUSED}};

// clang-format off
const kit::PropertyRow<ConfigurationService> SERVICE_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, kit::constant("QVK_QuorvanHBA")},
    {"SystemName",              cim::adap::STRING, [](const ConfigurationService& s) -> kit::Value { return s.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_StorageConfigurationService")},
    {"Name",                    cim::adap::STRING, [](const ConfigurationService& s) -> kit::Value { return SERVICE_KEY.format(s.sas); }},
};
// clang-format on
// An instance has its four keys only: the one row answers nothing (a row array cannot be empty).
const kit::PropertyRow<ConfigurationService> SERVICE_PROPERTIES[] = {
    {"Name", cim::adap::STRING, [](const ConfigurationService&) -> kit::Value { return kit::Value(); }},
};

// Refers to the key codec and both row tables above, so it has to stay below them: objects of one
// source file are initialised in the order they are written. The constructor hands it to
// RowProvider.
const kit::ClassRows<ConfigurationService> SERVICE_ROWS{"StorageConfigurationServiceProvider", "StorageConfigurationService",
                                                        SERVICE_KEY, kit::rows(SERVICE_KEYS), kit::rows(SERVICE_PROPERTIES)};

// What each method takes, in the order its rules read the parameters. Each method answers what it
// finds wrong with them itself, a CIM failure included (a value its reader cannot read in the shape
// it is given); the rows are the net under those rules (MethodArguments.h) for what would reach the
// card, and every method answers "5" where the net answers. Names, element types and sizes are
// read from the value's text (numbers by their leading digits), whatever its CIM type; so are the
// paths of a pool's creation, whose drives are spun up before its checks' answer is looked at.
using kit::Presence;
using kit::Shape;
// clang-format off
const kit::ParameterRow CREATE_POOL_ARGUMENTS[] = {
    {"ElementName", kit::ANY_TYPE, Shape::ONE,   Presence::OPTIONAL},
    {"Pool",        kit::ANY_TYPE, Shape::ONE,   Presence::OPTIONAL},
    {"Size",        kit::ANY_TYPE, Shape::ONE,   Presence::OPTIONAL},
    {"Goal",        kit::ANY_TYPE, Shape::ONE,   Presence::OPTIONAL},
    {"InPools",     kit::ANY_TYPE, Shape::ARRAY, Presence::OPTIONAL},
    {"InExtents",   kit::ANY_TYPE, Shape::ARRAY, Presence::OPTIONAL},
};
// Here Pool is required, where pool creation lists it as optional: a deletion without a pool has
// nothing to work on. deleteStoragePool also tests for the argument itself and answers invalid
// parameter when it is absent.
const kit::ParameterRow DELETE_POOL_ARGUMENTS[] = {
    {"Pool", cim::adap::REF, Shape::ONE, Presence::REQUIRED},
};
// The ElementType key is required: left out, the request reader fails (CIM status 1); NULL, it
// refuses the request ("5"). InPool is read (as one text) only for a creation: a change of the
// volume TheElement names goes on whatever it holds.
const kit::ParameterRow FROM_POOL_ARGUMENTS[] = {
    {"ElementName", kit::ANY_TYPE,     Shape::ONE,    Presence::OPTIONAL},
    {"TheElement",  cim::adap::REF,    Shape::ONE,    Presence::OPTIONAL},
    {"ElementType", kit::ANY_TYPE,     Shape::ONE,    Presence::NAMED},
    {"Size",        kit::ANY_TYPE,     Shape::ONE,    Presence::OPTIONAL},
    {"InPool",      kit::ANY_TYPE,     Shape::EITHER, Presence::OPTIONAL},
    {"Goal",        cim::adap::REF,    Shape::ONE,    Presence::OPTIONAL},
};
// The ElementType key is required, but the free-extent reader accepts a NULL one; InElements must
// be given, not NULL and hold an extent. The reader fails (CIM status 1) where they are not.
const kit::ParameterRow FROM_ELEMENTS_ARGUMENTS[] = {
    {"ElementName", kit::ANY_TYPE,     Shape::ONE,   Presence::OPTIONAL},
    {"TheElement",  cim::adap::REF,    Shape::ONE,   Presence::OPTIONAL},
    {"ElementType", kit::ANY_TYPE,     Shape::ONE,   Presence::NAMED},
    {"Size",        kit::ANY_TYPE,     Shape::ONE,   Presence::OPTIONAL},
    {"InElements",  cim::adap::REF,    Shape::ARRAY, Presence::REQUIRED},
    {"Goal",        cim::adap::REF,    Shape::ONE,   Presence::OPTIONAL},
};
// Shared by returnToStoragePool and viewMirrorBreak, so a change made for one method changes what
// the other accepts too.
const kit::ParameterRow THE_ELEMENT_ARGUMENTS[] = {
    {"TheElement", cim::adap::REF, Shape::ONE, Presence::REQUIRED},
};
// Only the volume reference is required. copyDataToVD may be left out and may come in any CIM
// type, so the row refuses nothing on account of its type.
const kit::ParameterRow REJOIN_ARGUMENTS[] = {
    {"TheElement",   cim::adap::REF, Shape::ONE, Presence::REQUIRED},
    {"copyDataToVD", kit::ANY_TYPE,  Shape::ONE, Presence::OPTIONAL},
};
// InLDs is a list of references even when a single volume is meant, and it must be given. Assign
// is optional and of any type.
const kit::ParameterRow CACHE_ARGUMENTS[] = {
    {"Assign", kit::ANY_TYPE,  Shape::ONE,   Presence::OPTIONAL},
    {"InLDs",  cim::adap::REF, Shape::ARRAY, Presence::REQUIRED},
};
// One volume for each call: theLD is a single reference, unlike the list InLDs of the row table
// above.
const kit::ParameterRow ATOMIC_WRITE_ARGUMENTS[] = {
    {"Atomicity", kit::ANY_TYPE,  Shape::ONE, Presence::OPTIONAL},
    {"theLD",     cim::adap::REF, Shape::ONE, Presence::REQUIRED},
};

// The first column must be in lower case, because executeMethod lowers the requested name before
// it compares: ClearConfiguration is looked up as clearconfiguration. A row written with a capital
// would not match any request and would be answered as not supported. Each row also binds its
// handler to the argument rows checked for it, so a new method needs a row here and, unless it
// takes no arguments, a row table above.
const kit::MethodRow<Service, CimObjectPath> SERVICE_METHODS[] = {
    {"createormodifystoragepool",            "StorageConfigurationServiceProvider::createOrModifyStoragePool",            kit::PASS_ON, &Service::createOrModifyStoragePool,
     kit::arguments(CREATE_POOL_ARGUMENTS, kit::answering("5"))},
    {"deletestoragepool",                    "StorageConfigurationServiceProvider::deleteStoragePool",                    kit::PASS_ON, &Service::deleteStoragePool,
     kit::arguments(DELETE_POOL_ARGUMENTS, kit::answering("5"))},
    {"createormodifyelementfromstoragepool", "StorageConfigurationServiceProvider::createOrModifyElementFromStoragePool", kit::PASS_ON, &Service::createOrModifyElementFromStoragePool,
     kit::arguments(FROM_POOL_ARGUMENTS, kit::answering("5"))},
    {"createormodifyelementfromelements",    "StorageConfigurationServiceProvider::createOrModifyElementFromElements",    kit::PASS_ON, &Service::createOrModifyElementFromElements,
     kit::arguments(FROM_ELEMENTS_ARGUMENTS, kit::answering("5"))},
    {"returntostoragepool",                  "StorageConfigurationServiceProvider::returnToStoragePool",                  kit::PASS_ON, &Service::returnToStoragePool,
     kit::arguments(THE_ELEMENT_ARGUMENTS, kit::answering("5"))},
    {"clearconfiguration",                   "StorageConfigurationServiceProvider::clearConfiguration",                   kit::PASS_ON, &Service::clearConfiguration,
     kit::noArguments()},
    {"rejoinmirror",                         "StorageConfigurationServiceProvider::RejoinMirror",                         kit::PASS_ON, &Service::rejoinMirror,
     kit::arguments(REJOIN_ARGUMENTS, kit::answering("5"))},
    {"viewmirrorbreak",                      "StorageConfigurationServiceProvider::viewMirrorBreak",                      kit::PASS_ON, &Service::viewMirrorBreak,
     kit::arguments(THE_ELEMENT_ARGUMENTS, kit::answering("5"))},
    {"attachcacherail",                      "StorageConfigurationServiceProvider::attachCacherail",                      kit::PASS_ON, &Service::attachCacherail,
     kit::arguments(CACHE_ARGUMENTS, kit::answering("5"))},
    {"enableordisableatomicwrite",           "StorageConfigurationServiceProvider::enableOrDisableAtomicWrite",           kit::PASS_ON, &Service::enableOrDisableAtomicWrite,
     kit::arguments(ATOMIC_WRITE_ARGUMENTS, kit::answering("5"))},
};
// clang-format on

// The frame catches nothing: the handlers convert their own failures.
const kit::PathFrameRows SERVICE_FRAME_ROWS{"StorageConfigurationServiceProvider::executeMethod", nullptr, "1", kit::PASS_ON};
// One frame serves both executeMethod, which runs a handler through it, and methodSignatures,
// which publishes what the methods take. Both views therefore come from the same table and cannot
// drift apart.
const kit::PathMethodFrame<Service> SERVICE_FRAME(SERVICE_FRAME_ROWS, kit::rows(SERVICE_METHODS));

// ---- what each method's stretches raise ----
// clang-format off
const Conversion RETURN_TO_POOL_CONVERSION = failedCommand("DeleteVolume failed");
// Bound by reference to a shared conversion, here and in the next line. Binding reads nothing from
// the object, so the order in which source files initialise their globals does not matter.
const Conversion& DELETE_POOL_CONVERSION = CIM_PASSES_ELSE_UNEXPECTED;
const Conversion& CLEAR_CONVERSION = CODES_KEPT;
const Conversion POOL_CHECKS_CONVERSION{
    caughtCim(4, "got exception while processing input parameters"), PASSES, PASSES};
// Conversions nest in createOrModifyStoragePool. This one, the one for the checks and the one for
// the create call each take only a CIM failure and let the other kinds pass outward to
// POOL_METHOD_CONVERSION.
const Conversion MODIFY_CALL_CONVERSION{
    {true, true, "%s: caught CimException for Modify pool method call: %s", 1, "caught CimException for Modify pool method call"},
    PASSES, PASSES};
const Conversion CREATE_CALL_CONVERSION{
    {true, true, " %s: caught CimException for Create pool method call: %s", 1, "caught CimException for Create pool method call"},
    PASSES, PASSES};
// The outermost conversion of createOrModifyStoragePool. It keeps the code of a CIM failure, so
// one that the checks turned into code 4 is still 4 after this layer, whereas failures of other
// kinds become code 1 here. Replacing KEEP_CODE with a number would flatten what the inner
// conversions decided.
const Conversion POOL_METHOD_CONVERSION{
    {true, true, " %s: caught CimException ", KEEP_CODE, "Caught CimException "},
    caughtQela(1, "Caught QELA Exception", true),
    caughtOther(1, "Invalid input parameters", true)};
// clang-format on

CimValue serviceAnswer(const std::string& code) { return kit::returnCode(code); }

// Lowers a method name for the comparison with the table. Only executeMethod's own test uses the
// result; the frame is handed the name as the client wrote it.
std::string serviceLower(const std::string& text) { return cim::adap::toLowerAscii(text); }

} // namespace

// Compared as text: the controller files the id as a number, and an attribute query with a text
// value finds nothing on a numeric attribute.
vxk::dtype::StorageJobComponent* Service::jobById(const std::type_info& type, const std::string& jobId) {
    return storageJobById(type, jobId);
}

// Nothing is registered for events here. registerAsListener is a separate call, and the destructor
// undoes it if it was made.
Service::StorageConfigurationServiceProvider(cim::prov::ProviderFacade* facade) : RowProvider(facade, SERVICE_ROWS) {}

Service::~StorageConfigurationServiceProvider() {
    // A destructor is noexcept by default, so an exception leaving it would end the process. A
    // failed removal is therefore traced and dropped.
    try {
        unregisterAsListener();
    } catch (...) {
        env::Trace::traceErrorFormat("%s: listener removal failed", "StorageConfigurationServiceProvider::~StorageConfigurationServiceProvider");
    }
}

void Service::registerAsListener() {
    // Makes a repeated call do nothing, so the provider is not registered twice for the same
    // event.
    if (m_Registered)
        return;
    // The type name and this pointer identify the registration, and unregisterAsListener passes
    // the same pair. If one of the two calls changes its type, the other has to follow, or the
    // repository keeps a pointer to a destroyed provider.
    fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener(typeid(vxk::dtype::VirtualDisk).name(), this,
                                                                             "VolumeCreation");
    // Set only after the registration has returned. If it throws, the flag stays false, so a later
    // call may try again and the destructor does not remove what was not added.
    m_Registered = true;
}

void Service::unregisterAsListener() {
    if (!m_Registered)
        return;
    // Cleared before the removal, the reverse of the order in registerAsListener. If the removal
    // throws, a second call, such as the destructor's, returns at once and does not repeat it.
    m_Registered = false;
    fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener(typeid(vxk::dtype::VirtualDisk).name(), this);
}

// ---- instances ----

kit::ObjectList Service::all() {
    // Lists the controllers whose library type is 0, the same value executeMethod demands before
    // it runs a method. The null first argument names no system to search in, since the service is
    // wanted for every such controller.
    return dl::objectsWithInt(nullptr, 0, vxk::dtype::Controller::KEY_LIBTYPE, typeid(vxk::dtype::Controller));
}

kit::ObjectList Service::byKey(const kit::ParsedKey& key) {
    // Looks up by SAS address alone, with no test of the library type. A controller of another
    // family can thus be found by name although all() does not list it, which is why executeMethod
    // tests the family again.
    return base::controllersBySasAddress(key.head);
}

// Copies the SAS address out of the repository object into a plain value. The key rows then
// compute SystemName and Name from that copy and need no access to the repository object.
ConfigurationService Service::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(object) != nullptr, "StorageConfigurationServiceProvider::snapshot",
               "ptr_ctrl Object is NULL");
    return ConfigurationService{object->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS)};
}

// Resolves a service path to its controller, with three different outcomes for a path that does
// not fit: null for a Name that is missing or lacks the expected form, a failed check for a
// well-formed Name of no controller, and whatever namedOnly leaves when the other keys are
// compared. Callers must test for both null and empty. It takes no lock of its own; the callers
// here hold a RepositoryReadLock around it and around their use of the objects.
std::unique_ptr<fwk::rep::RepositoryObjectList> Service::getMappedObjectList(const CimObjectPath* path) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getMappedObjectList");
    // No path means no restriction, so the whole list is returned.
    if (path == nullptr)
        return all();
    CimValue const name = path->getKey("Name");
    if (name.isNul()) {
        env::Trace::traceErrorFormat("%s: failed to resolve %s from %s", fl.name(), "Name", path->toStr(false).c_str());
        return nullptr;
    }
    std::optional<kit::ParsedKey> key = SERVICE_KEY.split(name.getValue());
    if (!key)
        return nullptr;
    kit::ObjectList controllers = byKey(*key);
    QVK_VERIFY(!controllers->empty() && dynamic_cast<vxk::dtype::Controller*>(controllers->front()) != nullptr, fl.name(),
               "controller Object is NULL");
    // The SAS address came from Name only. The remaining keys of the path still have to agree, so
    // a Name paired with another service's class or system keys does not pass.
    return namedOnly(std::move(controllers), *path);
}

std::unique_ptr<cim::adap::CimInstance> Service::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getInstance");
    kit::RequestScope scope;
    // Failures are traced at this boundary and go on to the caller unchanged, so the not-found
    // status raised inside still reaches the client as such.
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        cim::adap::CimPropertyMap keys;
        {
            // The lock covers the look-up and the copying of the keys. Once the keys are in the
            // map, the controller is no longer needed, so the answer is built after the lock has
            // ended.
            fwk::rep::RepositoryReadLock hold;
            // A Name of no controller, or keys of another service, name no instance.
            CimValue const name = path.getKey("Name");
            // A null, list or embedded Name is sorted out before its text is read. Such a path
            // ends as not found, like an unknown name, rather than as a read or conversion
            // failure. This is why getInstance does its own resolving and does not call
            // getMappedObjectList, which fails a check when the controller is unknown.
            std::optional<kit::ParsedKey> key = name.isNul() || name.isCollection() || name.isEmbeddedInstance()
                                                    ? std::nullopt
                                                    : SERVICE_KEY.split(name.text());
            kit::ObjectList list = key ? namedOnly(byKey(*key), path) : nullptr;
            if (list == nullptr || list->empty())
                throw CimException(fl.name(), cim::adap::CIM_STATUS_NOT_FOUND, "Object Path could not be resolved",
                                   __LINE__, __FILE__);
            auto* controller = dynamic_cast<vxk::dtype::Controller*>(list->front());
            QVK_VERIFY(controller != nullptr, fl.name(), "dynamic cast on Controller is failed");
            populateKeyAttributes(keys, controller);
        }
        // The host is echoed from the request, but the namespace comes from the dispatcher,
        // whatever namespace the client wrote. The instance carries its keys through this path and
        // gets no further properties.
        CimObjectPath const answerPath(path.getHost(), getDispatcher()->getNameSpace(), ownClassName(path), keys);
        return std::make_unique<cim::adap::CimInstance>(answerPath);
    });
}

// A lenient look-up for the family test in executeMethod. A missing Name, one of the wrong form,
// an unknown controller or a top-level system of another type each give null, not a failure, so
// the method's handler gets to decide how such a target is answered. It goes by Name alone and
// does not compare the other keys.
vxk::dtype::InternalController* Service::serviceController(const CimObjectPath& path) {
    CimValue const name = path.getKey("Name");
    std::optional<kit::ParsedKey> const key = name.isNul() ? std::nullopt : SERVICE_KEY.split(name.getValue());
    if (!key)
        return nullptr;
    fwk::rep::RepositoryReadLock hold;
    kit::ObjectList const controllers = byKey(*key);
    return controllers->empty() ? nullptr
                                : dynamic_cast<vxk::dtype::InternalController*>(controllers->front()->getTopLevelSystem());
}

// ---- dispatch ----

CimValue Service::executeMethod(const CimObjectPath& path, const std::string& methodName,
                                const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs) {
    env::Trace::traceDebugFormat("executeMethod - method name is %s", methodName.c_str());
    std::string const name = serviceLower(methodName);
    // The name is checked against the table before the target is looked at, so an unknown method
    // is answered as not supported even when the path names no controller.
    bool known = false;
    for (auto const& row : SERVICE_METHODS)
        known = known || name == row.name;
    if (!known) {
        env::Trace::traceDebug("StorageConfigurationService executeMethod - method not supported", "", env::INTERNAL);
        return serviceAnswer(RETURN_NOT_SUPPORTED);
    }
    // The service's instance answers for a controller of any family, but its methods work on the
    // card-library family's: another family's controller has a service of its own.
    if (vxk::dtype::InternalController* controller = serviceController(path)) {
        // The handlers take locks of their own, so this one covers only the family test and is
        // gone before the frame runs. When no controller or no inventory record is found, the test
        // is skipped and the request goes on to its handler. A library type of 0 passes, and a
        // type of 2, say, is answered as an invalid parameter.
        fwk::rep::RepositoryReadLock hold;
        vxk::dtype::Controller* record = inventoryOf(controller);
        if (record != nullptr && record->getValueAttributeInt(vxk::dtype::Controller::KEY_LIBTYPE) != 0) {
            env::Trace::traceErrorFormat("%s: the controller %s is not of the card-library family",
                                         "StorageConfigurationServiceProvider::executeMethod",
                                         record->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS).c_str());
            return serviceAnswer(RETURN_INVALID_PARAMETER);
        }
    }
    return SERVICE_FRAME.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> Service::methodSignatures() const { return SERVICE_FRAME.signatures(); }

// ---- removal ----

CimValue Service::returnToStoragePool(Call& call) {
    const char* const step = call.name;
    // Absent and null are told apart only for the trace; both are answered as an invalid
    // parameter. The null test has to come before getValue below reads the reference.
    auto const element = call.inArgs.find(THEELEMENT);
    if (element == call.inArgs.end()) {
        env::Trace::traceErrorFormat("%s -  inputparameter \"TheElement\" is not found", step);
        return serviceAnswer(RETURN_INVALID_PARAMETER);
    }
    if (element->second.isNul()) {
        env::Trace::traceErrorFormat("%s -  inputparameter \"TheElement\" is NULL", step);
        return serviceAnswer(RETURN_INVALID_PARAMETER);
    }
    // Read and parsed before the method's own handler: what cannot be read or parsed fails the
    // call as it is (a list of texts answers "4", a text that is not a path the parser's failure).
    CimObjectPath const volumePath(element->second.getValue());
    return converted(step, RETURN_TO_POOL_CONVERSION, [&]() -> CimValue {
        // Finds the volume and its controller together. An empty result means that the path led to
        // no volume, and this is the client's mistake, so it is answered as an invalid parameter
        // and not raised as a failure.
        std::optional<PathVolume> const volume =
            volumeOfPath(getDispatcher(), volumePath, step, "dynamic cast on VirtualDisk is Failed");
        if (!volume)
            return serviceAnswer(RETURN_INVALID_PARAMETER);
        // The command goes to the volume's own controller, whichever service was asked.
        std::uint32_t const status = volume->controller->deleteVolume(volume->targetId);
        if (status == 0) {
            env::Trace::traceDebugFormat("%s -  success deleting the volume", step);
            return serviceAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
        }
        // The one refusal kept apart from the rest: 4112 tells that an initialisation is still
        // running on the volume, and the client gets the in-use answer. A status of 0 is success,
        // and another value, 7 for example, ends below as a plain failure.
        if (status == 4112) {
            env::Trace::traceDebugFormat("%s: Init in progress. ", step);
            return serviceAnswer(RETURN_IN_USE);
        }
        env::Trace::traceErrorFormat("%s -  call to pool and volume manager failed", step);
        return serviceAnswer(RETURN_FAILED);
    });
}

CimValue Service::deleteStoragePool(Call& call) {
    const char* const step = call.name;
    // The whole body runs inside the conversion, including the reading and parsing of Pool.
    // returnToStoragePool differs here, as it parses its path before its conversion begins.
    return converted(step, DELETE_POOL_CONVERSION, [&]() -> CimValue {
        auto const reference = call.inArgs.find(POOL);
        if (reference == call.inArgs.end()) {
            env::Trace::traceDebugFormat("%s: storagePool object path is null, cannot continue delete", step);
            return serviceAnswer(RETURN_INVALID_PARAMETER);
        }
        // Only its presence is tested: a NULL or a list fails to read, a text that is not a path
        // to parse, and the handler answers each.
        CimObjectPath poolPath(reference->second.getValue());
        // The look-up runs in the dispatcher's namespace, so a path sent with another namespace,
        // or with none, is resolved in the same way.
        poolPath.setNameSpace(getDispatcher()->getNameSpace());
        vxk::dtype::InternalController* controller = nullptr;
        std::string poolOid;
        {
            // Under the lock, the pool is reduced to its OID text and its controller. The delete
            // command further down runs after the lock has ended and uses only these two, not the
            // pool object.
            fwk::rep::RepositoryReadLock hold;
            auto* pools = dynamic_cast<cim::prov::InstanceProvider*>(
                getDispatcher()->getProvider(CimObjectPath("", "", poolPath.getClassName(), {})));
            // The path's class is the client's: its provider may make up objects for the look-up.
            cim::prov::MappedObjects list;
            // The class in the path picks the provider, so a class with no instance provider
            // leaves the list empty and is answered below as an invalid parameter. The list stays
            // in scope for as long as pool is read, because pool points into it.
            if (pools != nullptr)
                list = pools->mappedObjectsOf(poolPath);
            if (list.empty()) {
                env::Trace::traceErrorFormat("%s -  Pool List is Null or Empty", step);
                return serviceAnswer(RETURN_INVALID_PARAMETER);
            }
            auto* pool = dynamic_cast<vxk::dtype::Pool*>(list.front());
            // A path of some other class, a volume's for example, can resolve to an object that is
            // not a pool. It fails here, before anything is sent to a controller.
            QVK_VERIFY(pool != nullptr, step, "dynamic cast on Pool Object is Failed");
            poolOid = pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
            controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
            QVK_VERIFY(controller != nullptr, step, "topLevelSystem is NULL");
        }
        // The pool's own controller deletes it, whichever service was asked.
        if (controller->deleteStoragePool(poolOid, true) == 0)
            return serviceAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
        env::Trace::traceDebugFormat("%s: deleteStoragePool returned Error", step);
        return serviceAnswer(RETURN_FAILED);
    });
}

CimValue Service::clearConfiguration(Call& call) {
    const char* const step = call.name;
    return converted(step, CLEAR_CONVERSION, [&]() -> CimValue {
        // The method clears the whole controller, so an argument that might be meant to narrow it
        // is refused and not ignored. The test is on the map being empty, hence an argument given
        // as NULL is refused as well.
        if (!call.inArgs.empty()) {
            env::Trace::traceErrorFormat("%s -clearConfiguration with input is not supported", step);
            return serviceAnswer(RETURN_INVALID_PARAMETER);
        }
        vxk::dtype::InternalController* controller = nullptr;
        {
            fwk::rep::RepositoryReadLock hold;
            std::unique_ptr<fwk::rep::RepositoryObjectList> list = getMappedObjectList(&call.target);
            // Null and empty are handled alike: a Name without the expected form yields null, and
            // keys that do not agree can leave the list empty. Both raise a CIM failure here,
            // since without a controller there is nothing to clear.
            if (list == nullptr || list->empty()) {
                // (sic) kept as the system writes it
                env::Trace::traceDebugFormat("%s: Controler list is Null or Empty", step);
                // (sic) kept as the system writes it
                throw CimException(step, cim::adap::CIM_STATUS_FAILED, "Controler list is Null or Empty", __LINE__, __FILE__);
            }
            auto* record = dynamic_cast<vxk::dtype::Controller*>(list->front());
            // (sic) kept as the system writes it
            QVK_VERIFY(record != nullptr, step, "dynamic cast on Controler Object is Failed");
            // The command belongs to the top-level system, not to the inventory record found by
            // the path. The pointer is fetched under the lock, and deleteAllVolumes is called
            // after the lock has ended.
            controller = dynamic_cast<vxk::dtype::InternalController*>(record->getTopLevelSystem());
            QVK_VERIFY(controller != nullptr, step, "topLevelSystem is NULL");
        }
        env::Trace::traceDebugFormat("%s -   got the top level system object", step);
        std::uint32_t const status = controller->deleteAllVolumes();
        env::Trace::traceDebugFormat("%s -   deleteAllVolumes on controller ID: %u returned:  %u", step,
                                     controller->getControllerId(), status);
        // The client learns only success or failure. The controller's own status is written to the
        // trace just above, which is the place to look for the reason.
        return serviceAnswer(status == 0 ? RETURN_JOB_COMPLETED_WITH_NO_ERROR : RETURN_FAILED);
    });
}

// ---- CreateOrModifyStoragePool ----

namespace {

std::string serviceCodeOfChecks(std::uint32_t checks) {
    // Turns the number the request checks return into the method's return code: 5 becomes invalid
    // parameter, 4097 size not supported, and another value, 4 for example, unknown. Call it only
    // for a non-zero result, since 0 would also come out as unknown.
    return checks == 5 ? RETURN_INVALID_PARAMETER : checks == 4097 ? RETURN_SIZE_NOT_SUPPORTED : RETURN_UNKNOWN;
}

} // namespace

// Tests that a pool request stays within the controller own: first the pool to change, then the
// drives, then the parent pools. It stops at the first mismatch with false, which the caller
// answers as an invalid parameter. It relies on the request checks having passed and takes its own
// lock, because the caller's has ended by then. A non-null poolSystem must mean that the request
// holds Pool, as at() throws for an absent key.
bool Service::namesOnlyItsOwn(Call& call, fwk::dtype::TopLevelSystem* own, fwk::dtype::TopLevelSystem* poolSystem,
                              const std::list<std::string>& extents) {
    const char* const step = call.name;
    fwk::rep::RepositoryReadLock hold;
    if (poolSystem != nullptr && !ofController(poolSystem, own, step, "Pool", call.inArgs.at(POOL).getValue()))
        return false;
    std::vector<fwk::dtype::RepositoryObject*> drives;
    for (std::string const& extent : extents) {
        vxk::dtype::PhysicalDrive* drive = nullptr;
        getDriveObjectFromPath(drive, CimObjectPath(extent));
        // A path that resolves to no drive is refused together with a drive of another controller.
        // own is compared as a pointer, so it must be the system object that the drives themselves
        // report.
        if (drive == nullptr || drive->getTopLevelSystem() != own) {
            env::Trace::traceErrorFormat("%s -  InExtents names a drive of another controller: %s", step,
                                         extent.c_str());
            return false;
        }
        std::string const descriptor = drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR);
        // Drives named in InExtents have to be free, for a change of a pool as much as for a
        // creation. A drive that is already in the pool being changed is refused too.
        if (vxk::dtype::Pool::getPoolForDrive(descriptor, own) != nullptr) {
            env::Trace::traceErrorFormat("%s -  InExtents names a drive a pool already holds: %s", step,
                                         extent.c_str());
            return false;
        }
        drives.push_back(drive);
    }
    // Duplicates are looked for among the drives found, not among the texts. Two paths written
    // differently that lead to the same drive therefore count as one drive named twice.
    if (holdsRepeated(drives)) {
        env::Trace::traceErrorFormat("%s -  InExtents names one drive twice", step);
        return false;
    }
    // Without parent pools the loop is skipped and the request passes. Otherwise each path is
    // resolved through the provider of its own class, and the system of the first object found is
    // compared with own.
    if (const CimValue* parents = cfgsupport::poolGiven(call.inArgs, INPOOLS))
        for (std::string const& text : parents->getValueCollection()) {
            CimObjectPath const parent(text);
            cim::prov::MappedObjects const mapped =
                instanceProviderFor(getDispatcher(), parent.getClassName(), step, "Provider not found ")
                    ->mappedObjectsOf(parent);
            fwk::dtype::TopLevelSystem* const owner = mapped.empty() ? nullptr : mapped.front()->getTopLevelSystem();
            if (!ofController(owner, own, step, "InPools", text))
                return false;
        }
    return true;
}

// Brings the stored state of the named drives up to date before the checks read it. It only helps
// those checks: a failure in here, an unreadable path for instance, is traced and dropped, and the
// request goes on with the state as stored. The checks then meet the same bad argument and give
// the client its answer.
void Service::takeInBeforePoolChange(const CimObjectPath& target, const cim::adap::CimPropertyMap& inArgs) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::takeInBeforePoolChange");
    env::catchAndTrace(fl.name(), [&]() {
        // Only a drive stored as configured (on an array, a spare), on a stored pool's array or in
        // a pool the card emptied may have been freed by the card unreported (a pool made for a
        // volume still to come is the provider's alone): those are read again, and a request over
        // other drives reads no card and waits for no other configuration change.
        vxk::dtype::InternalController* controller = nullptr;
        std::vector<fwk::dtype::RepositoryObject*> stale;
        {
            // Collects under the lock, acts after it. Only the controller and the drives to read
            // again leave this block.
            fwk::rep::RepositoryReadLock hold;
            std::unique_ptr<fwk::rep::RepositoryObjectList> list = getMappedObjectList(&target);
            if (list != nullptr && !list->empty())
                controller = dynamic_cast<vxk::dtype::InternalController*>(list->front()->getTopLevelSystem());
            auto const extents = inArgs.find(INEXTENTS);
            if (controller != nullptr && extents != inArgs.end() && !extents->second.isNul())
                for (std::string const& text : extents->second.getValueCollection()) {
                    vxk::dtype::PhysicalDrive* drive = nullptr;
                    getDriveObjectFromPath(drive, CimObjectPath(text));
                    // Unknown drives and those of other controllers are passed over without an
                    // answer. Refusing them is the work of the later checks, namesOnlyItsOwn among
                    // them.
                    if (drive == nullptr || drive->getTopLevelSystem() != controller)
                        continue;
                    vxk::dtype::Pool* pool = vxk::dtype::Pool::getPoolForDrive(
                        drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR), controller);
                    auto* arrays = pool == nullptr ? nullptr
                                                   : dynamic_cast<fwk::dtype::CollectionAttribute*>(
                                                         pool->getAttribute(vxk::dtype::Pool::KEY_ARRAY_REF));
                    // One of three signs is enough: the drive is not in the unconfigured-good
                    // state, its pool once had arrays, or its pool refers to at least one now. An
                    // unconfigured-good drive in no pool shows none of them and is left out. The
                    // same drive in a pool with one array reference is read again.
                    bool const configured =
                        drive->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_FW_STATE) != QV_PD_STATE_UNCONFIGURED_GOOD;
                    if (configured || (pool != nullptr && pool->hadArrays()) ||
                        (arrays != nullptr && arrays->numElements() > 0))
                        stale.push_back(drive);
                }
        }
        if (controller != nullptr && !stale.empty())
            controller->takeInVolumesGoneFromCard(stale);
    });
}

CimValue Service::createOrModifyStoragePool(Call& call) {
    const char* const step = call.name;
    return converted(step, POOL_METHOD_CONVERSION, [&]() -> CimValue {
        // The checks read the drives and pools as the card holds them.
        takeInBeforePoolChange(call.target, call.inArgs);
        // What the request checks hand back.
        std::string elementName;
        vxk::dtype::Pool* pool = nullptr;
        std::list<std::string> extents;
        CimObjectPath goal;
        long long size = 0;
        // The request checks set this together with the variables above it. It decides between the
        // modify branch and the create branch further down, so nothing may rely on it before the
        // checks have run.
        bool newPool = true;
        // Copied out of the repository for the steps after the checks.
        fwk::dtype::OID poolOid;
        std::string poolOidText;
        // These three outlive the pool pointer. pool is valid to read only under the checks' lock,
        // while the modify branch and its answer need the pool's identity long after that lock has
        // ended.
        fwk::dtype::TopLevelSystem* poolSystem = nullptr;

        // An empty result means go on, and a text is the return code to answer with. Failures
        // leave by exception through the conversion, so refusals and failures stay on separate
        // paths.
        std::optional<std::string> refused = converted(step, POOL_CHECKS_CONVERSION, [&]() -> std::optional<std::string> {
            std::uint32_t checks = 0;
            vxk::dtype::InternalController* spinning = nullptr;
            std::list<int> deviceIds;
            fwk::dtype::TopLevelSystem* own = nullptr;
            {
                fwk::rep::RepositoryReadLock hold;
                std::unique_ptr<fwk::rep::RepositoryObjectList> list = getMappedObjectList(&call.target);
                QVK_VERIFY(list != nullptr && !list->empty(), step, "Mallformed object path ");
                auto* record = dynamic_cast<vxk::dtype::Controller*>(list->front());
                QVK_VERIFY(record != nullptr, step, "dynamic cast on Controller object is failed");
                own = record->getTopLevelSystem();
                std::unique_ptr<fwk::rep::RepositoryObjectList> pools(vxk::serv::VexKtRepositoryIntf::getPools(own));
                // A missing list counts as no pools. With a maximum of 8, a count of 7 goes on and
                // a count of 8 is refused. The refusal comes before the drives are looked at, so
                // none is spun up for it.
                unsigned long long const count = pools == nullptr ? 0 : pools->size();
                auto const maxArrays = static_cast<unsigned long long>(record->getValueAttributeInt(ctrlattr::MAX_ARRAYS));
                if (count >= maxArrays) {
                    env::Trace::traceDebugFormat("%s: cannot create pool Error: MAX number of Pools configured", step);
                    return RETURN_NOT_SUPPORTED;
                }
                env::Trace::traceDebugFormat("%s - Validating input params", step);
                // The result is kept and not acted on yet, because the spin-up below uses the
                // drives collected here and comes first whatever the result. The answer follows
                // after the lock has ended.
                checks = verifyInputParamsForCreateOrModifyPool(call.inArgs, elementName, pool, extents, goal, size, newPool);
                if (pool != nullptr) {
                    poolOid = pool->getOID();
                    poolOidText = pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
                    poolSystem = pool->getTopLevelSystem();
                }
                // Controllers that keep unconfigured drives spun down get the named drives spun up,
                // whatever the checks said. A controller knows its drives by device id alone: a
                // drive of another controller is not this one's to spin up.
                if (record->getValueAttributeInt(ctrlattr::SET_POWER_STATE_FOR_CFG) != 0) {
                    env::Trace::traceDebugFormat("%s: DROWZEL is enabled and spin up in required ", step);
                    if (record->getValueAttributeInt(ctrlattr::SUPPORT_POWER_STATE) != 0 &&
                        record->getValueAttributeInt(ctrlattr::ENABLE_SPIN_DOWN_UG) != 0) {
                        env::Trace::traceDebugFormat("%s: DROWZEL is enabled", step);
                        // Doubles as the signal that a spin-up is wanted: it stays null unless all
                        // three controller settings are non-zero, and the code after the lock
                        // tests only this pointer.
                        spinning = dynamic_cast<vxk::dtype::InternalController*>(own);
                        QVK_VERIFY(spinning != nullptr, step, "topLevelSystem Object is NULL");
                        for (std::string const& extent : extents) {
                            vxk::dtype::PhysicalDrive* drive = nullptr;
                            getDriveObjectFromPath(drive, CimObjectPath(extent));
                            if (drive != nullptr && drive->getTopLevelSystem() == own)
                                deviceIds.push_back(static_cast<int>(drive->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID)));
                        }
                    }
                }
            }
            // Sent after the lock has ended, as it is a command to the controller and not a
            // repository read. The device ids were copied out for this purpose.
            if (spinning != nullptr)
                spinning->spinUpDrives(deviceIds, 0);
            if (checks != 0) {
                env::Trace::traceDebugFormat("%s -   Invalid Input parameters, exiting method", step);
                return serviceCodeOfChecks(checks);
            }
            if (!namesOnlyItsOwn(call, own, poolSystem, extents))
                return RETURN_INVALID_PARAMETER;
            // Runs last, on drives already known to be free and to belong to this controller. Only
            // a result of 5 refuses the request.
            if (verifySettingForPItypeSupport(call.target, call.inArgs, extents) == 5) {
                env::Trace::traceDebugFormat("%s -   Invalid Input parameters, exiting method", step);
                return RETURN_INVALID_PARAMETER;
            }
            return std::nullopt;
        });
        if (refused)
            return serviceAnswer(*refused);

        bool cachingPool = false;
        bool r1ecPool = false;
        auto const goalArgument = call.inArgs.find(GOAL);
        if (goalArgument != call.inArgs.end() && !goalArgument->second.isNul()) {
            std::string const text = goalArgument->second.getValue();
            // The goal's kind is read from words in its reference text, with exact case. R1-EC
            // sets both flags; CacheRail or VeltoCaching sets cachingPool alone. A missing or null
            // Goal leaves both false. Only createPool receives them.
            r1ecPool = text.find("R1-EC") != std::string::npos;
            cachingPool = r1ecPool || text.find("CacheRail") != std::string::npos ||
                          text.find("VeltoCaching") != std::string::npos;
        }

        if (!newPool) {
            env::Trace::traceDebugFormat("%s: This is a modify pool attempt", step);
            std::string jobId;
            bool jobStarted = false;
            // modifyPool fills jobId and jobStarted through references. jobId is used only when
            // jobStarted is true. A status of 5 is the client's mistake and is answered as an
            // invalid parameter; other non-zero values are answered as failed.
            std::uint32_t const status = converted(step, MODIFY_CALL_CONVERSION, [&]() {
                return modifyPool(poolOid, elementName, goal, extents, jobId, jobStarted);
            });
            if (status == 5) {
                env::Trace::traceDebugFormat("%s -   ModifyPool Returned Invalid Parameters.", step);
                return serviceAnswer(RETURN_INVALID_PARAMETER);
            }
            if (status != 0) {
                env::Trace::traceErrorFormat("%s: ModifyPool failed...", step);
                return serviceAnswer(RETURN_FAILED);
            }
            env::Trace::traceDebugFormat("%s: modifyPool returned with success", step);
            std::string const nameSpace = getDispatcher()->getNameSpace();
            env::Trace::traceDebugFormat("%s: NameSpace: %s set", step, nameSpace.c_str());
            CimObjectPath poolPath;
            std::string poolSize;
            // The size reported is read back after the change, not taken from the request.
            getObjectPathFromOid(ELEMENTTYPE_POOL, poolOidText, poolPath, poolSize, "", nameSpace, -1, poolSystem);
            if (jobStarted) {
                CimObjectPath jobPath;
                std::string unused;
                // The suffix picks the job type: _LdPoolExpansionJob contains PoolExpansion, so an
                // expansion job is looked up by jobId. The job branch leaves the size untouched,
                // which is why a throwaway text is passed.
                getObjectPathFromOid(ELEMENTTYPE_JOB, jobId, jobPath, unused, "_LdPoolExpansionJob", nameSpace, -1,
                                     poolSystem);
                call.outArgs.emplace(JOB, CimValue(jobPath.toStr(false), cim::adap::REF));
            }
            call.outArgs.emplace(SIZE, CimValue(poolSize, cim::adap::UINT64));
            call.outArgs.emplace(POOL, CimValue(poolPath.toStr(false), cim::adap::REF));
            // Without a job the change is already complete. With one, the client gets the
            // parameters-checked code and follows the Job reference to learn how the work ends.
            if (!jobStarted)
                return serviceAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
            {
                // Recorded on the job when it is still there; the answer is the same either way.
                fwk::rep::RepositoryReadLock hold;
                // Comes after the output arguments are filled, since they are recorded with the
                // call. The job is looked up and used under this lock.
                recordMethodCall(jobById(typeid(vxk::dtype::LdPoolExpansionJobComponent), jobId),
                                 "createormodifystoragepool", call.inArgs, call.outArgs, RETURN_METHOD_PARAMETERS_CHECKED);
            }
            return serviceAnswer(RETURN_METHOD_PARAMETERS_CHECKED);
        }

        env::Trace::traceDebugFormat("%s: This is a create Pool attempt...", step);
        // The controller is resolved a second time, under a lock of its own, because the objects
        // found during the checks were not carried out of their block. A service that has gone in
        // between fails here, before the create command.
        vxk::dtype::InternalController* controller = nullptr;
        {
            fwk::rep::RepositoryReadLock hold;
            std::unique_ptr<fwk::rep::RepositoryObjectList> list = getMappedObjectList(&call.target);
            // (sic) kept as the system writes it
            QVK_VERIFY(list != nullptr && !list->empty(), step, "Controler list is empty");
            auto* record = dynamic_cast<vxk::dtype::Controller*>(list->front());
            // (sic) kept as the system writes it
            QVK_VERIFY(record != nullptr, step, "Controler Object not found");
            controller = dynamic_cast<vxk::dtype::InternalController*>(record->getTopLevelSystem());
            QVK_VERIFY(controller != nullptr, step, "Top Level System was not found");
        }
        std::string poolId;
        // createPool hands back the new pool's OID in poolId, and the answer's reference is built
        // from it. This branch has no job: success means that the pool exists, so the answer is
        // completed and carries only Size and Pool.
        std::uint32_t const status = converted(step, CREATE_CALL_CONVERSION, [&]() {
            return createPool(controller, goal, extents, size, elementName, poolId, cachingPool, r1ecPool);
        });
        if (status == 5) {
            env::Trace::traceDebugFormat("%s -   CreatePool Returned Invalid Parameters.", step);
            return serviceAnswer(RETURN_INVALID_PARAMETER);
        }
        if (status != 0) {
            env::Trace::traceErrorFormat("%s - CreatePool failed... Eror Code: %u", step, status);
            return serviceAnswer(RETURN_FAILED);
        }
        env::Trace::traceDebugFormat("%s: Create pool returned with success", step);
        std::string const nameSpace = getDispatcher()->getNameSpace();
        env::Trace::traceDebugFormat("%s: NameSpace: %s set", step, nameSpace.c_str());
        CimObjectPath poolPath;
        std::string poolSize;
        getObjectPathFromOid(ELEMENTTYPE_POOL, poolId, poolPath, poolSize, "", nameSpace, -1, controller);
        call.outArgs.emplace(SIZE, CimValue(poolSize, cim::adap::UINT64));
        call.outArgs.emplace(POOL, CimValue(poolPath.toStr(false), cim::adap::REF));
        return serviceAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
    });
}

// ---- references of created elements ----

void Service::getObjectPathFromOid(int elementType, const std::string& identifier, CimObjectPath& path, std::string& size,
                                   const std::string& jobClassSuffix, const std::string& nameSpace, int targetId,
                                   fwk::dtype::TopLevelSystem* system) {
    // Builds the reference and size for an answer, and each kind reads different arguments. A job
    // uses identifier and jobClassSuffix and leaves size alone, a volume uses system and targetId,
    // and a pool uses identifier. Callers fill the rest with placeholders, such as the -1 given as
    // targetId for pools and jobs.
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getObjectPathFromOid");
    if (elementType == ELEMENTTYPE_JOB) {
        env::Trace::traceDebugFormat("%s: looking for a job object", fl.name());
        // Reconstruction is tested first, then PoolExpansion; every other suffix, an empty one
        // included, means an initialisation job. A new kind of job needs its own test here, or it
        // is searched for among the initialisation jobs.
        const std::type_info& type = jobClassSuffix.find("Reconstruction") != std::string::npos
                                         ? typeid(vxk::dtype::LdReconstructionJobComponent)
                                     : jobClassSuffix.find("PoolExpansion") != std::string::npos
                                         ? typeid(vxk::dtype::LdPoolExpansionJobComponent)
                                         : typeid(vxk::dtype::LdInitializationJobComponent);
        // The class word goes without the leading underscore: _LdPoolExpansionJob becomes
        // LdPoolExpansionJob. A suffix without one is used as it is.
        std::string const classWord = jobClassSuffix.empty() || jobClassSuffix[0] != '_' ? jobClassSuffix : jobClassSuffix.substr(1);
        std::string text;
        {
            fwk::rep::RepositoryReadLock hold;
            text = jobReference(getDispatcher(), classWord, type, identifier, fl.name());
        }
        path = CimObjectPath(text);
        return;
    }
    if (elementType == ELEMENTTYPE_VOLUME || elementType == ELEMENTTYPE_EXTERNALVOLUME) {
        env::Trace::traceDebugFormat("%s: looking for a volume object", fl.name());
        std::string const className = env::VENDOR_STRING + "_StorageVolume";
        fwk::rep::RepositoryReadLock hold;
        // The search is limited to system, since a target id tells volumes apart only within one
        // controller.
        dl::ObjectList found = dl::objectsWithInt(system, targetId, vxk::dtype::VirtualDisk::KEY_TARGET_ID,
                                                  typeid(vxk::dtype::VirtualDisk));
        if (found->empty()) {
            env::Trace::traceErrorFormat("%s -  Volume List is null", fl.name());
            throw CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "Volume List is null", __LINE__, __FILE__);
        }
        auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(found->front());
        QVK_VERIFY(volume != nullptr, fl.name(), "dynamic cast on Volume object is failed");
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem());
        QVK_VERIFY(controller != nullptr, fl.name(), "internalControllerObj Object is NULL");
        // Drives that report no known block size are counted in 512-byte blocks.
        std::string user;
        std::string emulated;
        controller->getBlockSizedata(volume, user, emulated);
        long long const blockSize = user == "4096" ? 4096 : 512;
        env::Trace::traceDebugFormat("%s: StorageVolume gathered for class: %s", fl.name(), className.c_str());
        cim::prov::InstanceProvider* volumes = instanceProviderFor(getDispatcher(), className, fl.name(), "InstanceProvider is null");
        std::string const host = env::System::getHostName();
        env::Trace::traceDebugFormat("%s: HostName: %s set", fl.name(), host.c_str());
        cim::adap::CimPropertyMap keys;
        volumes->populateKeyAttributes(keys, volume);
        env::Trace::traceDebugFormat("%s: PopulateKey attributes set", fl.name());
        path = CimObjectPath(host, nameSpace, className, keys);
        env::Trace::traceDebugFormat("%s: Created a object path: %s", fl.name(), path.toStr(false).c_str());
        // The stored size is a count of blocks, and the answer is in bytes: 2097152 blocks of 512
        // bytes and 262144 blocks of 4096 bytes both give 1073741824. blockSize is a long long, so
        // the product is computed in at least 64 bits.
        size = std::to_string(volume->getValueAttributeInt(vdattr::SIZE) * blockSize);
        return;
    }
    if (elementType != ELEMENTTYPE_POOL) {
        env::Trace::traceErrorFormat("%s: not looking for job, volume, or pool - bad", fl.name());
        // Stops an unknown element type here; without this check it would go on into the pool
        // search below.
        QVK_VERIFY(false, fl.name(), "InstanceProvider is null");
    }
    env::Trace::traceDebugFormat("%s: looking for a pool object", fl.name());
    std::string const className = env::VENDOR_STRING + "_StoragePool";
    // Declared outside the locked block because the provider is asked for the instance after the
    // lock has ended.
    cim::prov::InstanceProvider* pools = nullptr;
    {
        fwk::rep::RepositoryReadLock hold;
        // The OID alone identifies the pool, so the search is not limited to a system, and the
        // system argument plays no part in this branch.
        dl::ObjectList found = dl::objectsWithText(nullptr, identifier, vxk::dtype::Pool::KEY_POOL_OID, typeid(vxk::dtype::Pool));
        if (found->empty()) {
            env::Trace::traceErrorFormat("%s -  Pool List is null", fl.name());
            throw CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "Pool List is null", __LINE__, __FILE__);
        }
        auto* pool = dynamic_cast<vxk::dtype::Pool*>(found->front());
        QVK_VERIFY(pool != nullptr, fl.name(), "dynamic cast on pool object is failed");
        env::Trace::traceDebugFormat("%s: Storage Pool gathered for class: %s", fl.name(), className.c_str());
        pools = instanceProviderFor(getDispatcher(), className, fl.name(), "InstanceProvider is null");
        std::string const host = env::System::getHostName();
        env::Trace::traceDebugFormat("%s: HostName: %s set", fl.name(), host.c_str());
        cim::adap::CimPropertyMap keys;
        pools->populateKeyAttributes(keys, pool);
        env::Trace::traceDebugFormat("%s: PopulateKey attributes set", fl.name());
        path = CimObjectPath(host, nameSpace, className, keys);
        env::Trace::traceDebugFormat("%s: Created a object path: %s", fl.name(), path.toStr(false).c_str());
    }
    // The size comes from the pool's published instance, not from the stored object, so it is the
    // same total managed space a client reads from that instance. A null property leaves size
    // empty.
    std::unique_ptr<cim::adap::CimInstance> instance = pools->getInstance(path);
    QVK_VERIFY(instance != nullptr, fl.name(), "Pool object not found");
    CimValue const total = instance->getProperty(TOTALMANAGEDSPACE);
    size = total.isNul() ? std::string() : total.getValue();
}

} // namespace cim::prov::smi13::dod::blockservices
