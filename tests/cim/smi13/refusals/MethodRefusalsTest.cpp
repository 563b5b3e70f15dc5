// Every extrinsic method the dispatchers' provider tables serve, with the arguments a client may
// get wrong, through the CIM host on the simulated card with every feature it can show (the
// integrated-RAID stand-in's controllers beside it).
//
// The tables (MethodRefusals.h) give, per method, the answer and the trace its own rules give for
// each argument left out, NULL, an array for one value, one value for an array, and so on, with
// the other arguments as a request that reaches that check needs them; nothing that changes the
// card may be sent, and no answer may be the net's (the declaration's answer in place of the
// method's, where its steps tried to change the card with arguments that do not fit). The sweeps
// then send every parameter of every method (Provider::methodSignatures) in every shape and as
// every type a client can send, NULL included, the other arguments as declared and again as the
// tables' requests give them: whatever a method's rules make of them, nothing that changes the
// card is sent (a request that fits the declaration runs under a hold of every change), no answer
// is CIM status 1 unless a table row gives that answer for that parameter and that fault, and no
// answer is the net's (counted where the dispatcher gives it) but where a list in this file names
// the row and says why. Each sweep prints how many requests it sent. A method added to a class is
// met by the sweeps; a class that answers methods must declare them.

#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimText.h"
#include "cim/prov/MethodArguments.h"
#include "cim/prov/Provider.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/Trace.h"
#include "fwk/dvapi/ChangeHold.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/NetAnswers.h"
#include "tests/cim/smi13/AllFeaturesCard.h"
#include "tests/cim/smi13/ShapedCard.h"
#include "tests/cim/smi13/refusals/MethodRefusals.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <functional>
#include <iostream>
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

// The answer as a row writes it: "return code" or "status <n>: <message>".
std::string answerText(const cimhost::Answer& a) {
    if (a.rc != 0)
        return "status " + std::to_string(a.rc) + ": " + a.message;
    std::string const prefix = "return = ";
    for (std::string const& item : a.items)
        if (item.compare(0, prefix.size(), prefix) == 0)
            return item.substr(prefix.size());
    return "(no return value)";
}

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

    // Runs each row: the answer and the traces it gives, nothing sent that changes the card, and the
    // answer the method's own (the net's answers are counted where they are given).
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
            cimtest::CountedNetAnswers const net;
            cimhost::Answer const a = s_Host->invokeMethod(*target, row.method, arguments);
            std::vector<std::string> const lines = envtest::logLines();
            std::string const answer = answerText(a);
            EXPECT_TRUE(answers(answer, row.answer)) << "answered " << answer << ", due " << row.answer;
            for (TraceDue const& due : row.traces)
                EXPECT_TRUE(traced(lines, due)) << "no " << due.level << " line \"" << due.text << "\"";
            EXPECT_EQ(0, changes.sent()) << "sent " << changes.commands();
            EXPECT_EQ(0, net.count()) << "answered by the net, not by the class's own steps: " << net.text();
        }
    }

    // Runs each creation or modification row: the answer and the traces it gives, nothing sent that
    // changes the card, and the answer the class's own.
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
            cimtest::CountedNetAnswers const net;
            cimhost::Answer const a = row.creation ? s_Host->createInstance(*target, properties)
                                                   : s_Host->modifyInstance(*target, properties);
            std::vector<std::string> const lines = envtest::logLines();
            std::string const answer = a.rc == 0 ? std::string("ok") : "status " + std::to_string(a.rc) + ": " + a.message;
            EXPECT_TRUE(answers(answer, row.answer)) << "answered " << answer << ", due " << row.answer;
            for (TraceDue const& due : row.traces)
                EXPECT_TRUE(traced(lines, due)) << "no " << due.level << " line \"" << due.text << "\"";
            EXPECT_EQ(0, changes.sent()) << "sent " << changes.commands();
            EXPECT_EQ(0, net.count()) << "answered by the net, not by the class's own steps: " << net.text();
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

// The host's word of a type, and a text of one value of it.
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
    {cim::adap::CHAR16, "char16", "x"},
    {cim::adap::DATETIME, "datetime", "00000000000000.000000:000"},
    {cim::adap::REF, "ref", "root/qvk:QVK_Thing.Key=\"1\""},
    {cim::adap::INSTANCE, "instance", "root/qvk:QVK_Thing.Key=\"1\""},
    {kit::ANY_TYPE, "string", "x"},
};
const TypeWord& wordOf(CimValueType type) {
    for (TypeWord const& w : TYPE_WORDS)
        if (w.type == type)
            return w;
    ADD_FAILURE() << "no host word for type " << static_cast<int>(type);
    return TYPE_WORDS[0];
}
// Every type a client can send a value of: each is sent for every parameter declared otherwise
// (for one declared as any type, each of them).
const std::vector<CimValueType> CLIENT_TYPES = {
    cim::adap::STRING, cim::adap::UINT8,  cim::adap::UINT16,  cim::adap::UINT32, cim::adap::UINT64,
    cim::adap::SINT8,  cim::adap::SINT16, cim::adap::SINT32,  cim::adap::SINT64, cim::adap::REAL32,
    cim::adap::REAL64, cim::adap::BOOLEAN, cim::adap::CHAR16, cim::adap::DATETIME, cim::adap::REF,
    cim::adap::INSTANCE,
};
// One type of each kind, whose values reach a method as texts of their own forms (the widths of
// an integer or a real differ only in their range): for the sweep from the tables' many requests.
const std::vector<CimValueType> ONE_TYPE_OF_EACH_KIND = {
    cim::adap::STRING,  cim::adap::UINT32, cim::adap::SINT32,   cim::adap::REAL64, cim::adap::BOOLEAN,
    cim::adap::CHAR16,  cim::adap::DATETIME, cim::adap::REF,    cim::adap::INSTANCE,
};

// A host argument named `name`: `elements` copies of `text` as an array of `word` (-1: one value).
std::string hostArgument(const std::string& name, const std::string& word, const std::string& text, int elements) {
    if (elements < 0)
        return name + ":" + word + "=" + text;
    std::string values;
    for (int i = 0; i < elements; ++i)
        values += std::string(i == 0 ? "" : "|") + text;
    return name + ":" + word + "[]=" + values;
}
// A host argument for `row`: a sample of `type` in `elements` values (-1: one value).
std::string argument(const kit::ParameterRow& row, CimValueType type, int elements) {
    TypeWord const& w = wordOf(type);
    return hostArgument(row.name, w.word, w.sample, elements);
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

// What a host argument ("name=text", "name:word=text", "name:word[]=v1|v2") gives its parameter:
// the type word, whether it is an array, and the text of its (first) value; nothing for NULL.
struct Given {
    std::string name;
    std::string word;
    bool array;
    std::string text;
};
std::optional<Given> givenOf(const std::string& argument) {
    std::size_t const equals = argument.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    std::string const left = argument.substr(0, equals);
    std::size_t const colon = left.find(':');
    Given given{left.substr(0, colon), colon == std::string::npos ? "string" : left.substr(colon + 1), false,
                argument.substr(equals + 1)};
    if (given.word.size() > 2 && given.word.compare(given.word.size() - 2, 2, "[]") == 0) {
        given.word.resize(given.word.size() - 2);
        given.array = true;
        given.text = given.text.substr(0, given.text.find('|'));
    }
    if (given.word == "null")
        return std::nullopt;
    return given;
}
// Whether the host can write `text` as a value of `type` (a reference or an embedded instance: a
// path; a text: any but one holding the array mark; a number: digits).
bool writableAs(const std::string& text, CimValueType type) {
    if (type == cim::adap::REF || type == cim::adap::INSTANCE)
        return text.find(':') != std::string::npos && text.find('=') != std::string::npos;
    if (type == cim::adap::STRING)
        return text.find('|') == std::string::npos;
    if (type == cim::adap::BOOLEAN)
        return text == "true" || text == "false";
    if (type == cim::adap::CHAR16)
        return text.size() == 1;
    if (type == cim::adap::DATETIME)
        return text.size() == 25 && (text[21] == '+' || text[21] == '-' || text[21] == ':');
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // An integer within the range of its width (the text is at most 19 digits: no overflow).
    unsigned long long const value = std::stoull(text);
    struct Largest {
        CimValueType type;
        unsigned long long largest;
    };
    const Largest largest[] = {
        {cim::adap::UINT8, 255u},         {cim::adap::UINT16, 65535u}, {cim::adap::UINT32, 4294967295u},
        {cim::adap::SINT8, 127u},         {cim::adap::SINT16, 32767u}, {cim::adap::SINT32, 2147483647u},
        {cim::adap::SINT64, 9223372036854775807u},
    };
    for (Largest const& l : largest)
        if (l.type == type)
            return value <= l.largest;
    return true;  // UINT64, and a real: digits alone
}

// One method a dispatcher serves: the class it is invoked on and what it takes.
struct DeclaredMethod {
    std::string classKey;   // "<namespace>:<dispatcher key>"
    std::string classPath;  // "<namespace>:QVK_<key>"
    const kit::MethodSignature* signature;
};

// One request of the sweep: the parameter and the fault it sends (and, for a value of another
// type, the host's word of the type sent), the arguments sent, and whether they fit the
// declaration (a NULL value of a parameter the method may go without, a value of another type the
// parameter is read from): such a request is the method's to answer whole, and the sweep holds
// back every change it would send to the card.
struct ShapeRow {
    std::string parameter;
    std::string fault;
    std::string word;
    std::vector<std::string> arguments;
    bool fits = false;
};

// The rows of one method: each parameter wrong in each way its declaration refuses, the others
// as `given` has them (parameter to host argument; a parameter it leaves out is given a sample of
// its type, or left out where it is optional). A parameter's wrong shapes carry its text in
// `given` (a sample where `given` has none), so that they reach as far into the method's steps as
// that text does; a value of another type is sent as each type a client can send but the declared
// one (every one for a parameter of any type), the parameter's own text where the type can be
// written from it, else that type's sample; NULL is sent for every parameter.
std::vector<ShapeRow> shapeRows(const kit::MethodSignature& signature, const std::map<std::string, std::string>& given,
                                const std::vector<CimValueType>& types = CLIENT_TYPES) {
    std::vector<std::pair<std::string, std::string>> base;
    for (kit::ParameterRow const& p : signature.arguments.parameters) {
        auto const found = given.find(p.name);
        if (found != given.end())
            base.emplace_back(p.name, found->second);
        else if (p.presence != kit::Presence::OPTIONAL)
            base.emplace_back(p.name, fitting(p));
    }
    std::vector<ShapeRow> rows;
    for (kit::ParameterRow const& p : signature.arguments.parameters) {
        auto with = [&](const char* fault, std::string word, std::optional<std::string> sent, bool fits = false) {
            std::vector<std::string> arguments;
            for (auto const& [name, a] : base)
                if (name != p.name)
                    arguments.push_back(a);
            if (sent)
                arguments.push_back(*sent);
            rows.push_back(ShapeRow{p.name, fault, std::move(word), arguments, fits});
        };
        auto const found = given.find(p.name);
        std::optional<Given> own = found != given.end() ? givenOf(found->second) : std::nullopt;
        if (own && own->text.empty())
            own.reset();  // an empty text or array: the samples
        std::string const word = own ? own->word : wordOf(p.type).word;
        std::string const text = own ? own->text : wordOf(p.type).sample;
        if (p.presence != kit::Presence::OPTIONAL)
            with("missing", "", std::nullopt);
        with("NULL", "", std::string(p.name) + ":null=", p.presence != kit::Presence::REQUIRED);
        if (p.shape == kit::Shape::ONE) {
            with("an array for one value", "", hostArgument(p.name, word, text, 2));
            with("an empty array for one value", "", hostArgument(p.name, word, text, 0));
        } else if (p.shape == kit::Shape::ARRAY) {
            with("one value for an array", "", hostArgument(p.name, word, text, -1));
            if (p.presence == kit::Presence::REQUIRED)
                with("an array without elements", "", hostArgument(p.name, word, text, 0));
        }
        for (CimValueType const other : types) {
            if (other == p.type)
                continue;
            TypeWord const& w = wordOf(other);
            std::string const sent = own && writableAs(text, other) ? text : std::string(w.sample);
            // The CIM binding hands an embedded instance over as no value: it fits where NULL does.
            bool const fits = other == cim::adap::INSTANCE ? p.presence != kit::Presence::REQUIRED
                                                           : kit::readableAs(other, p.type);
            with("a value of the wrong type", w.word,
                 hostArgument(p.name, w.word, sent, p.shape == kit::Shape::ARRAY ? 1 : -1), fits);
        }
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

// The class a method is invoked on, in lower case ("qvk_storageconfigurationservice").
std::string classWordOf(const DeclaredMethod& method) {
    return cim::adap::toLowerAscii(method.classPath.substr(method.classPath.rfind(':') + 1));
}
// The declared methods by "<class word> <method>".
std::map<std::string, const kit::MethodSignature*> declaredSignatures() {
    std::map<std::string, const kit::MethodSignature*> signatures;
    for (DeclaredMethod const& method : declaredMethods())
        signatures.emplace(classWordOf(method) + " " + method.signature->name, method.signature);
    return signatures;
}
// The class word of a table row's target: the class of its placeholder, in lower case.
std::string classWordOf(const RefusalRow& row) {
    std::string const target = row.target;
    std::size_t const from = target.find("C:") + 2;
    std::string const classPath = target.substr(from, target.find_first_of("#~}", from) - from);
    return cim::adap::toLowerAscii(classPath.substr(classPath.rfind(':') + 1));
}
std::vector<RefusalRow> allTableRows() {
    std::vector<RefusalRow> rows;
    for (auto const& table : {refusaltest::configurationServiceRefusals, refusaltest::poolAndVolumeRefusals,
                              refusaltest::spareDriveAndJobRefusals, refusaltest::logDiagnosticAndVendorRefusals,
                              refusaltest::controllerAndSoftwareRefusals})
        for (RefusalRow& row : table())
            rows.push_back(std::move(row));
    return rows;
}

// The tables' rows that answer CIM status 1, by "<class word in lower case> <method> <parameter>:
// <fault>": the sweep lets those answers stand for that parameter sent with that fault alone.
std::string shapeKey(const std::string& classWord, const std::string& method, const std::string& parameter,
                     const std::string& fault) {
    return classWord + " " + cim::adap::toLowerAscii(method) + " " + parameter + ": " + fault;
}
std::set<std::string> statusOneAnswersOfTheTables() {
    std::set<std::string> keys;
    for (RefusalRow const& row : allTableRows()) {
        bool const statusOne = std::string(row.answer).compare(0, 8, "status 1") == 0;
        if (row.parameter != nullptr && row.fault != nullptr && statusOne)
            keys.insert(shapeKey(classWordOf(row), row.method, row.parameter, row.fault));
    }
    return keys;
}

// A raw request the sweep stores for the raw command service's InvokeCommand to name, so that the
// method goes on to the card: its command silences the alarm, a change, so that a send is either
// counted as sent or held back by the net (a command that only reads would go unseen).
constexpr char SWEEP_REQUEST[] = "root/qvk:QVK_VexKitCmd";
const std::vector<std::string> SWEEP_REQUEST_PROPERTIES = {"InstanceID=sweep", "CmdType=1", "Cmd=10", "DataSize=8"};
constexpr char SWEEP_REQUEST_PATH[] = "root/qvk:QVK_VexKitCmd.InstanceID=\"sweep\"";

// Texts with which a method's steps go on to the card where a sample of the parameter's type stops
// them at its first check, by "<class word> <method>", beside those the tables give.
struct ReachingText {
    const char* classWord;
    const char* method;
    std::string argument;  // a host argument
};
const std::vector<ReachingText> REACHING_TEXTS = {
    {"qvk_vexkitcommandservice", "invokecommand", std::string("cmd=") + SWEEP_REQUEST_PATH},
    // A change of a volume's name: every pool of controller 0 is full, so a creation stops at its
    // space check, while a rename goes on to the card (held back).
    {"qvk_storageconfigurationservice", "createormodifyelementfromstoragepool", "TheElement:ref={C:root/qvk:QVK_StorageVolume}"},
    {"qvk_storageconfigurationservice", "createormodifyelementfromstoragepool", "ElementName=renamed"},
    {"qvk_storageconfigurationservice", "createormodifyelementfromstoragepool", "ElementType:uint16=2"},
    {"qvk_storageconfigurationservice", "createormodifyelementfromstoragepool", "Size:uint64=1"},
};

// Per "<class word> <method>", the arguments, by parameter, with which a request reaches further
// than with samples: REACHING_TEXTS (placeholders resolved), and the value each table row gives a parameter other than the
// one it is about, in the type and shape its method declares (so that the request still fits),
// placeholders resolved by `resolve` (nothing where a placeholder names nothing).
std::map<std::string, std::map<std::string, std::string>> reachingArguments(
    const std::function<std::optional<std::string>(const std::string&)>& resolve) {
    std::map<std::string, const kit::MethodSignature*> const signatures = declaredSignatures();
    std::map<std::string, std::map<std::string, std::string>> reaching;
    for (ReachingText const& r : REACHING_TEXTS)
        if (std::optional<std::string> const text = resolve(r.argument))
            reaching[std::string(r.classWord) + " " + r.method].emplace(givenOf(r.argument)->name, *text);
    for (RefusalRow const& row : allTableRows()) {
        std::string const key = classWordOf(row) + " " + cim::adap::toLowerAscii(row.method);
        auto const signature = signatures.find(key);
        if (row.parameter == nullptr || signature == signatures.end())
            continue;
        for (std::string const& a : row.arguments) {
            std::optional<Given> const given = givenOf(a);
            if (!given || given->name == row.parameter)
                continue;
            for (kit::ParameterRow const& p : signature->second->arguments.parameters) {
                bool const typeFits = p.type == kit::ANY_TYPE || given->word == wordOf(p.type).word;
                bool const shapeFits = p.shape == kit::Shape::EITHER || given->array == (p.shape == kit::Shape::ARRAY);
                if (given->name != p.name || !typeFits || !shapeFits)
                    continue;
                if (std::optional<std::string> const text = resolve(a))
                    reaching[key].emplace(p.name, *text);
            }
        }
    }
    return reaching;
}

// A net answer a product method may give: the class word, the method, the parameter and the fault
// (as "<fault>" or "a value of the wrong type (<word>)") of the sweep's row that reaches it.
struct NetAnswerDue {
    const char* classWord;
    const char* method;
    const char* parameter;
    const char* fault;
    const char* why;  // why the method's steps sending the change would be an obvious fault
};
// The rows the net answers by design: a method's steps, sent that row, try a change that would be
// an obvious fault to send, each row says why. None: a method's steps answer its arguments as its
// rules say, and the net is only the guard under them.
const std::vector<NetAnswerDue> NET_ANSWERS_DUE = {};

// The rows a sweep met answered by the net, each with the request that met it.
class NetAnswersMet {
public:
    // Notes the request of row `key` (shapeKey, its fault as the lists write it) where the net
    // answered it: a row no list names fails the test.
    void note(const cimtest::CountedNetAnswers& net, const std::string& key, const std::string& request) {
        if (net.count() == 0)
            return;
        m_Met.emplace(key, request);
        bool listed = false;
        for (NetAnswerDue const& due : NET_ANSWERS_DUE)
            listed = listed || key == shapeKey(due.classWord, due.method, due.parameter, due.fault);
        EXPECT_TRUE(listed)
            << "answered by the net, not by the method's own steps (" << net.text() << "): " << request;
    }
    // Fails for each listed row that was not met answered by the net: a list says only what is so.
    void expectEveryListedRowMet() const {
        for (NetAnswerDue const& due : NET_ANSWERS_DUE) {
            std::string const key = shapeKey(due.classWord, due.method, due.parameter, due.fault);
            EXPECT_EQ(1u, m_Met.count(key))
                << "listed, but the net did not answer it (" << due.why << "): take it off the list: " << key;
        }
    }
    // Writes out every row met, for the log of the run.
    void report() const {
        for (auto const& [key, request] : m_Met)
            std::cout << "[ net      ] " << key << ": " << request << "\n";
        std::cout << "[ net      ] " << m_Met.size() << " row(s) of product methods answered by the net\n";
    }

private:
    std::map<std::string, std::string> m_Met;
};

// The host arguments joined by spaces, for a failure's message.
std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (std::string const& a : arguments)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

// What a sweep sent: its requests, those that fit the declaration, and those of them whose steps
// went as far as a change of the card (held back).
struct SweepCounts {
    std::size_t sent = 0;
    std::size_t fitting = 0;
    std::size_t heldBack = 0;
    void report(const char* sweep) const {
        std::cout << "[ sweep    ] " << sweep << ": " << sent << " requests sent, " << fitting
                  << " of them fitting the declaration, " << heldBack << " of those held back at a change of the card\n";
    }
};

// Sends `row` to `method` of `target` (of the class `classWord`): nothing that changes the card
// may be sent (a request that fits the declaration runs under a hold of every change); an answer
// of CIM status 1 must be one `statusOne` holds (shapeKey) where it is given, but for a fitting
// request whose steps reached a change (the held command's failure is its answer); a net answer
// is noted in `met`. Sends nothing where the host cannot write the row's path (a text that is no
// path): there is no such request.
void sendShape(cimhost::Host& host, const std::string& target, const std::string& classWord, const std::string& method,
               const ShapeRow& row, const std::set<std::string>* statusOne, NetAnswersMet& met, SweepCounts& counts) {
    std::string const fault = row.word.empty() ? row.fault : row.fault + " (" + row.word + ")";
    std::string const sentText = joined(row.arguments);
    SCOPED_TRACE(row.parameter + ": " + fault + ", sent " + sentText);
    adaptertest::CountedChanges const changes;
    cimtest::CountedNetAnswers const net;
    cimhost::Answer a;
    unsigned held = 0;
    try {
        std::optional<fwk::dvapi::ChangeHold> hold;
        if (row.fits)
            hold.emplace();
        a = host.invokeMethod(target, method, row.arguments);
        held = hold ? hold->held() : 0;
    } catch (cimhost::InputError&) {
        if (row.word != "ref" && row.word != "instance")
            throw;
        return;
    }
    ++counts.sent;
    counts.fitting += row.fits ? 1 : 0;
    counts.heldBack += held > 0 ? 1 : 0;
    // The value sent for the parameter (the last argument), where one is sent.
    std::optional<Given> const sent =
        row.fault == "missing" || row.arguments.empty() ? std::nullopt : givenOf(row.arguments.back());
    bool const instances = row.word == "instance" && sent && sent->array;
    if (instances) {
        // The CIM binding cannot give an embedded instance's text: an array of them fails the
        // request before the method, whatever the method and the parameter.
        EXPECT_EQ(1, a.rc) << answerText(a);
        EXPECT_EQ("Attempt to get single value on uninitialized CimValue or instance CimValue.", a.message);
    } else if (statusOne != nullptr && a.rc == 1 && held == 0) {
        // One embedded instance reaches the method as no value, and is answered as NULL is; a
        // value whose text is no path (a number, a datetime) as the tables answer such a text.
        std::string const asFault = row.word == "instance" ? std::string("NULL") : row.fault;
        bool const noPath = sent && !writableAs(sent->text, cim::adap::REF);
        EXPECT_TRUE(statusOne->count(shapeKey(classWord, method, row.parameter, asFault)) == 1 ||
                    (noPath && statusOne->count(shapeKey(classWord, method, row.parameter, "a text that is no path")) == 1))
            << "CIM status 1: " << a.message;
    }
    EXPECT_EQ(0, changes.sent()) << "sent " << changes.commands();
    met.note(net, shapeKey(classWord, method, row.parameter, fault),
             target + " " + method + " " + sentText + " -> " + answerText(a));
}

// For every declared method, each parameter in each wrong shape, NULL and as every other type a
// client can send (the others as declared: samples of their types, then again with the texts that
// take the method further, the tables' and REACHING_TEXTS): nothing that changes the card is sent;
// no answer is CIM status 1 but where a table row of that parameter and that fault gives it (or a
// fitting request's steps reached a change, held back); and no answer is the net's
// (the method's steps tried to change the card and the declaration answered in their place) but
// where a list above names the row. The request of every parameter as declared fits the
// declaration. Every net answer met is written out with its row.
TEST_F(MethodRefusalsTest, NoMisshapenArgumentOfAnyMethodChangesTheCardOrFailsInternally) {
    ASSERT_EQ(0, s_Host->createInstance(SWEEP_REQUEST, SWEEP_REQUEST_PROPERTIES).rc);
    struct Removed {
        ~Removed() { s_Host->deleteInstance(SWEEP_REQUEST_PATH); }
    } const removed;
    std::size_t methods = 0;
    SweepCounts counts;
    std::set<std::string> classes;
    std::set<std::string> const statusOne = statusOneAnswersOfTheTables();
    auto const reaching = reachingArguments([](const std::string& text) { return resolved(text); });
    NetAnswersMet met;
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
        std::string const classWord = classWordOf(method);
        std::vector<ShapeRow> rows = shapeRows(*method.signature, {});
        auto const further = reaching.find(classWord + " " + method.signature->name);
        if (further != reaching.end())
            for (ShapeRow& row : shapeRows(*method.signature, further->second))
                rows.push_back(std::move(row));
        std::set<std::vector<std::string>> requests;
        for (ShapeRow const& row : rows) {
            if (!requests.insert(row.arguments).second)
                continue;
            sendShape(*s_Host, invoked, classWord, method.signature->name, row, &statusOne, met, counts);
        }
    }
    met.expectEveryListedRowMet();
    met.report();
    counts.report("every declared method");
    std::size_t const sent = counts.sent;
    // The sweep covers the services of every subsystem that has methods.
    EXPECT_GT(classes.size(), 35u);
    EXPECT_GT(methods, 100u);
    EXPECT_GT(sent, 4500u);
}

// The same shapes from each table row's own request, which takes its method as far as the check
// the row is written for, with one type of each kind: each parameter of the method as the sweep
// above sends it, its text the row's where the row gives one, the row's other arguments as it has
// them. Nothing that changes the card is sent, and no answer is the net's but where a list above
// names the row (the status of an answer is not checked: the row's own fault may be answered with
// CIM status 1).
TEST_F(MethodRefusalsTest, NoMisshapenArgumentOfATablesRequestChangesTheCardOrIsTheNetsAnswer) {
    std::map<std::string, const kit::MethodSignature*> const signatures = declaredSignatures();
    NetAnswersMet met;
    SweepCounts counts;
    std::set<std::string> requests;
    std::size_t rowsMet = 0;
    for (RefusalRow const& tableRow : allTableRows()) {
        std::string const classWord = classWordOf(tableRow);
        auto const signature = signatures.find(classWord + " " + cim::adap::toLowerAscii(tableRow.method));
        if (signature == signatures.end())
            continue;  // a method the class has not
        SCOPED_TRACE(std::string(tableRow.method) + ", from the row " + tableRow.name);
        std::optional<std::string> const target = resolved(tableRow.target);
        ASSERT_TRUE(target.has_value()) << "no instance for " << tableRow.target;
        std::map<std::string, std::string> given;
        for (std::string const& argument : tableRow.arguments) {
            std::optional<std::string> const resolvedArgument = resolved(argument);
            ASSERT_TRUE(resolvedArgument.has_value()) << "no instance for " << argument;
            given[resolvedArgument->substr(0, resolvedArgument->find_first_of(":="))] = *resolvedArgument;
        }
        ++rowsMet;
        for (ShapeRow const& row : shapeRows(*signature->second, given, ONE_TYPE_OF_EACH_KIND))
            if (requests.insert(*target + " " + tableRow.method + " " + joined(row.arguments)).second)
                sendShape(*s_Host, *target, classWord, tableRow.method, row, nullptr, met, counts);
    }
    met.report();
    counts.report("the tables' requests");
    EXPECT_GT(rowsMet, 400u);
    EXPECT_GT(requests.size(), 15000u);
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

