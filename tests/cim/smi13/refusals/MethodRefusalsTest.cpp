// Every extrinsic method the dispatchers' provider tables serve, with the arguments a client may
// get wrong, through the CIM host on the simulated card with every feature it can show (the
// integrated-RAID stand-in's controllers beside it).
//
// The tables (MethodRefusals.h) give, per method, the answer and the trace its own rules give for
// each argument left out, NULL, an array for one value, one value for an array, and so on, with
// the other arguments as a request that reaches that check needs them; nothing that changes the
// card may be sent. The sweep then sends every argument shape each method's declaration refuses
// (Provider::methodSignatures), the other arguments as declared: whatever a method's rules make
// of them, nothing that changes the card is sent and no answer is CIM status 1 unless a table row
// gives that answer for that parameter and that fault. A method added to a class is met by the
// sweep; a class that answers methods must declare them.

#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimText.h"
#include "cim/prov/MethodArguments.h"
#include "cim/prov/Provider.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/Trace.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/smi13/AllFeaturesCard.h"
#include "tests/cim/smi13/ShapedCard.h"
#include "tests/cim/smi13/refusals/MethodRefusals.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace kit = cim::prov::kit;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;
using cim::adap::CimValueType;
using refusaltest::RefusalRow;
using refusaltest::TraceDue;

// ---- The card and the host, one for each test program's run ----

class MethodRefusalsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Ready = false;
        s_Sandbox = new adaptertest::AdapterSandbox();
        ASSERT_TRUE(cimtest::shapeAllFeaturesCard());
        // The raw command service answers only with its pass-through switched on.
        envtest::writeFile(s_Sandbox->dataDir() + "/providerTraceLog.properties", "DIRECTCMD=true\n");
        s_Host = new cimhost::Host(cimtest::linkedProvider());
        ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*s_Host).rc);
        cardtest::addJobsOfEveryKind(*s_Host);
        for (uint32_t ctrl : {0u, 1u, 2u})
            ASSERT_TRUE(adaptertest::settleControllerEvents(ctrl, 120)) << ctrl;
        s_Ready = !::testing::Test::HasFatalFailure();
    }
    static void TearDownTestSuite() {
        if (s_Host != nullptr)
            s_Host->cleanupAll(true);
        delete s_Host;
        s_Host = nullptr;
        delete s_Sandbox;
        s_Sandbox = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_Ready) << "the card could not be prepared"; }

    // The instance paths of a class, as the host lists them (kept for the program's run: the rows
    // change nothing).
    static const std::vector<std::string>& namesOf(const std::string& classPath) {
        auto const found = s_Names.find(classPath);
        if (found != s_Names.end())
            return found->second;
        return s_Names[classPath] = s_Host->enumerateInstanceNames(classPath).items;
    }

    // `text` with its placeholders resolved (MethodRefusals.h); nothing when one names nothing.
    static std::optional<std::string> resolved(const std::string& text) {
        std::string out;
        std::size_t at = 0;
        while (true) {
            std::size_t const open = text.find('{', at);
            if (open == std::string::npos)
                break;
            std::size_t const close = text.find('}', open);
            if (close == std::string::npos)
                break;
            std::string const inner = text.substr(open + 1, close - open - 1);
            std::optional<std::string> value;
            if (inner == "sandbox")
                value = envtest::sandboxDir();
            else if (inner.compare(0, 2, "C:") == 0)
                value = instance(inner.substr(2));
            else {
                out += text.substr(at, close + 1 - at);  // not a placeholder: a path's own braces
                at = close + 1;
                continue;
            }
            if (!value)
                return std::nullopt;
            out += text.substr(at, open - at) + *value;
            at = close + 1;
        }
        return out + text.substr(at);
    }

    // "<class path>", "<class path>#<n>" or "<class path>~<text>".
    static std::optional<std::string> instance(const std::string& selector) {
        std::size_t const hash = selector.find('#');
        std::size_t const tilde = selector.find('~');
        std::string const classPath = selector.substr(0, std::min(hash, tilde));
        std::vector<std::string> const& names = namesOf(classPath);
        auto onController0 = [](const std::string& name) { return name.find("500605B000000000") != std::string::npos; };
        if (tilde != std::string::npos) {
            std::string const wanted = selector.substr(tilde + 1);
            for (std::string const& name : names)
                if (name.find(wanted) != std::string::npos)
                    return name;
            return std::nullopt;
        }
        std::size_t wantedIndex = hash == std::string::npos ? 0 : std::stoul(selector.substr(hash + 1));
        for (std::string const& name : names)
            if (onController0(name) && wantedIndex-- == 0)
                return name;
        if (hash == std::string::npos && !names.empty())
            return names.front();
        return std::nullopt;
    }

    // The answer as a row writes it: "return code" or "status <n>: <message>".
    static std::string answerText(const cimhost::Answer& a) {
        if (a.rc != 0)
            return "status " + std::to_string(a.rc) + ": " + a.message;
        std::string const prefix = "return = ";
        for (std::string const& item : a.items)
            if (item.compare(0, prefix.size(), prefix) == 0)
                return item.substr(prefix.size());
        return "(no return value)";
    }

    // Whether `answer` is what `due` gives.
    static bool answers(const std::string& answer, const std::string& due) {
        if (due.compare(0, 7, "status ") != 0)
            return answer == due;
        std::size_t const colon = due.find(':');
        if (colon == std::string::npos)
            return answer.compare(0, due.size() + 1, due + ":") == 0;
        return answer.compare(0, colon + 1, due.substr(0, colon + 1)) == 0 &&
               answer.find(due.substr(colon + 2)) != std::string::npos;
    }

    // Whether one of `lines` is of the level and holds the pieces of `due.text` in order.
    static bool traced(const std::vector<std::string>& lines, const TraceDue& due) {
        std::string level = std::string("[") + due.level;
        level.resize(8, ' ');
        level += "]";
        std::vector<std::string> pieces;
        std::string const text = due.text;
        std::size_t at = 0;
        for (std::size_t mark; (mark = text.find("%s", at)) != std::string::npos; at = mark + 2)
            pieces.push_back(text.substr(at, mark - at));
        pieces.push_back(text.substr(at));
        for (std::string const& line : lines) {
            if (line.find(level) == std::string::npos)
                continue;
            std::size_t from = line.find(']');
            bool all = true;
            for (std::string const& piece : pieces) {
                std::size_t const found = line.find(piece, from);
                if (found == std::string::npos) {
                    all = false;
                    break;
                }
                from = found + piece.size();
            }
            if (all)
                return true;
        }
        return false;
    }

    // The traces the tables check are written at DEBUG (the platform read its level at start; the
    // sweeps, which check no trace, run at the default level and so run quicker).
    static void traceAtDebug() { env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL); }

    // Runs each row: the answer and the traces it gives, nothing sent that changes the card.
    static void runRows(const std::vector<RefusalRow>& rows) {
        ASSERT_FALSE(rows.empty());
        traceAtDebug();
        for (RefusalRow const& row : rows) {
            SCOPED_TRACE(std::string(row.method) + ", " + row.name);
            std::optional<std::string> const target = resolved(row.target);
            ASSERT_TRUE(target.has_value()) << "no instance for " << row.target;
            std::vector<std::string> arguments;
            for (std::string const& argument : row.arguments) {
                std::optional<std::string> const resolvedArgument = resolved(argument);
                ASSERT_TRUE(resolvedArgument.has_value()) << "no instance for " << argument;
                arguments.push_back(*resolvedArgument);
            }
            envtest::removeLog();
            adaptertest::CountedChanges const changes;
            cimhost::Answer const a = s_Host->invokeMethod(*target, row.method, arguments);
            std::vector<std::string> const lines = envtest::logLines();
            std::string const answer = answerText(a);
            EXPECT_TRUE(answers(answer, row.answer)) << "answered " << answer << ", due " << row.answer;
            for (TraceDue const& due : row.traces)
                EXPECT_TRUE(traced(lines, due)) << "no " << due.level << " line \"" << due.text << "\"";
            EXPECT_EQ(0, changes.sent()) << "sent " << changes.commands();
        }
    }

    // Runs each creation or modification row: the answer and the traces it gives, nothing sent that
    // changes the card.
    static void runWriteRows(const std::vector<refusaltest::WriteRow>& rows) {
        ASSERT_FALSE(rows.empty());
        traceAtDebug();
        for (refusaltest::WriteRow const& row : rows) {
            SCOPED_TRACE(std::string(row.creation ? "create " : "modify ") + row.target + ", " + row.name);
            std::optional<std::string> const target = resolved(row.target);
            ASSERT_TRUE(target.has_value()) << "no instance for " << row.target;
            std::vector<std::string> properties;
            for (std::string const& property : row.properties) {
                std::optional<std::string> const resolvedProperty = resolved(property);
                ASSERT_TRUE(resolvedProperty.has_value()) << "no instance for " << property;
                properties.push_back(*resolvedProperty);
            }
            envtest::removeLog();
            adaptertest::CountedChanges const changes;
            cimhost::Answer const a = row.creation ? s_Host->createInstance(*target, properties)
                                                   : s_Host->modifyInstance(*target, properties);
            std::vector<std::string> const lines = envtest::logLines();
            std::string const answer = a.rc == 0 ? std::string("ok") : "status " + std::to_string(a.rc) + ": " + a.message;
            EXPECT_TRUE(answers(answer, row.answer)) << "answered " << answer << ", due " << row.answer;
            for (TraceDue const& due : row.traces)
                EXPECT_TRUE(traced(lines, due)) << "no " << due.level << " line \"" << due.text << "\"";
            EXPECT_EQ(0, changes.sent()) << "sent " << changes.commands();
        }
    }

    static adaptertest::AdapterSandbox* s_Sandbox;
    static cimhost::Host* s_Host;
    static bool s_Ready;
    static std::map<std::string, std::vector<std::string>> s_Names;
};

adaptertest::AdapterSandbox* MethodRefusalsTest::s_Sandbox = nullptr;
cimhost::Host* MethodRefusalsTest::s_Host = nullptr;
bool MethodRefusalsTest::s_Ready = false;
std::map<std::string, std::vector<std::string>> MethodRefusalsTest::s_Names;

TEST_F(MethodRefusalsTest, TheConfigurationServicesAnswerAsTheirRulesSay) {
    runRows(refusaltest::configurationServiceRefusals());
}

TEST_F(MethodRefusalsTest, ThePoolAndVolumeClassesAnswerAsTheirRulesSay) {
    runRows(refusaltest::poolAndVolumeRefusals());
}

TEST_F(MethodRefusalsTest, TheSpareDriveAlarmErasureAndJobClassesAnswerAsTheirRulesSay) {
    runRows(refusaltest::spareDriveAndJobRefusals());
}

TEST_F(MethodRefusalsTest, TheLogDiagnosticAndVendorClassesAnswerAsTheirRulesSay) {
    runRows(refusaltest::logDiagnosticAndVendorRefusals());
}

TEST_F(MethodRefusalsTest, TheControllerImportAndSoftwareClassesAnswerAsTheirRulesSay) {
    runRows(refusaltest::controllerAndSoftwareRefusals());
}

TEST_F(MethodRefusalsTest, CreationsAndModificationsAnswerAsTheirRulesSay) {
    runWriteRows(refusaltest::writeRefusals());
}

// ---- The sweep of every declared argument shape ----

// The host's word of a declared type, and a text of one value of it.
struct TypeWord {
    CimValueType type;
    const char* word;
    const char* sample;
};
const TypeWord TYPE_WORDS[] = {
    {cim::adap::STRING, "string", "x"},       {cim::adap::UINT8, "uint8", "1"},
    {cim::adap::UINT16, "uint16", "2"},       {cim::adap::UINT32, "uint32", "2"},
    {cim::adap::UINT64, "uint64", "2"},       {cim::adap::SINT8, "sint8", "1"},
    {cim::adap::SINT16, "sint16", "1"},       {cim::adap::SINT32, "sint32", "1"},
    {cim::adap::SINT64, "sint64", "1"},       {cim::adap::BOOLEAN, "boolean", "true"},
    {cim::adap::REAL32, "real32", "1.5"},     {cim::adap::REAL64, "real64", "1.5"},
    {cim::adap::DATETIME, "datetime", "00000000000000.000000:000"},
    {cim::adap::REF, "ref", "root/qvk:QVK_Thing.Key=\"1\""},
    {kit::ANY_TYPE, "string", "x"},
};
const TypeWord& wordOf(CimValueType type) {
    for (TypeWord const& w : TYPE_WORDS)
        if (w.type == type)
            return w;
    ADD_FAILURE() << "no host word for type " << static_cast<int>(type);
    return TYPE_WORDS[0];
}
// A type whose values a parameter of `declared` cannot be read from (none for ANY_TYPE).
std::optional<CimValueType> wrongTypeFor(CimValueType declared) {
    for (CimValueType candidate : {cim::adap::BOOLEAN, cim::adap::UINT16, cim::adap::REF})
        if (declared != kit::ANY_TYPE && !kit::readableAs(candidate, declared))
            return candidate;
    return std::nullopt;
}

// A host argument for `row`: its own shape and type with `elements` values (-1: one value).
std::string argument(const kit::ParameterRow& row, CimValueType type, int elements) {
    TypeWord const& w = wordOf(type);
    if (elements < 0)
        return std::string(row.name) + ":" + w.word + "=" + w.sample;
    std::string values;
    for (int i = 0; i < elements; ++i)
        values += std::string(i == 0 ? "" : "|") + w.sample;
    return std::string(row.name) + ":" + w.word + "[]=" + values;
}
std::string fitting(const kit::ParameterRow& row) {
    return argument(row, row.type, row.shape == kit::Shape::ARRAY ? 1 : -1);
}
// The same argument as a value, for the in-process check of the base request.
CimValue fittingValue(const kit::ParameterRow& row) {
    TypeWord const& w = wordOf(row.type);
    CimValueType const type = row.type == kit::ANY_TYPE ? cim::adap::STRING : row.type;
    if (row.shape == kit::Shape::ARRAY)
        return CimValue(std::vector<std::string>{w.sample}, type);
    return CimValue(w.sample, type);
}

// One method a dispatcher serves: the class it is invoked on and what it takes.
struct DeclaredMethod {
    std::string classKey;   // "<namespace>:<dispatcher key>"
    std::string classPath;  // "<namespace>:QVK_<key>"
    const kit::MethodSignature* signature;
};

// One request of the sweep: the arguments sent, and the parameter and fault it sends.
struct ShapeRow {
    std::string parameter;
    std::string fault;
    std::vector<std::string> arguments;
};

// The rows of one method: each parameter wrong in each way its declaration refuses, the others
// given as declared.
std::vector<ShapeRow> shapeRows(const kit::MethodSignature& signature) {
    std::vector<std::string> base;
    for (kit::ParameterRow const& p : signature.arguments.parameters)
        if (p.presence != kit::Presence::OPTIONAL)
            base.push_back(fitting(p));
    std::vector<ShapeRow> rows;
    for (kit::ParameterRow const& p : signature.arguments.parameters) {
        auto with = [&](const char* fault, std::optional<std::string> sent) {
            std::vector<std::string> arguments;
            for (std::string const& a : base)
                if (a.compare(0, std::string(p.name).size() + 1, std::string(p.name) + ":") != 0)
                    arguments.push_back(a);
            if (sent)
                arguments.push_back(*sent);
            rows.push_back(ShapeRow{p.name, fault, arguments});
        };
        if (p.presence != kit::Presence::OPTIONAL)
            with("missing", std::nullopt);
        if (p.presence == kit::Presence::REQUIRED)
            with("NULL", std::string(p.name) + ":null=");
        if (p.shape == kit::Shape::ONE) {
            with("an array for one value", argument(p, p.type, 2));
            with("an empty array for one value", argument(p, p.type, 0));
        } else if (p.shape == kit::Shape::ARRAY) {
            with("one value for an array", argument(p, p.type, -1));
            if (p.presence == kit::Presence::REQUIRED)
                with("an array without elements", argument(p, p.type, 0));
        }
        if (std::optional<CimValueType> const wrong = wrongTypeFor(p.type))
            with("a value of the wrong type", argument(p, *wrong, p.shape == kit::Shape::ARRAY ? 1 : -1));
    }
    return rows;
}

// Every method every dispatcher's providers declare, per class they serve.
std::vector<DeclaredMethod> declaredMethods() {
    std::vector<DeclaredMethod> methods;
    for (std::string const& nameSpace : {env::INTERNAL_NAMESPACE, env::INTEROP_NAMESPACE}) {
        cim::prov::ProviderFacade* dispatcher = cim::prov::ProviderFacade::getDispatcher(CimObjectPath("", nameSpace, "x", {}));
        for (auto const& entry : dispatcher->getProviderMap())
            for (kit::MethodSignature const& signature : entry.second->methodSignatures())
                methods.push_back({nameSpace + ":" + entry.first, nameSpace + ":" + env::VENDOR_STRING + "_" + entry.first,
                                   &signature});
    }
    return methods;
}

// The tables' rows that answer CIM status 1, by "<class word in lower case> <method> <parameter>:
// <fault>": the sweep lets those answers stand for that parameter sent with that fault alone.
std::string shapeKey(const std::string& classWord, const std::string& method, const std::string& parameter,
                     const std::string& fault) {
    return classWord + " " + cim::adap::toLowerAscii(method) + " " + parameter + ": " + fault;
}
std::set<std::string> statusOneAnswersOfTheTables() {
    std::set<std::string> keys;
    for (auto const& table : {refusaltest::configurationServiceRefusals, refusaltest::poolAndVolumeRefusals,
                              refusaltest::spareDriveAndJobRefusals, refusaltest::logDiagnosticAndVendorRefusals,
                              refusaltest::controllerAndSoftwareRefusals})
        for (RefusalRow const& row : table()) {
            bool const statusOne = std::string(row.answer).compare(0, 8, "status 1") == 0;
            if (row.parameter == nullptr || row.fault == nullptr || !statusOne)
                continue;
            std::string const target = row.target;
            std::size_t const from = target.find("C:") + 2;
            std::string const classPath = target.substr(from, target.find_first_of("#~}", from) - from);
            std::string const className = classPath.substr(classPath.rfind(':') + 1);
            keys.insert(shapeKey(cim::adap::toLowerAscii(className), row.method, row.parameter, row.fault));
        }
    return keys;
}

// For every declared method, each parameter wrong in each way its declaration refuses (the others
// as declared): nothing that changes the card is sent, and no answer is CIM status 1 but where a
// table row of that parameter and that fault gives it; the request of every parameter as declared
// fits the declaration.
TEST_F(MethodRefusalsTest, NoMisshapenArgumentOfAnyMethodChangesTheCardOrFailsInternally) {
    std::size_t methods = 0;
    std::size_t sent = 0;
    std::set<std::string> classes;
    std::set<std::string> const statusOne = statusOneAnswersOfTheTables();
    for (DeclaredMethod const& method : declaredMethods()) {
        SCOPED_TRACE(method.classKey + " " + method.signature->name);
        ++methods;
        classes.insert(method.classKey);
        cim::adap::CimPropertyMap base;
        for (kit::ParameterRow const& p : method.signature->arguments.parameters)
            if (p.presence != kit::Presence::OPTIONAL)
                base.emplace(p.name, fittingValue(p));
        EXPECT_FALSE(kit::refusalOf(method.signature->arguments, base).has_value())
            << "the declared arguments themselves are refused";
        std::optional<std::string> const target = instance(method.classPath);
        std::string const invoked = target ? *target : method.classPath;
        std::string const classWord = cim::adap::toLowerAscii(method.classPath.substr(method.classPath.rfind(':') + 1));
        for (ShapeRow const& row : shapeRows(*method.signature)) {
            SCOPED_TRACE(row.parameter + ": " + row.fault);
            adaptertest::CountedChanges const changes;
            cimhost::Answer const a = s_Host->invokeMethod(invoked, method.signature->name, row.arguments);
            ++sent;
            if (a.rc == 1) {
                EXPECT_EQ(1u, statusOne.count(shapeKey(classWord, method.signature->name, row.parameter, row.fault)))
                    << "CIM status 1: " << a.message;
            }
            EXPECT_EQ(0, changes.sent()) << "sent " << changes.commands();
        }
    }
    // The sweep covers the services of every subsystem that has methods.
    EXPECT_GT(classes.size(), 35u);
    EXPECT_GT(methods, 100u);
    EXPECT_GT(sent, 300u);
}

// A method's target is proved as GetInstance answers its path: a path GetInstance refuses (a key
// its look-up needs left out, a key the class has not, beside its own or alone, a key of another
// value) is refused by every method of the class with the same status, before anything that
// changes the card is sent; a path GetInstance answers is left to the method.
TEST_F(MethodRefusalsTest, AMethodOnAPathThatGetInstanceRefusesIsRefusedAlikeAndChangesNothing) {
    std::size_t refused = 0;
    for (DeclaredMethod const& method : declaredMethods()) {
        SCOPED_TRACE(method.classKey + " " + method.signature->name);
        std::optional<std::string> const target = instance(method.classPath);
        if (!target)
            continue;
        std::vector<std::string> base;
        for (kit::ParameterRow const& p : method.signature->arguments.parameters)
            if (p.presence != kit::Presence::OPTIONAL)
                base.push_back(fitting(p));
        CimObjectPath const path(*target);
        std::vector<std::pair<std::string, CimObjectPath>> variants;
        for (auto const& key : path.keyMap()) {
            CimObjectPath less(path.host(), path.nameSpace(), path.className(), {});
            for (auto const& other : path.keyMap())
                if (other.first != key.first)
                    less.setKey(other.first, other.second);
            variants.emplace_back("without " + key.first, less);
        }
        CimObjectPath extra(path);
        extra.setKey("Extra", CimValue("hello", cim::adap::STRING));
        variants.emplace_back("with a key the class has not", extra);
        variants.emplace_back("with only a key the class has not",
                              CimObjectPath(path.host(), path.nameSpace(), path.className(),
                                            {{"Extra", CimValue("hello", cim::adap::STRING)}}));
        CimObjectPath other(path);
        auto const last = std::prev(path.keyMap().end());
        other.setKey(last->first, CimValue(last->second.getValue() + "Z", cim::adap::STRING));
        variants.emplace_back("with another " + last->first, other);
        for (auto const& [name, variant] : variants) {
            SCOPED_TRACE(name);
            cimhost::Answer const got = s_Host->getInstance(variant.toStr(false));
            if (got.rc == 0)
                continue;
            adaptertest::CountedChanges const changes;
            cimhost::Answer const a = s_Host->invokeMethod(variant.toStr(false), method.signature->name, base);
            ++refused;
            EXPECT_EQ(got.rc, a.rc) << a.message;
            EXPECT_TRUE(a.items.empty()) << a.items.front();
            EXPECT_EQ(0, changes.sent()) << "sent " << changes.commands();
        }
    }
    EXPECT_GT(refused, 200u);
}

// A class that answers a method it does not have with a return code (rather than the base's CIM
// status 7) serves methods, and declares them, unless it refuses every method whatever it is
// sent.
TEST_F(MethodRefusalsTest, EveryClassThatServesMethodsDeclaresThem) {
    struct Refusing {
        const char* key;
        const char* reason;
    };
    const Refusing refusingEveryMethod[] = {
        {"root/qvk:diskdefaultdiagnosticjob", "a drive diagnostic job offers no state change"},
        {"root/qvk:diskdefaultdiagnosticlog", "the diagnostic logs are read through their records only"},
        {"root/qvk:selfcheckdiagnosticlog", "the diagnostic logs are read through their records only"},
    };
    std::set<std::string> declaring;
    for (DeclaredMethod const& method : declaredMethods())
        declaring.insert(method.classKey);
    std::size_t serving = 0;
    for (std::string const& nameSpace : {env::INTERNAL_NAMESPACE, env::INTEROP_NAMESPACE}) {
        cim::prov::ProviderFacade* dispatcher = cim::prov::ProviderFacade::getDispatcher(CimObjectPath("", nameSpace, "x", {}));
        for (auto const& entry : dispatcher->getProviderMap()) {
            std::string const key = nameSpace + ":" + entry.first;
            std::string const classPath = nameSpace + ":" + env::VENDOR_STRING + "_" + entry.first;
            std::vector<std::string> const& names = namesOf(classPath);
            if (names.empty())
                continue;
            cimhost::Answer const a = s_Host->invokeMethod(names.front(), "zzNoSuchMethod", {});
            if (a.rc != 0 || a.items.empty() || a.items.front() == "return = ")
                continue;
            SCOPED_TRACE(key + " answers " + a.items.front());
            ++serving;
            bool refuses = false;
            for (Refusing const& r : refusingEveryMethod)
                refuses = refuses || key == r.key;
            EXPECT_TRUE(refuses || declaring.count(key) == 1) << "serves methods it does not declare";
        }
    }
    EXPECT_GT(serving, 35u);
}

} // namespace
