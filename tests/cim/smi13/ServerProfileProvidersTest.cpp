// The server profile's four providers, called directly on a dispatcher of the internal namespace:
// what enumeration, names and getInstance fill in, what they echo from the request, and the
// operations they leave unsupported.

#include "cim/prov/smi13/dod/server/ServerProfileProviders.h"

#include "cim/adap/CimException.h"
#include "env/Constants.h"
#include "env/System.h"
#include "tests/cim/CimTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace server = cim::prov::smi13::dod::server;
using cim::adap::CimException;
using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using cim::adap::CimValueType;

// Each test hands a provider a request path, with no CIM host in between, and compares the
// returned instances and paths with literal texts, the local host name or values from env. The
// tests split along where an answer comes from: enumeration fills in keys of its own, while
// getInstance carries the request's path through to the result. gtest builds a new fixture for
// each test, so the dispatcher and providers are not shared between tests.
class ServerProfileProvidersTest : public ::testing::Test {
protected:
    // Declared ahead of the providers because they take its address: members are constructed in
    // declaration order and destroyed in reverse, so the dispatcher outlives them. Its namespace
    // is the one expected wherever a request leaves its own blank.
    cimtest::TestDispatcher m_Dispatcher{"root/qvk"};
    server::ComputerSystemProvider m_System{&m_Dispatcher};
    server::NameSpaceProvider m_NameSpace{&m_Dispatcher};
    server::ObjectManagerProvider m_Manager{&m_Dispatcher};
    server::ObjectManagerCommunicationMechanismProvider m_Mechanism{&m_Dispatcher};
    // Looked up at run time, so the expectations hold on whichever machine runs the tests.
    std::string const m_Host = env::System::getHostName();
};

// Compares as text whatever the CIM type: a UINT16 reads as "2", a boolean as "TRUE". A test that
// cares about the type has to check getType() separately.
std::string text(const CimInstance& instance, const std::string& name) {
    return instance.getProperty(name).getValue();
}

// The type check doesn't stop the test: a wrong type is reported under the property's name and the
// values are still returned for comparison. Callers compare whole vectors, so order and length
// count too.
std::vector<std::string> elements(const CimInstance& instance, const std::string& name) {
    CimValue const value = instance.getProperty(name);
    EXPECT_EQ(CimValueType::UINT16, value.getType()) << name;
    return value.getValueCollection();
}

TEST_F(ServerProfileProvidersTest, ComputerSystemEnumerationFillsHostNamespaceAndKeys) {
    // Host and namespace are blank in the request, so the ones found in the returned path were
    // filled in on the provider's side.
    auto const instances = m_System.enumerateInstances(CimObjectPath("", "", "QVK_ComputerSystem", {}));
    ASSERT_EQ(1u, instances->size());
    // The size assertion above must come first: dereferencing begin() of an empty result is
    // undefined. The reference stays valid because the result lives until the end of the test.
    CimInstance const& system = **instances->begin();
    CimObjectPath const path = system.getObjectPath();
    EXPECT_EQ(m_Host, path.getHost());
    EXPECT_EQ("root/qvk", path.getNameSpace());
    EXPECT_EQ("QVK_ComputerSystem", path.getKey("CreationClassName").getValue());
    EXPECT_EQ(m_Host, path.getKey("Name").getValue());
    EXPECT_EQ(m_Host, text(system, "ElementName"));
    EXPECT_EQ("Hostname or IP Address.", text(system, "NameFormat"));
    EXPECT_EQ(std::vector<std::string>{"2"}, elements(system, "OperationalStatus"));
}

TEST_F(ServerProfileProvidersTest, NameSpaceEnumerationListsInteropThenInternal) {
    auto const instances = m_NameSpace.enumerateInstances(CimObjectPath("", "", "QVK_NameSpace", {}));
    ASSERT_EQ(2u, instances->size());
    std::vector<std::string> names;
    for (auto const& instance : *instances) {
        names.push_back(text(*instance, "Name"));
        EXPECT_EQ(m_Host, text(*instance, "SystemName"));
        EXPECT_EQ("QVK_ComputerSystem", text(*instance, "SystemCreationClassName"));
        EXPECT_EQ("QVK_ObjectManager", text(*instance, "ObjectManagerCreationClassName"));
        EXPECT_EQ("Vantrel : Quorvan ObjectManager", text(*instance, "ObjectManagerName"));
        EXPECT_EQ("QVK_NameSpace", text(*instance, "CreationClassName"));
        CimValue const classType = instance->getProperty("ClassType");
        EXPECT_EQ(CimValueType::UINT16, classType.getType());
        EXPECT_EQ("2", classType.getValue());
        EXPECT_EQ("2.26", text(*instance, "ClassTypeVersion"));
    }
    // Order matters here: the interop namespace comes first, then the dispatcher's own. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{env::INTEROP_NAMESPACE, "root/qvk"}), names);
}

TEST_F(ServerProfileProvidersTest, NameSpaceNamesHoldOnlyTheSixKeysAndTheRequestedClassName) {
    // The lower-case class name is deliberate: the returned paths must keep the request's
    // spelling, not the provider's "QVK_NameSpace".
    auto const names = m_NameSpace.instanceNames(CimObjectPath("", "", "qvk_namespace", {}));
    ASSERT_EQ(2u, names->size());
    std::vector<std::string> listed;
    for (auto const& path : *names) {
        EXPECT_EQ("qvk_namespace", path->getClassName());
        std::vector<std::string> keys;
        for (auto const& key : path->getKeys())
            keys.push_back(key.first);
        // Comparing the full list makes an additional key, such as ClassType, fail as well as a
        // missing one. The keys are expected in alphabetical order, as iteration over getKeys()
        // yields them.
        EXPECT_EQ((std::vector<std::string>{"CreationClassName", "Name", "ObjectManagerCreationClassName",
                                            "ObjectManagerName", "SystemCreationClassName",
                                            "SystemName"}),
                  keys);
        listed.push_back(path->getKey("Name").getValue());
    }
    EXPECT_EQ((std::vector<std::string>{env::INTEROP_NAMESPACE, "root/qvk"}), listed);
}

TEST_F(ServerProfileProvidersTest, GetInstanceEchoesTheRequestPathAndComputesItsOwnValues) {
    CimObjectPath const request("otherhost", "root/qvk", "QVK_ComputerSystem",
                                {{"Name", CimValue("not-this-host", CimValueType::STRING)}});
    auto const system = m_System.getInstance(request);
    EXPECT_EQ("not-this-host", system->getObjectPath().getKey("Name").getValue());
    EXPECT_EQ("otherhost", system->getObjectPath().getHost());
    // Path and property differ on purpose: the path repeats "not-this-host" from the request while
    // the Name property holds the real host name. A successful answer therefore doesn't prove that
    // the requested system exists.
    EXPECT_EQ(m_Host, text(*system, "Name"));

    // The namespace provider answers for any requested Name, also one it does not list.
    auto const nameSpace = m_NameSpace.getInstance(CimObjectPath(
        "", "root/qvk", "QVK_NameSpace", {{"Name", CimValue("root/elsewhere", CimValueType::STRING)}}));
    // Unlike the computer system, this provider takes the property itself from the request's key.
    EXPECT_EQ("root/elsewhere", text(*nameSpace, "Name"));
}

TEST_F(ServerProfileProvidersTest, NameSpaceGetInstanceWithoutNameFailsWithStatusOne) {
    try {
        m_NameSpace.getInstance(CimObjectPath("", "root/qvk", "QVK_NameSpace", {}));
        // Reached only if getInstance returns. An exception of another type passes the handler
        // below and gtest reports it as a failure.
        FAIL() << "no exception";
    } catch (CimException& e) {
        EXPECT_EQ(1, e.getErrorCode());
        // The text comes from reading a single value out of the absent Name key, which this
        // provider needs for its Name property.
        EXPECT_EQ("Attempt to get single value on uninitialized CimValue or instance CimValue.",
                  e.getErrorString());
    }
}

TEST_F(ServerProfileProvidersTest, ObjectManagerAndMechanismCarryTheirFixedTexts) {
    auto const managers = m_Manager.enumerateInstances(CimObjectPath("", "", "QVK_ObjectManager", {}));
    ASSERT_EQ(1u, managers->size());
    CimInstance const& manager = **managers->begin();
    EXPECT_EQ("QVK", text(manager, "ElementName"));
    // Built from the version constant, so a new version needs no change here.
    EXPECT_EQ("Vantrel : Quorvan ObjectManager Version " + env::VERSION_STRING,
              text(manager, "Description"));
    EXPECT_EQ("QVK_ObjectManager", text(manager, "CreationClassName"));
    EXPECT_EQ(m_Host, text(manager, "SystemName"));
    EXPECT_EQ((std::vector<std::string>{"2", "11"}), elements(manager, "OperationalStatus"));
    EXPECT_EQ(CimValueType::BOOLEAN, manager.getProperty("Started").getType());
    EXPECT_EQ("TRUE", text(manager, "Started"));

    auto const mechanisms = m_Mechanism.enumerateInstances(
        CimObjectPath("", "", "QVK_ObjectManagerCommunicationMechanism", {}));
    ASSERT_EQ(1u, mechanisms->size());
    CimInstance const& mechanism = **mechanisms->begin();
    EXPECT_EQ("QVK_ObjectManagerCommunicationMechanism", text(mechanism, "CreationClassName"));
    EXPECT_EQ("Vantrel : Quorvan ObjectManager : WMI", text(mechanism, "Name"));
    EXPECT_EQ("1", text(mechanism, "CommunicationMechanism"));
    EXPECT_EQ("WMI", text(mechanism, "OtherCommunicationMechanismDescription"));
    // The whole array is compared in order, so adding or reordering a profile in the provider must
    // be matched here.
    EXPECT_EQ((std::vector<std::string>{"2", "3", "5", "6", "7", "9"}),
              elements(mechanism, "FunctionalProfilesSupported"));
    EXPECT_EQ("FALSE", text(mechanism, "MultipleOperationsSupported"));
    EXPECT_EQ(std::vector<std::string>{"3"}, elements(mechanism, "AuthenticationMechanismsSupported"));
    EXPECT_EQ(std::vector<std::string>{"2"}, elements(mechanism, "AdvertiseTypes"));
}

TEST_F(ServerProfileProvidersTest, TheEnumeratedPathCarriesTheOwnKeysNotTheRequests) {
    // The opposite of getInstance: a Name key given to an enumeration must not show up in the
    // result.
    auto const instances = m_System.enumerateInstances(CimObjectPath(
        "", "", "QVK_ComputerSystem", {{"Name", CimValue("given", CimValueType::STRING)}}));
    ASSERT_EQ(1u, instances->size());
    CimInstance const& system = **instances->begin();
    EXPECT_NE("given", text(system, "Name"));
    // Property and path key must agree, so that the enumerated path names the same system as the
    // instance.
    EXPECT_EQ(text(system, "Name"), system.getObjectPath().getKey("Name").getValue());
    EXPECT_EQ("QVK_ComputerSystem", system.getObjectPath().getKey("CreationClassName").getValue());
}

TEST_F(ServerProfileProvidersTest, ChangesAndMethodsAreNotSupported) {
    struct Row {
        const char* name;
        // Not owned: points at a fixture member, and the calls go through the common base class.
        cim::prov::Provider* provider;
    };
    Row const rows[] = {{"ComputerSystem", &m_System},
                        {"NameSpace", &m_NameSpace},
                        {"ObjectManager", &m_Manager},
                        {"ObjectManagerCommunicationMechanism", &m_Mechanism}};
    // A class name that belongs to none of the four providers, and no keys: the refusal must not
    // depend on a valid path.
    CimObjectPath const path("", "root/qvk", "QVK_X", {});
    CimInstance const instance(path, CimPropertyMap{});
    // std::function gives calls with different signatures one type. The lambdas hold path and
    // instance by reference, so they may run only while this test's locals exist.
    std::vector<std::pair<const char*, std::function<void(cim::prov::Provider&)>>> const operations = {
        {"createInstance", [&](cim::prov::Provider& p) { p.createInstance(path, instance); }},
        {"updateInstance", [&](cim::prov::Provider& p) { p.updateInstance(path, instance); }},
        {"deleteInstance", [&](cim::prov::Provider& p) { p.deleteInstance(path); }},
        {"executeMethod", [&](cim::prov::Provider& p) {
             CimPropertyMap out;
             p.executeMethod(path, "Any", CimPropertyMap{}, out);
         }}};
    // Four providers times four operations gives 16 calls, each traced by a name such as
    // "NameSpace deleteInstance".
    for (Row const& row : rows) {
        for (auto const& operation : operations) {
            SCOPED_TRACE(std::string(row.name) + " " + operation.first);
            try {
                operation.second(*row.provider);
                // ADD_FAILURE rather than FAIL, which would return from the test and leave the
                // remaining combinations untried.
                ADD_FAILURE() << "no exception";
            } catch (CimException& e) {
                EXPECT_EQ(7, e.getErrorCode());
            }
        }
    }
}

} // namespace
