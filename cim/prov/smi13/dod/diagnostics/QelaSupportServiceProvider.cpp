#include "cim/prov/smi13/dod/diagnostics/QelaSupportServiceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace cim::prov::smi13::dod::diagnostics {

namespace kit = cim::prov::kit;
using cim::adap::CimException;
using cim::adap::CimValue;

namespace {

constexpr const char* SUPPORT_PROVIDER = "QelaSupportServiceProvider";

const kit::KeyCodec SUPPORT_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<base::ControllerSas> SUPPORT_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const base::ControllerSas&) -> kit::Value { return kit::creationClassName("QuorvanHBA"); }},
    {"SystemName",              cim::adap::STRING, [](const base::ControllerSas& c) -> kit::Value { return c.sas; }},
    {"CreationClassName",       cim::adap::STRING, [](const base::ControllerSas&) -> kit::Value { return kit::creationClassName("QelaSupportService"); }},
    {"Name",                    cim::adap::STRING, kit::constant("Quorvan:QelaSupportService")},
};
const kit::PropertyRow<base::ControllerSas> SUPPORT_PROPERTIES[] = {
    {"ElementName", cim::adap::STRING, kit::constant("Qela Support Service")},
};
// clang-format on

const kit::ClassRows<base::ControllerSas> SUPPORT_ROWS{SUPPORT_PROVIDER, "QelaSupportService", SUPPORT_KEY,
                                                       kit::rows(SUPPORT_KEYS), kit::rows(SUPPORT_PROPERTIES)};

// Every failure of the support method fails the call with code 1 (the dump steps raise theirs as
// code 1), traced as a caught QelaException (a CimException is one).
constexpr kit::FailurePolicy SUPPORT_METHOD_FAILURE = kit::RAISE_QELA_AS_CIM;
const kit::PathFrameRows SUPPORT_FRAME{"QelaSupportServiceProvider::executeMethod", nullptr, RETURN_NOT_SUPPORTED,
                                       SUPPORT_METHOD_FAILURE};
// The command is one text (an array of words names no command): "1" for anything else.
const kit::ParameterRow SUPPORT_ARGUMENTS[] = {
    {"MethodName", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::REQUIRED},
};
const kit::MethodRow<QelaSupportServiceProvider, cim::adap::CimObjectPath> SUPPORT_METHODS[] = {
    {"executesupportmethod", "QelaSupportServiceProvider::executeMethod", kit::PASS_ON,
     &QelaSupportServiceProvider::executeSupportMethod, kit::arguments(SUPPORT_ARGUMENTS, kit::answering("1"))},
};
const kit::PathMethodFrame<QelaSupportServiceProvider> SUPPORT_METHOD_RUNNER{SUPPORT_FRAME, kit::rows(SUPPORT_METHODS)};

// The command words, in the order they are looked for.
constexpr const char* SUPPORT_COMMANDS[] = {"ping", "help", "settracelevel", "assemblesupportbundle", "dumprepository"};

const char* const SUPPORT_HELP_PIECES[] = {
    "\n",
    "  Commands:\n",
    "    \"ping\" - test communication\n",
    "    \"settracelevel\" - Not Implemented yet\n",
    "    \"assemblesupportbundle\" - Not Implemented yet\n",
    "    \"dumprepository\" - Dump raw Repository data\n",
    "    \"dumprepository summary_only\" - Dump summary of raw Repository data\n",
    "    \"dumprepository typemap_only\" - Dump Repository TypeMap data\n",
    "    \"dumprepository getobjects <type name>\" - List OIDs of all Repository objects of specified type\n",
    "    \"dumprepository getinstance <OID>\" - Dump Repository object for the given OID\n",
    "\n",
    "    Note:\n",
    "      For the \"getobjects\" option, the \"type name\" argument is the name the\n",
    "      run-time type information gives for the class of the objects.\n",
    "      These can be seen in the output from the \"dumprepository typemap_only\"\n",
    "      command. On Linux they look like, for example, \"N3vxk5dtype4PoolE\"\n",
    "      On Windows, they look like \"class vxk::dtype::Pool\"\n",
    "      \n",
    "      For the \"getinstance\" option, the \"OID\" argument is in the OID\n",
    "      stringified-hex format, such as:\n",
    "      \"51:75:6F:72:76:61:6E:3A:53:65:6C:66:43:68:65:63:6B:54:65:73:74:00\"\n",
    "      \n",
};

std::string vec2Str(const std::vector<std::string>& items, char separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0)
            text += separator;
        text += items[i];
    }
    return text;
}

// The tokens of `text` cut at blanks outside double quotes, in byte order, duplicates merged.
std::set<std::string> str2Set(const std::string& text) {
    std::vector<std::string> const tokens = fwk::utl::UtilDtype::tokenize(text, " ");
    return std::set<std::string>(tokens.begin(), tokens.end());
}

bool checkAndRemoveStringFromVector(const std::string& text, std::vector<std::string>& items) {
    for (auto it = items.begin(); it != items.end(); ++it)
        if (*it == text) {
            items.erase(it);
            return true;
        }
    return false;
}

// Every input argument's tokens, in name order: a single value cut at blanks, an array's elements
// as they are; NUL values skipped.
std::vector<std::string> methodParams2Vector(const cim::adap::CimPropertyMap& in) {
    std::vector<std::string> tokens;
    for (auto const& argument : in) {
        if (argument.second.isNul())
            continue;
        if (argument.second.isCollection()) {
            for (std::string const& element : argument.second.getValueCollection())
                tokens.push_back(element);
            continue;
        }
        for (std::string const& token : fwk::utl::UtilDtype::tokenize(argument.second.getValue(), " "))
            tokens.push_back(token);
    }
    return tokens;
}

bool strSameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Removes the first option equal to one of the ","-separated alternatives (in any case with
// `noCase`); true when one was found.
bool getTokFromArgs(std::vector<std::string>& options, const std::string& alternatives, bool noCase) {
    std::vector<std::string> const choices = fwk::utl::UtilDtype::tokenize(alternatives, ",");
    for (auto it = options.begin(); it != options.end(); ++it)
        for (std::string const& choice : choices)
            if (*it == choice || (noCase && strSameNoCase(*it, choice))) {
                options.erase(it);
                return true;
            }
    return false;
}

std::string stripEnclosureChars(std::string text, char enclosure) {
    if (!text.empty() && text.front() == enclosure)
        text.erase(0, 1);
    if (!text.empty() && text.back() == enclosure)
        text.pop_back();
    return text;
}

// Runs a dump step: a failure is traced and raised again as CimException code 1.
template <typename Body>
std::string dumpStep(const char* step, Body&& body) {
    try {
        return body();
    } catch (const env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", step, e.toStr().c_str());
        throw CimException(1, e);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", step);
        throw CimException(step, 1, "Unexpected system exception", __LINE__, __FILE__);
    }
}

} // namespace

std::string getHelpText() {
    std::string text;
    for (const char* piece : SUPPORT_HELP_PIECES)
        text += piece;
    return text;
}

fwk::dtype::OID string2Oid(const std::string& text) {
    std::vector<unsigned char> bytes;
    std::string::size_type start = 0;
    while (true) {
        std::string::size_type const end = text.find(':', start);
        std::string const field = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        unsigned int value = 0;
        if (std::sscanf(field.c_str(), "%x", &value) != 1)
            value = 0;
        bytes.push_back(static_cast<unsigned char>(value & 0xFFu));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return fwk::dtype::OID(bytes.data(), static_cast<int>(bytes.size()));
}

QelaSupportServiceProvider::QelaSupportServiceProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, SUPPORT_ROWS) {}

QelaSupportServiceProvider::~QelaSupportServiceProvider() = default;

base::ControllerSas QelaSupportServiceProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return base::controllerSasOf(object, "QelaSupportServiceProvider::populateKeyAttributes", "Controller Object is NULL");
}

CimValue QelaSupportServiceProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                                   const cim::adap::CimPropertyMap& inArgs,
                                                   cim::adap::CimPropertyMap& outArgs) {
    const char* const step = "QelaSupportServiceProvider::executeMethod";
    std::string const lower = cim::adap::toLowerAscii(methodName);
    env::Trace::traceDebugFormat("%s: Received execute request for methodName: %s", step, lower.c_str());
    // Every argument is traced before the name is looked at: one that gives no text (an embedded
    // instance) fails the call whatever it names.
    kit::runStep(step, SUPPORT_METHOD_FAILURE, [&]() {
        env::Trace::traceDebugFormat("%s: Input args = %s", step, vec2Str(methodParams2Vector(inArgs), ' ').c_str());
        return CimValue();
    });
    if (lower != "executesupportmethod")
        env::Trace::traceErrorFormat("%s: invalid/unsupported methodName: %s", step, lower.c_str());
    return SUPPORT_METHOD_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> QelaSupportServiceProvider::methodSignatures() const {
    return SUPPORT_METHOD_RUNNER.signatures();
}

CimValue QelaSupportServiceProvider::executeSupportMethod(kit::MethodCall<cim::adap::CimObjectPath>& call) {
    auto const argument = call.inArgs.find("MethodName");
    if (argument == call.inArgs.end()) {
        env::Trace::traceErrorFormat("%s: null supportMethodName", call.name);
        return kit::returnCode(RETURN_NOT_SUPPORTED);
    }
    std::string const command = argument->second.toStr(false);
    env::Trace::traceDebugFormat("%s: supportMethodName = %s", call.name, command.c_str());
    std::set<std::string> words = str2Set(command);
    std::string answer;
    bool found = false;
    for (const char* word : SUPPORT_COMMANDS) {
        if (words.count(word) == 0)
            continue;
        found = true;
        words.erase(word);
        std::string const name = word;
        if (name == "ping") {
            answer = "\npong";
        } else if (name == "help") {
            answer = getHelpText();
        } else if (name == "dumprepository") {
            std::vector<std::string> options(words.begin(), words.end());
            answer = dumpRepository(options);
            env::Trace::traceDebug(answer, call.name, env::INTERNAL);
        } else {
            env::Trace::traceErrorFormat("%s: Support Method: %s: not implemented yet", call.name, word);
            answer = name + " method not implemented yet";
        }
        break;
    }
    if (!found) {
        env::Trace::traceErrorFormat("%s: invalid/unsupported supportMethodName: %s", call.name, command.c_str());
        return kit::returnCode(RETURN_NOT_SUPPORTED);
    }
    CimValue out;
    out.addValue(answer, cim::adap::STRING);
    call.outArgs.emplace("OutArgs", out);
    return kit::returnCode(RETURN_SUCCESS);
}

std::string QelaSupportServiceProvider::dumpRepository(std::vector<std::string>& options) {
    env::FunctionLogger fl("QelaSupportServiceProvider::dumpRepository");
    return dumpStep(fl.name(), [&]() -> std::string {
        std::string const joined = vec2Str(options, ' ');
        env::Trace::traceDebugFormat("%s: Args = %s", fl.name(), joined.c_str());
        if (joined.find("summary") != std::string::npos)
            return fwk::rep::RepositoryQueryIntf::toStr("summary_only");
        if (joined.find("typemap") != std::string::npos)
            return fwk::rep::RepositoryQueryIntf::toStr("typemap_only");
        if (joined.find("queue") != std::string::npos)
            return fwk::rep::EventDistributor::toStr("");
        if (checkAndRemoveStringFromVector("getobjects", options))
            return getObjects(options);
        if (checkAndRemoveStringFromVector("getinstance", options))
            return getOidInstance(options.empty() ? std::string() : options.front());
        return fwk::rep::RepositoryQueryIntf::toStr("");
    });
}

std::string QelaSupportServiceProvider::getObjects(std::vector<std::string>& options) {
    env::FunctionLogger fl("QelaSupportServiceProvider::getObjects");
    return dumpStep(fl.name(), [&]() -> std::string {
        env::Trace::traceDebugFormat("%s: Args = %s", fl.name(), vec2Str(options, ' ').c_str());
        bool const verbose = getTokFromArgs(options, "-vv", true);
        // No type name names no type: nothing is found.
        std::string const type = options.empty() ? std::string() : stripEnclosureChars(options.front(), '"');
        env::Trace::traceDebugFormat("%s: verbose = %s", fl.name(), verbose ? "true" : "false");
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> objects(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
        std::size_t const count = objects == nullptr ? 0 : objects->size();
        env::Trace::traceDebugFormat("%s: Found %d objects of type %s", fl.name(), static_cast<int>(count), type.c_str());
        std::string text = "Found " + std::to_string(count) + " objects of type " + type + "\n";
        if (objects != nullptr)
            for (fwk::dtype::RepositoryObject* object : *objects) {
                QVK_VERIFY(object != nullptr, fl.name(), "getAllObjectsByType returned NULL object ptr");
                text += object->toStr(verbose ? 0 : -1);
                text += "\n";
            }
        return text;
    });
}

std::string QelaSupportServiceProvider::getOidInstance(const std::string& oidText) {
    env::FunctionLogger fl("QelaSupportServiceProvider::getOidInstance");
    return dumpStep(fl.name(), [&]() -> std::string {
        fwk::dtype::OID const oid = string2Oid(oidText);
        std::string const hex = oid.toStr(true);
        env::Trace::traceDebugFormat("%s: Find instance for oid: %s", fl.name(), hex.c_str());
        fwk::rep::RepositoryReadLock hold;
        fwk::dtype::RepositoryObject* object = fwk::rep::RepositoryQueryIntf::getInstance(oid, true);
        return object != nullptr ? object->toStr(0) : "Object not found: OID: " + hex;
    });
}

} // namespace cim::prov::smi13::dod::diagnostics
