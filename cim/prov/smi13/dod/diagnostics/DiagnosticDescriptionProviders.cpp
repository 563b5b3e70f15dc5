/*
 * Fills read-only CIM instances for logs, software identities and capabilities from tables: each
 * ClassRows object joins a provider name, a class name, a key codec, key rows and property rows,
 * and a provider hands its table to its base class on construction. all() or byKey() picks the
 * objects, snapshot() copies what the rows need out of one object into a small view, and the row
 * functions read that view instead of the repository object. The two logs share one implementation
 * and differ in table, listing rule and trace level. The two constant classes share another, which
 * makes its one instance itself.
 */
#include "cim/prov/smi13/dod/diagnostics/DiagnosticDescriptionProviders.h"

#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <cctype>

namespace cim::prov::smi13::dod::diagnostics {

namespace kit = cim::prov::kit;
using cim::adap::CimValue;

namespace {

// ---- the logs ----

const kit::KeyCodec DIAG_LOG_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL_ABSENT_AS_EMPTY};
// The same rows serve both log classes, so the two logs of one controller carry an equal
// InstanceID and are told apart by class, not by key.
const kit::PropertyRow<base::ControllerSas> DIAG_LOG_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const base::ControllerSas& c) -> kit::Value { return c.sas; }},
};
const kit::PropertyRow<base::ControllerSas> DISK_LOG_PROPERTIES[] = {
    {"Caption", cim::adap::STRING, kit::constant("Diagnostic Results Log")},
    {"ElementName", cim::adap::STRING, kit::constant("Disk Default Diagnostic Results Log")},
};
const kit::PropertyRow<base::ControllerSas> SELF_LOG_PROPERTIES[] = {
    {"Caption", cim::adap::STRING, kit::constant(SelfCheckDiagnosticLogProvider::DIAGNOSTIC_LOG_CAPTION)},
    {"ElementName", cim::adap::STRING, kit::constant(SelfCheckDiagnosticLogProvider::DIAGNOSTIC_LOG_ELEMENTNAME)},
};
// Objects at namespace scope in one file are initialised in the order of their definition, so the
// codec and the row arrays a table is built from must stay above it.
const kit::ClassRows<base::ControllerSas> DISK_LOG_ROWS{"DiskDefaultDiagnosticLogProvider", "DiskDefaultDiagnosticLog",
                                                        DIAG_LOG_KEY, kit::rows(DIAG_LOG_KEYS),
                                                        kit::rows(DISK_LOG_PROPERTIES)};
const kit::ClassRows<base::ControllerSas> SELF_LOG_ROWS{"SelfCheckDiagnosticLogProvider", "SelfCheckDiagnosticLog",
                                                        DIAG_LOG_KEY, kit::rows(DIAG_LOG_KEYS),
                                                        kit::rows(SELF_LOG_PROPERTIES)};

// ---- the disk default identity ----

const kit::KeyCodec DISK_IDENTITY_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// "<OEM> <adapter word> [<serial> ]Diagnostic Software"; a serial "none" is left out.
std::string diskIdentityName(const DiskIdentityView& v) {
    // With OEM "X", the controller line and serial "S1" the name is "X SAS RAID Adaptor S1
    // Diagnostic Software"; outside that line and with serial "none" it is "X SAS Adaptor
    // Diagnostic Software".
    std::string name = env::OEM + " " + (v.controllerLine ? "SAS RAID Adaptor" : "SAS Adaptor") + " ";
    // The test is for the exact lower-case text; the SerialNumber property does not use it and
    // shows "none" as it stands.
    if (v.serial != "none")
        name += v.serial + " ";
    return name + "Diagnostic Software";
}

// clang-format off
const kit::PropertyRow<DiskIdentityView> DISK_IDENTITY_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const DiskIdentityView& v) -> kit::Value { return v.sas; }},
};
// Some rows depend on each other. MajorVersion, MinorVersion and RevisionNumber spell out
// VersionString (1, 0 and 0 for "1.0.0"), so they change together. IdentityInfoType and
// IdentityInfoValue pair by index: "Softwareid" goes with the product name, "Softwarestatus" with
// "primary", so an entry added to one list needs its partner in the other.
const kit::PropertyRow<DiskIdentityView> DISK_IDENTITY_PROPERTIES[] = {
    {"MajorVersion",      cim::adap::UINT16, kit::constant("1")},
    {"MinorVersion",      cim::adap::UINT16, kit::constant("0")},
    {"RevisionNumber",    cim::adap::UINT16, kit::constant("0")},
    {"VersionString",     cim::adap::STRING, kit::constant("1.0.0")},
    {"Manufacturer",      cim::adap::STRING, [](const DiskIdentityView&) -> kit::Value { return env::VENDOR_STRING; }},
    {"IdentityInfoType",  cim::adap::STRING, kit::constantList({"Softwareid", "Softwarestatus"})},
    {"IdentityInfoValue", cim::adap::STRING, [](const DiskIdentityView& v) -> kit::Value { return kit::Value::list({v.productName, "primary"}); }},
    {"Classifications",   cim::adap::UINT16, kit::constantList({"7"})},
    {"Name",              cim::adap::STRING, [](const DiskIdentityView& v) -> kit::Value { return diskIdentityName(v); }},
    {"Description",       cim::adap::STRING, kit::constant("DiskDefault Diagnostic Software")},
    {"SerialNumber",      cim::adap::STRING, [](const DiskIdentityView& v) -> kit::Value { return v.serial; }},
};
// clang-format on
const kit::ClassRows<DiskIdentityView> DISK_IDENTITY_ROWS{"DiskDefaultDiagnosticIdentityProvider",
                                                          "DiskDefaultDiagnosticIdentity", DISK_IDENTITY_KEY,
                                                          kit::rows(DISK_IDENTITY_KEYS), kit::rows(DISK_IDENTITY_PROPERTIES)};

// ---- the classes made of constants ----

const kit::KeyCodec CONSTANT_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL_ABSENT_AS_EMPTY};
// Both constant classes use this key, so their instances have the same InstanceID and differ by
// class. It takes no data from the view, which is an empty struct.
const kit::PropertyRow<ConstantInstance> CONSTANT_KEYS[] = {
    {"InstanceID", cim::adap::STRING, kit::constant(SELFCHECKTESTNAME)},
};

// clang-format off
const kit::PropertyRow<ConstantInstance> SELF_IDENTITY_PROPERTIES[] = {
    {"MajorVersion",    cim::adap::UINT16, [](const ConstantInstance&) -> kit::Value { return selfCheckVersion(env::VERSION_STRING).first; }},
    {"MinorVersion",    cim::adap::UINT16, [](const ConstantInstance&) -> kit::Value { return selfCheckVersion(env::VERSION_STRING).second; }},
    {"VersionString",   cim::adap::STRING, [](const ConstantInstance&) -> kit::Value { return env::VERSION_STRING; }},
    {"Manufacturer",    cim::adap::STRING, [](const ConstantInstance&) -> kit::Value { return env::VENDOR_STRING; }},
    {"Name",            cim::adap::STRING, kit::constant(SELFCHECKTEST)},
    {"Description",     cim::adap::STRING, kit::constant(SELFCHECKTEST)},
    {"Classifications", cim::adap::UINT16, kit::constantList({"32775"})},
};
// The two Supported properties are arrays, so their single values go through constantList and not
// constant.
const kit::PropertyRow<ConstantInstance> SELF_CAPABILITIES_PROPERTIES[] = {
    {"ElementName",          cim::adap::STRING, kit::constant(ELEMENTNAME_DEFAULT)},
    {"SupportedLoopControl", cim::adap::UINT16, kit::constantList({"4"})},
    {"SupportedLogStorage",  cim::adap::UINT16, kit::constantList({"3"})},
};
// clang-format on
const kit::ClassRows<ConstantInstance> SELF_IDENTITY_ROWS{"SelfCheckIdentityProvider", "SelfCheckIdentity", CONSTANT_KEY,
                                                          kit::rows(CONSTANT_KEYS), kit::rows(SELF_IDENTITY_PROPERTIES)};
const kit::ClassRows<ConstantInstance> SELF_CAPABILITIES_ROWS{"SelfCheckCapabilitiesProvider", "SelfCheckCapabilities",
                                                              CONSTANT_KEY, kit::rows(CONSTANT_KEYS),
                                                              kit::rows(SELF_CAPABILITIES_PROPERTIES)};

} // namespace

std::pair<std::string, std::string> selfCheckVersion(const std::string& version) {
    std::string::size_type const digit = version.find_first_of("0123456789");
    if (digit == std::string::npos) {
        env::Trace::traceDebugFormat("%s: version number not found.", "SelfCheckIdentityProvider::populateNonKeyAttributes");
        return {"0", "0"};
    }
    // Cutting off what stands before the first digit makes the positions below count from that
    // digit, whatever the length of the prefix.
    std::string const text = version.substr(digit);
    // A text that does not reach position 9 holds no version the rule can read.
    if (text == "0" || text.size() < 10)
        return {"0", "0"};
    // The size test above guarantees that position 9 exists, without which substr would throw
    // std::out_of_range. A text of exactly 10 characters gives a second part of one character.
    return {text.substr(3, 2), text.substr(9, 2)};
}

// ---- the logs ----

DiagnosticLogProvider::DiagnosticLogProvider(cim::prov::ProviderFacade* dispatcher,
                                             kit::ClassRows<base::ControllerSas> rows, bool lineOnly,
                                             env::TraceLevel unsupportedLevel)
    : RowProvider(dispatcher, rows), m_LineOnly(lineOnly), m_UnsupportedLevel(unsupportedLevel) {}

kit::ObjectList DiagnosticLogProvider::all() {
    // The restriction to the controller line is made in the query, by library type, so snapshot()
    // needs no test of its own.
    return m_LineOnly ? base::controllersWhere(base::ctrlattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV)
                      : base::allControllers();
}

// m_LineOnly is not looked at here: a self-check log can be fetched by key for a controller that
// all() leaves out.
kit::ObjectList DiagnosticLogProvider::byKey(const kit::ParsedKey& key) { return base::controllersBySasAddress(key.head); }

base::ControllerSas DiagnosticLogProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    // The step name is built from the table of the concrete class, so traces from this shared code
    // tell the two logs apart. It is kept in a local string because c_str() is valid only as long
    // as that string lives.
    std::string const step = kit::stepName(classRows().providerName, "populateKeyAttributes");
    return base::controllerSasOf(object, step.c_str(), "Controller Object is NULL");
}

// The refusal is a return value and not a CIM exception, so the call itself succeeds for the
// client. Neither the method name nor the arguments are read, and the output map stays as it was
// passed in.
CimValue DiagnosticLogProvider::executeMethod(const cim::adap::CimObjectPath&, const std::string&,
                                              const cim::adap::CimPropertyMap&, cim::adap::CimPropertyMap&) {
    std::string const step = kit::stepName(classRows().providerName, "executeMethod");
    if (m_UnsupportedLevel == env::TRACE_ERROR)
        env::Trace::traceErrorFormat("%s: method not supported", step.c_str());
    else
        env::Trace::traceDebugFormat("%s: method not supported", step.c_str());
    return kit::returnCode(RETURN_NOT_SUPPORTED);
}

// The flag false lists all controllers; a method call on this log is traced as an error, while the
// self-check log below traces it at debug level.
DiskDefaultDiagnosticLogProvider::DiskDefaultDiagnosticLogProvider(cim::prov::ProviderFacade* dispatcher)
    : DiagnosticLogProvider(dispatcher, DISK_LOG_ROWS, false, env::TRACE_ERROR) {}

SelfCheckDiagnosticLogProvider::SelfCheckDiagnosticLogProvider(cim::prov::ProviderFacade* dispatcher)
    : DiagnosticLogProvider(dispatcher, SELF_LOG_ROWS, true, env::TRACE_DEBUG) {}

// ---- the disk default identity ----

DiskDefaultDiagnosticIdentityProvider::DiskDefaultDiagnosticIdentityProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, DISK_IDENTITY_ROWS) {}

// Copies all that the identity rows show, so that they need no access to the controller
// afterwards. Three values are attributes of the controller itself; whether it belongs to the
// controller line is asked of its top-level system.
DiskIdentityView DiskDefaultDiagnosticIdentityProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    const char* const step = "DiskDefaultDiagnosticIdentityProvider::populateNonKeyAttributes";
    vxk::dtype::Controller* controller = base::asController(object, step, "Controller Object is NULL");
    // The cast gives null both when there is no top-level system and when it is of another type;
    // the check below has to come before root is used in the return.
    auto* root = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(root != nullptr, step, "topLevelSystem is NULL");
    return DiskIdentityView{base::attrText(controller, base::ctrlattr::SAS_ADDRESS),
                            base::attrText(controller, base::ctrlattr::PRODUCT_NAME),
                            base::attrText(controller, base::ctrlattr::SERIAL_NO), root->isQVController()};
}

// ---- the classes made of constants ----

kit::ObjectList ConstantInstanceProvider::all() {
    // A new list with a new instance is made for each call, tied to the current request. The list
    // holds exactly one entry, and the repository is not asked.
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    list->push_back(made(ConstantInstance{}, kit::Request::current()));
    return list;
}

// The key is not compared with the InstanceID constant, so a get with another text also yields the
// instance.
kit::ObjectList ConstantInstanceProvider::byKey(const kit::ParsedKey&) { return all(); }

// Takes back the values that all() put into the object with made(), so the object has to be one
// made there and not one from the repository.
ConstantInstance ConstantInstanceProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    std::string const step = kit::stepName(classRows().providerName, "snapshot");
    return madeValues(object, step.c_str(), "Memory allocation failure");
}

// The two constant classes differ in nothing but their table; another class of this kind needs a
// table and a constructor like these.
SelfCheckIdentityProvider::SelfCheckIdentityProvider(cim::prov::ProviderFacade* dispatcher)
    : ConstantInstanceProvider(dispatcher, SELF_IDENTITY_ROWS) {}

SelfCheckCapabilitiesProvider::SelfCheckCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher)
    : ConstantInstanceProvider(dispatcher, SELF_CAPABILITIES_ROWS) {}

} // namespace cim::prov::smi13::dod::diagnostics
