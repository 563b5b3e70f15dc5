// The provider base's defaults and the instance-provider template over repository objects.

#include "cim/adap/CimException.h"
#include "cim/prov/ListsFromTheCard.h"
#include "cim/prov/Provider.h"
#include "env/QelaException.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "env/System.h"
#include "env/Trace.h"
#include "tests/cim/CimTestSupport.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cim::adap::CimException;
using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;

// Overrides nothing but the creation class name, so the calls in the first test run into the
// bodies of the base class. The null dispatcher passed up is what getDispatcher() hands back at
// the end of that test.
class BareProvider : public cim::prov::Provider {
public:
    BareProvider() : Provider(nullptr) {}
    std::string getCreationClassName() override { return "QVK_Bare"; }
};

// "code|message" of the CimException `body` throws.
template <typename Body>
std::string cimFailure(Body&& body) {
    // The result is one string, so a test checks code and message in a single comparison. A body
    // that finishes without throwing gives the empty string, which a test expecting success
    // compares against.
    try {
        body();
    } catch (CimException& e) {
        return std::to_string(e.getErrorCode()) + "|" + e.getErrorString();
    } catch (...) {
        // This text has no number and no bar, so an exception of a foreign type can't match an
        // expected "code|message", and it shows up as a failed comparison instead of leaving the
        // test.
        return "not a CimException";
    }
    return "";
}

TEST(ProviderTest, DefaultsAnswerEmptyOrNotSupported) {
    BareProvider provider;
    CimObjectPath const path("root/qvk:QVK_Bare.K=\"1\"");
    // The log is emptied and tracing is switched on around this one call only, because the test
    // counts exactly one line. A further traced call before logLines() could add lines and break
    // the count.
    envtest::removeLog();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    auto instances = provider.enumerateInstances(path);
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    ASSERT_NE(instances, nullptr);
    EXPECT_EQ(instances->size(), 0u);
    auto const lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Provider::enumerateInstances: Virtual superclass method is currently not "
                            "supported, returning nul data"),
              std::string::npos);

    // Unlike the enumeration, the default for a single instance answers with an object: it carries
    // the requested path and no properties.
    auto instance = provider.getInstance(path);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->getObjectPath() == path);
    EXPECT_EQ(instance->getPropertyCount(), 0u);
    // These defaults answer with an empty collection, not null, which is why the results are
    // dereferenced unchecked. The instance-provider template differs: it answers null when nothing
    // is mapped.
    EXPECT_EQ(provider.instanceNames(path)->size(), 0u);
    EXPECT_EQ(provider.References(path, path, "")->size(), 0u);
    EXPECT_EQ(provider.ReferenceNames(path, path, "")->size(), 0u);
    EXPECT_EQ(provider.Associators(path, path, "", "", "")->size(), 0u);
    EXPECT_EQ(provider.AssociatorNames(path, path, "", "", "")->size(), 0u);

    CimInstance const given(path);
    CimPropertyMap out;
    // The name serves twice: as the trace label and as the method name inside the expected
    // message. For deleteInstance the full text is "7|Virtual superclass method
    // Provider::deleteInstance is currently not supported".
    struct Case {
        const char* name;
        std::function<void()> call;
    } const writes[] = {
        {"updateInstance", [&] { provider.updateInstance(path, given); }},
        {"createInstance", [&] { provider.createInstance(path, given); }},
        {"deleteInstance", [&] { provider.deleteInstance(path); }},
        {"executeMethod", [&] { provider.executeMethod(path, "m", {}, out); }},
    };
    for (auto const& w : writes) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(cimFailure(w.call), std::string("7|Virtual superclass method Provider::") + w.name +
                                          " is currently not supported");
    }

    EXPECT_FALSE(provider.isAssociationProvider());
    // Looked for as a part of the text, so a qualified or decorated class name passes too.
    EXPECT_NE(provider.getProviderClassName().find("BareProvider"), std::string::npos);
    EXPECT_EQ(provider.activateFilter(path, "f"), 0);
    EXPECT_EQ(provider.deActivateFilter(path, "f"), 0);
    EXPECT_EQ(provider.isIndicationToBeGenerated("QVK_X", 0), 0);
    EXPECT_EQ(provider.getDispatcher(), nullptr);
}

class InstanceProviderTest : public cimtest::CimRepositoryTest {
protected:
    // The base set-up must come first, since m_Dispatcher is used right after it. The provider is
    // handed over in a unique_ptr, so m_Provider is only a borrowed pointer and must not be
    // deleted here. finish() follows once the provider has been added.
    void SetUp() override {
        CimRepositoryTest::SetUp();
        m_Provider = static_cast<cimtest::ComponentProvider*>(m_Dispatcher->add(
            std::make_unique<cimtest::ComponentProvider>(m_Dispatcher), {"component"}));
        m_Dispatcher->finish();
    }
    cimtest::ComponentProvider* m_Provider = nullptr;
};

TEST_F(InstanceProviderTest, NothingMappedGivesNullCollectionsAndNotFound) {
    CimObjectPath const classPath("QVK_Component");
    EXPECT_EQ(m_Provider->enumerateInstances(classPath), nullptr);
    EXPECT_EQ(m_Provider->instanceNames(classPath), nullptr);
    // The cleanup count runs on through the whole test: one for each request, even when the
    // request finds nothing. Two requests so far give 2, the failed get makes it 3 and the null
    // list 4.
    EXPECT_EQ(m_Provider->cleanups, 2);

    envtest::removeLog();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    // A get that finds nothing throws, where the enumerations above return null. It also leaves
    // one trace line naming the requested path, so the log is emptied and tracing enabled just
    // before.
    EXPECT_EQ(cimFailure([&] { m_Provider->getInstance(CimObjectPath("QVK_Component.DeviceID=\"X\"")); }),
              "6|Object Path could not be resolved");
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    auto const lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("InstanceProvider::getInstance: failed for objectpath: "
                            "QVK_Component.DeviceID=\"X\" "),
              std::string::npos);
    EXPECT_EQ(m_Provider->cleanups, 3);

    // A null list from the provider must lead to the same null answer as an empty one, and the
    // cleanup must still run.
    m_Provider->returnNullList = true;
    EXPECT_EQ(m_Provider->enumerateInstances(classPath), nullptr);
    EXPECT_EQ(m_Provider->cleanups, 4);
}

TEST_F(InstanceProviderTest, EnumerationFillsHostNamespaceKeysAndProperties) {
    createComponent("C1", 5);
    createComponent("C2", 6);
    auto instances = m_Provider->enumerateInstances(CimObjectPath("QVK_Component"));
    ASSERT_NE(instances, nullptr);
    ASSERT_EQ(instances->size(), 2u);
    // The checks below expect C1 here, so they depend on the list giving C1 before C2. The first
    // star resolves the iterator, the second the pointer it holds.
    CimInstance const& first = **instances->begin();
    // The request named no host, so the enumeration fills in the local one.
    EXPECT_EQ(first.getHost(), env::System::getHostName());
    EXPECT_EQ(first.getNameSpace(), "root/qvk");
    EXPECT_EQ(first.getClassName(), "QVK_Component");
    EXPECT_EQ(first.getKeys().size(), 3u);
    EXPECT_EQ(first.getKey("DeviceID").getValue(), "C1");
    // The three keys count as properties as well: CreationClassName, DeviceID and SystemName, plus
    // Value, make 4.
    EXPECT_EQ(first.getPropertyCount(), 4u);
    EXPECT_EQ(first.getProperty("Value").getValue(), "5");

    // The paths keep the request's host and carry the objects' own namespace and class spelling.
    auto names = m_Provider->instanceNames(CimObjectPath("//given/ROOT/QVK:qvk_component"));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->size(), 2u);
    EXPECT_EQ((*names->begin())->toStr(false),
              "//given/root/qvk:QVK_Component.CreationClassName=\"QVK_Component\",DeviceID=\"C1\","
              "SystemName=\"SYS\"");
    // The 2 comes from the enumeration above, one call for each component. The names request must
    // leave it unchanged.
    EXPECT_EQ(m_Provider->nonKeyCalls, 2);  // names never ask for non-key properties

    // A single instance keeps the requested host, carries the object's own namespace, class and
    // keys, and uses the first object only.
    CimObjectPath const request("qvk_component.DeviceID=\"C2\"");
    // The expected path starts at the namespace: a get does not fill in a host when the request
    // has none, while the enumeration above does.
    auto one = m_Provider->getInstance(request);
    EXPECT_EQ(one->getObjectPath().toStr(false),
              "root/qvk:QVK_Component.CreationClassName=\"QVK_Component\",DeviceID=\"C2\",SystemName=\"SYS\"");
    EXPECT_EQ(one->getProperty("Value").getValue(), "6");
    // One cleanup each for the enumeration, the names and the get.
    EXPECT_EQ(m_Provider->cleanups, 3);
    // A key the class does not have names no instance.
    CimObjectPath const extra("QVK_Component.DeviceID=\"C2\",Extra=\"hello\"");
    try {
        m_Provider->getInstance(extra);
        ADD_FAILURE() << "a key the class does not have was accepted";
    } catch (cim::adap::CimException& e) {
        EXPECT_EQ(e.getErrorCode(), cim::adap::CIM_STATUS_NOT_FOUND);
    }
}

// The key rule of the template: the look-up finds the object by DeviceID alone, but the object
// answers only when every key the request names is its own, compared as CIM compares it, and the
// answer carries its own keys (value and type), never the request's.
TEST_F(InstanceProviderTest, AGetAnswersOnlyToTheObjectsOwnKeysAndCarriesThem) {
    createComponent("C1", 5);
    using cim::adap::CimValueType;
    auto text = [](const char* value) { return CimValue(value, cim::adap::STRING); };
    // Every row carries DeviceID "C1", so the look-up always finds the component and the other
    // keys decide. Case is ignored in key names and in the CreationClassName value, but not in the
    // SystemName value: "systemname" is accepted as a name, "sys" is refused as a value. The type
    // alone doesn't decide either: "SYS" typed as a reference is accepted, while a full reference
    // path containing "SYS" is refused.
    struct Row {
        const char* name;
        CimPropertyMap keys;
        bool answers;
    } const rows[] = {
        {"its own keys", {{"CreationClassName", text("QVK_Component")}, {"DeviceID", text("C1")}, {"SystemName", text("SYS")}}, true},
        {"a key left out", {{"DeviceID", text("C1")}}, true},
        {"a class name in another case", {{"DeviceID", text("C1")}, {"CreationClassName", text("qvk_component")}}, true},
        {"a key name in another case", {{"DeviceID", text("C1")}, {"systemname", text("SYS")}}, true},
        {"another class name", {{"DeviceID", text("C1")}, {"CreationClassName", text("QVK_Other")}}, false},
        {"an empty class name", {{"DeviceID", text("C1")}, {"CreationClassName", text("")}}, false},
        {"a class name not in UTF-8", {{"DeviceID", text("C1")}, {"CreationClassName", text("QVK_Component\xff")}}, false},
        {"a huge class name",
         {{"DeviceID", text("C1")}, {"CreationClassName", CimValue(std::string(522240, 'Q'), cim::adap::STRING)}}, false},
        {"another text in another case", {{"DeviceID", text("C1")}, {"SystemName", text("sys")}}, false},
        {"the text with blanks", {{"DeviceID", text("C1")}, {"SystemName", text(" SYS ")}}, false},
        {"a prefix of the text", {{"DeviceID", text("C1")}, {"SystemName", text("SY")}}, false},
        {"the text and more", {{"DeviceID", text("C1")}, {"SystemName", text("SYSX")}}, false},
        {"a reference where a text is due",
         {{"DeviceID", text("C1")}, {"SystemName", CimValue("root/qvk:QVK_X.K=\"SYS\"", cim::adap::REF)}}, false},
        {"the text as a reference value", {{"DeviceID", text("C1")}, {"SystemName", CimValue("SYS", cim::adap::REF)}}, true},
        {"a key without value", {{"DeviceID", text("C1")}, {"SystemName", CimValue()}}, false},
        {"an array", {{"DeviceID", text("C1")}, {"SystemName", CimValue(std::vector<std::string>{"SYS"}, cim::adap::STRING)}}, false},
        {"a key the class does not have", {{"DeviceID", text("C1")}, {"Extra", text("hello")}}, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        CimObjectPath const request("given", "root/qvk", "QVK_Component", row.keys);
        std::unique_ptr<CimInstance> answer;
        std::string const failure = cimFailure([&] { answer = m_Provider->getInstance(request); });
        if (!row.answers) {
            // A refused key gives the same code and text as an object that does not exist, so the
            // caller can't tell the two apart.
            EXPECT_EQ("6|Object Path could not be resolved", failure);
            continue;
        }
        ASSERT_EQ("", failure);
        ASSERT_NE(nullptr, answer);
        // One expected path serves all accepted rows: a key left out of the request is filled in,
        // and a differing spelling is replaced by the object's own.
        EXPECT_EQ("//given/root/qvk:QVK_Component.CreationClassName=\"QVK_Component\",DeviceID=\"C1\",SystemName=\"SYS\"",
                  answer->getObjectPath().toStr(false));
        for (auto const& key : answer->objectPath().keyMap()) {
            // This matters for the row that sends "SYS" as a reference: the answer must still
            // carry a string.
            EXPECT_EQ(cim::adap::STRING, key.second.getType()) << key.first;
            EXPECT_TRUE(key.second == answer->getProperty(key.first)) << key.first;
        }
    }
    // The system of a path that names another object is not told either.
    fwk::dtype::OID system;
    // C1 exists, so only the wrong SystemName can turn this into false. The next line, with the
    // right one, is the counter-check.
    EXPECT_FALSE(m_Provider->systemOf(CimObjectPath("QVK_Component.DeviceID=\"C1\",SystemName=\"X\""), system));
    EXPECT_TRUE(m_Provider->systemOf(CimObjectPath("QVK_Component.DeviceID=\"C1\",SystemName=\"SYS\""), system));
    // The look-up of a method's target by the same rule.
    {
        // The test takes the read hold itself for these look-ups and keeps it while the returned
        // lists are in use. A refused path gives an empty list here, not null and not an
        // exception.
        fwk::rep::RepositoryReadLock hold;
        EXPECT_TRUE(m_Provider->objectsNamedBy(CimObjectPath("QVK_Component.DeviceID=\"C1\",SystemName=\"X\""))->empty());
        EXPECT_EQ(1u, m_Provider->objectsNamedBy(CimObjectPath("QVK_Component.DeviceID=\"C1\""))->size());
    }
}

TEST_F(InstanceProviderTest, ObjectsMadeForARequestAreFreedOnEveryPath) {
    createComponent("C1", 5);
    m_Provider->extraObjectsPerRequest = true;
    // One stored component and one object made for the request give 2.
    EXPECT_EQ(m_Provider->enumerateInstances(CimObjectPath("QVK_Component"))->size(), 2u);
    EXPECT_EQ(m_Provider->instanceNames(CimObjectPath("QVK_Component"))->size(), 2u);

    // Failures half-way: the hook throws on the second object (the one made for the request).
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string enumerated;  // what enumerateInstances reports
        std::string single;      // what getInstance reports
    } const cases[] = {
        {"CimException code 4",
         [] { throw CimException("hook", 4, "bad argument", __LINE__, __FILE__); },
         "1|bad argument", "4|bad argument"},
        {"QelaException", [] { throw QVK_EXCEPTION("hook", 9, "broken"); },
         "1|broken", "1|broken"},
        {"foreign exception", [] { throw std::runtime_error("foreign"); },
         "1|Unexpected system exception", "1|Unexpected system exception"},
    };
    // The rows show how errors are translated. A CimException keeps its code 4 through a get but
    // becomes code 1 in an enumeration, with its message kept both times. A QelaException keeps
    // its message "broken" but not its 9. For a foreign exception the text is replaced too.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // The hook holds references to calls and c, which live for one round of the loop, so each
        // round installs a new one.
        m_Provider->failInNonKey = [&] {
            // The first object passes and the second throws, so the enumeration fails with one
            // object already handled.
            if (++calls == 2)
                c.fail();
        };
        int const before = m_Provider->cleanups;
        EXPECT_EQ(cimFailure([&] { m_Provider->enumerateInstances(CimObjectPath("QVK_Component")); }),
                  c.enumerated);
        // One cleanup for the failed request, neither skipped nor doubled by the exception.
        EXPECT_EQ(m_Provider->cleanups, before + 1);
        // A get uses only the first object, so the count starts at 1 and its first hook call
        // already makes 2.
        calls = 1;  // the next call fails
        EXPECT_EQ(cimFailure([&] { m_Provider->getInstance(CimObjectPath("QVK_Component.DeviceID=\"C1\"")); }),
                  c.single);
        EXPECT_EQ(m_Provider->cleanups, before + 2);
    }
    // The last hook still refers to variables that ended with the loop, so it is removed before
    // anything can call it.
    m_Provider->failInNonKey = nullptr;
}

// The components, listed under a read hold of the provider's own, with the calling thread's read
// depth recorded at each listing (the template's hold, if any, before the provider's).
class ListingDepthComponents : public cimtest::ComponentProvider {
public:
    using cimtest::ComponentProvider::ComponentProvider;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const CimObjectPath* path) override {
        // The depth must be read before the lock below is taken, or the provider's own hold would
        // be counted: under the template's hold the record would then be 2 instead of 1.
        depths.push_back(fwk::rep::repositoryReadDepth());
        fwk::rep::RepositoryReadLock lock;
        return ComponentProvider::getMappedObjectList(path);
    }
    std::vector<int> depths;
};
// Adds only the ListsFromTheCard base and overrides nothing, so a difference in recorded depths
// between the two providers comes from that base alone.
class CardListedComponents : public ListingDepthComponents, public cim::prov::ListsFromTheCard {
public:
    using ListingDepthComponents::ListingDepthComponents;
};

TEST_F(InstanceProviderTest, AProviderThatListsFromTheCardIsListedBeforeTheReadHold) {
    createComponent("C1", 5);
    ListingDepthComponents held(m_Dispatcher);
    CardListedComponents fromTheCard(m_Dispatcher);
    CimObjectPath const classPath("QVK_Component");
    CimObjectPath const one("QVK_Component.DeviceID=\"C1\"");
    // The cast gives both list elements the same pointer type. Without it the type of the braced
    // list could not be deduced.
    for (ListingDepthComponents* provider : {&held, static_cast<ListingDepthComponents*>(&fromTheCard)}) {
        SCOPED_TRACE(provider == &held ? "listed under the hold" : "listed from the card");
        auto const all = provider->enumerateInstances(classPath);
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(all->size(), 1u);
        auto const ofSystem = provider->enumerateInstancesOfSystem(classPath, m_System->getOID());
        ASSERT_NE(ofSystem, nullptr);
        EXPECT_EQ(ofSystem->size(), 1u);
        auto const names = provider->instanceNames(classPath);
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->size(), 1u);
        EXPECT_EQ(provider->getInstance(one)->getProperty("Value").getValue(), "5");
        fwk::dtype::OID system;
        EXPECT_TRUE(provider->systemOf(one, system));
        // Each provider has its own count, and the five requests of this round give 5. A request
        // added to the loop changes this number and the length of both depth lists below.
        EXPECT_EQ(provider->cleanups, 5);
    }
    // enumerateInstances, enumerateInstancesOfSystem, instanceNames, getInstance, systemOf.
    EXPECT_EQ(held.depths, (std::vector<int>{1, 1, 1, 1, 1}));
    // Zero means the template had taken no read hold yet when it asked for the list.
    EXPECT_EQ(fromTheCard.depths, (std::vector<int>{0, 0, 0, 0, 0}));
    // Holds belong to the calling thread and must all be released again, by the template and by
    // the providers.
    EXPECT_EQ(fwk::rep::repositoryReadDepth(), 0);
}

TEST_F(InstanceProviderTest, WithoutRepositoryTheTemplateFailsWithCode1) {
    // Takes the repository away in the middle of the test while the provider stays usable. The
    // request then fails with an exception, not with the null that stands for nothing mapped.
    RepositoryTest::TearDown();
    EXPECT_EQ(cimFailure([&] { m_Provider->enumerateInstances(CimObjectPath("QVK_Component")); }),
              "1|Invalid m_Instance");
    // The cleanup runs even when the request fails for want of a repository.
    EXPECT_EQ(m_Provider->cleanups, 1);
    // The fixture's own TearDown still runs after the test body, so the repository and the event
    // distributor are created again for it.
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
}

} // namespace
