// The CIM host stand-in itself, with providers of the tests' own: a value of type CMPI_null that a
// provider hands over fails the request as it fails a server; a thread's objects and prepared
// contexts; a slow server's delivery cost; the simulated card's actions read from their texts; the
// word on a configuration that names no card library.

#include "standins/cimhost/CimHost.h"
#include "standins/cimhost/CommandLine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- a provider that hands the server CMPI_null values ----

const CMPIBroker* g_Broker = nullptr;
const CMPIContext* g_Context = nullptr;  // the context the host's factories were called with

CMPIStatus ok() { return CMPIStatus{CMPI_RC_OK, nullptr}; }

// An instance with keys that need escaping, properties set out of name order (one set twice),
// an array, a reference, an embedded instance and numbers of several types.
const CMPIValue& renderedInstance() {
    static CMPIValue embedded{};
    CMPIObjectPath* path = g_Broker->eft->newObjectPath(g_Broker, "root/test", "Test_Class", nullptr);
    CMPIValue v{};
    v.chars = const_cast<char*>("a\"b\\c");
    path->ft->addKey(path, "Name", &v, CMPI_chars);
    v.uint16 = 7;
    path->ft->addKey(path, "Id", &v, CMPI_uint16);
    CMPIInstance* instance = g_Broker->eft->newInstance(g_Broker, path, nullptr);
    v.sint8 = -5;
    instance->ft->setProperty(instance, "Zeta", &v, CMPI_sint8);
    v.chars = const_cast<char*>("x");
    instance->ft->setProperty(instance, "Mid", &v, CMPI_chars);
    v.uint64 = 18446744073709551615ull;
    instance->ft->setProperty(instance, "Alpha", &v, CMPI_uint64);
    v.chars = const_cast<char*>("y");
    instance->ft->setProperty(instance, "Mid", &v, CMPI_chars);
    v.boolean = 1;
    instance->ft->setProperty(instance, "Flag", &v, CMPI_boolean);
    v.sint64 = -9223372036854775807ll - 1;
    instance->ft->setProperty(instance, "Low", &v, CMPI_sint64);
    v.char16 = 'A';
    instance->ft->setProperty(instance, "Letter", &v, CMPI_char16);
    CMPIArray* list = g_Broker->eft->newArray(g_Broker, 3, CMPI_uint16, nullptr);
    v.uint16 = 1;
    list->ft->setElementAt(list, 0, &v, CMPI_uint16);
    v.uint16 = 65535;
    list->ft->setElementAt(list, 2, &v, CMPI_uint16);
    v.array = list;
    instance->ft->setProperty(instance, "List", &v, static_cast<CMPIType>(CMPI_uint16 | CMPI_ARRAY));
    v.ref = path;
    instance->ft->setProperty(instance, "Ref", &v, CMPI_ref);
    CMPIObjectPath* innerPath = g_Broker->eft->newObjectPath(g_Broker, "root/test", "Inner_Class", nullptr);
    v.uint32 = 4294967295u;
    innerPath->ft->addKey(innerPath, "K", &v, CMPI_uint32);
    CMPIInstance* inner = g_Broker->eft->newInstance(g_Broker, innerPath, nullptr);
    v.real64 = 1.5;
    inner->ft->setProperty(inner, "Ratio", &v, CMPI_real64);
    v.inst = inner;
    instance->ft->setProperty(instance, "Nested", &v, CMPI_instance);
    embedded.inst = instance;
    return embedded;
}

CMPIStatus invoke(CMPIMethodMI*, const CMPIContext*, const CMPIResult* rslt, const CMPIObjectPath*,
                  const char* method, const CMPIArgs*, CMPIArgs* out) {
    CMPIValue value{};
    value.uint32 = 0;
    if (std::strcmp(method, "NullOut") == 0) {
        out->ft->addArg(out, "Sizes", nullptr, CMPI_null);
        rslt->ft->returnData(rslt, &value, CMPI_uint32);
    } else if (std::strcmp(method, "NullReturn") == 0) {
        rslt->ft->returnData(rslt, nullptr, CMPI_null);
    } else if (std::strcmp(method, "NullProperty") == 0) {
        CMPIObjectPath* path = g_Broker->eft->newObjectPath(g_Broker, "root/test", "Test_Class", nullptr);
        CMPIInstance* instance = g_Broker->eft->newInstance(g_Broker, path, nullptr);
        instance->ft->setProperty(instance, "Gone", nullptr, CMPI_null);
        CMPIValue embedded{};
        embedded.inst = instance;
        rslt->ft->returnData(rslt, &embedded, CMPI_instance);
    } else if (std::strcmp(method, "Rendered") == 0) {
        rslt->ft->returnData(rslt, &renderedInstance(), CMPI_instance);
    } else {
        out->ft->addArg(out, "Sizes", nullptr, CMPI_uint64);  // a null value of a real type
        rslt->ft->returnData(rslt, &value, CMPI_uint32);
    }
    rslt->ft->returnDone(rslt);
    return ok();
}

CMPIInstanceMIFT g_InstanceFT{};
CMPIMethodMIFT g_MethodFT{};
CMPIAssociationMIFT g_AssociationFT{};
CMPIIndicationMIFT g_IndicationFT{};
CMPIInstanceMI g_InstanceMI{nullptr, &g_InstanceFT};
CMPIMethodMI g_MethodMI{nullptr, &g_MethodFT};
CMPIAssociationMI g_AssociationMI{nullptr, &g_AssociationFT};
CMPIIndicationMI g_IndicationMI{nullptr, &g_IndicationFT};

cimhost::ProviderEntries nullProvider() {
    g_InstanceFT.cleanup = [](CMPIInstanceMI*, const CMPIContext*, CMPIBoolean) { return ok(); };
    g_MethodFT.cleanup = [](CMPIMethodMI*, const CMPIContext*, CMPIBoolean) { return ok(); };
    g_MethodFT.invokeMethod = &invoke;
    g_AssociationFT.cleanup = [](CMPIAssociationMI*, const CMPIContext*, CMPIBoolean) { return ok(); };
    g_IndicationFT.cleanup = [](CMPIIndicationMI*, const CMPIContext*, CMPIBoolean) { return ok(); };
    cimhost::ProviderEntries e;
    e.instance = [](const CMPIBroker* b, const CMPIContext* context, CMPIStatus*) {
        g_Broker = b;
        g_Context = context;
        return &g_InstanceMI;
    };
    e.method = [](const CMPIBroker*, const CMPIContext*, CMPIStatus*) { return &g_MethodMI; };
    e.association = [](const CMPIBroker*, const CMPIContext*, CMPIStatus*) { return &g_AssociationMI; };
    e.indication = [](const CMPIBroker*, const CMPIContext*, CMPIStatus*) { return &g_IndicationMI; };
    return e;
}

TEST(CimHostTest, AValueOfTypeNullHandedOverFailsTheRequestAsItFailsAServer) {
    cimhost::Host host(nullProvider());
    ASSERT_EQ(0, host.createMIs().rc);
    struct Row {
        const char* method;
        int rc;
        const char* names;  // what the failure names
    } const rows[] = {
        {"NullOut", 1, "Sizes"},
        {"NullReturn", 1, "returned data"},
        {"NullProperty", 1, "Gone"},
        {"NullOfARealType", 0, ""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.method);
        cimhost::Answer const a = host.invokeMethod("root/test:Test_Class.Id=\"1\"", row.method, {});
        EXPECT_EQ(row.rc, a.rc) << a.message;
        if (row.rc != 0) {
            EXPECT_NE(std::string::npos, a.message.find("CMPI_null (type code 0)")) << a.message;
            EXPECT_NE(std::string::npos, a.message.find(row.names)) << a.message;
        }
    }
    // The next request is not blamed for an earlier one.
    EXPECT_EQ(0, host.invokeMethod("root/test:Test_Class.Id=\"1\"", "Plain", {}).rc);
    host.cleanupAll(true);
}

// The answer's text of an instance (here a method's return value): the path with its keys in name order, each value quoted with
// its quotes and backslashes escaped; then one line per property in name order, the last value
// set of each; arrays in braces (an element never set as NULL), references as path texts and
// embedded instances after "instance of ".
TEST(CimHostTest, AnInstanceIsAnsweredInItsTextForm) {
    cimhost::Host host(nullProvider());
    ASSERT_EQ(0, host.createMIs().rc);
    cimhost::Answer const a = host.invokeMethod("root/test:Test_Class.Id=\"1\"", "Rendered", {});
    ASSERT_EQ(0, a.rc) << a.message;
    ASSERT_EQ(1u, a.items.size());
    std::string const path = "root/test:Test_Class.Id=\"7\",Name=\"a\\\"b\\\\c\"";
    EXPECT_EQ("return = " + path +
                  "\n  Alpha = 18446744073709551615"
                  "\n  Flag = true"
                  "\n  Letter = 65"
                  "\n  List = {1,NULL,65535}"
                  "\n  Low = -9223372036854775808"
                  "\n  Mid = y"
                  "\n  Nested = instance of root/test:Inner_Class.K=\"4294967295\"\n  Ratio = 1.5"
                  "\n  Ref = " + path +
                  "\n  Zeta = -5",
              a.items[0]);
    host.cleanupAll(true);
}

// ---- the broker's memory: when the objects a thread makes go ----

// As that server frees them: a thread's objects stay across its attach and detach (a provider's
// own thread that delivers keeps them); a release frees what the thread made after its mark,
// marks nesting; a request frees what it made, and only that. A detach consumes its context.
TEST(CimHostTest, AThreadsObjectsGoAtAReleaseOrARequestsEndNeverAtADetach) {
    cimhost::Host host(nullProvider());
    ASSERT_EQ(0, host.createMIs().rc);
    const CMPIBroker* b = host.broker();
    ASSERT_NE(nullptr, b->mft);
    auto made = [&](int n) {
        for (int i = 0; i < n; ++i)
            b->eft->newString(b, "x", nullptr);
    };
    std::thread delivery([&]() {
        using cimhost::Host;
        const CMPIContext* context = b->bft->prepareAttachThread(b, nullptr);
        ASSERT_EQ(0, b->bft->attachThread(b, context).rc);
        made(3);
        b->bft->detachThread(b, context);
        EXPECT_EQ(3u, Host::threadObjectsForTesting()) << "a detach frees nothing";
        EXPECT_EQ(CMPI_RC_ERR_INVALID_HANDLE, b->bft->attachThread(b, context).rc) << "a detach consumed it";
        context = b->bft->prepareAttachThread(b, nullptr);
        ASSERT_EQ(0, b->bft->attachThread(b, context).rc);
        CMPIStatus rc{CMPI_RC_ERR_FAILED, nullptr};
        CMPIGcStat* outer = b->mft->mark(b, &rc);
        ASSERT_EQ(CMPI_RC_OK, rc.rc);
        made(2);
        std::size_t const beforeInner = Host::threadObjectsForTesting();
        CMPIGcStat* inner = b->mft->mark(b, &rc);
        made(4);
        EXPECT_EQ(CMPI_RC_OK, b->mft->release(b, inner).rc);
        EXPECT_EQ(beforeInner, Host::threadObjectsForTesting());
        EXPECT_EQ(CMPI_RC_OK, b->mft->release(b, outer).rc);
        EXPECT_EQ(3u, Host::threadObjectsForTesting());
        b->bft->detachThread(b, context);
        EXPECT_EQ(3u, Host::threadObjectsForTesting());
    });
    delivery.join();
    CMPIString* before = b->eft->newString(b, "made before the request", nullptr);
    std::size_t const held = cimhost::Host::threadObjectsForTesting();
    ASSERT_EQ(0, host.invokeMethod("root/test:Test_Class.Id=\"1\"", "Rendered", {}).rc);
    EXPECT_EQ(held, cimhost::Host::threadObjectsForTesting());
    EXPECT_STREQ("made before the request", before->ft->getCharPtr(before, nullptr));
    host.cleanupAll(true);
}

// A prepared context is a clone of the request's context: it carries the same entries after the
// preparing thread's objects are released, while the clone's reading of each entry's name left one
// new object per entry on that thread, as a server's clone does.
TEST(CimHostTest, APreparedContextClonesTheEntriesAndLeavesTheirNamesOnThePreparingThread) {
    cimhost::Host host(nullProvider());
    ASSERT_EQ(0, host.createMIs().rc);
    ASSERT_NE(nullptr, g_Context);
    const CMPIBroker* b = host.broker();
    CMPICount const entries = g_Context->ft->getEntryCount(g_Context, nullptr);
    ASSERT_EQ(3u, entries) << "a server's request context: invocation flags, principal, languages";
    std::thread preparing([&]() {
        using cimhost::Host;
        std::size_t const before = Host::threadObjectsForTesting();
        const CMPIContext* kept = b->bft->prepareAttachThread(b, g_Context);
        EXPECT_EQ(before + entries, Host::threadObjectsForTesting());
        CMPIStatus rc{CMPI_RC_ERR_FAILED, nullptr};
        CMPIGcStat* mark = b->mft->mark(b, &rc);
        const CMPIContext* released = b->bft->prepareAttachThread(b, g_Context);
        b->mft->release(b, mark);
        EXPECT_EQ(before + entries, Host::threadObjectsForTesting()) << "a release frees the names";
        for (const CMPIContext* clone : {kept, released}) {
            ASSERT_EQ(entries, clone->ft->getEntryCount(clone, nullptr));
            CMPIData const principal = clone->ft->getEntry(clone, "CMPIPrincipal", &rc);
            ASSERT_EQ(CMPI_RC_OK, rc.rc);
            ASSERT_EQ(CMPI_string, principal.type);
            EXPECT_STREQ("cimhost", principal.value.string->ft->getCharPtr(principal.value.string, nullptr));
        }
        ASSERT_EQ(0, b->bft->attachThread(b, released).rc);
        b->bft->detachThread(b, released);
        EXPECT_EQ(CMPI_RC_ERR_INVALID_HANDLE, b->bft->attachThread(b, released).rc);
        EXPECT_EQ(0, b->bft->attachThread(b, kept).rc) << "another clone stays usable";
        b->bft->detachThread(b, kept);
    });
    preparing.join();
    EXPECT_EQ(2, host.attachCount());
    EXPECT_EQ(1, host.refusedAttachCount());
    host.cleanupAll(true);
}

// A delivery cost keeps every indication up-call in the server at least that long, as a server
// that takes a few hundred indications a second does; the indications still reach it in order.
TEST(CimHostTest, ADeliveryCostKeepsEveryUpCallInTheServerAtLeastThatLong) {
    cimhost::Host host(nullProvider());
    ASSERT_EQ(0, host.createMIs().rc);
    const CMPIBroker* b = host.broker();
    constexpr std::chrono::milliseconds COST{20};
    host.setDeliveryCost(COST);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CMPIObjectPath* path = b->eft->newObjectPath(b, "root/test", "Test_Indication", nullptr);
        CMPIInstance* indication = b->eft->newInstance(b, path, nullptr);
        CMPIValue v{};
        v.uint32 = static_cast<CMPIUint32>(i);
        indication->ft->setProperty(indication, "Number", &v, CMPI_uint32);
        auto const began = std::chrono::steady_clock::now();
        ASSERT_EQ(CMPI_RC_OK, b->bft->deliverIndication(b, g_Context, "root/test", indication).rc);
        auto const took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        EXPECT_GE(took.count(), std::chrono::microseconds(COST).count()) << "microseconds in the up-call";
    }
    std::vector<std::string> const delivered = host.indications();
    ASSERT_EQ(3u, delivered.size());
    for (std::size_t i = 0; i < delivered.size(); ++i)
        EXPECT_NE(std::string::npos, delivered[i].find("Number = " + std::to_string(i))) << delivered[i];
    host.cleanupAll(true);
    cimhost::Host::freeThreadObjects();
}

// ---- the simulated card's actions ----

TEST(CimHostTest, CardActionsReadFromTheirTexts) {
    struct Good {
        const char* text;
        const char* verb;
        uint32_t controller;
        std::vector<uint16_t> ids;
        int level;
    } const good[] = {
        {"fail:0:5", "fail", 0, {5}, -1},
        {"pull:1:11", "pull", 1, {11}, -1},
        {"insert:33554432:3", "insert", 33554432, {3}, -1},
        {"create:0:10,11", "create", 0, {10, 11}, -1},
        {"create:0:8,9,10:5", "create", 0, {8, 9, 10}, 5},
        {"delete:0:3", "delete", 0, {3}, -1},
    };
    for (auto const& row : good) {
        SCOPED_TRACE(row.text);
        cimhost::CardAction const a = cimhost::parseCardAction(row.text);
        EXPECT_EQ(row.verb, a.verb);
        EXPECT_EQ(row.controller, a.controller);
        EXPECT_EQ(row.ids, a.ids);
        EXPECT_EQ(row.level, a.level);
    }
    struct Bad {
        const char* text;
        std::size_t position;
    } const bad[] = {
        {"explode:0:1", 0}, {"fail", 4},      {"fail:x:1", 5},    {"fail:0", 6},     {"fail:0:70000", 7},
        {"fail:0:1:2", 8},  {"create:0:", 9}, {"create:0:1,", 11}, {"create:0:1:", 11}, {"delete:0:256", 9},
    };
    for (auto const& row : bad) {
        SCOPED_TRACE(row.text);
        try {
            cimhost::parseCardAction(row.text);
            ADD_FAILURE() << "accepted";
        } catch (cimhost::InputError const& e) {
            EXPECT_EQ(row.position, e.position()) << e.describe("malformed action");
        }
    }
}

// ---- the configuration the provider reads ----

class CardLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qvk-cimhost-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        m_Dir = pattern;
        ::mkdir((m_Dir + "/conf").c_str(), 0700);
        ::mkdir((m_Dir + "/lib").c_str(), 0700);
        ::setenv("QVK_CONF_FILE", (m_Dir + "/QVK_CONF").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("QVK_CONF_FILE");
        std::system(("rm -rf '" + m_Dir + "'").c_str());
    }
    void write(const std::string& file, const std::string& text) { std::ofstream(m_Dir + "/" + file) << text; }
    std::string m_Dir;
};

TEST_F(CardLibraryTest, SaysWhyTheConfigurationNamesNoCardLibrary) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        const char* says;  // empty: the card library is named
    } const rows[] = {
        {"no location file", [] {}, "names no configuration directory"},
        {"no morvath.conf", [&] { write("QVK_CONF", m_Dir + "/conf\n"); }, "which has no morvath.conf"},
        {"no LIBRARY_DIR", [&] { write("conf/morvath.conf", "DATA_DIR=" + m_Dir + "\n"); }, "gives no LIBRARY_DIR"},
        {"no library there",
         [&] { write("conf/morvath.conf", "DATA_DIR=" + m_Dir + "\nLIBRARY_DIR=" + m_Dir + "/lib\r\n"); },
         "which holds no libveltolib.so"},
        {"the library is there", [&] { write("lib/libveltolib.so", ""); }, ""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        std::string const problem = cimhost::cardLibraryProblem(m_Dir + "/none");
        if (*row.says == '\0')
            EXPECT_EQ("", problem);
        else
            EXPECT_NE(std::string::npos, problem.find(row.says)) << problem;
    }
}

} // namespace
