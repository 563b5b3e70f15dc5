// The request router: namespace lookup, single-provider and method routing, association merging
// in creation order, the association provider list, flags and critical sections.

#include "cardlib/records/LibCommands.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimInstances.h"
#include "cim/prov/Provider.h"
#include "cim/prov/ProviderFacade.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/adap/VexKitFacade.h"
#include "tests/cim/CimTestSupport.h"
#include "tests/cim/NetAnswers.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using cim::adap::CimException;
using cim::adap::CimInstance;
using cim::adap::CimInstanceNames;
using cim::adap::CimInstances;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using cim::prov::Provider;
using cim::prov::ProviderFacade;

// Drives a dispatcher filled with small hand-made providers and checks what each request answers,
// which providers ran and how many card commands got through. The routing tests share one order:
// add or alias providers, call finish(), then send requests. The providers leave their traces in a
// shared call list, in counters and in out-parameters, which the tests read back. cimFailure folds
// the outcome of a request into one text, so that a success, a CIM failure and any other exception
// can be compared in a single check. The command count and the dispatcher's flags are static
// state, so the tests that use them reset them themselves.
template <typename Body>
std::string cimFailure(Body&& body) {
    try {
        body();
    } catch (CimException& e) {
        // All three parts are written even when empty, so a failure without extra text ends in a
        // bar: status 4 with "bad argument" gives "4|bad argument|".
        return std::to_string(e.getErrorCode()) + "|" + e.getErrorString() + "|" + e.getExtra();
    } catch (...) {
        // No expected text in these tests equals this one, so an exception of another kind fails
        // the comparison instead of leaving the test body.
        return "not a CimException";
    }
    // Empty means that the body returned. A CIM failure cannot be mistaken for it, since its text
    // holds two bars at least.
    return "";
}

// An association provider that answers one instance (or path) per call, labelled with its tag,
// and counts the calls. Subclasses get distinct run-time type names.
class TaggedAssociation : public Provider {
public:
    // `calls` is borrowed and may be shared: one vector handed to several providers is what
    // records the order they were asked in. It must outlive the requests, but not the provider,
    // whose destructor does not touch it.
    TaggedAssociation(ProviderFacade* d, std::string tag, std::vector<std::string>* calls)
        : Provider(d), m_Tag(std::move(tag)), m_Calls(calls) {}
    std::string getCreationClassName() override { return ""; }
    // Puts the provider among those getAssociationProviders() lists. MethodProvider does not
    // override this and is absent from the three that the creation order test counts.
    bool isAssociationProvider() const override { return true; }
    // Receives the source object first, whereas the dispatcher's own References takes the
    // association path first and the source second. The "Of" key made by answer() shows whether
    // the right one arrived.
    std::unique_ptr<CimInstances> References(const CimObjectPath& object, const CimObjectPath&,
                                             std::string) override {
        return answer(object);
    }
    std::unique_ptr<CimInstances> Associators(const CimObjectPath& object, const CimObjectPath&,
                                              const std::string&, std::string, std::string) override {
        return answer(object);
    }
    std::unique_ptr<CimInstanceNames> AssociatorNames(const CimObjectPath&, const CimObjectPath& assoc,
                                                      const std::string&, std::string,
                                                      std::string) override {
        m_Calls->push_back(m_Tag);
        if (m_Tag == "null")
            return nullptr;
        auto names = std::make_unique<CimInstanceNames>();
        names->push_back(new CimObjectPath("QVK_" + m_Tag));
        (void)assoc;
        return names;
    }
    std::unique_ptr<CimInstanceNames> ReferenceNames(const CimObjectPath&, const CimObjectPath&,
                                                     std::string) override {
        m_Calls->push_back(m_Tag);
        // The call is noted before the throw. The exception is a QelaException with code 3, not a
        // CimException, so a test that sees a CIM status here sees the dispatcher's conversion of
        // it.
        if (m_Tag == "fail")
            throw QVK_EXCEPTION("TaggedAssociation", 3, "association failed");
        auto names = std::make_unique<CimInstanceNames>();
        names->push_back(new CimObjectPath("QVK_" + m_Tag));
        return names;
    }

private:
    // Shared by References and Associators, so both note the call and label their result alike.
    std::unique_ptr<CimInstances> answer(const CimObjectPath& object) {
        m_Calls->push_back(m_Tag);
        auto result = std::make_unique<CimInstances>();
        // The path carries the provider's tag and the class it was asked about: tag "zebra" asked
        // for QVK_Pool gives QVK_zebra.Of="QVK_Pool". One look at the result tells who answered
        // and for which source.
        result->push_back(new CimInstance(CimObjectPath("QVK_" + m_Tag + "." + "Of=\"" +
                                                        object.getClassName() + "\"")));
        return result;
    }
    std::string m_Tag;
    std::vector<std::string>* m_Calls;
};
// Type names that sort against creation order: "Zebra" is created first, "Aardvark" second.
struct ZebraAssociation : TaggedAssociation { using TaggedAssociation::TaggedAssociation; };
struct AardvarkAssociation : TaggedAssociation { using TaggedAssociation::TaggedAssociation; };
// Falls between the other two alphabetically, so the creation order zebra, default, aardvark is
// the reverse of the alphabetical order of the three types.
struct MiddleAssociation : TaggedAssociation { using TaggedAssociation::TaggedAssociation; };

// A provider with a method, whose behaviour the test chooses.
class MethodProvider : public Provider {
public:
    explicit MethodProvider(ProviderFacade* d) : Provider(d) {}
    std::string getCreationClassName() override { return "QVK_Service"; }
    std::unique_ptr<CimInstance> getInstance(const CimObjectPath& path) override {
        ++gets;
        // Null says that the object does not exist. The dispatcher then fails a method call with
        // status 6 and executeMethod is not entered.
        if (!exists)
            return nullptr;
        return std::make_unique<CimInstance>(path);
    }
    // The declaration the dispatcher holds arguments against. It lists "start" alone, so a call of
    // "other" reaches the method with no declaration to answer in its place.
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override {
        return cim::prov::kit::rows(SIGNATURES);
    }
    // The order of the steps carries the tests: count the run, set Echo, send an early command if
    // asked, raise the chosen failure, apply the method's own rule for a missing argument, send a
    // command, read Arg, send another. Moving a step changes which answer the rows of the argument
    // test should see.
    CimValue executeMethod(const CimObjectPath&, const std::string& name, const CimPropertyMap& in,
                           CimPropertyMap& out) override {
        ++runs;
        // Set before anything can fail, so its absence afterwards means that the out-parameters
        // were dropped, not that the method stopped too early to write them.
        out["Echo"] = CimValue("before the failure", cim::adap::STRING);
        // Sends ahead of the chosen failure, to show that a change held back decides the answer
        // even when the method throws afterwards.
        if (failsAfterTheFirstCommand && sendsFirst != nullptr)
            sent.push_back(send(*sendsFirst));
        // The dispatcher turns this kind of exception into the return code "4" of type UINT32. The
        // code 77 and the message do not reach the caller.
        if (failWith == 1)
            throw QVK_EXCEPTION("method", 77, "controller said no");
        if (failWith == 2)
            throw CimException("method", 4, "bad argument", __LINE__, __FILE__);
        // The dispatcher also uses status 1 for an exception it does not know, so the message is
        // what shows that the method's own failure came through unchanged.
        if (failWith == 3)
            throw CimException("method", 1, "Attempt to read what is not there", __LINE__, __FILE__);
        // An int belongs to no exception class, so it can be caught only by a catch-all; the
        // caller gets "1|Unexpected system exception|".
        if (failWith == 4)
            throw 42;
        // Its own rule for a missing argument.
        if (in.count("Arg") == 0)
            return CimValue("9", cim::adap::UINT32);
        // Goes out before Arg is read, so with an array the command is already decided when
        // getValue() throws two statements later.
        if (sendsFirst != nullptr && !failsAfterTheFirstCommand)
            sent.push_back(send(*sendsFirst));
        // Reads Arg as one value (an array fails as CimValue refuses it).
        out["Echo"] = CimValue(in.at("Arg").getValue(), cim::adap::STRING);
        // Reached only once Arg has been read. An empty UINT16 passes that read, so for such a
        // value this is the first command that meets the declaration.
        if (sendsAfter != nullptr)
            sent.push_back(send(*sendsAfter));
        // Returns the method's name as the value, so "start" means that the method ran to its end
        // and cannot be confused with the codes "4", "5" and "9".
        return CimValue(name, cim::adap::UINT32);
    }
    // Sends one packet of `command` through the card funnel to a library that counts it.
    static uint32_t send(const std::pair<uint8_t, uint8_t>& command) {
        _VK_LIB_CMD_PARAM_T packet{};
        packet.cmdType = command.first;
        packet.cmd = command.second;
        // The call must go through callLibrary rather than straight to countingLibrary: a change
        // is held back on that way, and the count then stays where it was.
        return vxk::adap::VexKitFacade::callLibrary(&countingLibrary, packet, "MethodProvider::send");
    }
    static uint32_t countingLibrary(_VK_LIB_CMD_PARAM_T*) {
        ++s_Received;
        return 0;
    }
    // Static because countingLibrary is passed as a plain function and has no object to count in.
    // It therefore carries over between rows and tests and has to be set to 0 before each measured
    // request.
    static inline int s_Received = 0;
    // Both pointers are borrowed from the test, and null means that nothing is sent. The pair
    // holds the command type first and the command second.
    const std::pair<uint8_t, uint8_t>* sendsFirst = nullptr;
    const std::pair<uint8_t, uint8_t>* sendsAfter = nullptr;
    std::vector<uint32_t> sent;
    // Null on purpose, as in instanceNames: the dispatcher has to replace it with an empty
    // collection when the class has a provider.
    std::unique_ptr<CimInstances> enumerateInstances(const CimObjectPath&) override { return nullptr; }
    std::unique_ptr<CimInstanceNames> instanceNames(const CimObjectPath&) override { return nullptr; }
    bool exists = true;
    // 0 lets the method go on, 1 throws a QelaException, 2 a CIM failure with status 4, 3 one with
    // status 1, and 4 an int.
    int failWith = 0;
    bool failsAfterTheFirstCommand = false;  // sendsFirst goes before failWith's failure
    int runs = 0;
    int gets = 0;

    // "start" takes one text, without which it answers "5".
    static constexpr cim::prov::kit::ParameterRow START_ARGUMENTS[] = {
        {"Arg", cim::adap::STRING, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::REQUIRED}};
    static inline const cim::prov::kit::MethodSignature SIGNATURES[] = {
        {"start", cim::prov::kit::arguments(START_ARGUMENTS, cim::prov::kit::answering("5"))}};
};

class ProviderFacadeTest : public cimtest::CimRepositoryTest {};

// One leading slash is taken off before the look-up and case is ignored. "//root/qvk" therefore
// becomes "/root/qvk", which is not registered, and the failure names that shortened text as its
// extra part.
TEST_F(ProviderFacadeTest, NamespaceLookupNormalisesAndFailsWithCode1) {
    struct Case {
        const char* name;
        const char* nameSpace;
        bool found;
        std::string extra;
    } const cases[] = {
        {"as registered", "root/qvk", true, ""},
        {"upper case", "ROOT/QVK", true, ""},
        {"one leading slash", "/root/qvk", true, ""},
        {"two leading slashes", "//root/qvk", false, "/root/qvk"},
        {"empty", "", false, ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        CimObjectPath const path("", c.nameSpace, "QVK_X", {});
        if (c.found)
            EXPECT_EQ(ProviderFacade::getDispatcher(path), m_Dispatcher);
        else
            EXPECT_EQ(cimFailure([&] { ProviderFacade::getDispatcher(path); }),
                      "1|Dispatcher not found: |" + c.extra);
        // The registered spelling of a namespace the look-up finds; any other stays as given.
        EXPECT_EQ(c.found ? std::string("root/qvk") : std::string(c.nameSpace),
                  ProviderFacade::registeredNameSpace(c.nameSpace));
    }
}

// Nothing is added before finish(), so no class has a provider. Collections then come back as
// null, unlike those of a provider that answers null itself, which become empty.
TEST_F(ProviderFacadeTest, UnmappedClassesGiveEmptyAnswers) {
    m_Dispatcher->finish();
    CimObjectPath const path("", "root/qvk", "QVK_Unknown", {});
    CimInstance const instance(path);
    CimPropertyMap out;
    EXPECT_EQ(m_Dispatcher->getInstance(path), nullptr);
    EXPECT_EQ(m_Dispatcher->enumerateInstances(path), nullptr);
    EXPECT_EQ(m_Dispatcher->instanceNames(path), nullptr);
    EXPECT_EQ(m_Dispatcher->createInstance(path, instance), nullptr);
    EXPECT_EQ(m_Dispatcher->updateInstance(path, instance), nullptr);
    EXPECT_NO_THROW(m_Dispatcher->deleteInstance(path));
    EXPECT_EQ(m_Dispatcher->activateFilter(path, "f"), 0u);
    EXPECT_EQ(m_Dispatcher->deActivateFilter(path, "f"), 0u);
    // A method of a class without provider fails: a NUL answer with success would report a
    // failure as success.
    try {
        // The failure on the next line is needed because a normal return would skip the catch
        // block, and the test would pass without having checked anything.
        m_Dispatcher->executeMethod(path, "m", {}, out);
        ADD_FAILURE() << "a method of a class without provider succeeded";
    } catch (cim::adap::CimException& e) {
        EXPECT_EQ(e.getErrorCode(), cim::adap::CIM_STATUS_NOT_SUPPORTED);
        EXPECT_EQ(e.getErrorString(), "No provider serves the methods of class QVK_Unknown");
    }
    EXPECT_EQ(m_Dispatcher->isIndicationToBeGenerated("QVK_DiskDrive", 0), 0u);
}

TEST_F(ProviderFacadeTest, NullCollectionsBecomeEmptyAndMethodsProveTheirTarget) {
    // The dispatcher owns the provider; add() returns a borrowed pointer to the object just made,
    // so the cast to its concrete type is exact. The test uses it to change the behaviour between
    // requests.
    auto* provider = static_cast<MethodProvider*>(
        m_Dispatcher->add(std::make_unique<MethodProvider>(m_Dispatcher), {"service"}));
    m_Dispatcher->finish();
    CimObjectPath const path("", "root/qvk", "QVK_Service", {{"Name", CimValue("s", cim::adap::STRING)}});
    auto instances = m_Dispatcher->enumerateInstances(path);
    ASSERT_NE(instances, nullptr);
    EXPECT_EQ(instances->size(), 0u);
    auto names = m_Dispatcher->instanceNames(path);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->size(), 0u);

    CimPropertyMap out;
    CimValue result = m_Dispatcher->executeMethod(path, "start", {{"Arg", CimValue("a", cim::adap::STRING)}}, out);
    EXPECT_EQ(result.getValue(), "start");
    EXPECT_EQ(out.at("Echo").getValue(), "a");

    provider->failWith = 1;
    result = m_Dispatcher->executeMethod(path, "start", {{"Arg", CimValue("a", cim::adap::STRING)}}, out);
    EXPECT_EQ(result.getType(), cim::adap::UINT32);
    EXPECT_EQ(result.getValue(), "4");

    CimPropertyMap const arg{{"Arg", CimValue("a", cim::adap::STRING)}};
    provider->failWith = 2;
    EXPECT_EQ(cimFailure([&] { m_Dispatcher->executeMethod(path, "start", arg, out); }), "4|bad argument|");

    // failWith is still 2 here, so had the method run, the answer would be "4|bad argument|".
    // Status 6 together with an unchanged run count shows that the target is looked up first.
    provider->exists = false;
    int const runs = provider->runs;
    EXPECT_EQ(cimFailure([&] { m_Dispatcher->executeMethod(path, "start", arg, out); }),
              "6|ServicePath Instance was not found|");
    EXPECT_EQ(provider->runs, runs);
}

// A method's arguments that do not fit its declaration reach the method once its target is
// proved, and the method's own answer stands, whatever it is (its own code, the "4" of a value it
// reads in a shape it has not, a CIM failure of any status and its message); the declaration
// answers ("5" here) only where the method's steps try to change the card, which they then do
// not, and whatever the method answers after that; commands that only read go.
TEST_F(ProviderFacadeTest, TheMethodsOwnRulesAnswerArgumentsFirstAndTheDeclarationOnlyCatchesAChange) {
    auto* provider = static_cast<MethodProvider*>(
        m_Dispatcher->add(std::make_unique<MethodProvider>(m_Dispatcher), {"service"}));
    m_Dispatcher->finish();
    CimObjectPath const path("", "root/qvk", "QVK_Service", {{"Name", CimValue("s", cim::adap::STRING)}});
    CimValue const one("a", cim::adap::STRING);
    CimValue const array(std::vector<std::string>{"a", "b"}, cim::adap::STRING);
    std::pair<uint8_t, uint8_t> const change{VK_LD_CMD_TYPE, VK_LD_DELETE};
    // Has the same command type as `change`, so the rows can differ only if the command itself,
    // and not its type alone, decides what is held back.
    std::pair<uint8_t, uint8_t> const read{VK_LD_CMD_TYPE, VK_LD_GET_INFO};
    struct Row {
        const char* name;
        CimPropertyMap in;
        int failWith;
        bool failsLate;          // the first command goes before the failure
        const std::pair<uint8_t, uint8_t>* first;
        const std::pair<uint8_t, uint8_t>* after;
        std::string answer;      // the return code, or "status|message|" of the failure
        int received;            // commands the library received
        bool echoed;             // the method's out-parameter came back (dropped only where the net answers)
    };
    // With an array in Arg and a read first, the library receives 1 command, getValue() throws and
    // the answer is "4". With a change first, it receives 0, the same throw follows, but the
    // answer becomes "5" and Echo is dropped.
    std::vector<Row> const rows = {
        {"fitting arguments go to the card", {{"Arg", one}}, 0, false, &change, &change, "start", 2, true},
        {"a missing argument: the method's own code", {}, 0, false, nullptr, nullptr, "9", 0, true},
        {"NULL, read as one value: the method's catch-all", {{"Arg", CimValue()}}, 0, false, nullptr, nullptr, "4", 0, true},
        {"an array read as one value: the method's catch-all", {{"Arg", array}}, 0, false, nullptr, nullptr, "4", 0, true},
        {"a read before the array is read goes", {{"Arg", array}}, 0, false, &read, nullptr, "4", 1, true},
        {"a change before the array is read is held back", {{"Arg", array}}, 0, false, &change, nullptr, "5", 0, false},
        {"a change after a value of the wrong type is read is held back", {{"Arg", CimValue("", cim::adap::UINT16)}}, 0,
         false, nullptr, &change, "5", 0, false},
        {"the method's status 1 stands, its message with it", {{"Arg", array}}, 3, false, nullptr, nullptr,
         "1|Attempt to read what is not there|", 0, true},
        {"an unexpected exception is the dispatcher's status 1", {{"Arg", array}}, 4, false, nullptr, nullptr,
         "1|Unexpected system exception|", 0, true},
        {"status 1 after a change was held back: the declaration's answer", {{"Arg", array}}, 3, true, &change, nullptr,
         "5", 0, false},
        {"an unexpected exception after a change was held back, alike", {{"Arg", array}}, 4, true, &change, nullptr, "5",
         0, false},
        {"the method's own status stands", {{"Arg", array}}, 2, false, nullptr, nullptr, "4|bad argument|", 0, true},
        {"the method's QelaException stands", {{"Arg", array}}, 1, false, nullptr, nullptr, "4", 0, true},
        {"status 1 with fitting arguments stands", {{"Arg", one}}, 3, false, nullptr, nullptr,
         "1|Attempt to read what is not there|", 0, true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        provider->failWith = row.failWith;
        provider->failsAfterTheFirstCommand = row.failsLate;
        provider->sendsFirst = row.first;
        provider->sendsAfter = row.after;
        MethodProvider::s_Received = 0;
        CimPropertyMap out;
        std::string answer;
        // Made anew for each row because its constructor clears the counts. It goes out of scope
        // with the row, which keeps to the rule of one such object at a time.
        cimtest::CountedNetAnswers const net;
        // `answer` is assigned only when the call returns, so after a failure it stays empty and
        // the next line compares the failure text instead.
        std::string const failure = cimFailure([&] { answer = m_Dispatcher->executeMethod(path, "start", row.in, out).getValue(); });
        EXPECT_EQ(row.answer, failure.empty() ? answer : failure);
        EXPECT_EQ(row.received, MethodProvider::s_Received);
        EXPECT_EQ(row.echoed, out.count("Echo") == 1) ;
        // The rows whose out-parameter is dropped are the net's answers, each counted once, under
        // the class and the method as the request named them.
        EXPECT_EQ(row.echoed ? "" : "qvk_service start (1)", net.text());
    }
    // A method the class does not declare has no net.
    provider->failWith = 3;
    provider->failsAfterTheFirstCommand = false;
    CimPropertyMap out;
    cimtest::CountedNetAnswers const net;
    // "other" is not in SIGNATURES. The array is as unfitting as before, yet the method's own
    // status 1 stands and nothing is counted.
    EXPECT_EQ("1|Attempt to read what is not there|",
              cimFailure([&] { m_Dispatcher->executeMethod(path, "other", {{"Arg", array}}, out); }));
    EXPECT_EQ(0, net.count()) << net.text();
    // Nothing is looked at before the target is proved.
    provider->failWith = 0;
    // If the method ran, reading the array would give "4" with failWith at 0. Status 6 therefore
    // comes from the missing target.
    provider->exists = false;
    int const runs = provider->runs;
    EXPECT_EQ("6|ServicePath Instance was not found|",
              cimFailure([&] { m_Dispatcher->executeMethod(path, "start", {{"Arg", array}}, out); }));
    EXPECT_EQ(runs, provider->runs);
}

// A class that creates and modifies instances from what a client sends: it reads "Name" as one
// text (a CimValue refusal becomes its own CIM status 1, as its rules convert a reader's failure)
// and may send a command first.
class WritingProvider : public MethodProvider {
public:
    using MethodProvider::MethodProvider;
    // Ignores its flag and returns the same rows either way, so one table of expectations serves
    // creation and modification.
    cim::prov::kit::Rows<cim::prov::kit::ParameterRow> writtenProperties(bool) const override {
        return cim::prov::kit::rows(PROPERTIES);
    }
    std::unique_ptr<CimObjectPath> createInstance(const CimObjectPath& path, const CimInstance& instance) override {
        return write(path, instance);
    }
    std::unique_ptr<CimObjectPath> updateInstance(const CimObjectPath& path, const CimInstance& instance) override {
        return write(path, instance);
    }
    // The command goes out before Name is looked at, so a change can be attempted while the
    // property is still missing or unfit. That is the case the declaration has to catch.
    std::unique_ptr<CimObjectPath> write(const CimObjectPath& path, const CimInstance& instance) {
        if (sendsFirst != nullptr)
            sent.push_back(send(*sendsFirst));
        // The declaration calls Name optional, so this refusal can come only from the class. Its
        // wording differs from the "Invalid parameter" texts, which tells the two sources apart.
        if (instance.findProperty("Name") == nullptr)
            throw CimException("write", 4, "Name (required) is NUL", __LINE__, __FILE__);
        try {
            written = instance.findProperty("Name")->getValue();
        } catch (env::QelaException& e) {
            // Keeps the code and text of the read's failure and changes only the exception's type.
            // An array thus gives "1|Attempt to get Collection value as single value|" as long as
            // no change was held back.
            throw CimException("write", e.getErrorCode(), e.getErrorString(), __LINE__, __FILE__);
        }
        return std::make_unique<CimObjectPath>(path);
    }
    std::string written;
    static constexpr cim::prov::kit::ParameterRow PROPERTIES[] = {
        {"Name", cim::adap::STRING, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::OPTIONAL}};
};

// A creation's or modification's properties that do not fit what the class declares reach the
// class's own rules, whose answer stands (a CIM status 1 and its message included); only where
// they try to change the card is the answer CIM status 4 naming the property, and nothing changes.
TEST_F(ProviderFacadeTest, PropertiesThatDoNotFitTheClassAreCaughtOnlyWhereTheyWouldChangeTheCard) {
    auto* provider = static_cast<WritingProvider*>(
        m_Dispatcher->add(std::make_unique<WritingProvider>(m_Dispatcher), {"service"}));
    m_Dispatcher->finish();
    CimObjectPath const path("", "root/qvk", "QVK_Service", {{"Name", CimValue("s", cim::adap::STRING)}});
    std::pair<uint8_t, uint8_t> const change{VK_LD_CMD_TYPE, VK_LD_DELETE};
    // No value leaves the property out of the instance altogether, which findProperty answers with
    // null; it does not send a NULL value.
    auto instanceWith = [&](std::optional<CimValue> name) {
        CimPropertyMap properties;
        if (name)
            properties.emplace("Name", *name);
        return CimInstance(path, properties);
    };
    CimValue const array(std::vector<std::string>{"a", "b"}, cim::adap::STRING);
    struct Row {
        const char* name;
        std::optional<CimValue> sent;
        const std::pair<uint8_t, uint8_t>* first;
        std::string answer;  // "" for success, else "status|message|"
        int received;
        bool net;            // the net's answer, not the class's
    };
    // The same array appears twice: without a command the read's own status 1 stands, and with a
    // change first the answer is status 4 naming Name and the library receives 0 commands.
    std::vector<Row> const rows = {
        {"a fitting name is written", CimValue("n", cim::adap::STRING), &change, "", 1, false},
        {"the class's own refusal stands", std::nullopt, nullptr, "4|Name (required) is NUL|", 0, false},
        {"an array read as one text: the read's own failure", array, nullptr,
         "1|Attempt to get Collection value as single value|", 0, false},
        {"a change before the array is read is held back", array, &change, "4|Invalid parameter \"Name\": is an array|", 0,
         true},
        {"a value of another type read as text changes nothing", CimValue("TRUE", cim::adap::BOOLEAN), &change,
         "4|Invalid parameter \"Name\": is not of type STRING|", 0, true},
    };
    // The word is also the start of the request's name in the count: "modify" calls updateInstance
    // but is counted as "modifyinstance".
    for (auto const& operation : {"create", "modify"}) {
        for (Row const& row : rows) {
            SCOPED_TRACE(std::string(operation) + ": " + row.name);
            provider->sendsFirst = row.first;
            MethodProvider::s_Received = 0;
            CimInstance const instance = instanceWith(row.sent);
            cimtest::CountedNetAnswers const net;
            std::string const failure = cimFailure([&] {
                if (std::string(operation) == "create")
                    m_Dispatcher->createInstance(path, instance);
                else
                    m_Dispatcher->updateInstance(path, instance);
            });
            EXPECT_EQ(row.answer, failure);
            EXPECT_EQ(row.received, MethodProvider::s_Received);
            EXPECT_EQ(row.net ? std::string("qvk_service ") + operation + "instance (1)" : "", net.text());
        }
    }
}

TEST_F(ProviderFacadeTest, AssociationResultsFollowCreationOrder) {
    std::vector<std::string> calls;
    // Created in the order zebra, default (filed under three keys), aardvark; one plain provider.
    m_Dispatcher->add(std::make_unique<ZebraAssociation>(m_Dispatcher, "zebra", &calls), {"zebraassoc"});
    // The returned pointer is needed for the alias below, which files the same object under a
    // further key instead of making a second provider.
    Provider* shared = m_Dispatcher->add(
        std::make_unique<MiddleAssociation>(m_Dispatcher, "default", &calls), {"assoca", "assocb"});
    m_Dispatcher->add(std::make_unique<MethodProvider>(m_Dispatcher), {"service"});
    m_Dispatcher->add(std::make_unique<AardvarkAssociation>(m_Dispatcher, "aardvark", &calls), {"aardvarkassoc"});
    m_Dispatcher->alias("assocc", shared);
    m_Dispatcher->finish();
    // The association providers are filed under five keys: zebraassoc, assoca, assocb, assocc and
    // aardvarkassoc. The list counts objects, so the one with three keys appears once.
    ASSERT_EQ(m_Dispatcher->getAssociationProviders().size(), 3u);

    CimObjectPath const source("", "root/qvk", "QVK_Pool", {});
    // An empty class name asks for every association, so all three providers are called, each
    // once.
    CimObjectPath const anyAssoc("", "root/qvk", "", {});
    auto all = m_Dispatcher->Associators(anyAssoc, source, "", "", "");
    EXPECT_EQ(calls, (std::vector<std::string>{"zebra", "default", "aardvark"}));
    std::vector<std::string> classes;
    for (auto const& slot : *all)
        classes.push_back(slot->getClassName() + "/" + slot->getKey("Of").getValue());
    EXPECT_EQ(classes, (std::vector<std::string>{"QVK_zebra/QVK_Pool", "QVK_default/QVK_Pool",
                                                 "QVK_aardvark/QVK_Pool"}));

    // The providers go on appending to the same vector, so it is emptied before each request whose
    // calls are compared.
    calls.clear();
    // QVK_AssocB matches the key "assocb": the prefix is dropped and case ignored. Only the
    // provider filed there is asked.
    auto named = m_Dispatcher->References(CimObjectPath("", "root/qvk", "QVK_AssocB", {}), source, "");
    EXPECT_EQ(calls, std::vector<std::string>{"default"});
    EXPECT_EQ(named->size(), 1u);

    calls.clear();
    // An association class that no key matches does not give an empty answer; the request goes to
    // all three providers, as with no class at all.
    auto unmapped = m_Dispatcher->AssociatorNames(CimObjectPath("", "root/qvk", "QVK_Nothing", {}),
                                                  source, "", "", "");
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(unmapped->size(), 3u);
}

TEST_F(ProviderFacadeTest, AFailingAssociationProviderFailsTheWholeMerge) {
    std::vector<std::string> calls;
    // Zebra is created first but filed under "z", after "a". It is asked first because creation
    // order counts, so a partial result exists when the second provider throws.
    m_Dispatcher->add(std::make_unique<ZebraAssociation>(m_Dispatcher, "zebra", &calls), {"z"});
    m_Dispatcher->add(std::make_unique<AardvarkAssociation>(m_Dispatcher, "fail", &calls), {"a"});
    m_Dispatcher->finish();
    CimObjectPath const source("", "root/qvk", "QVK_Pool", {});
    // The partly merged result (zebra's path) is freed; ASan reports it otherwise.
    EXPECT_EQ(cimFailure([&] { m_Dispatcher->ReferenceNames(CimObjectPath(), source, ""); }),
              "1|association failed|");
}

TEST_F(ProviderFacadeTest, ANullProviderInTheTableIsRefused) {
    // A dispatcher of its own, so that the refused table does not touch the fixture's. alias()
    // accepts the null, and finish() is what rejects it.
    cimtest::TestDispatcher dispatcher("root/other");
    dispatcher.alias("broken", nullptr);
    EXPECT_EQ(cimFailure([&] { dispatcher.finish(); }), "1|Provider lookup failed|");
}

TEST_F(ProviderFacadeTest, FindDispatcherLooksUpBareClassWords) {
    m_Dispatcher->add(std::make_unique<MethodProvider>(m_Dispatcher), {"service"});
    m_Dispatcher->finish();
    auto other = std::make_unique<cimtest::TestDispatcher>("root/PG_InterOp");
    // Taken before the move below, which leaves `other` empty; the test still needs the address to
    // compare with.
    cimtest::TestDispatcher* interop = other.get();
    ProviderFacade::registerDispatcher(std::move(other));

    // This look-up takes the class word without its prefix, in any case. The full name QVK_Service
    // finds nothing here, although a request for that class would be routed.
    EXPECT_EQ(ProviderFacade::findDispatcher("SERVICE"), m_Dispatcher);
    EXPECT_EQ(ProviderFacade::findDispatcher("QVK_Service"), nullptr);
    EXPECT_EQ(ProviderFacade::getOtherDispatcher(m_Dispatcher), interop);
    EXPECT_EQ(ProviderFacade::getOtherDispatcher(interop), m_Dispatcher);
    // Only the namespace chooses the dispatcher: case is ignored although the registered name is
    // in mixed case, and class X needs no provider.
    EXPECT_EQ(ProviderFacade::getDispatcher(CimObjectPath("", "ROOT/pg_interop", "X", {})), interop);
}

TEST_F(ProviderFacadeTest, ARequestTakesTheRoadFromNamespaceToRepositoryObjects) {
    m_Dispatcher->add(std::make_unique<cimtest::ComponentProvider>(m_Dispatcher), {"component"});
    m_Dispatcher->finish();
    createComponent("C1", 5);
    // Written as a client may send it, with a leading slash and in upper case; the same path
    // object is used to find the dispatcher and then to ask it.
    CimObjectPath const request("/ROOT/QVK:QVK_Component");
    auto instances = ProviderFacade::getDispatcher(request)->enumerateInstances(request);
    ASSERT_EQ(instances->size(), 1u);
    EXPECT_EQ((*instances->begin())->getKey("DeviceID").getValue(), "C1");
    // The class has a provider but no stored object matches the key, which fails with status 6. A
    // class without a provider answers null instead.
    CimObjectPath const missing("root/qvk:QVK_Component.DeviceID=\"NONE\"");
    EXPECT_EQ(cimFailure([&] { m_Dispatcher->getInstance(missing); }),
              "6|Object Path could not be resolved|");
}

// Works on static flags without a fixture, so each change is undone within the test; a flag left
// set would carry over into the tests that run after it.
TEST(ProviderFacadeFlagsTest, CriticalSectionsAndIndicationsFlag) {
    EXPECT_TRUE(ProviderFacade::shouldUnload());
    {
        // Holds unloading off for the length of the block; its destructor lifts the hold. The
        // explicit pair below has no such guard, so each flag call needs its own unflag call.
        cim::prov::ProviderCriticalSection section;
        EXPECT_FALSE(ProviderFacade::shouldUnload());
    }
    EXPECT_TRUE(ProviderFacade::shouldUnload());
    ProviderFacade::flagCriticalOperation();
    EXPECT_FALSE(ProviderFacade::shouldUnload());
    ProviderFacade::unflagCriticalOperation();
    EXPECT_TRUE(ProviderFacade::shouldUnload());

    // Expects the flag to be off at the start, so it depends on earlier tests in the same process
    // having switched it off again.
    EXPECT_FALSE(ProviderFacade::getIsIndicationsEnabled());
    ProviderFacade::setIsIndicationsEnabled(true);
    EXPECT_TRUE(ProviderFacade::getIsIndicationsEnabled());
    ProviderFacade::setIsIndicationsEnabled(false);
}

} // namespace
