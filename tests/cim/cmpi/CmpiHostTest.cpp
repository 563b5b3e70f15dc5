// The CMPI binding driven through the CIM host stand-in, as a CIM server drives it: the provider's
// factories are linked in (the same objects as libveltoint13cmpi.so) so that the test can install
// a storage adapter that discovers nothing, and the interop namespace answers for real.

#include "tests/cim/DeliveredIndications.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimText.h"
#include "cim/adap/CimValue.h"
#include "cim/adap/cmpi/CMPIAdapter.h"
#include "cim/adap/cmpi/CMPIHelper.h"
#include "cim/prov/IndicationQueue.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/VantrelInternalInitialize.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/ModificationIndication.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace {

using cimtest::linkedProvider;

using cim::adap::cmpi::CMPIAdapter;

// A storage adapter with no controllers behind it.
class EmptyStorageAdapter : public fwk::dvapi::DeviceAdapterIntf {
public:
    void startup() override {}
    void shutdown() override {}
};
// A plain function, because setStorageAdapterFactory is handed its address; the adapter it makes
// has no-op startup and shutdown, so provider start-up touches no hardware.
std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> makeEmptyAdapter() {
    return std::make_unique<EmptyStorageAdapter>();
}
// Throws instead of returning null, so that a provider start-up which asks for its adapter meets
// an exception; CmpiStartupFailure relies on this.
std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> makeFailingAdapter() {
    throw std::runtime_error("no card");
}

// Fixture that gives each test a fresh host with its four MIs created over an adapter without
// controllers. The adapter factory is process-wide state, so what SetUp installs must be put back
// in TearDown or later tests would run with it.
class CmpiHostTest : public ::testing::Test {
protected:
    // The factory is installed before the host creates the MIs, so whichever step of start-up asks
    // for an adapter gets the empty one.
    void SetUp() override {
        envtest::resetAll();
        cim::prov::smi13::setStorageAdapterFactory(&makeEmptyAdapter);
        m_Host = std::make_unique<cimhost::Host>(linkedProvider());
        // A fatal failure here makes GoogleTest skip the test's body but still run TearDown, which
        // therefore has to cope with a host in any state.
        ASSERT_EQ(0, m_Host->createMIs().rc);
    }
    void TearDown() override {
        // Null when the test has already unloaded the provider and reset m_Host; a second cleanup
        // is then skipped.
        if (m_Host != nullptr)
            m_Host->cleanupAll(true);
        cim::prov::smi13::setStorageAdapterFactory(cim::prov::smi13::defaultStorageAdapterFactory());
    }
    // Owned by the fixture. A test that has run a full cleanup itself resets it, which tells
    // TearDown that nothing is left to clean.
    std::unique_ptr<cimhost::Host> m_Host;
};

TEST_F(CmpiHostTest, FourFactoriesCountFourAndTheFourthCleanupUnloads) {
    // Each of the four factories that createMIs calls adds one to the count. cleanupAll answers
    // with one return code per MI, joined by blanks, so "0 0 0 0" means that all four agreed to
    // go.
    EXPECT_EQ(4, CMPIAdapter::miCount());
    EXPECT_EQ("0 0 0 0", m_Host->cleanupAll(false));
    EXPECT_EQ(0, CMPIAdapter::miCount());
    // The facade goes with the last MI, so code that can run beside an unload has to fetch it anew
    // and test it for null, as the events thread further down does.
    EXPECT_EQ(nullptr, cim::adap::CimomFacade::getCimom());
    m_Host.reset();
}

// The record is shared but the count is not: SetUp leaves it at 4 and the two calls here add one
// each, which makes 6. The second call also passes a null status, which the factory has to accept.
TEST_F(CmpiHostTest, SecondFactoryCallReturnsTheSameRecord) {
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIInstanceMI* first = QVK_SMIS13_DOD_Provider_Create_InstanceMI(nullptr, nullptr, &rc);
    CMPIInstanceMI* second = QVK_SMIS13_DOD_Provider_Create_InstanceMI(nullptr, nullptr, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(CMPI_RC_OK, rc.rc);
    EXPECT_EQ(6, CMPIAdapter::miCount());
    // The name is the MI's kind directly followed by the provider's name, without a separator.
    EXPECT_STREQ("instanceQVK_SMIS13_DOD_Provider", first->ft->miName);
    EXPECT_EQ(200, first->ft->ftVersion);
}

TEST_F(CmpiHostTest, RegisteredProfilesAndSoftwareIdentityComeBackInTheInteropNamespace) {
    cimhost::Answer const profiles = m_Host->enumerateInstances("root/pg_interop:QVK_RegisteredProfile");
    ASSERT_EQ(0, profiles.rc) << profiles.message;
    EXPECT_TRUE(profiles.done);
    ASSERT_FALSE(profiles.items.empty());
    // A find that returns 0 means "starts with". The request spelled the namespace in lower case,
    // and the answer carries the provider's own spelling, root/PG_INTEROP.
    EXPECT_EQ(0u, profiles.items[0].find("root/PG_INTEROP:")) << profiles.items[0];

    cimhost::Answer const names = m_Host->enumerateInstanceNames("root/pg_interop:QVK_RegisteredProfile");
    ASSERT_EQ(profiles.items.size(), names.items.size());
    // Every name reads back as the instance it names.
    for (auto const& name : names.items) {
        SCOPED_TRACE(name);
        // The name is sent back unchanged as the request's path. An instance's text begins with
        // its path, so finding the name at position 0 shows that the instance returned is the one
        // asked for.
        cimhost::Answer const one = m_Host->getInstance(name);
        ASSERT_EQ(0, one.rc) << one.message;
        ASSERT_EQ(1u, one.items.size());
        EXPECT_EQ(0u, one.items[0].find(name));
    }
    cimhost::Answer const identity = m_Host->enumerateInstances("root/pg_interop:QVK_SoftwareIdentity");
    ASSERT_EQ(0, identity.rc) << identity.message;
    EXPECT_FALSE(identity.items.empty());
}

TEST_F(CmpiHostTest, PropertyListKeepsOnlyRequestedPropertiesAndTheKeys) {
    cimhost::Answer const all = m_Host->enumerateInstances("root/pg_interop:QVK_RegisteredProfile");
    // The property is asked for in capitals and comes back as RegisteredName, so the list is
    // matched without regard to case.
    cimhost::Answer const some =
        m_Host->enumerateInstances("root/pg_interop:QVK_RegisteredProfile", {"REGISTEREDNAME"}, true);
    ASSERT_EQ(0, some.rc);
    ASSERT_EQ(all.items.size(), some.items.size());
    EXPECT_NE(std::string::npos, some.items[0].find("RegisteredName = "));
    EXPECT_EQ(std::string::npos, some.items[0].find("RegisteredVersion = "));
    // Guards the check above it: the unfiltered answer does hold RegisteredVersion, so its absence
    // from the filtered one is the list's doing.
    EXPECT_NE(std::string::npos, all.items[0].find("RegisteredVersion = "));
}

TEST_F(CmpiHostTest, NamespacesRouteInAnyCaseWithOneLeadingSlash) {
    // The message repeats the namespace after one leading slash has been removed:
    // "//root/pg_interop" is reported as "/root/pg_interop", and an empty namespace leaves nothing
    // after the colon. Only the namespace decides here, so an unknown class in a known namespace
    // is a success with code 0 and an empty message.
    struct Row {
        const char* path;
        int rc;
        const char* message;
    } const rows[] = {
        {"ROOT/PG_INTEROP:QVK_RegisteredProfile", 0, ""},
        {"/root/pg_interop:QVK_RegisteredProfile", 0, ""},
        {"//root/pg_interop:QVK_RegisteredProfile", 1, "Dispatcher not found: /root/pg_interop"},
        {"root/nowhere:QVK_RegisteredProfile", 1, "Dispatcher not found: root/nowhere"},
        {":QVK_RegisteredProfile", 1, "Dispatcher not found: "},
        {"root/QVK:QVK_NoSuchClass", 0, ""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.path);
        cimhost::Answer const a = m_Host->enumerateInstanceNames(row.path);
        EXPECT_EQ(row.rc, a.rc);
        EXPECT_EQ(row.message, a.message);
    }
}

// A failure quotes what the request sent (a namespace, a class name) up to a bound only, cut
// between two characters and marked, however long the request's text.
TEST_F(CmpiHostTest, AnAnswerQuotesAtMostABoundedPrefixOfTheRequest) {
    std::string const nameSpace(100000, 'n');
    cimhost::Answer const routed = m_Host->enumerateInstanceNames(nameSpace + ":QVK_RegisteredProfile");
    EXPECT_EQ(1, routed.rc);
    // The bound applies to the quoted namespace, not to the fixed words before it: the message is
    // the prefix, ECHO_LIMIT letters and three dots.
    EXPECT_EQ("Dispatcher not found: " + std::string(cim::adap::ECHO_LIMIT, 'n') + "...", routed.message);

    std::string const className = "QVK_" + std::string(100000, 'c');
    cimhost::Answer const method = m_Host->invokeMethod("root/qvk:" + className + ".Name=\"x\"", "Go", {});
    EXPECT_EQ(7, method.rc);
    // In this message the bound covers the whole sentence, fixed words included, so less of the
    // class name survives than ECHO_LIMIT characters. The answer's code 7 is CMPI's "not
    // supported".
    EXPECT_EQ(("No provider serves the methods of class " + className).substr(0, cim::adap::ECHO_LIMIT) + "...",
              method.message);

    // Cut between two characters of UTF-8, never inside one.
    std::string wide;
    while (wide.size() < 100000)
        wide += "\xc3\xa9";  // a letter of two bytes
    // The single-byte "x" moves each two-byte letter to an odd offset (1, 3, 5 and so on), so a
    // cut after an even number of bytes would split a letter. Without it such a cut would fall
    // between letters and prove nothing.
    std::string const text =
        cim::adap::cmpi::CMPIHelper::statusText(env::QelaException("test", 6, "Not found: ", "x" + wide, __LINE__, __FILE__));
    std::string const quoted = "Not found: x";
    ASSERT_EQ(0u, text.find(quoted));
    EXPECT_EQ("...", text.substr(text.size() - 3));
    // An upper bound instead of an exact length, because the cut may move back to the start of a
    // letter; the 3 is for the dots.
    EXPECT_LE(text.size(), quoted.size() + cim::adap::ECHO_LIMIT + 3);
    // What lies between the fixed start and the dots must be a whole number of two-byte letters,
    // hence an even number of bytes; the next check compares those bytes with the text that was
    // sent.
    EXPECT_EQ(0u, (text.size() - 3 - quoted.size()) % 2);
    EXPECT_EQ(wide.substr(0, text.size() - 3 - quoted.size()), text.substr(quoted.size(), text.size() - 3 - quoted.size()));
}

TEST_F(CmpiHostTest, ExecQueryIsNotSupportedAndMissingInstanceFails) {
    // Code 7 is CMPI_RC_ERR_NOT_SUPPORTED and, below, 1 is CMPI_RC_ERR_FAILED. The failed
    // getInstance also leaves done false: the provider did not close a result it could not fill.
    cimhost::Answer const q = m_Host->execQuery("root/qvk:QVK_DiskDrive", "select * from QVK_DiskDrive");
    EXPECT_EQ(7, q.rc);
    EXPECT_EQ("CIM_ERR_NOT_SUPPORTED", q.message);
    cimhost::Answer const g = m_Host->getInstance("root/qvk:QVK_NoSuchClass.Name=\"x\"");
    EXPECT_EQ(1, g.rc);
    EXPECT_EQ("Dispatcher returned null pointer for local instance in getInstance", g.message);
    EXPECT_FALSE(g.done);
}

TEST_F(CmpiHostTest, MethodOnAClassWithoutProviderAnswersNotSupportedWithTheClassName) {
    // Not a NUL return with success: a server cannot write a value of type CMPI_null, and the
    // call did not succeed.
    cimhost::Answer const m = m_Host->invokeMethod("root/qvk:QVK_NoSuchClass.Name=\"x\"", "Go",
                                                   {"Level:uint16=3"});
    EXPECT_EQ(7, m.rc);
    EXPECT_EQ("No provider serves the methods of class QVK_NoSuchClass", m.message);
    EXPECT_TRUE(m.items.empty());
}

TEST_F(CmpiHostTest, ClassesTheRegistrationDoesNotFileAnswerInvalidClassWithoutAskingTheProvider) {
    // A writable array, because mkstemp replaces the X characters in place.
    char file[] = "/tmp/qvk-registration-XXXXXX";
    int const fd = ::mkstemp(file);
    ASSERT_GE(fd, 0);
    // Covers a whole comment line and a comment after an entry. Two classes are filed, and for one
    // namespace only; the rows below depend on both facts.
    std::string const text = "# namespace class\nroot/pg_interop QVK_RegisteredProfile\n"
                             "root/pg_interop QVK_ElementConformsToProfile  # an association\n";
    ASSERT_EQ(static_cast<ssize_t>(text.size()), ::write(fd, text.data(), text.size()));
    ::close(fd);
    EXPECT_TRUE(m_Host->loadRegistration(file));
    ::unlink(file);
    // The file is gone by now, so loading reports false. The rows that follow still get answers
    // from the first load, so a failed load does not clear the registration already held.
    EXPECT_FALSE(m_Host->loadRegistration(file));
    cimhost::Answer const names = m_Host->enumerateInstanceNames("root/pg_interop:QVK_RegisteredProfile");
    ASSERT_EQ(0, names.rc) << names.message;
    ASSERT_FALSE(names.items.empty());
    // The path of an existing profile, used as the source object of the association requests, so
    // that the association class is the one thing that can be refused in them.
    std::string const profile = names.items.front();
    // Each request is a callable run in the loop, so that a failure is reported under its row's
    // name. The lambdas capture by reference, which is sound because they run while profile and
    // the fixture are alive. Code 5 is CMPI_RC_ERR_INVALID_CLASS, and the message is just the
    // class name as requested. For association requests the class checked is the association's;
    // CIM_ElementConformsToProfile passes although only the QVK_ name is filed.
    struct Row {
        const char* name;
        std::function<cimhost::Answer()> request;
        int rc;
        const char* message;
    } const rows[] = {
        {"filed, another case and a leading slash",
         [&] { return m_Host->enumerateInstanceNames("/ROOT/PG_INTEROP:qvk_registeredprofile"); }, 0, ""},
        {"class of the namespace not filed",
         [&] { return m_Host->enumerateInstances("root/pg_interop:QVK_SoftwareIdentity"); }, 5, "QVK_SoftwareIdentity"},
        {"unknown class", [&] { return m_Host->getInstance("root/pg_interop:QVK_NoSuchClass.A=\"1\""); }, 5,
         "QVK_NoSuchClass"},
        {"method of an unknown class",
         [&] { return m_Host->invokeMethod("root/pg_interop:QVK_NoSuchClass.A=\"1\"", "Go", {}); }, 5,
         "QVK_NoSuchClass"},
        {"unknown association class", [&] { return m_Host->references(profile, "QVK_NoSuchAssociation", nullptr); },
         5, "QVK_NoSuchAssociation"},
        {"unknown association class of associators",
         [&] { return m_Host->associatorNames(profile, "QVK_NoSuchAssociation", nullptr, nullptr, nullptr); }, 5,
         "QVK_NoSuchAssociation"},
        {"filed association class under the schema's prefix",
         [&] { return m_Host->referenceNames(profile, "CIM_ElementConformsToProfile", nullptr); }, 0, ""},
        {"namespace without a registration: the provider answers",
         [&] { return m_Host->enumerateInstanceNames("root/qvk:QVK_NoSuchClass"); }, 0, ""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        cimhost::Answer const a = row.request();
        EXPECT_EQ(row.rc, a.rc);
        EXPECT_EQ(row.message, a.message);
    }
}

TEST_F(CmpiHostTest, MalformedPathsAndArgumentsAreRefusedBeforeTheCall) {
    // Positions count from 0. In root/qvk:QVK_X.Name="abc the namespace and colon fill 0 to 8, the
    // class 9 to 13, the dot 14, Name 15 to 18 and the equals sign 19, so the unclosed quote is at
    // 20: the place of the opening quote is reported, not the end of the text. After a trailing
    // comma it is the end of the text, 21, where the next key should begin.
    struct Row {
        const char* text;
        std::size_t position;
    } const paths[] = {
        {"root/qvk:QVK_X.Name=\"abc", 20},  {"root/qvk:QVK_X.A=\"1\",", 21}, {"root/qvk:QVK_X.Name=abc", 20},
        {"root/qvk:", 9},                   {"root/qvk:QVK_X.=\"1\"", 15},   {"root/qvk:QVK_X.A\"1\"", 16},
    };
    for (auto const& row : paths) {
        SCOPED_TRACE(row.text);
        try {
            // A text that does not parse leaves the host as an InputError, not as an Answer with a
            // code, so reaching the next line means that it was accepted.
            m_Host->getInstance(row.text);
            ADD_FAILURE() << "accepted";
        } catch (cimhost::InputError const& e) {
            EXPECT_EQ(row.position, e.position()) << e.describe("malformed path");
        }
    }
    // Accepted forms: a class without keys, an escaped quote inside a value, bare numbers and
    // booleans, a path without a namespace, and an empty text value.
    for (const char* good : {"root/qvk:QVK_X", "root/qvk:QVK_X.A=\"a\\\"b\",B=-3,C=1.5,D=TRUE", "QVK_X.A=\"\""})
        EXPECT_NO_THROW(cimhost::checkPath(good)) << good;
    // The numbers lie one step outside their types, 65536 for uint16 and -129 for sint8; their
    // neighbours 65535 and -128 are in the accepted list below. These texts go through
    // invokeMethod, which shows that the request itself refuses them.
    for (const char* bad : {"Level:uint16=abc", "Level:uint16=65536", "Level:sint8=-129", "Level:int=3", "Level",
                            "On:boolean=yes", "Size:real64=1x", "Goal:ref=root/qvk:QVK_X.A=b", "=3"})
        EXPECT_THROW(m_Host->invokeMethod("root/pg_interop:QVK_RegisteredProfile.InstanceID=\"x\"", "Go", {bad}),
                     cimhost::InputError)
            << bad;
    // Checked with checkArgument, which takes just the text, so no method is invoked for them.
    // "Nothing:null=" is a legal argument with an empty value.
    for (const char* good : {"Level:uint16=65535", "Level:sint8=-128", "Name=text", "On:boolean=False",
                             "Size:real64=1.5e3", "Goal:ref=root/qvk:QVK_X.A=\"b\"", "Nothing:null="})
        EXPECT_NO_THROW(cimhost::checkArgument(good)) << good;
}

// Goes through the function tables directly, so that the context, result and path can be null. The
// provider has to answer with a status before it follows any of these pointers.
TEST_F(CmpiHostTest, NullRequiredArgumentsAnswerInvalidParameter) {
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIInstanceMI* mi = QVK_SMIS13_DOD_Provider_Create_InstanceMI(nullptr, nullptr, &rc);
    CMPIStatus const s = mi->ft->enumerateInstances(mi, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(CMPI_RC_ERR_INVALID_PARAMETER, s.rc);
    CMPIMethodMI* mm = QVK_SMIS13_DOD_Provider_Create_MethodMI(nullptr, nullptr, &rc);
    EXPECT_EQ(CMPI_RC_ERR_INVALID_PARAMETER,
              mm->ft->invokeMethod(mm, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr).rc);
}

TEST_F(CmpiHostTest, NonTerminatingCleanupDuringCriticalOperationAnswers50) {
    {
        // The critical operation lasts as long as this object, so the inner braces mark its end.
        // Code 50 is CMPI_RC_DO_NOT_UNLOAD, and a refused cleanup must not lower the MI count, or
        // the later cleanup that succeeds would count below zero.
        cim::prov::ProviderCriticalSection const critical;
        EXPECT_EQ("50 50 50 50", m_Host->cleanupAll(false));
        EXPECT_EQ(4, CMPIAdapter::miCount());
    }
    // The same call as inside the block, now accepted, so the refusal left nothing behind that
    // blocks a later unload.
    EXPECT_EQ("0 0 0 0", m_Host->cleanupAll(false));
    m_Host.reset();
}

TEST_F(CmpiHostTest, IndicationsAreDeliveredThroughAPreparedContextOnceEnabled) {
    ASSERT_EQ(0, m_Host->activateFilter("root/qvk:QVK_InstCreation").rc);
    cim::adap::CimObjectPath const path("", "root/qvk", "QVK_InstCreation", {});
    cim::adap::CimInstance indication(path);
    auto embedded = std::make_shared<cim::adap::CimInstance>(
        cim::adap::CimObjectPath("", "root/qvk", "QVK_DiskDrive", {{"DeviceID", cim::adap::CimValue("7", cim::adap::STRING)}}));
    cim::adap::CimPropertyMap props;
    props.emplace("SourceInstance", cim::adap::CimValue(embedded));
    indication.setProperties(props);
    cim::adap::CimObjectPath arg = path;
    // Disabled: nothing goes out.
    cim::adap::CimomFacade::getCimom()->deliverIndication(arg, indication);
    EXPECT_TRUE(cimtest::deliveredIndications(*m_Host).empty());
    // An active filter alone is not enough: the delivery made before this call is dropped, not
    // kept for later. Of the three deliveries in this test two therefore arrive.
    ASSERT_EQ(0, m_Host->enableIndications().rc);
    // Twice: the embedded instance is shared, never freed by a conversion.
    cim::adap::CimomFacade::getCimom()->deliverIndication(arg, indication);
    cim::adap::CimomFacade::getCimom()->deliverIndication(arg, indication);
    auto const got = cimtest::deliveredIndications(*m_Host);
    ASSERT_EQ(2u, got.size());
    // The text is the namespace given with the delivery, a blank, and then the indication's path,
    // in which the namespace has the provider's spelling.
    EXPECT_EQ(0u, got[0].find("root/qvk root/QVK:QVK_InstCreation")) << got[0];
    EXPECT_NE(std::string::npos, got[1].find("instance of root/QVK:QVK_DiskDrive.DeviceID=\"7\""));
    // One attach for each delivery that went out; the one made while indications were disabled did
    // not attach at all.
    EXPECT_EQ(2, m_Host->attachCount());
}

// ---- what indication deliveries leave on the thread that delivers them ----

// 10,000 indications delivered by the indication queue's thread, which the server never ends and
// on which no request runs: what each delivery makes through the broker is released once the
// server has it, so the thread holds as many objects at the last delivery as at the first.
TEST_F(CmpiHostTest, TenThousandIndicationsLeaveTheDeliveryThreadHoldingNoMore) {
    ASSERT_EQ(0, m_Host->activateFilter("root/qvk:QVK_InstModification").rc);
    ASSERT_EQ(0, m_Host->enableIndications().rc);
    cim::adap::CimInstance const indication = cimtest::modificationIndication();
    cim::adap::CimObjectPath const path = indication.getObjectPath();
    // Rounds below the queue's bound per class, so that none is dropped.
    constexpr int ROUNDS = 20;
    constexpr int PER_ROUND = 500;
    // The queue's counters are static and earlier tests have moved them, so the last check
    // compares against this starting value.
    std::uint64_t const deliveredBefore = cim::prov::IndicationQueue::counts().delivered;
    std::size_t first = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        for (int i = 0; i < PER_ROUND; ++i)
            cim::prov::IndicationQueue::push(path, indication);
        // The queue delivers on a thread of its own, so the counts below mean something only once
        // it has run empty. Waiting after each 500 also keeps the pushes under the bound.
        ASSERT_TRUE(cim::prov::IndicationQueue::waitIdleForTesting(60));
        std::vector<std::string> const got = m_Host->indications();
        ASSERT_EQ(static_cast<std::size_t>(PER_ROUND), got.size());
        EXPECT_NE(std::string::npos, got.back().find("PreviousInstance = instance of root/QVK:QVK_DiskDrive.DeviceID=\"7\""))
            << got.back();
        // Empties the host's list, so that the size check of each round expects exactly 500
        // instead of a growing sum.
        m_Host->forgetIndications();
        // The first round sets the baseline and the others must match it exactly. Zero would be
        // the wrong expectation, since the count includes objects of the delivered indication; a
        // leak of even one object per delivery would show as 500 more after the second round.
        std::size_t const held = m_Host->deliveringThreadObjectsForTesting();
        if (round == 0)
            first = held;
        else
            ASSERT_EQ(first, held) << "objects the delivery thread holds after " << (round + 1) * PER_ROUND
                                   << " indications";
    }
    EXPECT_GT(first, 0u) << "the count holds the delivered indication's own objects";
    // 20 rounds of 500 make 10,000: none was dropped, and none was counted twice.
    EXPECT_EQ(deliveredBefore + ROUNDS * PER_ROUND, cim::prov::IndicationQueue::counts().delivered);
}

// The broker's newInstance, failing while set: the host's own otherwise.
std::atomic<bool> g_FailNewInstance{false};
// A broker's table holds plain C function pointers, which cannot carry state, so the host's
// function and the switch are globals. It must be set before a broker with failingNewInstance is
// used.
CMPIInstance* (*g_HostNewInstance)(const CMPIBroker*, const CMPIObjectPath*, CMPIStatus*) = nullptr;
CMPIInstance* failingNewInstance(const CMPIBroker* b, const CMPIObjectPath* op, CMPIStatus* rc) {
    if (!g_FailNewInstance.load())
        return g_HostNewInstance(b, op, rc);
    // A CMPI caller may pass a null status, so the code is written only when there is a place for
    // it; the null result reports the failure either way.
    if (rc != nullptr)
        *rc = CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
    return nullptr;
}

// A delivery whose conversion fails still leaves a context to attach with: the detach consumed
// the one it used, so the next delivery attaches with the one prepared from it and reaches the
// server, instead of being refused.
TEST_F(CmpiHostTest, AFailedConversionLeavesTheNextDeliveryAContextToAttachWith) {
    ASSERT_EQ(0, m_Host->activateFilter("root/qvk:QVK_InstModification").rc);
    ASSERT_EQ(0, m_Host->enableIndications().rc);
    const CMPIBroker* host = m_Host->broker();
    // The table and the broker are copied by value and the copies changed, so the host's own
    // broker goes on working. The broker copy points to this local table, and the adapter later
    // uses the broker copy, so both have to stay in scope while deliveries are made with them.
    CMPIBrokerEncFT encapsulated = *host->eft;
    g_HostNewInstance = host->eft->newInstance;
    encapsulated.newInstance = &failingNewInstance;
    CMPIBroker broker = *host;
    broker.eft = &encapsulated;
    // The server's pair for deliveries, recorded by an indication call made with that broker.
    const CMPIContext* context = host->bft->prepareAttachThread(host, nullptr);
    CMPISelectExp filter{};
    CMPIObjectPath* classPath = host->eft->newObjectPath(host, "root/qvk", "QVK_InstModification", nullptr);
    // Makes the call that records a broker and the context for later deliveries. It is used twice:
    // to bring in the failing broker and, at the end, to put the host's own back.
    auto recordPair = [&](const CMPIBroker* b) {
        int mi = 0;
        return CMPIAdapter::getInstance()->authorizeFilter(&mi, context, &filter, "QVK_InstModification", classPath,
                                                           "owner", b).rc;
    };
    ASSERT_EQ(CMPI_RC_OK, recordPair(&broker));
    cim::adap::CimInstance indication = cimtest::modificationIndication();
    cim::adap::CimObjectPath path = indication.getObjectPath();
    // The first delivery attaches, fails in newInstance and detaches, which consumes its context.
    // The second, with the switch off, can succeed only if a fresh context was prepared before the
    // failure. The refusal count of 0 and the single indication received show that it was.
    g_FailNewInstance = true;
    EXPECT_ANY_THROW(cim::adap::CimomFacade::getCimom()->deliverIndication(path, indication));
    g_FailNewInstance = false;
    EXPECT_NO_THROW(cim::adap::CimomFacade::getCimom()->deliverIndication(path, indication));
    EXPECT_EQ(0, m_Host->refusedAttachCount());
    std::vector<std::string> const got = m_Host->indications();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(0u, got[0].find("root/qvk root/QVK:QVK_InstModification")) << got[0];
    // Records the host's broker again. The adapter would otherwise be left with a pointer to the
    // local broker, which ends with this function while the provider is cleaned up later, in
    // TearDown.
    ASSERT_EQ(CMPI_RC_OK, recordPair(host));
}

// A broker without memory functions (the table is optional) still gets every indication, whole;
// it frees the objects of a thread its own way.
TEST(CmpiMemoryFunctions, ABrokerWithoutThemGetsEveryIndicationAsBefore) {
    // Does the fixture's work by hand, because the host has to be built with Memory::NOT_OFFERED.
    envtest::resetAll();
    cim::prov::smi13::setStorageAdapterFactory(&makeEmptyAdapter);
    {
        cimhost::Host host(linkedProvider(), cimhost::Host::Memory::NOT_OFFERED);
        // The premise of the test: with a table present it would repeat the ordinary case and
        // prove nothing about the optional one.
        ASSERT_EQ(nullptr, host.broker()->mft);
        ASSERT_EQ(0, host.createMIs().rc);
        ASSERT_EQ(0, host.activateFilter("root/qvk:QVK_InstModification").rc);
        ASSERT_EQ(0, host.enableIndications().rc);
        cim::adap::CimInstance const indication = cimtest::modificationIndication();
        for (int i = 0; i < 3; ++i)
            cim::prov::IndicationQueue::push(indication.getObjectPath(), indication);
        std::vector<std::string> const got = cimtest::deliveredIndications(host);
        ASSERT_EQ(3u, got.size());
        for (std::string const& text : got) {
            EXPECT_EQ(0u, text.find("root/qvk root/QVK:QVK_InstModification")) << text;
            EXPECT_NE(std::string::npos, text.find("SourceInstance = instance of root/QVK:QVK_DiskDrive")) << text;
        }
        EXPECT_EQ("0 0 0 0", host.cleanupAll(true));
    }
    // Comes after the block, so the host is destroyed before the default factory returns.
    cim::prov::smi13::setStorageAdapterFactory(cim::prov::smi13::defaultStorageAdapterFactory());
}

// Creating the MIs succeeds even when start-up fails; the failure is kept and comes back in the
// message of requests, with code 1. execQuery still answers 7, as it does not need a started
// provider. The retry is a complete new life of the provider: cleanup of all four MIs, a working
// factory, then a new host.
TEST(CmpiStartupFailure, RequestsAnswerTheFailureUntilARetrySucceeds) {
    envtest::resetAll();
    cim::prov::smi13::setStorageAdapterFactory(&makeFailingAdapter);
    {
        cimhost::Host host(linkedProvider());
        EXPECT_EQ(0, host.createMIs().rc);
        cimhost::Answer const a = host.enumerateInstances("root/pg_interop:QVK_RegisteredProfile");
        EXPECT_EQ(1, a.rc);
        EXPECT_EQ(0u, a.message.find("Provider start-up failed")) << a.message;
        EXPECT_EQ(7, host.execQuery("root/qvk:QVK_DiskDrive", "q").rc);
        EXPECT_EQ("0 0 0 0", host.cleanupAll(false));
    }
    // The factory is changed between the two blocks, when the first host has been cleaned up and
    // destroyed, so the second start-up is the first to see it.
    cim::prov::smi13::setStorageAdapterFactory(&makeEmptyAdapter);
    {
        cimhost::Host host(linkedProvider());
        EXPECT_EQ(0, host.createMIs().rc);
        EXPECT_EQ(0, host.enumerateInstances("root/pg_interop:QVK_RegisteredProfile").rc);
        EXPECT_EQ("0 0 0 0", host.cleanupAll(false));
    }
    cim::prov::smi13::setStorageAdapterFactory(cim::prov::smi13::defaultStorageAdapterFactory());
}

TEST(CmpiErrorCodes, CodesOneToSeventeenPassEveryOtherBecomesOne) {
    // The edges of the accepted range are 1 and 17. Zero must not pass, since a caller would read
    // it as success, and 18, 65537 and negative numbers fall back to 1, the general failure.
    struct Row { int in; int out; } const rows[] = {{4, 4}, {17, 17}, {1, 1}, {0, 1}, {18, 1}, {63, 1}, {65537, 1}, {-1, 1}};
    for (auto const& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(row.out, cim::adap::cmpi::CMPIHelper::convertVantrelErrorCodeToCmpiErrorCode(row.in));
    }
}

TEST(CmpiFormatting, SNPrintfNeverWritesPastItsBuffer) {
    // Filled with x so that a write past the given size shows. With size 4 the buffer receives a,
    // b, c and the terminating NUL at index 3, and index 4 must keep its x. The result is 3, the
    // characters stored, where the standard snprintf would return 8, the length of the whole text.
    char buf[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    int const n = cim::adap::cmpi::SNPrintf(buf, 4, "%s", "abcdefgh");
    EXPECT_EQ(3, n);
    EXPECT_STREQ("abc", buf);
    EXPECT_EQ('x', buf[4]);
    // 1e308 printed with %f has 309 digits before the point, then the point and six decimals: 316
    // characters, so formatText must not cut at a small fixed buffer.
    EXPECT_EQ(316u, cim::adap::cmpi::formatText("%f", 1e308).size());
}

// The exported dynamic symbols of both deliverables: exactly their entry points.
std::vector<std::string> exportedSymbols(const char* library) {
    std::vector<std::string> names;
    // Error output is discarded, so a missing tool or library yields an empty list; the callers
    // compare exact counts and fail on that instead of passing.
    std::string const cmd = std::string("nm -D --defined-only ") + library + " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string s(line);
        std::string::size_type const sp = s.find_last_of(' ');
        // nm prints the symbol's name last on the line, after a blank. On a line without any blank
        // sp is npos, and npos + 1 wraps to 0, so the whole line is taken.
        std::string name = s.substr(sp + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        names.push_back(name);
    }
    ::pclose(p);
    return names;
}

TEST(CmpiExports, ProviderExportsItsTwentySixEntryPointsAndCardLibraryOnlyItsOne) {
    auto const provider = exportedSymbols(QVK_CMPI_LIBRARY_PATH);
    // An exact count: adding or removing an entry point means changing this number, and a helper
    // that slips into the exports fails here or at the prefix check.
    EXPECT_EQ(26u, provider.size());
    for (auto const& name : provider) {
        SCOPED_TRACE(name);
        EXPECT_EQ(0u, name.find("QVK_SMIS13_DOD_Provider"));
    }
    auto const card = exportedSymbols(QVK_VELTOLIB_PATH);
    // Fatal, because the next line reads element 0 and the list is empty when nm could not be run.
    ASSERT_EQ(1u, card.size());
    EXPECT_EQ("ProcessLibCommand", card[0]);
}

TEST(CmpiExports, TheDeliverableLoadsInTheHostAndAnswersExecQuery) {
    // The library's own platform layer reads the sandbox's (missing) location file, never /etc.
    ::setenv("QVK_CONF_FILE", (envtest::sandboxDir() + "/no-such-location-file").c_str(), 1);
    // Loads the built library instead of using the linked objects. The library does not see the
    // adapter factory that other tests install, so this run goes through its default one.
    cimhost::Host host(cimhost::Host::load(QVK_CMPI_LIBRARY_PATH, "QVK_SMIS13_DOD_Provider"));
    EXPECT_EQ(0, host.createMIs().rc);
    EXPECT_EQ(7, host.execQuery("root/qvk:QVK_DiskDrive", "q").rc);
    // Its own storage adapter finds no storage library without a configuration: no drives.
    cimhost::Answer const a = host.enumerateInstanceNames("root/qvk:QVK_DiskDrive");
    // Finding no storage library is not an error for the requester: the enumeration succeeds and
    // is empty.
    EXPECT_EQ(0, a.rc) << a.message;
    EXPECT_TRUE(a.items.empty());
    EXPECT_EQ("0 0 0 0", host.cleanupAll(false));
}

} // namespace

namespace {

// ---- up-calls into the CIM server ----

TEST_F(CmpiHostTest, UpCallsReachTheServerExceptTheTwoInteropClassesItAnswersItself) {
    cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
    ASSERT_NE(nullptr, cimom);
    // Record a pair: the last request's broker and context serve threads outside a request.
    ASSERT_EQ(0, m_Host->enumerateInstanceNames("root/qvk:QVK_NoSuchClass").rc);
    // The interop namespace holds profiles even without a controller, so the enumeration through
    // the server has something to return. The same path is then used for the names, and the first
    // name for a single get, so the three up-calls check one another.
    cim::adap::CimObjectPath const lower("", "root/pg_interop", "QVK_RegisteredProfile", {});
    auto const found = cimom->cimomEnumInstances(lower);
    ASSERT_NE(nullptr, found);
    EXPECT_GT(found->size(), 0u);
    auto const names = cimom->cimomInstanceNames(lower);
    EXPECT_EQ(found->size(), names->size());
    auto const one = cimom->cimomGetInstance(*names->front());
    ASSERT_NE(nullptr, one);
    EXPECT_EQ("QVK_RegisteredProfile", one->getClassName());
    // Differs from the path above in the class prefix and in the case of the namespace. This class
    // the facade answers itself with an empty list, so a non-empty result would mean that the call
    // had gone out, or that the namespace was compared by case.
    cim::adap::CimObjectPath const skipped("", "root/PG_InterOp", "CIM_RegisteredProfile", {});
    EXPECT_EQ(0u, cimom->cimomEnumInstances(skipped)->size());
}

TEST_F(CmpiHostTest, SubclassTestFollowsTheServersClassTable) {
    // Two links, child first and parent second. The test for CIM_LogicalDevice has to climb both,
    // from QVK_DiskDrive over CIM_DiskDrive; a class also counts as a subclass of itself, and
    // CIM_StoragePool is not on the chain.
    m_Host->addClass("QVK_DiskDrive", "CIM_DiskDrive");
    m_Host->addClass("CIM_DiskDrive", "CIM_LogicalDevice");
    // Any request will do, as it is made to record the broker and context that the up-calls below
    // need; the class does not have to exist.
    ASSERT_EQ(0, m_Host->enumerateInstanceNames("root/qvk:QVK_NoSuchClass").rc);
    cim::adap::CimObjectPath path("", "root/qvk", "QVK_DiskDrive", {});
    cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
    EXPECT_TRUE(cimom->isSubClass(path, "CIM_LogicalDevice"));
    EXPECT_TRUE(cimom->isSubClass(path, "QVK_DiskDrive"));
    EXPECT_FALSE(cimom->isSubClass(path, "CIM_StoragePool"));
}

// ---- single values, both ways, through the host's broker ----

TEST_F(CmpiHostTest, ValuesCrossInTheirFixedTextForms) {
    using cim::adap::CimValue;
    using cim::adap::cmpi::CMPIHelper;
    const CMPIBroker* broker = m_Host->broker();
    // Values are held as text on the provider's side and converted by the target type's own rule,
    // and the rules differ. 300 as uint8 keeps its low 8 bits, 300 - 256 = 44. "12abc" gives 12 as
    // uint32 but 0 as uint64, where the whole text has to be a number. For booleans only the exact
    // text TRUE is true, so "true" becomes false. These results are fixed here so that a change to
    // a shared number parser is noticed.
    struct Out {
        const char* name;
        CimValue value;
        std::string hostText;
    } const outs[] = {
        {"uint8 cut to 8 bits", CimValue("300", cim::adap::UINT8), "44"},
        {"uint32 leading digits", CimValue("12abc", cim::adap::UINT32), "12"},
        {"uint64 with letters", CimValue("12abc", cim::adap::UINT64), "0"},
        {"boolean is case-sensitive", CimValue("true", cim::adap::BOOLEAN), "false"},
        {"boolean TRUE", CimValue("TRUE", cim::adap::BOOLEAN), "true"},
        {"real64 text", CimValue("1.5", cim::adap::REAL64), "1.5"},
        {"real64 not a number", CimValue("abc", cim::adap::REAL64), "0"},
        {"char16 code", CimValue("65", cim::adap::CHAR16), "65"},
        {"sint16 negative", CimValue("-2", cim::adap::SINT16), "-2"},
        {"string collection", CimValue(std::vector<std::string>{"a", "b"}, cim::adap::STRING), "{a,b}"},
        {"empty collection", CimValue(std::vector<std::string>{}, cim::adap::STRING), "{}"},
        {"nul", CimValue(), "NULL"},
        {"reference", CimValue("root/qvk:QVK_DiskDrive.DeviceID=\"1\"", cim::adap::REF),
         "root/QVK:QVK_DiskDrive.DeviceID=\"1\""},
    };
    for (auto const& row : outs) {
        SCOPED_TRACE(row.name);
        // Starts as a failure, so the check for OK passes only if the conversion sets the status
        // itself.
        CMPIStatus st{CMPI_RC_ERR_FAILED, nullptr};
        CMPIData const data = CMPIHelper::GetCMPIData(broker, &st, row.value);
        EXPECT_EQ(CMPI_RC_OK, st.rc);
        EXPECT_EQ(row.hostText, cimhost::dataText(data));
    }
    struct In {
        const char* name;
        CMPIData data;
        std::string text;
        cim::adap::CimValueType type;
    };
    CMPIData sint32{CMPI_sint32, CMPI_goodValue, {}};
    // The same 32 bits as the uint32 row below. As sint32 they must read -1 and as uint32
    // 4294967295, which shows that the member matching the type is read.
    sint32.value.sint32 = -1;
    CMPIData uint32{CMPI_uint32, CMPI_goodValue, {}};
    uint32.value.uint32 = 4294967295u;
    CMPIData real32{CMPI_real32, CMPI_goodValue, {}};
    real32.value.real32 = 1.5f;
    CMPIData char16{CMPI_char16, CMPI_goodValue, {}};
    char16.value.char16 = 'A';
    CMPIData boolean{CMPI_boolean, CMPI_goodValue, {}};
    boolean.value.boolean = 1;
    // The state, not the type, makes this one null; no string stands behind it, so the conversion
    // has to look at the state first. The enumeration below has a good state but no counterpart
    // among the provider's values, and reads as nul too.
    CMPIData nullString{CMPI_string, CMPI_nullValue, {}};
    CMPIData enumeration{CMPI_enumeration, CMPI_goodValue, {}};
    In const ins[] = {
        {"sint32 -1", sint32, "-1", cim::adap::SINT32},
        {"uint32 max", uint32, "4294967295", cim::adap::UINT32},
        {"real32 1.5", real32, "1.500000", cim::adap::REAL32},
        {"char16 A", char16, "65", cim::adap::CHAR16},
        {"boolean 1", boolean, "TRUE", cim::adap::BOOLEAN},
    };
    for (auto const& row : ins) {
        SCOPED_TRACE(row.name);
        CimValue const v = CMPIHelper::GetCimValue(row.data);
        EXPECT_EQ(row.type, v.getType());
        EXPECT_EQ(row.text, v.getValue());
    }
    EXPECT_TRUE(CMPIHelper::GetCimValue(nullString).isNul());
    EXPECT_TRUE(CMPIHelper::GetCimValue(enumeration).isNul());
    // The conversions ran outside any request, so no request's end frees what they made on this
    // thread.
    cimhost::Host::freeThreadObjects();
}

TEST_F(CmpiHostTest, AnInstanceValueConvertsAnyNumberOfTimes) {
    auto embedded = std::make_shared<cim::adap::CimInstance>(
        cim::adap::CimObjectPath("", "root/qvk", "QVK_DiskDrive", {{"DeviceID", cim::adap::CimValue("7", cim::adap::STRING)}}));
    cim::adap::CimValue const value(embedded);
    for (int i = 0; i < 3; ++i) {
        CMPIStatus st{CMPI_RC_OK, nullptr};
        CMPIData const data = cim::adap::cmpi::CMPIHelper::GetCMPIData(m_Host->broker(), &st, value);
        EXPECT_EQ(CMPI_instance, data.type);
        EXPECT_NE(std::string::npos, cimhost::dataText(data).find("DeviceID=\"7\""));
    }
    // One owner is the local pointer and the other is inside value. A higher count would mean that
    // a conversion kept a reference, a lower one that it gave up a reference it did not own.
    EXPECT_EQ(2, embedded.use_count());
    cimhost::Host::freeThreadObjects();
}

// An instance crosses with its own key properties: a key the instance holds as a property has the
// property's value and type in the path and in the instance, whatever its path says (a request's
// value, of another type, a reference where a text is due); a key it does not hold (or holds
// empty, or the property list leaves out) comes from the path, once.
TEST_F(CmpiHostTest, AnInstanceCrossesWithItsOwnKeyPropertiesInPathAndInstance) {
    using cim::adap::CimValue;
    using cim::adap::STRING;
    cim::adap::CimObjectPath const path("", "root/qvk", "QVK_DiskDrive", {{"DeviceID", CimValue("7", STRING)}});
    cim::adap::CimObjectPath const byReference(
        "", "root/qvk", "QVK_DiskDrive", {{"DeviceID", CimValue("root/qvk:QVK_Other.K=\"1\"", cim::adap::REF)}});
    // A CMPI property list: an array of names closed by a null pointer. The name is in capitals to
    // match Name regardless of case.
    const char* onlyName[] = {"NAME", nullptr};
    struct Row {
        const char* name;
        // A reference, so path and byReference have to outlive the table.
        const cim::adap::CimObjectPath& path;
        cim::adap::CimPropertyMap properties;
        const char** propertyList;
        // The text after the class name: the key as the path shows it, in quotes, then one line
        // per property. In the last row the property list omits DeviceID, yet the instance's 8 is
        // expected in both places and not the 7 of its path, so the list does not hide a key
        // property's value.
        std::string text;
        CMPIType type;  // of the key, in the path and in the instance
    } const rows[] = {
        {"key among the properties", path, {{"DeviceID", CimValue("7", STRING)}, {"Name", CimValue("n", STRING)}},
         nullptr, "DeviceID=\"7\"\n  DeviceID = 7\n  Name = n", CMPI_string},
        {"key property of another value", path,
         {{"DeviceID", CimValue("8", STRING)}, {"Name", CimValue("n", STRING)}}, nullptr,
         "DeviceID=\"8\"\n  DeviceID = 8\n  Name = n", CMPI_string},
        {"key property of another type", path, {{"DeviceID", CimValue("7", cim::adap::UINT16)}}, nullptr,
         "DeviceID=\"7\"\n  DeviceID = 7", CMPI_uint16},
        {"a reference where the instance holds a text", byReference, {{"DeviceID", CimValue("7", STRING)}}, nullptr,
         "DeviceID=\"7\"\n  DeviceID = 7", CMPI_string},
        {"key property empty", path, {{"DeviceID", CimValue("", STRING)}, {"Name", CimValue("n", STRING)}}, nullptr,
         "DeviceID=\"7\"\n  DeviceID = 7\n  Name = n", CMPI_string},
        {"key not among the properties", path, {{"Name", CimValue("n", STRING)}}, nullptr,
         "DeviceID=\"7\"\n  DeviceID = 7\n  Name = n", CMPI_string},
        {"property list without the key", path,
         {{"DeviceID", CimValue("8", STRING)}, {"Name", CimValue("n", STRING)}}, onlyName,
         "DeviceID=\"8\"\n  DeviceID = 8\n  Name = n", CMPI_string},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        cim::adap::CimInstance const instance(row.path, row.properties);
        // The instance is wrapped in a CMPIData so that the host's own printer can render it for
        // comparison.
        CMPIData data{CMPI_instance, CMPI_goodValue, {}};
        data.value.inst =
            cim::adap::cmpi::CMPIHelper::ConvertVantrelInstanceToCmpiInstance(&instance, row.propertyList, m_Host->broker());
        EXPECT_EQ("instance of root/QVK:QVK_DiskDrive." + row.text, cimhost::dataText(data));
        CMPIStatus st{CMPI_RC_OK, nullptr};
        // The types are checked apart from the text, since a path prints its keys in quotes
        // whatever their type: the uint16 key 7 and the string key 7 look the same there.
        EXPECT_EQ(row.type, data.value.inst->ft->getProperty(data.value.inst, "DeviceID", &st).type);
        CMPIObjectPath* answerPath = data.value.inst->ft->getObjectPath(data.value.inst, &st);
        ASSERT_NE(nullptr, answerPath);
        EXPECT_EQ(row.type, answerPath->ft->getKey(answerPath, "DeviceID", &st).type);
    }
    cimhost::Host::freeThreadObjects();
}

// The server's result of a request, recording the instances handed to it (as the host prints
// them); `refuse` makes it answer every one with a failure.
struct RecordingResult {
    // Finds the recorder again from the opaque handle, which the constructor set to the object
    // itself.
    static RecordingResult& of(const CMPIResult* result) { return *static_cast<RecordingResult*>(result->hdl); }
    // Turns the instance into text at once and keeps no pointer, because the object belongs to the
    // broker's memory and may be gone by the time the test compares.
    static CMPIStatus returnInstance(const CMPIResult* result, const CMPIInstance* instance) {
        RecordingResult& self = of(result);
        if (self.refuse)
            return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
        CMPIData data{CMPI_instance, CMPI_goodValue, {}};
        data.value.inst = const_cast<CMPIInstance*>(instance);
        self.returned.push_back(cimhost::dataText(data));
        return CMPIStatus{CMPI_RC_OK, nullptr};
    }
    // Fills in one function of the table; the others stay null, so code under test that called
    // another result function would crash here.
    RecordingResult() {
        table.returnInstance = &RecordingResult::returnInstance;
        result.hdl = this;
        result.ft = &table;
    }
    // Not copyable: the handle and the table pointer lead into this very object, and a copy would
    // go on pointing to the original.
    RecordingResult(const RecordingResult&) = delete;
    RecordingResult& operator=(const RecordingResult&) = delete;

    CMPIResultFT table{};
    CMPIResult result{};
    std::vector<std::string> returned;
    bool refuse = false;
};

// Instances handed on one at a time as the provider makes them are converted as they come and
// reach the server, in order, only once the provider completed: a provider that fails after some
// of its instances answers its failure alone (as a failed list answers nothing); an instance that
// cannot be converted stops the provider, the ones before it reach the server and the failure
// passes on (as with a list); a class without provider returns nothing.
TEST_F(CmpiHostTest, InstancesMadeOneAtATimeReachTheServerInOrderOnceTheProviderCompleted) {
    using cim::adap::CimInstance;
    using cim::adap::CimValue;
    auto drive = [](const char* id, const char* nameSpace) {
        cim::adap::CimObjectPath const path("", nameSpace, "QVK_DiskDrive", {{"DeviceID", CimValue(id, cim::adap::STRING)}});
        return std::make_unique<CimInstance>(path, cim::adap::CimPropertyMap{{"DeviceID", CimValue(id, cim::adap::STRING)}});
    };
    std::string const a = "instance of root/QVK:QVK_DiskDrive.DeviceID=\"a\"\n  DeviceID = a";
    std::string const b = "instance of root/QVK:QVK_DiskDrive.DeviceID=\"b\"\n  DeviceID = b";
    // How the provider ends once its instances are made: it returns normally, it throws, or it
    // reports that no provider serves the class.
    enum class Ends { COMPLETES, THROWS, NO_PROVIDER };
    struct Row {
        const char* name;
        std::vector<const char*> namespaces;  // of the instances made, in order ("" cannot be converted)
        Ends ends;
        bool refuse;
        std::vector<std::string> returned;
        // Counted before the sink is called, so an instance that the sink turns down is included.
        // With the second of three not convertible, the count is 2 and the third is not made. When
        // the server refuses, it is also 2: both were accepted and converted, and the refusal came
        // only as they were handed over at the end.
        int offered;  // instances the sink was offered before the provider stopped
        bool fails;
    } const rows[] = {
        {"completes", {"root/qvk", "root/qvk"}, Ends::COMPLETES, false, {a, b}, 2, false},
        {"fails after two instances", {"root/qvk", "root/qvk"}, Ends::THROWS, false, {}, 2, true},
        {"the second cannot be converted", {"root/qvk", "", "root/qvk"}, Ends::COMPLETES, false, {a}, 2, true},
        {"the server refuses", {"root/qvk", "root/qvk"}, Ends::COMPLETES, true, {}, 2, true},
        {"no provider", {}, Ends::NO_PROVIDER, false, {}, 0, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingResult server;
        server.refuse = row.refuse;
        int offered = 0;
        // The shape that ReturnCimInstancesAsMade expects: the producer hands each instance to the
        // sink, stops when the sink returns false, and returns false itself only when no provider
        // serves the class. Stopping early therefore still returns true.
        auto produce = [&](const cim::adap::CimInstanceSink& sink) {
            static const char* const IDS[] = {"a", "b", "c"};
            for (std::size_t i = 0; i < row.namespaces.size(); ++i) {
                ++offered;
                if (!sink(drive(IDS[i], row.namespaces[i])))
                    return true;
            }
            // Thrown after all instances were accepted, so an implementation that passed them on
            // as they came would already have sent two and fail the row's empty list.
            if (row.ends == Ends::THROWS)
                throw cim::adap::CimException("Test::produce", 6, "gone", __LINE__, __FILE__);
            return row.ends != Ends::NO_PROVIDER;
        };
        bool failed = false;
        try {
            cim::adap::cmpi::CMPIHelper::ReturnCimInstancesAsMade(produce, nullptr, &server.result, m_Host->broker());
        } catch (cim::adap::CimException& e) {
            failed = true;
            if (row.ends == Ends::THROWS) {
                // The provider's own code and text have to arrive unchanged, not wrapped in a
                // general failure.
                EXPECT_EQ(6, e.getErrorCode());
                EXPECT_EQ("gone", e.getErrorString());
            }
        }
        EXPECT_EQ(row.fails, failed);
        EXPECT_EQ(row.returned, server.returned);
        EXPECT_EQ(row.offered, offered);
    }
    cimhost::Host::freeThreadObjects();
}

// ---- indications delivered on another thread while requests and the unload run ----

TEST_F(CmpiHostTest, DeliveryOnAnotherThreadRunsBesideRequests) {
    ASSERT_EQ(0, m_Host->activateFilter("root/qvk:QVK_InstCreation").rc);
    ASSERT_EQ(0, m_Host->enableIndications().rc);
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread events([&]() {
        cim::adap::CimInstance indication(cim::adap::CimObjectPath("", "root/qvk", "QVK_InstCreation", {}));
        cim::adap::CimObjectPath path = indication.getObjectPath();
        while (!stop.load()) {
            // Fetched anew in each pass, because the facade is null once the provider is unloaded;
            // the loop then ends.
            cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
            if (cimom == nullptr)
                break;
            try {
                cimom->deliverIndication(path, indication);
                ++delivered;
            } catch (cim::adap::CimException&) {
            }
        }
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0, m_Host->enumerateInstanceNames("root/pg_interop:QVK_RegisteredProfile").rc);
    // Without this wait the twenty requests could finish before the thread had delivered anything,
    // and the two would not have run side by side.
    EXPECT_TRUE(m_Host->waitForIndications(1, 10000));
    stop.store(true);
    // The thread has to end before the cleanup, since it may still be using the facade it fetched.
    // The count is read after the join too: the host can hold an indication before the thread has
    // added one to delivered.
    events.join();
    EXPECT_GT(delivered.load(), 0);
    EXPECT_EQ("0 0 0 0", m_Host->cleanupAll(false));
    m_Host.reset();
}

// ---- arguments and properties as the host hands them to a provider ----

// A provider of the test's own that keeps what its method, create and modify requests receive:
// each argument or property's name, CMPI type, element count (arrays) and text, and how the
// binding reads it into a value.
struct Received {
    std::string name;
    CMPIType type = 0;
    // Stays 0 for a single value; for an empty array it is 0 as well, and the type's array bit
    // tells the two apart.
    std::size_t count = 0;
    std::string text;
    bool bindingCollection = false;
    std::vector<std::string> bindingTexts;
    cim::adap::CimValueType bindingType = cim::adap::NUL;
};
// Global, because the functions in the CMPI tables below have no captures. The test clears it
// before each request.
std::vector<Received> g_Received;

// Reads the same data in two ways, with the host's printer and with the binding's conversion, so
// that a wrong result can be traced to the host's parsing or to the binding.
void receive(const CMPIString* name, const CMPIData& data) {
    Received r;
    r.name = cim::adap::cmpi::CMPIHelper::VantrelGetCharsPtr(name, nullptr);
    r.type = data.type;
    // The array flag is one bit of the type, so it is masked out instead of compared; a null array
    // pointer leaves the count at 0.
    if ((data.type & CMPI_ARRAY) != 0 && data.value.array != nullptr)
        r.count = data.value.array->ft->getSize(data.value.array, nullptr);
    r.text = cimhost::dataText(data);
    cim::adap::CimValue const value = cim::adap::cmpi::CMPIHelper::GetCimValue(data);
    r.bindingType = value.getType();
    // Nul is tested first, so a value without content is recorded as no collection. That is how
    // the binding reads an empty array.
    r.bindingCollection = !value.isNul() && value.isCollection();
    if (r.bindingCollection)
        r.bindingTexts = value.getValueCollection();
    g_Received.push_back(r);
}

CMPIStatus okStatus() { return CMPIStatus{CMPI_RC_OK, nullptr}; }

void receiveInstance(const CMPIInstance* inst) {
    CMPICount const n = inst->ft->getPropertyCount(inst, nullptr);
    for (CMPICount i = 0; i < n; ++i) {
        CMPIString* name = nullptr;
        CMPIData const d = inst->ft->getPropertyAt(inst, i, &name, nullptr);
        receive(name, d);
    }
}

// A positional table, where the place of an entry decides which request it serves: version
// numbers, name, cleanup, then the two enumerations and getInstance left null, create, modify, and
// delete and query left null. The host may be asked just for the filled ones, as a null entry
// cannot be called.
CMPIInstanceMIFT echoInstanceFT = {
    200, 200, "echo", [](CMPIInstanceMI*, const CMPIContext*, CMPIBoolean) { return okStatus(); },
    nullptr, nullptr, nullptr,
    [](CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
       const CMPIInstance* inst) {
        receiveInstance(inst);
        return okStatus();
    },
    [](CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
       const CMPIInstance* inst, const char**) {
        receiveInstance(inst);
        return okStatus();
    },
    nullptr, nullptr};
CMPIMethodMIFT echoMethodFT = {
    200, 200, "echo", [](CMPIMethodMI*, const CMPIContext*, CMPIBoolean) { return okStatus(); },
    [](CMPIMethodMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*, const char*,
       const CMPIArgs* in, CMPIArgs*) {
        CMPICount const n = in->ft->getArgCount(in, nullptr);
        for (CMPICount i = 0; i < n; ++i) {
            CMPIString* name = nullptr;
            CMPIData const d = in->ft->getArgAt(in, i, &name, nullptr);
            receive(name, d);
        }
        return okStatus();
    }};
// Associations and indications are not exercised, but the host creates and cleans up all four MIs,
// so each table needs at least its cleanup.
CMPIAssociationMIFT echoAssociationFT = {
    200, 200, "echo", [](CMPIAssociationMI*, const CMPIContext*, CMPIBoolean) { return okStatus(); },
    nullptr, nullptr, nullptr, nullptr};
CMPIIndicationMIFT echoIndicationFT = {
    200, 200, "echo", [](CMPIIndicationMI*, const CMPIContext*, CMPIBoolean) { return okStatus(); },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// Static records without a handle: the factories give out their addresses and the cleanups have
// nothing to free.
CMPIInstanceMI echoInstance{nullptr, &echoInstanceFT};
CMPIMethodMI echoMethod{nullptr, &echoMethodFT};
CMPIAssociationMI echoAssociation{nullptr, &echoAssociationFT};
CMPIIndicationMI echoIndication{nullptr, &echoIndicationFT};

cimhost::ProviderEntries echoProvider() {
    cimhost::ProviderEntries e;
    e.instance = [](const CMPIBroker*, const CMPIContext*, CMPIStatus*) { return &echoInstance; };
    e.method = [](const CMPIBroker*, const CMPIContext*, CMPIStatus*) { return &echoMethod; };
    e.association = [](const CMPIBroker*, const CMPIContext*, CMPIStatus*) { return &echoAssociation; };
    e.indication = [](const CMPIBroker*, const CMPIContext*, CMPIStatus*) { return &echoIndication; };
    return e;
}

// Every argument form reaches a method, a created and a modified instance alike: arrays split at
// "|" with their element type, the empty array, arrays of references, and the single values
// beside them.
TEST(CimHostArguments, ArraysAndSingleValuesReachMethodsCreateAndModifyAlike) {
    struct Row {
        const char* argument;
        const char* name;
        CMPIType type;
        std::size_t count;
        const char* text;
        cim::adap::CimValueType bindingType;
        std::vector<std::string> bindingTexts;  // empty: not a collection for the binding
    };
    // Notable cases: "a||b" gives three elements with an empty one in the middle, while an empty
    // text after "[]=" gives none at all. Without "[]" the bar is ordinary text, so "x|y" stays
    // one string. The type name is read in any case. Booleans show true and false in the host's
    // text but TRUE and FALSE in the binding's.
    Row const rows[] = {
        {"Sizes:uint64[]=1|2|18446744073709551615", "Sizes", CMPI_uint64 | CMPI_ARRAY, 3,
         "{1,2,18446744073709551615}", cim::adap::UINT64, {"1", "2", "18446744073709551615"}},
        {"Names:string[]=a|b", "Names", CMPI_string | CMPI_ARRAY, 2, "{a,b}", cim::adap::STRING,
         {"a", "b"}},
        {"Gaps:string[]=a||b", "Gaps", CMPI_string | CMPI_ARRAY, 3, "{a,,b}", cim::adap::STRING,
         {"a", "", "b"}},
        {"One:sint16[]=-4", "One", CMPI_sint16 | CMPI_ARRAY, 1, "{-4}", cim::adap::SINT16, {"-4"}},
        {"Flags:BOOLEAN[]=true|false", "Flags", CMPI_boolean | CMPI_ARRAY, 2, "{true,false}",
         cim::adap::BOOLEAN, {"TRUE", "FALSE"}},
        {"InExtents:ref[]=root/qvk:QVK_FreeExtent.DeviceID=\"x_0\",SystemName=\"S\"|root/qvk:QVK_FreeExtent.DeviceID=\"x_1\",SystemName=\"S\"",
         "InExtents", CMPI_ref | CMPI_ARRAY, 2,
         "{root/qvk:QVK_FreeExtent.DeviceID=\"x_0\",SystemName=\"S\",root/qvk:QVK_FreeExtent.DeviceID=\"x_1\",SystemName=\"S\"}",
         cim::adap::REF,
         {"root/qvk:QVK_FreeExtent.DeviceID=\"x_0\",SystemName=\"S\"",
          "root/qvk:QVK_FreeExtent.DeviceID=\"x_1\",SystemName=\"S\""}},
        {"Empty:uint16[]=", "Empty", CMPI_uint16 | CMPI_ARRAY, 0, "{}", cim::adap::NUL, {}},
        {"Level:uint16=3", "Level", CMPI_uint16, 0, "3", cim::adap::UINT16, {}},
        {"Plain=x|y", "Plain", CMPI_string, 0, "x|y", cim::adap::STRING, {}},
        {"Path:ref=root/qvk:QVK_FreeExtent.DeviceID=\"x_0\"", "Path", CMPI_ref, 0,
         "root/qvk:QVK_FreeExtent.DeviceID=\"x_0\"", cim::adap::REF, {}},
    };
    cimhost::Host host(echoProvider());
    ASSERT_EQ(0, host.createMIs().rc);
    char const* const requests[] = {"invokeMethod", "createInstance", "modifyInstance"};
    for (const char* request : requests) {
        for (auto const& row : rows) {
            SCOPED_TRACE(std::string(request) + " " + row.argument);
            // Leaves exactly the entry of the current request, which the size check after the call
            // depends on before front is read.
            g_Received.clear();
            std::vector<std::string> const arguments = {row.argument};
            std::string const path = "root/qvk:QVK_Echo.Name=\"e\"";
            cimhost::Answer const a = std::string(request) == "invokeMethod"
                                          ? host.invokeMethod(path, "Echo", arguments)
                                      : std::string(request) == "createInstance"
                                          ? host.createInstance(path, arguments)
                                          : host.modifyInstance(path, arguments);
            ASSERT_EQ(0, a.rc) << a.message;
            ASSERT_EQ(1u, g_Received.size());
            Received const& got = g_Received.front();
            EXPECT_EQ(row.name, got.name);
            EXPECT_EQ(row.type, got.type);
            EXPECT_EQ(row.count, got.count);
            EXPECT_EQ(row.text, got.text);
            EXPECT_EQ(row.bindingType, got.bindingType);
            // An empty list in the row stands for "not a collection", which covers both single
            // values and the empty array.
            EXPECT_EQ(!row.bindingTexts.empty(), got.bindingCollection);
            if (!row.bindingTexts.empty()) {
                EXPECT_EQ(row.bindingTexts, got.bindingTexts);
            }
        }
    }
    EXPECT_EQ("0 0 0 0", host.cleanupAll(true));
}

} // namespace

namespace {

// The binding links the storage adapter's restore factory (the repository calls it at start-up).
TEST(CmpiLink, RestoreFactoryOfTheStorageAdapterIsLinkedAndRefusesUnknownNames) {
    // An unknown name is answered with null, not with an exception. The call also makes the linker
    // resolve the factory, so a binary without it would not build; the unique_ptr takes ownership
    // of whatever is returned.
    std::unique_ptr<fwk::dtype::RepositoryObject> const none(
        fwk::dvapi::DeviceAdapterIntf::getObjectInstance("no such class"));
    EXPECT_EQ(nullptr, none);
}

} // namespace
