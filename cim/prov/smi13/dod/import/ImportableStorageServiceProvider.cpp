/*
 * Serves the storage service instance of each controller and runs its three methods: import all
 * foreign configurations, clear them, and hand over a foreign security key. Instances are built
 * from row tables over an ImportService that keySnapshot fills. A method call enters at
 * executeMethod, which picks a helper by lower-cased name; the helper finds the controller under a
 * repository read lock, leaves the lock's block, and then asks the controller to act. Refusals and
 * failures come back as return codes, and exceptions raised in the helpers end as RETURN_FAILED.
 */
#include "cim/prov/smi13/dod/import/ImportableStorageServiceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::import {

using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using namespace cim::prov::smi13::dod::base;

// Value of a drive's FOREIGN_LOCK attribute that setForeignSecurityKey searches for to find drives
// locked by a foreign key.
const int ImportableStorageServiceProvider::FOREIGN = 1;

namespace {

// The class word, used for CreationClassName and for the class rows; the spaced text below is the
// value of Name and ElementName.
constexpr char IMPORTABLESTORAGESERVICE[] = "ImportableStorageService";
constexpr char IMPORTABLE_STORAGE_SERVICE[] = "Importable Storage Service";
constexpr char CONFIGURATION[] = "Config";
// Answer of executeMethod to a method name it does not know.
constexpr char RETURN_METHOD_NOT_SUPPORTED_HERE[] = "1";
// The controller's foreign-key field holds 32 characters.
constexpr std::size_t FOREIGN_KEY_MAX = 32;
// The import status that means the configuration's minimum is not met.
constexpr uint32_t STATUS_MINIMUM_NOT_MET = 59;

namespace kit = cim::prov::kit;

// The key is read as the class always read it: a path without it fails as reading a null value
// fails.
const kit::KeyCodec IMPORT_SERVICE_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<ImportService> IMPORT_SERVICE_KEYS[] = {
    {"CreationClassName",       cim::adap::STRING, [](const ImportService&) -> kit::Value {
         return kit::creationClassName(IMPORTABLESTORAGESERVICE); }},
    {"SystemCreationClassName", cim::adap::STRING, [](const ImportService& s) -> kit::Value { return s.systemClass; }},
    {"SystemName",              cim::adap::STRING, [](const ImportService& s) -> kit::Value { return s.sas; }},
    {"Name",                    cim::adap::STRING, kit::constant(IMPORTABLE_STORAGE_SERVICE)},
};
const kit::PropertyRow<ImportService> IMPORT_SERVICE_PROPERTIES[] = {
    {"ElementName",             cim::adap::STRING, kit::constant(IMPORTABLE_STORAGE_SERVICE)},
};
// clang-format on

const kit::ClassRows<ImportService> IMPORT_SERVICE_ROWS{"ImportableStorageServiceProvider", IMPORTABLESTORAGESERVICE,
                                                        IMPORT_SERVICE_KEY, kit::rows(IMPORT_SERVICE_KEYS),
                                                        kit::rows(IMPORT_SERVICE_PROPERTIES)};

enum class Action { IMPORT, CLEAR };

// Import and clear: every foreign configuration of the path's controller.
std::string importOrClear(ImportableStorageServiceProvider& provider, const cim::adap::CimObjectPath& path,
                          const CimPropertyMap& in, Action action, const char* name) {
    vxk::dtype::InternalController* root = nullptr;
    {
        // The look-up under the read lock; import and clear commit and run without it.
        fwk::rep::RepositoryReadLock lock;
        // A path that matches no controller is answered as an invalid parameter here, whereas
        // setForeignSecurityKey throws and so ends in RETURN_FAILED.
        ObjectList list = provider.getMappedObjectList(&path);
        if (list->empty()) {
            env::Trace::traceErrorFormat("%s: Invalid  objectPath", name);
            return RETURN_INVALID_PARAMETER;
        }
        vxk::dtype::Controller* controller = asController(list->front(), name, "Controller Object is NULL");
        // Tested before Config, so such a controller answers RETURN_NOTSUPPORTED whatever
        // arguments came with the call.
        if (controller->isITControllerType())
            return RETURN_NOTSUPPORTED;
        // An absent or NULL Config passes. A value is refused rather than ignored, because the
        // calls below act on every foreign configuration and would touch more than the one the
        // client named.
        auto const config = in.find(CONFIGURATION);
        if (config != in.end() && !config->second.isNul()) {
            env::Trace::traceErrorFormat("%s: parameter Config is not supported: every foreign configuration is %s",
                                         name, action == Action::IMPORT ? "imported" : "cleared");
            return RETURN_INVALID_PARAMETER;
        }
        root = controllerObjectOf(controller, name, "topLevelSystem is NULL");
    }
    if (action == Action::IMPORT) {
        // Status 0 is success, 59 gets its own return code so that the client can tell an unmet
        // minimum from a general failure, and any other status is traced and answered with
        // RETURN_FAILED.
        uint32_t const status = root->importForeignConfiguration();
        if (status == 0)
            return RETURN_JOB_COMPLETED_WITH_NO_ERROR;
        if (status == STATUS_MINIMUM_NOT_MET)
            return RETURN_MINIMUM_NOT_MET;
        env::Trace::traceErrorFormat("%s - importConfig failed... Eror Code: %u", name, status);
        return RETURN_FAILED;
    }
    // Clearing has no special status: 0 is success and every other value, 59 included, is
    // RETURN_FAILED.
    uint32_t const status = root->clearForeignConfiguration();
    if (status == 0)
        return RETURN_JOB_COMPLETED_WITH_NO_ERROR;
    env::Trace::traceErrorFormat("%s - clearConfig failed... Eror Code: %u", name, status);
    return RETURN_FAILED;
}

// Checks the arguments first, then the controller and its drives, and calls the controller last,
// so a request refused by one of these checks does not reach it. The traces name the parameter or
// the controller but not the key's text.
std::string setForeignSecurityKey(const cim::adap::CimObjectPath& path, const CimPropertyMap& in, const char* name) {
    SecretText key;
    auto const given = in.find("SecurityKey");
    if (given == in.end()) {
        env::Trace::traceInfo("Execute Method failed.....Invalid Parameters", "", env::INTERNAL);
        return RETURN_INVALID_PARAMETER;
    }
    // A NULL key is the empty key: the controller judges it (it unlocks nothing). A longer one
    // would not fit the controller's field: refused before the controller sees it.
    if (!given->second.isNul())
        key.value = given->second.getValue();
    // A key of 32 characters passes and one of 33 is refused.
    if (key.value.size() > FOREIGN_KEY_MAX) {
        env::Trace::traceDebugFormat("%s - Parameter securityKey is invalid.", name);
        return RETURN_INVALID_PARAMETER;
    }
    vxk::dtype::InternalController* root = nullptr;
    {
        fwk::rep::RepositoryReadLock lock;
        ObjectList found = controllersBySasAddress(keyText(path, SYSTEMNAME));
        if (found->empty()) {
            env::Trace::traceInfo("Controller not found", "", env::INTERNAL);
            // executeMethod catches this, so the client sees RETURN_FAILED and not the message.
            throw QVK_EXCEPTION(name, 4, "Controller not found");
        }
        vxk::dtype::Controller* controller = asController(found->front(), name, "Controller Object is NULL");
        root = controllerObjectOf(controller, name, "InternalController Object is NULL");
        fwk::dtype::IntegralValue const locked(ImportableStorageServiceProvider::FOREIGN);
        // Only drives under this controller whose FOREIGN_LOCK equals FOREIGN count. With none of
        // them there is nothing for the key to unlock, so the answer is ERROR_UNKNOWN_DRIVE and
        // the controller is not asked.
        ObjectList drives = ownedList(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            root, locked, vxk::dtype::pdattr::FOREIGN_LOCK, typeid(vxk::dtype::PhysicalDrive)));
        if (drives->empty()) {
            env::Trace::traceDebugFormat("%s - no foreign physical drive found on controller -%d-", name,
                                         static_cast<int>(root->getControllerId()));
            return ERROR_UNKNOWN_DRIVE;
        }
    }
    // Runs after the block above has released the read lock, as import and clear do.
    return root->setForeignSecurityKey(key.value) == 0 ? RETURN_SUCCESS : ERROR_FAILED;
}

} // namespace

ImportableStorageServiceProvider::ImportableStorageServiceProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, IMPORT_SERVICE_ROWS) {}

ImportableStorageServiceProvider::~ImportableStorageServiceProvider() = default;

// Two objects feed one instance: the system class follows from the kind of the top-level
// controller object, and the SAS address comes from the Controller object below it.
ImportService ImportableStorageServiceProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("ImportableStorageServiceProvider::populateKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    vxk::dtype::InternalController* root = controllerObjectOf(c, fl.name(), "Top Level Syatem  is NULL");
    ImportService service;
    service.systemClass = systemClassName(root->isQVController(), root->isITCtrlTLS(), INITIATORTARGETCONTROLLER);
    service.sas = attrText(c, ctrlattr::SAS_ADDRESS);
    return service;
}

// Empty because IMPORT_SERVICE_PROPERTIES holds a constant only; a property row that read a field
// of the service would need that field filled here.
ImportService ImportableStorageServiceProvider::snapshot(fwk::dtype::RepositoryObject*, kit::Request&) {
    return ImportService{};
}

namespace {

// Import and clear look only at whether Config has a value, whatever its shape or type, and
// refuse one themselves ("5"); the foreign key is one text that must be given, a NULL one taken as
// the empty key.
const kit::ParameterRow CONFIG_ARGUMENTS[] = {
    {"Config", kit::ANY_TYPE, kit::Shape::EITHER, kit::Presence::OPTIONAL},
};
const kit::ParameterRow FOREIGN_KEY_ARGUMENTS[] = {
    {"SecurityKey", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::NAMED},
};
// The names are the lower-case forms that executeMethod compares with; a method added there needs
// its row here.
const kit::MethodSignature IMPORT_SIGNATURES[] = {
    {"importconfiguration", kit::arguments(CONFIG_ARGUMENTS, kit::answering("5"))},
    {"clearconfiguration", kit::arguments(CONFIG_ARGUMENTS, kit::answering("5"))},
    {"setforeignsecuritykey", kit::arguments(FOREIGN_KEY_ARGUMENTS, kit::answering("5"))},
};

} // namespace

CimValue ImportableStorageServiceProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                         const std::string& methodName, const CimPropertyMap& inArgs,
                                                         CimPropertyMap&) {
    env::FunctionLogger fl("ImportableStorageServiceProvider::executeMethod");
    // Folding the case once lets "ImportConfiguration" and "importconfiguration" take the same
    // branch.
    std::string const method = cim::adap::toLowerAscii(methodName);
    env::Trace::traceDebugFormat("%s: methodName: %s", fl.name(), method.c_str());
    std::string result;
    try {
        if (method == "importconfiguration") {
            result = importOrClear(*this, path, inArgs, Action::IMPORT, fl.name());
        } else if (method == "clearconfiguration") {
            result = importOrClear(*this, path, inArgs, Action::CLEAR, fl.name());
        } else if (method == "setforeignsecuritykey") {
            result = setForeignSecurityKey(path, inArgs, fl.name());
        } else {
            env::Trace::traceErrorFormat("%s: method not supported", fl.name());
            result = RETURN_METHOD_NOT_SUPPORTED_HERE;
        }
    } catch (cim::adap::CimException& e) {
        env::Trace::traceDebugFormat("%s: caught CimException: %s", fl.name(), e.toStr().c_str());
        result = RETURN_FAILED;
    } catch (...) {
        env::Trace::traceDebugFormat("%s: caught unexpected exception", fl.name());
        result = RETURN_FAILED;
    }
    // The result is kept as text until here, where it gets UINT32, the type of the method's return
    // value.
    return CimValue(result, cim::adap::UINT32);
}

kit::Rows<kit::MethodSignature> ImportableStorageServiceProvider::methodSignatures() const {
    return kit::rows(IMPORT_SIGNATURES);
}

} // namespace cim::prov::smi13::dod::import
