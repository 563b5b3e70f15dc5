// Every extrinsic method the dispatchers' provider tables serve, with each argument shape a client
// may get wrong, through the CIM host on the simulated card with every feature it can show (the
// integrated-RAID stand-in's controllers beside it): a required parameter left out or NULL, a
// required array without elements, an array where one value is due (empty or not), one value
// where an array is due, and a value of a type the parameter cannot be read from. Each is
// answered the way its method answers an invalid parameter, and nothing reaches the card. The
// methods are the ones each provider declares (Provider::methodSignatures), so that a method added
// to a class is covered; a class that answers methods must declare them.

#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimText.h"
#include "cim/prov/MethodArguments.h"
#include "cim/prov/Provider.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/smi13/AllFeaturesCard.h"
#include "tests/cim/smi13/ShapedCard.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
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

// One request of the table: the arguments sent and the answer due.
struct ShapeRow {
    std::string name;
    std::vector<std::string> arguments;
    const char* answer;     // the return code; null: CIM status 4 naming `parameter`
    const char* parameter;
};

// The rows of one method: each parameter wrong in each way its declaration refuses, the others
// given as declared.
std::vector<ShapeRow> shapeRows(const kit::MethodSignature& signature) {
    std::vector<std::string> base;
    for (kit::ParameterRow const& p : signature.arguments.parameters)
        if (p.presence != kit::Presence::OPTIONAL)
            base.push_back(fitting(p));
    kit::ArgumentAnswers const& answers = signature.arguments.answers;
    std::vector<ShapeRow> rows;
    for (kit::ParameterRow const& p : signature.arguments.parameters) {
        auto with = [&](const char* what, std::optional<std::string> sent, const char* answer) {
            std::vector<std::string> arguments;
            for (std::string const& a : base)
                if (a.compare(0, std::string(p.name).size() + 1, std::string(p.name) + ":") != 0)
                    arguments.push_back(a);
            if (sent)
                arguments.push_back(*sent);
            rows.push_back(ShapeRow{std::string(p.name) + ": " + what, arguments, answer, p.name});
        };
        if (p.presence != kit::Presence::OPTIONAL)
            with("missing", std::nullopt, answers.missing);
        if (p.presence == kit::Presence::REQUIRED)
            with("NULL", std::string(p.name) + ":null=", answers.missing);
        if (p.shape == kit::Shape::ONE) {
            with("an array for one value", argument(p, p.type, 2), answers.misshapen);
            with("an empty array for one value", argument(p, p.type, 0), answers.misshapen);
        } else {
            with("one value for an array", argument(p, p.type, -1), answers.misshapen);
            if (p.presence == kit::Presence::REQUIRED)
                with("an array without elements", argument(p, p.type, 0), answers.missing);
        }
        if (std::optional<CimValueType> const wrong = wrongTypeFor(p.type))
            with("a value of the wrong type", argument(p, *wrong, p.shape == kit::Shape::ARRAY ? 1 : -1),
                 answers.misshapen);
    }
    return rows;
}

class MethodArgumentShapesTest : public ::testing::Test {
protected:
    // One card for the whole suite: every request is refused before it is looked at.
    static void SetUpTestSuite() {
        s_Ready = false;
        s_Sandbox = new adaptertest::AdapterSandbox();
        ASSERT_TRUE(cimtest::shapeAllFeaturesCard());
        s_Host = new cimhost::Host(cimtest::linkedProvider());
        ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*s_Host).rc);
        cardtest::addJobsOfEveryKind(*s_Host);
        // The raw command service answers only with its pass-through switched on.
        envtest::writeFile(s_Sandbox->dataDir() + "/providerTraceLog.properties", "DIRECTCMD=true\n");
        for (uint32_t ctrl : {0u, 1u, 2u})
            ASSERT_TRUE(adaptertest::settleControllerEvents(ctrl, 120)) << ctrl;
        s_StandIn = dlopen(QVK_VELTOLIBTJ_PATH, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(nullptr, s_StandIn) << "the integrated-RAID stand-in is loaded by the adapter";
        s_SetStandInHook = reinterpret_cast<void (*)(void (*)(uint8_t, uint8_t))>(dlsym(s_StandIn, "VeltolibTjSetCommandHook"));
        ASSERT_NE(nullptr, s_SetStandInHook);
        adaptertest::SimCard::get().setCommandHook(&adaptertest::countCardCommand);
        s_SetStandInHook(&adaptertest::countStandInCommand);
        s_Ready = !::testing::Test::HasFatalFailure();
    }
    static void TearDownTestSuite() {
        adaptertest::SimCard::get().setCommandHook(nullptr);
        if (s_SetStandInHook != nullptr)
            s_SetStandInHook(nullptr);
        if (s_StandIn != nullptr)
            dlclose(s_StandIn);
        if (s_Host != nullptr)
            s_Host->cleanupAll(true);
        delete s_Host;
        s_Host = nullptr;
        delete s_Sandbox;
        s_Sandbox = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_Ready) << "the card could not be prepared"; }

    // Every method every dispatcher's providers declare, per class they serve.
    static std::vector<DeclaredMethod> declaredMethods() {
        std::vector<DeclaredMethod> methods;
        for (std::string const& nameSpace : {env::INTERNAL_NAMESPACE, env::INTEROP_NAMESPACE}) {
            cim::prov::ProviderFacade* dispatcher =
                cim::prov::ProviderFacade::getDispatcher(CimObjectPath("", nameSpace, "x", {}));
            for (auto const& entry : dispatcher->getProviderMap())
                for (kit::MethodSignature const& signature : entry.second->methodSignatures())
                    methods.push_back({nameSpace + ":" + entry.first, nameSpace + ":" + env::VENDOR_STRING + "_" + entry.first,
                                       &signature});
        }
        return methods;
    }
    // The instance a method of the class is invoked on: the first one of controller 0, else the
    // first listed, else the class alone (the arguments are refused before the target is looked
    // up, so the answer is the same).
    static std::string targetOf(const std::string& classPath) {
        auto const found = s_Targets.find(classPath);
        if (found != s_Targets.end())
            return found->second;
        cimhost::Answer const names = s_Host->enumerateInstanceNames(classPath);
        std::string target = classPath;
        for (std::string const& name : names.items)
            if (name.find("500605B000000000") != std::string::npos) {
                target = name;
                break;
            }
        if (target == classPath && !names.items.empty())
            target = names.items.front();
        return s_Targets[classPath] = target;
    }

    static adaptertest::AdapterSandbox* s_Sandbox;
    static cimhost::Host* s_Host;
    static bool s_Ready;
    static void* s_StandIn;
    static void (*s_SetStandInHook)(void (*)(uint8_t, uint8_t));
    static std::map<std::string, std::string> s_Targets;
};

adaptertest::AdapterSandbox* MethodArgumentShapesTest::s_Sandbox = nullptr;
cimhost::Host* MethodArgumentShapesTest::s_Host = nullptr;
bool MethodArgumentShapesTest::s_Ready = false;
void* MethodArgumentShapesTest::s_StandIn = nullptr;
void (*MethodArgumentShapesTest::s_SetStandInHook)(void (*)(uint8_t, uint8_t)) = nullptr;
std::map<std::string, std::string> MethodArgumentShapesTest::s_Targets;

// The table: for every declared method, each parameter wrong in each way its declaration refuses
// (the others as declared) answers the method's refusal and sends nothing to the card; the
// request of every parameter as declared passes the declaration.
TEST_F(MethodArgumentShapesTest, EveryMisshapenArgumentOfEveryMethodIsRefusedAsItsMethodRefusesAndSendsNothing) {
    std::size_t methods = 0;
    std::size_t refused = 0;
    std::set<std::string> classes;
    for (DeclaredMethod const& method : declaredMethods()) {
        SCOPED_TRACE(method.classKey + " " + method.signature->name);
        ++methods;
        classes.insert(method.classKey);
        cim::adap::CimPropertyMap base;
        for (kit::ParameterRow const& p : method.signature->arguments.parameters)
            if (p.presence != kit::Presence::OPTIONAL)
                base.emplace(p.name, fittingValue(p));
        EXPECT_FALSE(kit::refusedArguments(method.signature->arguments, base, "test").has_value())
            << "the declared arguments themselves are refused";
        std::string const target = targetOf(method.classPath);
        for (ShapeRow const& row : shapeRows(*method.signature)) {
            SCOPED_TRACE(row.name);
            adaptertest::CountedCommands const commands;
            cimhost::Answer const a = s_Host->invokeMethod(target, method.signature->name, row.arguments);
            ++refused;
            if (row.answer != nullptr) {
                EXPECT_EQ(0, a.rc) << a.message;
                EXPECT_EQ(std::string("return = ") + row.answer, a.items.empty() ? std::string() : a.items.front());
                EXPECT_GE(1u, a.items.size()) << "no out-parameter";
            } else {
                EXPECT_EQ(4, a.rc) << a.message;
                EXPECT_NE(std::string::npos, a.message.find(std::string("Invalid parameter \"") + row.parameter + "\""))
                    << a.message;
            }
            EXPECT_EQ(0, commands.sent());
        }
    }
    // The table covers the services of every subsystem that has methods.
    EXPECT_GT(classes.size(), 35u);
    EXPECT_GT(methods, 100u);
    EXPECT_GT(refused, 300u);
}

// The requests a client sent, each answered now as its method answers an invalid parameter, with
// nothing sent to the card: a firmware update whose Target is an array, empty or not, flashes
// nothing (the same call with no Target flashes the image).
TEST_F(MethodArgumentShapesTest, TheMisshapenRequestsOfClientsAreRefusedAndAnEmptyTargetFlashesNothing) {
    auto first = [](const std::string& classPath) {
        std::string const target = targetOf(classPath);
        EXPECT_NE(classPath, target) << "no instance";
        return target;
    };
    std::string const pool = first("root/qvk:QVK_StoragePool");
    std::string const controller = first("root/qvk:QVK_QuorvanHBA");
    std::string const image = envtest::sandboxDir() + "/firmware.rom";
    envtest::writeFile(image, std::string(4096, '\x5A'));
    struct Row {
        const char* name;
        const char* classPath;
        const char* method;
        std::vector<std::string> arguments;
        const char* answer;
    };
    std::vector<Row> const rows = {
        {"a volume without ElementType", "root/qvk:QVK_StorageConfigurationService", "CreateOrModifyElementFromStoragePool",
         {"InPool:ref=" + pool, "Size:uint64=1073741824", "ElementName=scratch"}, "5"},
        {"a drive state as an array", "root/qvk:QVK_DiskDrive", "RequestStateChange", {"RequestedState:uint16[]=2|2"}, "5"},
        {"an alarm state as an array", "root/qvk:QVK_AlarmDevice", "SetAlarmState", {"RequestedAlarmState:uint16[]=1|1"}, "5"},
        {"a record of an array of iterations", "root/qvk:QVK_EventLog", "GetRecord",
         {"IterationIdentifier:string[]=a_1|b_1", "PositionToNext:boolean=true"}, "5"},
        {"a move of an array of iterations", "root/qvk:QVK_EventLog", "PositionAtRecord",
         {"IterationIdentifier:string[]=a_1|b_1", "MoveAbsolute:boolean=true", "RecordNumber:sint64=1"}, "5"},
        {"a cancel of an array of iterations", "root/qvk:QVK_EventLog", "CancelIteration",
         {"IterationIdentifier:string[]=a_1|b_1"}, "5"},
        {"a cancel of a NULL iteration", "root/qvk:QVK_EventLog", "CancelIteration", {"IterationIdentifier:null="}, "5"},
        {"an update to an empty Target array", "root/qvk:QVK_SoftwareInstallationService", "InstallFromURI",
         {"URI=" + image, "InstallOptionsValues:uint16[]=", "Target:ref[]="}, "4"},
        {"an update to a Target array", "root/qvk:QVK_SoftwareInstallationService", "InstallFromURI",
         {"URI=" + image, "InstallOptionsValues:uint16[]=", "Target:ref[]=" + controller}, "4"},
        {"bytes to an empty Target array", "root/qvk:QVK_SoftwareInstallationService", "InstallFromByteStream",
         {"Image:uint8[]=1|2|3", "InstallOptionsValues:uint16[]=", "Target:ref[]="}, "4"},
        // A NULL value of a parameter a method may go without is no value, as a missing one.
        {"a patrol-read mode of a NULL target", "root/qvk:QVK_SpareConfigurationService", "GetPROperationMode",
         {"TargetElement:null="}, "1"},
        {"an element check without a mode", "root/qvk:QVK_SpareConfigurationService", "CheckStorageElement",
         {"TargetElement:ref=" + controller, "CheckType=3", "CheckMode:null="}, "5"},
        {"pool sizes of a NULL element type", "root/qvk:QVK_StoragePool", "GetSupportedSizes", {"ElementType:null="}, "2"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        adaptertest::CountedCommands const commands;
        cimhost::Answer const a = s_Host->invokeMethod(first(row.classPath), row.method, row.arguments);
        ASSERT_EQ(0, a.rc) << a.message;
        EXPECT_EQ((std::vector<std::string>{std::string("return = ") + row.answer}), a.items);
        EXPECT_EQ(0, commands.sent());
    }
    adaptertest::CountedCommands const flash;
    cimhost::Answer const flashed = s_Host->invokeMethod(first("root/qvk:QVK_SoftwareInstallationService"), "InstallFromURI",
                                                         {"URI=" + image, "InstallOptionsValues:uint16[]="});
    EXPECT_EQ(0, flashed.rc) << flashed.message;
    EXPECT_GT(flash.sent(), 0) << "the counted commands include a flash";
}

// A method's target is proved as GetInstance answers its path: a path GetInstance refuses (a key
// its look-up needs left out, a key the class has not, beside its own or alone, a key of another
// value) is refused by every method of the class with the same status, before anything is sent to
// the card (a job's look-up refreshes it from the card, as GetInstance's does); a path GetInstance
// answers is left to the method.
TEST_F(MethodArgumentShapesTest, AMethodOnAPathThatGetInstanceRefusesIsRefusedAlikeAndSendsNothing) {
    std::size_t refused = 0;
    for (DeclaredMethod const& method : declaredMethods()) {
        SCOPED_TRACE(method.classKey + " " + method.signature->name);
        std::string const target = targetOf(method.classPath);
        if (target == method.classPath)
            continue;
        std::vector<std::string> base;
        for (kit::ParameterRow const& p : method.signature->arguments.parameters)
            if (p.presence != kit::Presence::OPTIONAL)
                base.push_back(fitting(p));
        CimObjectPath const path(target);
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
        bool const job = method.classKey.find("job") != std::string::npos;
        for (auto const& [name, variant] : variants) {
            SCOPED_TRACE(name);
            cimhost::Answer const got = s_Host->getInstance(variant.toStr(false));
            if (got.rc == 0)
                continue;
            adaptertest::CountedCommands const commands;
            cimhost::Answer const a = s_Host->invokeMethod(variant.toStr(false), method.signature->name, base);
            ++refused;
            EXPECT_EQ(got.rc, a.rc) << a.message;
            EXPECT_TRUE(a.items.empty()) << a.items.front();
            if (!job) {
                EXPECT_EQ(0, commands.sent());
            }
        }
    }
    EXPECT_GT(refused, 200u);
}

// A class that answers a method it does not have with a return code (rather than the base's CIM
// status 7) serves methods, and declares them, unless it refuses every method whatever it is
// sent.
TEST_F(MethodArgumentShapesTest, EveryClassThatServesMethodsDeclaresThem) {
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
        cim::prov::ProviderFacade* dispatcher =
            cim::prov::ProviderFacade::getDispatcher(CimObjectPath("", nameSpace, "x", {}));
        for (auto const& entry : dispatcher->getProviderMap()) {
            std::string const key = nameSpace + ":" + entry.first;
            std::string const classPath = nameSpace + ":" + env::VENDOR_STRING + "_" + entry.first;
            cimhost::Answer const names = s_Host->enumerateInstanceNames(classPath);
            if (names.items.empty())
                continue;
            cimhost::Answer const a = s_Host->invokeMethod(names.items.front(), "zzNoSuchMethod", {});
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
