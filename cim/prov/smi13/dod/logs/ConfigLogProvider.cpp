#include "cim/prov/smi13/dod/logs/ConfigLogProvider.h"

#include "cim/adap/CimException.h"
#include "cim/prov/IndicationProvider.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"

#include <memory>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::logs {

namespace kit = cim::prov::kit;
using cim::adap::CimException;
using cim::adap::CimValue;

namespace {

constexpr char CONFIG_EXECUTE_METHOD[] = "ConfigLogProvider::executeMethod";

// What precedes the serial number in the Name key of an instance path; GetRecord looks only for
// "_ConfigLog_". A literal: the shared constants are built in other sources, possibly after this
// row.
const char CONFIG_LOG_MARKER[] = "QVK_ConfigLog_";

const kit::KeyCodec CONFIG_LOG_KEY{"Name", kit::KeyForm::AFTER_MARKER, CONFIG_LOG_MARKER,
                                   {"unable to find identifier in object path", env::TRACE_ERROR, kit::NO_LIST, kit::WITHOUT_PATH,
                                    
                                    kit::AbsentKey::FAILS}};
// GetRecord's reading of the same key: a Name without "_ConfigLog_" names no controller.
const kit::KeyCodec CONFIG_RECORD_KEY{"Name", kit::KeyForm::AFTER_MARKER, ConfigLogProvider::CONFIG_STR,
                                      kit::SILENT_REFUSAL};

kit::Value configLogCaption(const ConfigLogView& v) {
    return familyText(v.family, "Configuration log for the Quorvan PCI RAID card",
                      "Configuration log for the InitiatorTarget PCI card",
                      "Configuration log for the IntegratedRAID PCI RAID card");
}

kit::Value configLogElementName(const ConfigLogView& v) {
    return familyText(v.family, "Quorvan Config Log", "InitiatorTarget Config Log", "IntegratedRAID Config Log");
}

const std::string& CONFIG_MAX_LOG_SIZE_TEXT = env::lasting(std::to_string(ConfigLogProvider::MAX_LOG_SIZE));

// clang-format off
const kit::PropertyRow<ConfigLogView> CONFIG_LOG_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant(kit::creationClassName("ConfigLog"))},
    {"Name",              cim::adap::STRING, [](const ConfigLogView& v) -> kit::Value { return CONFIG_LOG_KEY.format(v.serial); }},
};
// One record, addressed by its ordinal number (Capabilities 7); OverwritePolicy 2: wraps when
// full; LastChange 3: modified; Characterset 2: ASCII. "isFrozen" and "Characterset" are
// spelled so.
const kit::PropertyRow<ConfigLogView> CONFIG_LOG_PROPERTIES[] = {
    {"Caption",                cim::adap::STRING,   configLogCaption},
    {"ElementName",            cim::adap::STRING,   configLogElementName},
    {"MaxNumberOfRecords",     cim::adap::UINT64,   kit::constant("1")},
    {"CurrentNumberOfRecords", cim::adap::UINT64,   kit::constant("1")},
    {"Capabilities",           cim::adap::UINT16,   kit::constantList({"7"})},
    {"MaxLogSize",             cim::adap::UINT64,   kit::constant(CONFIG_MAX_LOG_SIZE_TEXT)},
    {"SizeOfHeader",           cim::adap::UINT64,   kit::constant("0")},
    {"MaxRecordSize",          cim::adap::UINT64,   kit::constant(CONFIG_MAX_LOG_SIZE_TEXT)},
    {"SizeOfRecordHeader",     cim::adap::UINT64,   kit::constant("0")},
    {"OverwritePolicy",        cim::adap::UINT16,   kit::constant("2")},
    {"LastChange",             cim::adap::UINT16,   kit::constant("3")},
    {"TimeOfLastChange",       cim::adap::DATETIME, [](const ConfigLogView&) -> kit::Value { return env::System::getCurrentTimeDateTime(); }},
    {"RecordLastChanged",      cim::adap::UINT64,   kit::constant("0")},
    {"isFrozen",               cim::adap::BOOLEAN,  kit::constant("false")},
    {"Characterset",           cim::adap::UINT16,   kit::constant("2")},
    {"SystemName",             cim::adap::STRING,   [](const ConfigLogView& v) -> kit::Value { return v.sas; }},
};
// clang-format on

const kit::ClassRows<ConfigLogView> CONFIG_LOG_ROWS{"ConfigLogProvider", "ConfigLog", CONFIG_LOG_KEY,
                                                    kit::rows(CONFIG_LOG_KEYS), kit::rows(CONFIG_LOG_PROPERTIES)};

// The frame: every failure raised as a CimException, traced once as a caught QelaException (a
// CimException is one); the methods' failures pass to it untouched.
constexpr kit::FailurePolicy CONFIG_LOG_POLICY = kit::RAISE_QELA_AS_CIM;

// The iteration identifier (and the record number to move to) must be given, and be the one text
// "0", whatever its type. Left out, NULL, another text or no single text (an array), each method
// answers by its own rule (anything given but "0" is invalid, not missing); nothing of it reaches
// the card.
// clang-format off
const kit::ParameterRow CONFIG_ITERATION_ARGUMENTS[] = {
    {"IterationIdentifier", kit::ANY_TYPE, kit::Shape::EITHER, kit::Presence::NAMED},
};
const kit::ParameterRow CONFIG_POSITION_ARGUMENTS[] = {
    {"IterationIdentifier", kit::ANY_TYPE, kit::Shape::EITHER, kit::Presence::NAMED},
    {"RecordNumber",        kit::ANY_TYPE, kit::Shape::EITHER, kit::Presence::NAMED},
};
// clang-format on
using ConfigLogRow = kit::MethodRow<ConfigLogProvider, cim::adap::CimObjectPath>;
// Every step traces under the frame's name.
const ConfigLogRow CONFIG_LOG_METHODS[] = {
    {"getrecord", CONFIG_EXECUTE_METHOD, kit::PASS_ON, &ConfigLogProvider::getRecord,
     kit::arguments(CONFIG_ITERATION_ARGUMENTS, kit::INVALID_PARAMETER_STATUS)},
    {"positiontofirstrecord", CONFIG_EXECUTE_METHOD, kit::PASS_ON, &ConfigLogProvider::positionToFirstRecord,
     kit::noArguments()},
    {"positionatrecord", CONFIG_EXECUTE_METHOD, kit::PASS_ON, &ConfigLogProvider::positionAtRecord,
     kit::arguments(CONFIG_POSITION_ARGUMENTS, kit::INVALID_PARAMETER_STATUS)},
    {"canceliteration", CONFIG_EXECUTE_METHOD, kit::PASS_ON, &ConfigLogProvider::cancelIteration,
     kit::arguments(CONFIG_ITERATION_ARGUMENTS, kit::INVALID_PARAMETER_STATUS)},
};
const kit::PathFrameRows CONFIG_LOG_FRAME{CONFIG_EXECUTE_METHOD, "method not supported",
                                          ConfigLogProvider::RETURN_NOT_SUPPORTED, CONFIG_LOG_POLICY};
const kit::PathMethodFrame<ConfigLogProvider> CONFIG_LOG_METHOD_RUNNER{CONFIG_LOG_FRAME, kit::rows(CONFIG_LOG_METHODS)};

// Whether the input `name` is present, not null and the one text "0"; `found` says whether it is
// there. A value of no single text (an array, an embedded instance) is not "0".
bool isZeroParameter(const cim::adap::CimPropertyMap& inArgs, const char* name, bool& found) {
    auto const it = inArgs.find(name);
    found = it != inArgs.end();
    if (!found)
        return false;
    CimValue const& value = it->second;
    return !value.isNul() && !value.isEmbeddedInstance() && !value.isCollection() && value.getValue() == "0";
}

// The checks of the iteration identifier: absent fails with code 4, any value but "0" with
// `invalidCode`.
void checkConfigIterationId(const kit::MethodCall<cim::adap::CimObjectPath>& call, int invalidCode) {
    bool found = false;
    if (isZeroParameter(call.inArgs, ConfigLogProvider::PARAMETER_ITERID, found))
        return;
    if (!found) {
        env::Trace::traceErrorFormat("%s: IterationIdentifier not found", call.name);
        throw CimException(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER, "IterationIdentifier not found",
                           __LINE__, __FILE__);
    }
    env::Trace::traceErrorFormat("%s: invalid IterationIdentifier", call.name);
    throw CimException(call.name, invalidCode, "invalid IterationIdentifier", __LINE__, __FILE__);
}

[[noreturn]] void configControllerNotFound(const char* name) {
    env::Trace::traceErrorFormat("%s: controller not found", name);
    throw CimException(name, cim::adap::CIM_STATUS_FAILED, "controller not found", __LINE__, __FILE__);
}

} // namespace

ConfigLogProvider::ConfigLogProvider(cim::prov::ProviderFacade* facade) : RowProvider(facade, CONFIG_LOG_ROWS) {}

ConfigLogProvider::~ConfigLogProvider() = default;

// ---- instances ----

kit::ObjectList ConfigLogProvider::all() { return base::allControllers(); }

kit::ObjectList ConfigLogProvider::byKey(const kit::ParsedKey& key) {
    return diskdrivelite::objectsWithText(nullptr, key.head, vxk::dtype::ctrlattr::SERIAL_NO,
                                          typeid(vxk::dtype::Controller));
}

ConfigLogView ConfigLogProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    static char const* const NAME = "ConfigLogProvider::populateNonKeyAttributes";
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
    QVK_VERIFY(controller != nullptr, NAME, "Controller Object is NULL");
    auto* system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, NAME, "Top Level System NULL");
    ConfigLogView view;
    view.sas = controller->getValueAttributeStr(vxk::dtype::ctrlattr::SAS_ADDRESS);
    view.serial = controller->getValueAttributeStr(vxk::dtype::ctrlattr::SERIAL_NO);
    if (system->isQVController())
        view.family = LogFamily::CONTROLLER_LINE;
    else if (controller->isITControllerType())
        view.family = LogFamily::INITIATOR_TARGET;
    return view;
}

// ---- methods ----

CimValue ConfigLogProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                          const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs) {
    return CONFIG_LOG_METHOD_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> ConfigLogProvider::methodSignatures() const {
    return CONFIG_LOG_METHOD_RUNNER.signatures();
}

CimValue ConfigLogProvider::getRecord(Call& call) {
    checkConfigIterationId(call, cim::adap::CIM_STATUS_INVALID_PARAMETER);
    std::optional<kit::ParsedKey> const serial = CONFIG_RECORD_KEY.parse(call.target, call.name);
    if (!serial)
        configControllerNotFound(call.name);  // nothing outside the key is read, no controller is asked

    vxk::dtype::InternalController* system = nullptr;
    bool controllerLine = false;
    {
        fwk::rep::RepositoryReadLock hold;
        kit::ObjectList const found = diskdrivelite::objectsWithText(
            nullptr, serial->head, vxk::dtype::ctrlattr::SERIAL_NO, typeid(vxk::dtype::Controller));
        if (found->empty())
            configControllerNotFound(call.name);
        auto* controller = dynamic_cast<vxk::dtype::Controller*>(found->front());
        QVK_VERIFY(controller != nullptr, "ConfigLogProvider::executeMethod()", "Controller Object is NULL");
        system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
        QVK_VERIFY(system != nullptr, "ConfigLogProvider::executeMethod()", "icObj Object is NULL");
        controllerLine = system->isQVController();
    }

    // A record of this call's own (over a megabyte): concurrent calls never share one.
    auto record = std::make_unique<Record>();
    if (system->getConfigLogData(*record) != 0) {
        env::Trace::traceErrorFormat("%s: failed to get log data", call.name);
        return kit::returnCode(RETURN_FAILED);
    }
    ConfigLogText text(MAX_LOG_SIZE - 1);  // and the terminating zero of a C buffer of MAX_LOG_SIZE
    if (controllerLine)
        writeConfigLogQVXML(text, *record);
    else
        writeConfigLogRombControllerXML(text, *record);
    record.reset();
    env::Trace::traceDebugFormat("%s: config log record in XML -", call.name);

    std::vector<std::string> bytes;
    CimValue::addStringToVectorByChar(bytes, text.text());
    call.outArgs[PARAMETER_ITERID] = CimValue("0", cim::adap::STRING);
    call.outArgs[PARAMETER_RECORDNO] = CimValue("1", cim::adap::UINT64);
    call.outArgs[PARAMETER_RECORDDATA] = CimValue(bytes, cim::adap::UINT8);
    env::Trace::traceDebugFormat("%s: inserted output parameters", call.name);
    if (text.cut()) {
        // The document ends where the next element would not fit: the record is incomplete.
        env::Trace::traceErrorFormat("%s: config log record does not fit in %u bytes", call.name,
                                     static_cast<unsigned int>(MAX_LOG_SIZE));
        return kit::returnCode(RETURN_FAILED);
    }
    env::Trace::traceDebugFormat("%s: to return", call.name);
    return kit::returnCode(RETURN_SUCCESS);
}

CimValue ConfigLogProvider::positionToFirstRecord(Call& call) {
    env::Trace::traceDebugFormat("%s: positiontofirstrecord", call.name);
    call.outArgs[PARAMETER_ITERID] = CimValue("0", cim::adap::STRING);
    return kit::returnCode(RETURN_SUCCESS);
}

CimValue ConfigLogProvider::positionAtRecord(Call& call) {
    env::Trace::traceDebugFormat("%s: positionatrecord", call.name);
    checkConfigIterationId(call, cim::adap::CIM_STATUS_FAILED);
    bool found = false;
    if (!isZeroParameter(call.inArgs, PARAMETER_RECORDNO, found)) {
        if (!found) {
            env::Trace::traceErrorFormat("%s: RecordNumber not found", call.name);
            throw CimException(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER, "RecordNumber not found", __LINE__,
                               __FILE__);
        }
        env::Trace::traceErrorFormat("%s: invalid RecordNumber", call.name);
        throw CimException(call.name, cim::adap::CIM_STATUS_FAILED, "invalid RecordNumber", __LINE__, __FILE__);
    }
    call.outArgs[PARAMETER_RECORDNO] = CimValue("0", cim::adap::SINT64);
    return kit::returnCode(RETURN_SUCCESS);
}

CimValue ConfigLogProvider::cancelIteration(Call& call) {
    env::Trace::traceDebugFormat("%s: canceliteration", call.name);
    checkConfigIterationId(call, cim::adap::CIM_STATUS_FAILED);
    return kit::returnCode(RETURN_SUCCESS);
}

} // namespace cim::prov::smi13::dod::logs
