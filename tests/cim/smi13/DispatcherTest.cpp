// The internal and interop dispatchers: the creation table is complete (192 providers, 235 keys,
// 43 aliases), a table whose every row has a factory builds the full map in creation order, every
// class name form routes by the key rule, every alias reaches the one default association
// provider, the destructor deletes each provider once, and a failing provider constructor leaves
// nothing behind.

#include "cim/adap/CimObjectPath.h"
#include "cim/prov/Provider.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "cim/prov/smi13/VantrelExternalDispatcher.h"
#include "cim/prov/smi13/VantrelInteropDispatcher.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

using cim::adap::CimObjectPath;
using cim::prov::Provider;
using cim::prov::ProviderFacade;
using cim::prov::smi13::ProviderRow;
using cim::prov::smi13::ProviderRows;
using cim::prov::smi13::VantrelExternalDispatcher;
using cim::prov::smi13::VantrelInteropDispatcher;
using cim::prov::smi13::VantrelInternalDispatcher;

// Counts constructors that were started, since the initializer raises it before the body can
// throw. The same number is the provider's serial, so serials begin at 1 and follow creation
// order.
int g_Created = 0;
int g_Deleted = 0;
int g_FailAt = -1;  // creation number whose constructor throws; -1 none

class FakeProvider : public Provider {
public:
    // The serial is taken in the initializer list, so a creation that throws has already been
    // counted. With g_FailAt at 13 the thirteenth fake throws while g_Created reads 13, and its
    // destructor body does not run, so it never reaches g_Deleted.
    explicit FakeProvider(ProviderFacade* dispatcher) : Provider(dispatcher), m_Serial(++g_Created) {
        if (m_Serial == g_FailAt)
            throw QVK_EXCEPTION("FakeProvider", 1, "constructor failed");
    }
    ~FakeProvider() override { ++g_Deleted; }
    std::string getCreationClassName() override { return "QVK_Fake"; }
    int serial() const { return m_Serial; }

private:
    int m_Serial;
};

// Draws its serial from the same counter as the plain fake, so one run of numbers covers both
// kinds. It is a class of its own because the dispatcher lists association providers by class.
class FakeAssociationProvider : public FakeProvider {
public:
    using FakeProvider::FakeProvider;
    bool isAssociationProvider() const override { return true; }
};

// The cast is unchecked, so pass only providers that came from the factories set in fullTable.
// Zero marks a null pointer and cannot clash with a real serial, as those start at 1.
int serialOf(Provider* provider) {
    return provider == nullptr ? 0 : static_cast<FakeProvider*>(provider)->serial();
}

// The production table with a fake factory in every row (association providers where the key is
// one of the association classes checked below).
std::vector<ProviderRow> fullTable() {
    ProviderRows const production = VantrelInternalDispatcher::creationTable();
    // Works on a copy of the rows, so the factories replaced below do not reach the production
    // table. Callers keep the returned vector in a local variable and hand the dispatcher a
    // pointer and a count into it.
    std::vector<ProviderRow> rows(production.rows, production.rows + production.count);
    for (ProviderRow& row : rows) {
        std::string const key = row.key;
        bool const association = key == "rodazu_computersystem" || key == "associatedcomponentextent";
        row.factory = association ? &cim::prov::smi13::createProvider<FakeAssociationProvider>
                                  : &cim::prov::smi13::createProvider<FakeProvider>;
    }
    return rows;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Counts the log lines that contain the text anywhere, not the occurrences, so a line holding it
// twice still counts once. Callers that check totals include the class name, which keeps lines of
// other dispatchers out.
std::size_t countLines(const std::string& text) {
    auto const lines = envtest::logLines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        g_Created = 0;
        g_Deleted = 0;
        g_FailAt = -1;
    }
    // Several tests raise the trace level and leave it raised, so it is put back here, also after
    // an ASSERT has left the test body early.
    void TearDown() override { env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL); }
};

// Keys and aliases go into one set, and each insert must succeed. That rules out a key used by two
// rows, a repeated alias, and an alias equal to a key. The totals then agree as 192 row keys plus
// 43 aliases, which makes 235.
TEST_F(DispatcherTest, CreationTableHoldsEveryProviderAndKey) {
    ProviderRows const table = VantrelInternalDispatcher::creationTable();
    ASSERT_EQ(table.count, 192u);
    std::set<std::string> keys;
    std::size_t aliases = 0;
    for (std::size_t i = 0; i < table.count; ++i) {
        SCOPED_TRACE(table.rows[i].key);
        EXPECT_TRUE(keys.insert(table.rows[i].key).second);
        for (std::size_t a = 0; a < table.rows[i].aliasCount; ++a, ++aliases)
            EXPECT_TRUE(keys.insert(table.rows[i].aliases[a]).second);
    }
    EXPECT_EQ(keys.size(), 235u);
    EXPECT_EQ(aliases, 43u);
    EXPECT_STREQ(table.rows[0].key, "alertindication");
    // The position is pinned because EveryAliasRoutesToTheDefaultAssociationProvider takes its
    // aliases from index 11. All 43 aliases counted above sit on this row, so no other row has
    // one.
    EXPECT_STREQ(table.rows[11].key, "associatedcomponentextent");
    EXPECT_EQ(table.rows[11].aliasCount, 43u);
    EXPECT_STREQ(table.rows[191].key, "storagevolumeview");
}

// The production dispatcher maps exactly the rows whose provider is built; the others are traced.
TEST_F(DispatcherTest, RowsWithoutProviderAreSkipped) {
    // The built providers that listen for repository events register with the distributor.
    std::string const dataDir = envtest::sandboxDir() + "/rows";
    ::mkdir(dataDir.c_str(), 0700);
    envtest::useDataDir(dataDir);
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
    env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    ProviderRows const table = VantrelInternalDispatcher::creationTable();
    // Both totals come from the table itself, so the check holds for any mix of built and unbuilt
    // rows. A built row adds its own key and its aliases, 1 + 43 = 44 in the case of row 11; a row
    // without a factory adds nothing, so its aliases are missing from the map too.
    std::size_t expectedKeys = 0;
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < table.count; ++i) {
        if (table.rows[i].factory == nullptr)
            ++skipped;
        else
            expectedKeys += 1 + table.rows[i].aliasCount;
    }
    {
        // The inner block ends the dispatcher's life before the distributor and the repository are
        // cleaned up, since its providers may be registered with the distributor.
        VantrelInternalDispatcher dispatcher("root/qvk");
        EXPECT_EQ(dispatcher.getProviderMap().size(), expectedKeys);
    }
    fwk::rep::EventDistributor::cleanup();
    fwk::rep::Repository::cleanup();
    EXPECT_EQ(countLines("VantrelInternalDispatcher::VantrelInternalDispatcher - skipping "), skipped);
    EXPECT_EQ(countLines("skipping storagevolume: provider blockservices::StorageVolumeProvider is not built"),
              table.rows[10].factory == nullptr ? 1u : 0u);
}

TEST_F(DispatcherTest, FullTableBuildsEveryProviderInCreationOrder) {
    std::vector<ProviderRow> const rows = fullTable();
    VantrelInternalDispatcher dispatcher("root/qvk", ProviderRows{rows.data(), rows.size()});
    auto const map = dispatcher.getProviderMap();
    EXPECT_EQ(map.size(), 235u);
    std::set<Provider*> distinct;
    for (auto const& entry : map)
        distinct.insert(entry.second);
    // The 44 keys of row 11 share one object, so 235 map entries shrink to 235 - 43 = 192 distinct
    // pointers.
    EXPECT_EQ(distinct.size(), 192u);
    EXPECT_EQ(g_Created, 192);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        // Serials start at 1 and rows at 0, so the provider of row 0 must carry 1 and that of row
        // 191 must carry 192. A table walked in another order would keep the totals right but
        // break these numbers.
        EXPECT_EQ(serialOf(map.at(rows[i].key)), static_cast<int>(i + 1));
    }
    EXPECT_FALSE(dispatcher.isExternal());
    EXPECT_EQ(dispatcher.getNameSpace(), "root/qvk");
    // One association provider class: the first association provider created is the one kept.
    auto const associations = dispatcher.getAssociationProviders();
    // fullTable makes two association fakes of the same class, yet the list holds one. ASSERT
    // stops here on a wrong size, so the index below stays in range.
    ASSERT_EQ(associations.size(), 1u);
    EXPECT_EQ(associations[0], map.at("rodazu_computersystem"));
}

TEST_F(DispatcherTest, EveryAliasRoutesToTheDefaultAssociationProvider) {
    std::vector<ProviderRow> const rows = fullTable();
    VantrelInternalDispatcher dispatcher("root/qvk", ProviderRows{rows.data(), rows.size()});
    Provider* const defaultProvider =
        dispatcher.getProvider(CimObjectPath("root/qvk:QVK_AssociatedComponentExtent"));
    ASSERT_NE(defaultProvider, nullptr);
    ProviderRow const& row = rows[11];
    for (std::size_t a = 0; a < row.aliasCount; ++a) {
        std::string const key = row.aliases[a];
        SCOPED_TRACE(key);
        // Three spellings for each alias: the prefix with a lower-case key, everything in
        // capitals, and the bare key. They must give the same pointer, so neither case nor a
        // left-out prefix matters.
        for (std::string const& className : {"QVK_" + key, upper("qvk_" + key), key}) {
            CimObjectPath path;
            path.setClassName(className);
            EXPECT_EQ(dispatcher.getProvider(path), defaultProvider);
        }
    }
}

TEST_F(DispatcherTest, ClassNamesFollowTheKeyRule) {
    std::vector<ProviderRow> const rows = fullTable();
    VantrelInternalDispatcher dispatcher("root/qvk", ProviderRows{rows.data(), rows.size()});
    auto const map = dispatcher.getProviderMap();
    struct Case {
        const char* className;
        const char* key;  // null: no provider
    };
    // At most one leading QVK_ comes off, and the rest is matched as a whole in lower case.
    // QVK_RODAZU_ComputerSystem becomes rodazu_computersystem and is found, while
    // QVK_QVK_StorageVolume leaves qvk_storagevolume, which is no key. Another prefix stays part
    // of the name, which is why CIM_StorageVolume is searched as cim_storagevolume and missed.
    Case const cases[] = {
        {"QVK_StorageVolume", "storagevolume"},
        {"qvk_storagevolume", "storagevolume"},
        {"Qvk_StorageVolume", "storagevolume"},
        {"StorageVolume", "storagevolume"},
        {"RODAZU_ComputerSystem", "rodazu_computersystem"},
        {"QVK_RODAZU_ComputerSystem", "rodazu_computersystem"},
        {"QVK_AlertIndication", "alertindication"},
        {"CIM_StorageVolume", nullptr},
        {"QVK_ExternalNamespace", nullptr},
        {"QVK_QVK_StorageVolume", nullptr},
        {"QVK_", nullptr},
        {"_StorageVolume", nullptr},
        {"", nullptr},
    };
    env::Trace::setLevel(env::TRACE_INFO, env::DEVICE_ALL);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.className);
        CimObjectPath path;
        path.setClassName(c.className);
        // map.at throws on an unknown key, so a misspelt key in the cases fails instead of passing
        // as a null provider.
        Provider* const expected = c.key == nullptr ? nullptr : map.at(c.key);
        EXPECT_EQ(dispatcher.getProvider(path), expected);
    }
    EXPECT_EQ(countLines("VantrelInternalDispatcher::getProvider:  provider not found for class: cim_storagevolume"),
              1u);
    // The misses must not leave null entries behind, as the index operator of a std::map would;
    // the size stays 235.
    EXPECT_EQ(dispatcher.getProviderMap().size(), 235u);
}

TEST_F(DispatcherTest, DestructorDeletesEachProviderOnce) {
    std::vector<ProviderRow> const rows = fullTable();
    {
        VantrelInternalDispatcher dispatcher("root/qvk", ProviderRows{rows.data(), rows.size()});
        env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    }
    // The map has 235 entries for 192 objects, so the destructor meets the shared one 44 times:
    // one delete, then 43 lines that say it is already gone. Deleting once per entry would free it
    // 44 times.
    EXPECT_EQ(g_Deleted, 192);
    EXPECT_EQ(countLines("VantrelInternalDispatcher::~VantrelInternalDispatcher() - deleting "), 192u);
    EXPECT_EQ(countLines("VantrelInternalDispatcher::~VantrelInternalDispatcher() - Already deleted "), 43u);
    EXPECT_EQ(countLines("- deleting affectedjobelement provider"), 1u);
    // m_Providers is read without an object, so it belongs to the class and outlives the
    // dispatcher; entries left in it would point at deleted providers.
    EXPECT_TRUE(VantrelInternalDispatcher::m_Providers.empty());
}

// A provider constructor that throws leaves no provider alive or filed, and its exception passes.
TEST_F(DispatcherTest, FailingProviderLeavesNothingBehind) {
    std::vector<ProviderRow> const rows = fullTable();
    // The failure hits the first row, the row after the one with aliases, and the last row. At 13
    // the association provider of row 11 is already complete as number 12 and has many keys, yet
    // the twelve finished providers must be deleted once each.
    for (int failAt : {1, 13, 192}) {
        SCOPED_TRACE(failAt);
        // SetUp runs once for the whole test, so every round clears the counters itself; otherwise
        // serials would go on from the round before and g_FailAt would not match the intended
        // creation.
        g_Created = 0;
        g_Deleted = 0;
        g_FailAt = failAt;
        EXPECT_THROW(VantrelInternalDispatcher("root/qvk", ProviderRows{rows.data(), rows.size()}),
                     env::QelaException);
        EXPECT_EQ(g_Created, failAt);
        EXPECT_EQ(g_Deleted, failAt - 1);  // the failed one was never complete
        EXPECT_TRUE(VantrelInternalDispatcher::m_Providers.empty());
    }
}

// Uses the real interop providers, not the fakes, so identity is checked through the pointers in
// the map. Nine keys cover six objects, because four association keys share one; that gives six
// delete lines and three for keys whose object is already gone.
TEST_F(DispatcherTest, InteropDispatcherFilesItsBuiltProviders) {
    env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    {
        VantrelInteropDispatcher dispatcher("root/pg_interop");
        auto const map = dispatcher.getProviderMap();
        std::set<std::string> keys;
        for (auto const& entry : map)
            keys.insert(entry.first);
        EXPECT_EQ(keys, (std::set<std::string>{"elementconformstoprofile", "elementsoftwareidentity",
                                                "hostedaccesspoint", "referencedprofile", "registeredprofile",
                                                "registeredsubprofile", "rodazu_computersystem",
                                                "softwareidentity", "subprofilerequiresprofile"}));
        // The default association provider: one object under its four keys (every association
        // class whose instances it returns here).
        EXPECT_EQ(map.at("hostedaccesspoint"), map.at("elementconformstoprofile"));
        EXPECT_EQ(map.at("subprofilerequiresprofile"), map.at("elementconformstoprofile"));
        EXPECT_EQ(map.at("referencedprofile"), map.at("elementconformstoprofile"));
        EXPECT_EQ(dispatcher.getNameSpace(), "root/pg_interop");
        EXPECT_FALSE(dispatcher.isExternal());
        struct Case {
            const char* className;
            const char* key;
        };
        Case const cases[] = {
            {"QVK_RegisteredProfile", "registeredprofile"},
            {"qvk_registeredprofile", "registeredprofile"},
            {"RegisteredProfile", "registeredprofile"},
            {"QVK_RegisteredSubProfile", "registeredsubprofile"},
            {"QVK_SoftwareIdentity", "softwareidentity"},
            {"CIM_RegisteredProfile", nullptr},
            {"QVK_A_B", nullptr},
            {"", nullptr},
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.className);
            CimObjectPath path;
            path.setClassName(c.className);
            EXPECT_EQ(dispatcher.getProvider(path), c.key == nullptr ? nullptr : map.at(c.key));
        }
        // The external namespace, element software identity and default association providers,
        // in creation order.
        ASSERT_EQ(dispatcher.getAssociationProviders().size(), 3u);
        EXPECT_EQ(dispatcher.getAssociationProviders()[0], map.at("rodazu_computersystem"));
        EXPECT_EQ(dispatcher.getAssociationProviders()[1], map.at("elementsoftwareidentity"));
        EXPECT_EQ(dispatcher.getAssociationProviders()[2], map.at("elementconformstoprofile"));
    }
    // Deleted once, under its first key in key order; its three other keys are "Already deleted".
    EXPECT_EQ(countLines("VantrelInteropDispatcher::~VantrelInteropDispatcher() - deleting "), 6u);
    EXPECT_EQ(countLines("VantrelInteropDispatcher::~VantrelInteropDispatcher() - deleting elementconformstoprofile provider"), 1u);
    EXPECT_EQ(countLines("VantrelInteropDispatcher::~VantrelInteropDispatcher() - Already deleted "), 3u);
    EXPECT_EQ(countLines("VantrelInteropDispatcher::VantrelInteropDispatcher - skipping "), 0u);
}

// An external dispatcher, made here as nothing else makes one: five keys, five providers (the
// two associations with a default association provider each), routed by the key rule with a miss
// traced at ERROR; the facade's look-up of a class's dispatcher and of another dispatcher pass it
// by; its port controller provider does not listen; its deletion deletes the five.
TEST_F(DispatcherTest, ExternalDispatcherFilesFiveProvidersAndIsPassedBy) {
    std::string const dataDir = envtest::sandboxDir() + "/external";
    ::mkdir(dataDir.c_str(), 0700);
    envtest::useDataDir(dataDir);
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
    env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    {
        // Held by unique_ptr because ownership moves to the facade further down; its end then
        // comes from deleteDispatchers and not from the end of the block.
        auto external = std::make_unique<VantrelExternalDispatcher>("root/external");
        auto const map = external->getProviderMap();
        std::set<std::string> keys;
        std::set<Provider*> providers;
        for (auto const& entry : map) {
            keys.insert(entry.first);
            providers.insert(entry.second);
        }
        EXPECT_EQ(keys, (std::set<std::string>{"elementconformstoprofile", "portcontroller", "registeredprofile",
                                                "rodazu_computersystem", "systemdevice"}));
        EXPECT_EQ(providers.size(), 5u);
        EXPECT_EQ(providers.count(nullptr), 0u);
        EXPECT_TRUE(external->isExternal());
        EXPECT_EQ(external->getNameSpace(), "root/external");
        struct Case {
            const char* className;
            const char* key;
        } const cases[] = {
            {"QVK_SystemDevice", "systemdevice"},
            {"QVK_ElementConformsToProfile", "elementconformstoprofile"},
            {"qvk_portcontroller", "portcontroller"},
            {"RegisteredProfile", "registeredprofile"},
            {"RODAZU_ComputerSystem", "rodazu_computersystem"},
            {"QVK_StorageVolume", nullptr},
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.className);
            CimObjectPath path;
            path.setClassName(c.className);
            EXPECT_EQ(external->getProvider(path), c.key == nullptr ? nullptr : map.at(c.key));
        }
        EXPECT_EQ(countLines("[ERROR  ] (INTERNAL) - VantrelExternalDispatcher::getProvider:  provider not found for class: storagevolume"), 1u);
        // The second default association provider is of a class already in the list.
        ASSERT_EQ(external->getAssociationProviders().size(), 2u);
        EXPECT_EQ(external->getAssociationProviders()[0], map.at("rodazu_computersystem"));
        EXPECT_EQ(external->getAssociationProviders()[1], map.at("elementconformstoprofile"));
        EXPECT_EQ(fwk::rep::EventDistributor::toStr("").find("PortControllerProvider"), std::string::npos);

        // Filed before the interop dispatcher in namespace order, and still passed by.
        ProviderFacade* const externalFiled = external.get();
        ProviderFacade::registerDispatcher(std::move(external));
        // The external dispatcher does hold the key portcontroller, so null here means it was
        // passed by and not that the key is unknown.
        EXPECT_EQ(ProviderFacade::findDispatcher("portcontroller"), nullptr);
        EXPECT_EQ(ProviderFacade::getOtherDispatcher(nullptr), nullptr);
        ProviderFacade::registerDispatcher(std::make_unique<VantrelInteropDispatcher>("root/pg_interop"));
        // Both registered dispatchers hold registeredprofile, so the answer shows which of them
        // the facade picks.
        ProviderFacade* const interop = ProviderFacade::findDispatcher("registeredprofile");
        ASSERT_NE(interop, nullptr);
        EXPECT_NE(interop, externalFiled);
        EXPECT_EQ(interop->getNameSpace(), "root/pg_interop");
        EXPECT_EQ(ProviderFacade::getOtherDispatcher(nullptr), interop);
        // Deletes both dispatchers before the delete lines are counted and the distributor is
        // cleaned up. The raw pointers taken above dangle from here on.
        ProviderFacade::deleteDispatchers();
    }
    EXPECT_EQ(countLines("VantrelExternalDispatcher::~VantrelExternalDispatcher() - deleting "), 5u);
    EXPECT_EQ(countLines("VantrelExternalDispatcher::~VantrelExternalDispatcher() - Already deleted "), 0u);
    EXPECT_TRUE(VantrelExternalDispatcher::m_Providers.empty());
    fwk::rep::EventDistributor::cleanup();
    fwk::rep::Repository::cleanup();
}

} // namespace
