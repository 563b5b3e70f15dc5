// The association engine's building blocks on their own: the pairing rule (a table of cases, the
// wild cards included), the building of association instances, the row selection, the subclass
// cache, the default table's rows and the single-instance accessors.

#include "cim/adap/CimAssociationInstance.h"
#include "cim/adap/CimomFacade.h"
#include "cim/prov/AssociationDefaultProvider.h"
#include "cim/prov/AssociationProvider.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/smi13/dod/association/QuorvanHBAAssociationDefaultProvider.h"
#include "env/QelaException.h"
#include "fwk/dtype/OID.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

using cim::adap::CimInstance;
using cim::adap::CimInstances;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using cim::prov::AssociationProvider;
using cim::prov::smi13::dod::association::DEFAULT_ASSOCIATION_ROWS;
using cim::prov::smi13::dod::association::QuorvanHBAAssociationDefaultProvider;

// An engine with a table of the test's own; it asks no dispatcher.
class TableProvider : public AssociationProvider {
public:
    // The null dispatcher will do because these tests call the table and pairing methods directly,
    // with instances they build themselves.
    TableProvider() : AssociationProvider(nullptr) {}
    std::string getCreationClassName() override { return ""; }
    // Adds one row. Class names are given without a prefix, such as "StorageVolume", while the
    // instances carry one, such as "QVK_StorageVolume"; pairing has to bridge the two. The default
    // roles matter to the row selection cases, which ask for "Antecedent" and "Dependent" by name.
    void add(const char* relation, const char* classA, const char* keyA, const char* classB,
             const char* keyB, const char* roleA = "Antecedent", const char* roleB = "Dependent") {
        // The classes go in as object paths that hold nothing but a class name, so a row has no
        // namespace or host of its own to compare.
        addToXRefTable(relation, CimObjectPath(classA), keyA, CimObjectPath(classB), keyB, roleA, roleB);
    }
};

// Builds an instance whose path has DeviceID as its one key. The values under test go into the
// properties instead, so an instance can lack the key a row names and still be identified by `id`
// in the results.
CimInstance instance(const std::string& className, const std::string& id, const CimPropertyMap& props) {
    CimObjectPath path("", "root/qvk", className, {{"DeviceID", CimValue(id, cim::adap::STRING)}});
    return CimInstance(path, props);
}

// A typed string value. An empty string made here is a present value, which pairing treats as a
// wild card, unlike a default CimValue(), which is NUL and pairs with nothing.
CimValue text(const std::string& value) { return CimValue(value, cim::adap::STRING); }

// Each case puts one row and one pair of instances through the pairing rule. Key values are
// compared without regard to case and key names exactly: "ABC" meets "abc", but a row naming
// "InstanceID" doesn't find a property "InstanceId". An empty value or an empty key name stands
// for any value, provided the other end does have its key.
TEST(AssociationPairingTest, KeyValuesPairByTheRulesOfTheTable) {
    envtest::resetAll();
    struct Case {
        const char* name;
        const char* keyA;
        CimPropertyMap propsA;
        const char* keyB;
        CimPropertyMap propsB;
        bool associated;
    } const cases[] = {
        {"equal values", "SystemName", {{"SystemName", text("ABC")}}, "Name", {{"Name", text("ABC")}}, true},
        {"values differ in case only", "SystemName", {{"SystemName", text("ABC")}}, "Name", {{"Name", text("abc")}}, true},
        {"different values", "SystemName", {{"SystemName", text("ABC")}}, "Name", {{"Name", text("ABD")}}, false},
        {"empty value at A is a wild card", "SystemName", {{"SystemName", text("")}}, "Name", {{"Name", text("x")}}, true},
        {"empty value at B is a wild card", "SystemName", {{"SystemName", text("x")}}, "Name", {{"Name", text("")}}, true},
        {"empty key name at A is a wild card", "", {}, "Name", {{"Name", text("x")}}, true},
        {"empty key name at B is a wild card", "SystemName", {{"SystemName", text("x")}}, "", {}, true},
        {"wild card still needs the other key", "", {}, "Name", {}, false},
        {"one element of a collection", "Types",
         {{"Types", CimValue(std::vector<std::string>{"QVK_A", "QVK_QuorvanHBA"}, cim::adap::STRING)}},
         "Name", {{"Name", text("qvk_quorvanhba")}}, true},
        {"no element of a collection", "Types",
         {{"Types", CimValue(std::vector<std::string>{"QVK_A"}, cim::adap::STRING)}}, "Name",
         {{"Name", text("QVK_B")}}, false},
        {"key name is exact", "InstanceID", {{"InstanceId", text("x")}}, "Name", {{"Name", text("x")}}, false},
        {"NUL value", "SystemName", {{"SystemName", CimValue()}}, "Name", {{"Name", text("x")}}, false},
    };
    // The provider is made anew in each round, so that a case is decided by its own row alone and
    // not by a row left over from an earlier case.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TableProvider provider;
        // An empty key name in a case reaches the table as it is; that is how a row leaves one end
        // open.
        provider.add("link", "StorageVolume", c.keyA, "DiskDrive", c.keyB);
        CimInstance const a = instance("QVK_StorageVolume", "a", c.propsA);
        CimInstance const b = instance("QVK_DiskDrive", "b", c.propsB);
        EXPECT_EQ(c.associated, provider.isInstancePairAssociated("link", &a, &b));
    }
}

// One row that doesn't fit must not end the search: the pair counts as associated if any row of
// the relation fits it.
TEST(AssociationPairingTest, ClassesNamesAndRowsDecide) {
    envtest::resetAll();
    TableProvider provider;
    // A first row whose key the instances lack, then one that fits.
    provider.add("link", "storagevolume", "Missing", "DiskDrive", "Name");
    // This row fits: both classes match, and "s" meets "S" because case is ignored. It is found
    // only if the search goes on after the row before it, whose key "Missing" no instance has.
    provider.add("link", "StorageVolume", "SystemName", "DiskDrive", "Name");
    CimInstance const a = instance("QVK_StorageVolume", "a", {{"SystemName", text("s")}});
    CimInstance const b = instance("QVK_DiskDrive", "b", {{"Name", text("S")}});
    EXPECT_TRUE(provider.isInstancePairAssociated("link", &a, &b));
    EXPECT_FALSE(provider.isInstancePairAssociated("Link", &a, &b));    // names are exact
    // The drive is offered for end A, where the row wants a StorageVolume. The rule doesn't try
    // the pair the other way round, so callers must pass the ends in the order of the row.
    EXPECT_FALSE(provider.isInstancePairAssociated("link", &b, &a));    // ends in row order
    EXPECT_FALSE(provider.isInstancePairAssociated("other", &a, &b));
    try {
        // A null instance is an error and not merely a pair without association. The message names
        // the end that was null, here the second one.
        provider.isInstancePairAssociated("link", &a, nullptr);
        // Reached only when the call returns without throwing; without it, a missing exception
        // would let the test pass.
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("Dependent instance is NULL", e.getErrorString());
    }
}

// Follows defaultFilter from a row and two lists to finished association instances: each pair that
// fits becomes one instance, whose two keys are named by the row's roles and refer to the two
// ends.
TEST(AssociationPairingTest, DefaultFilterBuildsOneInstancePerPairAndSkipsOneThatCannotBeBuilt) {
    envtest::resetAll();
    TableProvider provider;
    provider.add("systemdevice", "QuorvanHBA", "Name", "DiskDrive", "SystemName", "GroupComponent",
                 "PartComponent");
    CimInstances controllers;
    // The controller's Name "C0" is what the drives' SystemName must meet, as the row pairs these
    // two keys.
    controllers.push_back(std::make_unique<CimInstance>(instance("QVK_QuorvanHBA", "c", {{"Name", text("C0")}})));
    CimInstances drives;
    for (const char* id : {"d0", "d1"})
        drives.push_back(std::make_unique<CimInstance>(instance("QVK_DiskDrive", id, {{"SystemName", text("C0")}})));
    // A drive whose path has a collection key has no text form: it is skipped, the others stay.
    CimObjectPath broken("", "root/qvk", "QVK_DiskDrive",
                         {{"DeviceID", CimValue(std::vector<std::string>{"x", "y"}, cim::adap::STRING)}});
    // This drive does fit the row, since its SystemName is also "C0". So three pairs meet and two
    // instances come out, which shows that the third was dropped while being built and not by the
    // pairing rule.
    drives.push_back(std::make_unique<CimInstance>(broken, CimPropertyMap{{"SystemName", text("C0")}}));
    CimInstances result;
    // The path of the association class being asked for. Its host and namespace carry over to the
    // instances built, which the check on the first 32 characters below relies on.
    CimObjectPath const assoc("host", "root/qvk", "QVK_systemdevice", {});
    auto const& row = provider.getXRefTable().begin()->second;
    // The list passed in is filled and also returned, so the result stays owned by the caller.
    EXPECT_EQ(&result, provider.defaultFilter(row, &controllers, &drives, assoc, &result));
    ASSERT_EQ(2u, result.size());
    // The list holds plain CimInstance pointers; the cast shows that the objects in it are
    // association instances, which know the names of their two ends.
    auto* first = dynamic_cast<cim::adap::CimAssociationInstance*>(result.begin()->get());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("GroupComponent", first->getAntecedentPropName());
    EXPECT_EQ("PartComponent", first->getDependentPropName());
    // Each end is stored as a reference key: its type is REF and its value is the text of the
    // end's object path, without a host here because the drive's path has none.
    EXPECT_EQ(cim::adap::REF, first->getKey("PartComponent").getType());
    EXPECT_EQ("root/qvk:QVK_DiskDrive.DeviceID=\"d0\"", first->getKey("PartComponent").getValue());
    // "//host/root/qvk:QVK_systemdevice" is exactly 32 characters long. The cut leaves out
    // whatever follows the class name, such as the keys.
    EXPECT_EQ("//host/root/qvk:QVK_systemdevice", first->getObjectPath().toStr(false).substr(0, 32));
    try {
        // A missing list is reported as an error, in contrast to a list that is there but empty.
        provider.defaultFilter(row, &controllers, nullptr, assoc, &result);
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ("Internal inconsistency, null dependentInstances list", e.getErrorString());
    }
}

// A table provider that counts the pairs its pairing test is asked about.
class CountingTableProvider : public TableProvider {
public:
    // Counts the question, then hands it to the real rule. This works because defaultFilter asks
    // through the virtual method; the explicit TableProvider:: keeps the call from coming back to
    // this override.
    bool isInstancePairAssociated(std::string name, const CimInstance* a, const CimInstance* b) override {
        ++tests;
        return TableProvider::isInstancePairAssociated(name, a, b);
    }
    // Starts at zero with each provider, so every count below belongs to a single defaultFilter
    // call.
    int tests = 0;
};

// A row whose two ends are one class (the spare extent and the extent it stands for) pairs each
// extent only with those its key value can meet, not with every extent of the list: the same
// pairs, in the same order, as trying every pair, for values that meet in any case, wild cards
// (an empty value at either end), collections and extents without the key; and a second row of
// the relation for the same class, or an instance of another class, leaves every pair tried.
TEST(AssociationPairingTest, RowsOfOneClassAtBothEndsPairOnlyByMatchingKeys) {
    envtest::resetAll();
    auto extent = [](const std::string& id, const CimPropertyMap& props) {
        return std::make_unique<CimInstance>(instance("QVK_DiskExtent", id, props));
    };
    // Only OnlinePoolId counts at end A and only OfflinePoolId at end B. "rebuilding" (P1) meets
    // "failed" (p1), "failed2" (P1) and "wildOffline". "both" (P3 or P2) meets "other" (P2),
    // itself (P3) and "wildOffline". "wildOnline" meets the five extents that have an
    // OfflinePoolId.
    CimInstances extents;
    extents.push_back(extent("rebuilding", {{"OnlinePoolId", text("P1")}}));
    extents.push_back(extent("failed", {{"OfflinePoolId", text("p1")}}));
    extents.push_back(extent("failed2", {{"OfflinePoolId", text("P1")}}));
    extents.push_back(extent("other", {{"OfflinePoolId", text("P2")}}));
    // This extent has both keys and so can stand at either end, even in a pair with itself: its
    // own OfflinePoolId P3 is an element of its OnlinePoolId collection.
    extents.push_back(extent("both", {{"OnlinePoolId", CimValue(std::vector<std::string>{"P3", "P2"}, cim::adap::STRING)},
                                      {"OfflinePoolId", text("P3")}}));
    extents.push_back(extent("wildOffline", {{"OfflinePoolId", text("")}}));
    extents.push_back(extent("wildOnline", {{"OnlinePoolId", text("")}}));
    // Sixty extents with neither key pair with nothing, but they bring the list to 67. Trying
    // every pair would take 67 * 67 = 4489 questions against the 11 that are needed.
    for (int i = 0; i < 60; ++i)
        extents.push_back(extent("plain" + std::to_string(i), {}));
    std::size_t const n = extents.size();

    // Turns each association into "antecedent-dependent" by DeviceID, in result order. Comparing
    // two such vectors therefore checks the order and any duplicates as well as the set of pairs.
    auto pairsOf = [](const CimInstances& result) {
        std::vector<std::string> pairs;
        for (auto const& one : result) {
            auto* assoc = dynamic_cast<cim::adap::CimAssociationInstance*>(one.get());
            pairs.push_back(assoc->getAntecedentRef().getKey("DeviceID").getValue() + "-" +
                            assoc->getDependentRef().getKey("DeviceID").getValue());
        }
        return pairs;
    };
    // Every pair tried, as the engine did for any row.
    std::vector<std::string> expected;
    {
        // The reference answer comes from the pairing rule alone, without defaultFilter. The
        // antecedent runs in the outer loop, which fixes the order that the filter has to keep.
        TableProvider plain;
        plain.add("spared", "DiskExtent", "OnlinePoolId", "DiskExtent", "OfflinePoolId");
        for (auto const& a : extents)
            for (auto const& b : extents)
                if (plain.isInstancePairAssociated("spared", a.get(), b.get()))
                    expected.push_back(a->getKey("DeviceID").getValue() + "-" + b->getKey("DeviceID").getValue());
    }
    ASSERT_EQ(11u, expected.size());  // 3 of the rebuilding extent, 3 of "both", 5 of the wild card
    CimObjectPath const assoc("", "root/qvk", "QVK_Spared", {});

    CountingTableProvider keyed;
    keyed.add("spared", "DiskExtent", "OnlinePoolId", "DiskExtent", "OfflinePoolId");
    CimInstances result;
    // The same list serves as both ends, as it must when a row has one class on both sides.
    keyed.defaultFilter(keyed.getXRefTable().begin()->second, &extents, &extents, assoc, &result);
    EXPECT_EQ(expected, pairsOf(result));
    // Equal pairs alone wouldn't show that work was saved; the count does. Each of the 11
    // candidates is still put to the pairing rule before an association is built.
    EXPECT_EQ(11, keyed.tests) << "only the pairs that meet are tested, of " << n * n;

    struct Fallback {
        const char* name;
        bool secondRow;
        bool otherClass;
    } const fallbacks[] = {{"a second row for the class", true, false}, {"an instance of another class", false, true}};
    for (Fallback const& f : fallbacks) {
        SCOPED_TRACE(f.name);
        CountingTableProvider every;
        every.add("spared", "DiskExtent", "OnlinePoolId", "DiskExtent", "OfflinePoolId");
        // No extent has a Tag, so this second row adds no pair. It only makes matching on the
        // first row's keys insufficient to decide which pairs to try.
        if (f.secondRow)
            every.add("spared", "DiskExtent", "Tag", "DiskExtent", "Tag");
        CimInstances mixed;
        // The instances are copied because the list owns its elements, and `extents` is needed
        // again in the next round.
        for (auto const& e : extents)
            mixed.push_back(std::make_unique<CimInstance>(*e));
        // The drive fits neither end of the row and has no properties, so the expected pairs stay
        // the same while the list grows to 68.
        if (f.otherClass)
            mixed.push_back(std::make_unique<CimInstance>(instance("QVK_DiskDrive", "drive", {})));
        CimInstances all;
        every.defaultFilter(every.getXRefTable().begin()->second, &mixed, &mixed, assoc, &all);
        EXPECT_EQ(expected, pairsOf(all));
        // 67 * 67 = 4489 questions with the second row, 68 * 68 = 4624 with the drive. Fewer would
        // mean that pairs were left out in a case where the keys of one row don't decide.
        EXPECT_EQ(static_cast<int>(mixed.size() * mixed.size()), every.tests);
    }
}

// A row of two classes (a job and its method result) pairs each antecedent only with the
// dependents its key value can meet, not with every dependent: the same pairs, in the same order,
// as trying every pair, for values that meet in any case, wild cards at either end, collections
// and instances without the key; an antecedent of another class than the row's leaves every pair
// tried.
TEST(AssociationPairingTest, RowsOfTwoClassesPairOnlyByMatchingKeys) {
    envtest::resetAll();
    auto of = [](const char* className, const std::string& id, const CimPropertyMap& props) {
        return std::make_unique<CimInstance>(instance(className, id, props));
    };
    // The five jobs cover the kinds of key value: a plain one, one that differs in case from its
    // result, a wild card, a collection and none at all.
    CimInstances jobs;
    jobs.push_back(of("QVK_LdInitializationJob", "j7", {{"InstanceID", text("7")}}));
    jobs.push_back(of("QVK_LdInitializationJob", "jA", {{"InstanceID", text("a1")}}));
    jobs.push_back(of("QVK_LdInitializationJob", "jWild", {{"InstanceID", text("")}}));
    jobs.push_back(of("QVK_LdInitializationJob", "jBoth",
                      {{"InstanceID", CimValue(std::vector<std::string>{"9", "7"}, cim::adap::STRING)}}));
    jobs.push_back(of("QVK_LdInitializationJob", "jNone", {}));
    CimInstances results;
    // These forty hold "100" to "139", which no job names, so only the wild-card job "jWild" meets
    // them.
    for (int i = 0; i < 40; ++i)
        results.push_back(of("QVK_LdInitializationMethodResult", "r" + std::to_string(i),
                             {{"InstanceID", text(std::to_string(100 + i))}}));
    results.push_back(of("QVK_LdInitializationMethodResult", "r7", {{"InstanceID", text("7")}}));
    results.push_back(of("QVK_LdInitializationMethodResult", "rA", {{"InstanceID", text("A1")}}));
    results.push_back(of("QVK_LdInitializationMethodResult", "rWild", {{"InstanceID", text("")}}));
    results.push_back(of("QVK_LdInitializationMethodResult", "r9", {{"InstanceID", text("9")}}));
    results.push_back(of("QVK_LdInitializationMethodResult", "rNone", {}));
    // The second "7" comes after the wild card and "r9" on purpose. For "jBoth", with the values 9
    // and 7, the pairs must still follow the list (r7, rWild, r9, r7again), not the order of its
    // values, and each result may appear once only.
    results.push_back(of("QVK_LdInitializationMethodResult", "r7again", {{"InstanceID", text("7")}}));

    auto pairsOf = [](const CimInstances& result) {
        std::vector<std::string> pairs;
        for (auto const& one : result) {
            auto* assoc = dynamic_cast<cim::adap::CimAssociationInstance*>(one.get());
            pairs.push_back(assoc->getAntecedentRef().getKey("DeviceID").getValue() + "-" +
                            assoc->getDependentRef().getKey("DeviceID").getValue());
        }
        return pairs;
    };
    // Built by asking the rule about all 5 * 46 pairs, job by job, so its order is that of the two
    // lists.
    std::vector<std::string> expected;
    {
        TableProvider plain;
        plain.add("associatedjobmethodresult", "LdInitializationJob", "InstanceID", "LdInitializationMethodResult",
                  "InstanceID", "Job", "JobParameters");
        for (auto const& a : jobs)
            for (auto const& b : results)
                if (plain.isInstancePairAssociated("associatedjobmethodresult", a.get(), b.get()))
                    expected.push_back(a->getKey("DeviceID").getValue() + "-" + b->getKey("DeviceID").getValue());
    }
    // j7: r7, rWild, r7again; jA: rA, rWild; jWild: the 45 with a value; jBoth: r7, rWild, r9, r7again.
    ASSERT_EQ(54u, expected.size());
    CimObjectPath const assoc("", "root/qvk", "QVK_AssociatedJobMethodResult", {});
    struct Case {
        const char* name;
        bool strangerAmongJobs;
        // With the stranger there are 6 antecedents and 46 results, and all 276 pairs are tried;
        // without it, only the 54 that meet.
        std::size_t tests;  // pairs the pairing test is asked about
    } const cases[] = {{"jobs and results", false, 54}, {"a job of another class among them", true, 6 * 46}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CountingTableProvider keyed;
        keyed.add("associatedjobmethodresult", "LdInitializationJob", "InstanceID", "LdInitializationMethodResult",
                  "InstanceID", "Job", "JobParameters");
        CimInstances antecedents;
        for (auto const& j : jobs)
            antecedents.push_back(std::make_unique<CimInstance>(*j));
        // The stranger's InstanceID "7" would meet r7 and r7again, but its class isn't the one the
        // row names, so the expected pairs don't change. Only the number of questions does.
        if (c.strangerAmongJobs)
            antecedents.push_back(of("QVK_CopybackJob", "stranger", {{"InstanceID", text("7")}}));
        CimInstances result;
        keyed.defaultFilter(keyed.getXRefTable().begin()->second, &antecedents, &results, assoc, &result);
        EXPECT_EQ(expected, pairsOf(result));
        EXPECT_EQ(static_cast<int>(c.tests), keyed.tests);
    }
}

// A plain instance of an association class (not an association instance) names its ends only in
// its keys: the row of its class tells which key holds which end.
TEST(AssociationPairingTest, PlainInstanceEndsComeFromTheKeysItsRowNames) {
    // The relation is found from the class name without its prefix and in any case, so
    // "ABC_SYSTEMDEVICE" leads to the "systemdevice" rows. The first of these rows then gives the
    // names of the two keys.
    envtest::resetAll();
    TableProvider provider;
    provider.add("systemdevice", "QuorvanHBA", "Name", "DiskDrive", "SystemName", "GroupComponent",
                 "PartComponent");
    // A second row of the same relation with other roles. An instance keyed by "Owner" and "Owned"
    // is refused although this row would fit it, because the ends are read by the first row.
    provider.add("systemdevice", "QuorvanHBA", "Name", "StorageVolume", "SystemName", "Owner", "Owned");
    CimValue const controller("root/qvk:QVK_QuorvanHBA.Name=\"C0\"", cim::adap::REF);
    CimValue const drive("root/qvk:QVK_DiskDrive.DeviceID=\"d0\"", cim::adap::REF);
    struct Case {
        const char* name;
        const char* className;
        CimPropertyMap keys;
        // The message expected when the ends can't be read. The antecedent key is looked for
        // before the dependent one, so an instance lacking both gets the antecedent message.
        const char* error;  // null: the ends are read
    } const cases[] = {
        {"keys of the first row of the class", "QVK_SystemDevice",
         {{"GroupComponent", controller}, {"PartComponent", drive}}, nullptr},
        {"any prefix, any case", "ABC_SYSTEMDEVICE", {{"GroupComponent", controller}, {"PartComponent", drive}},
         nullptr},
        {"the later row's roles do not count", "QVK_SystemDevice", {{"Owner", controller}, {"Owned", drive}},
         "Did not find instance antecedent key property"},
        {"dependent key missing", "QVK_SystemDevice", {{"GroupComponent", controller}},
         "Did not find instance dependent key property"},
        {"class without rows", "QVK_HostedStoragePool", {{"GroupComponent", controller}, {"PartComponent", drive}},
         "No XRef table entries for class: "},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        CimInstance plain(CimObjectPath("", "root/qvk", c.className, c.keys), {});
        CimObjectPath antecedent;
        CimObjectPath dependent;
        try {
            // The two paths are filled in by the call. They are parsed from the reference texts in
            // the keys, and the checks below print them again to see that nothing was lost.
            provider.getAssociationPathData(&plain, antecedent, dependent);
            EXPECT_EQ(nullptr, c.error) << "no exception";
            EXPECT_EQ(controller.getValue(), antecedent.toStr(false));
            EXPECT_EQ(drive.getValue(), dependent.toStr(false));
        } catch (env::QelaException const& e) {
            // The assertion leaves the test when an exception comes in a case that expects none,
            // so the comparison after it has a message to compare with.
            ASSERT_NE(nullptr, c.error) << e.toStr();
            EXPECT_EQ(c.error, e.getErrorString());
        }
    }
    TableProvider empty;
    CimInstance plain(CimObjectPath("", "root/qvk", "QVK_SystemDevice", {}), {});
    CimObjectPath antecedent;
    CimObjectPath dependent;
    try {
        // A table without any rows gets a message of its own, different from that of a table which
        // merely has no row for the class.
        empty.getAssociationPathData(&plain, antecedent, dependent);
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ("Empty XRef table for class", e.getErrorString());
    }
}

// Each case gives the number of rows left after the filters for association class, source class,
// role, result class and result role. An empty string leaves that filter out.
TEST(AssociationRowsTest, SelectionByClassRoleAndSameClassEnds) {
    envtest::resetAll();
    TableProvider provider;
    provider.add("spared", "DiskExtent", "OnlinePoolId", "DiskExtent", "OfflinePoolId");
    provider.add("systemdevice", "QuorvanHBA", "Name", "DiskDrive", "SystemName", "GroupComponent",
                 "PartComponent");
    // The same row is added a second time on purpose: the table keeps both, and a selection that
    // reaches the row returns it twice.
    provider.add("systemdevice", "QuorvanHBA", "Name", "DiskDrive", "SystemName", "GroupComponent",
                 "PartComponent");
    struct Case {
        const char* name;
        const char* assoc;
        const char* source;
        const char* role;
        const char* resultClass;
        const char* resultRole;
        // When both ends are of one class, the roles tell which end the source is. For "Dependent"
        // the source is end B and the result is end A, so the result role "Antecedent" keeps the
        // row, while "Dependent" would need the same end for both and leaves 0 rows.
        std::size_t rows;
    } const cases[] = {
        {"keyed, stored twice: both", "QVK_SystemDevice", "QVK_DiskDrive", "", "", "", 2},
        {"standard class of the same word", "CIM_SYSTEMDEVICE", "QVK_QuorvanHBA", "", "", "", 2},
        {"no class: every row of the source", "", "QVK_DiskExtent", "", "", "", 1},
        {"source of no row", "", "QVK_StoragePool", "", "", "", 0},
        {"role of the source's end", "QVK_SystemDevice", "QVK_QuorvanHBA", "groupcomponent", "", "", 2},
        {"role of the other end", "QVK_SystemDevice", "QVK_QuorvanHBA", "PartComponent", "", "", 0},
        {"result class word", "QVK_SystemDevice", "QVK_QuorvanHBA", "", "QVK_DiskDrive", "", 2},
        {"same-class ends, role A then result role B", "", "QVK_DiskExtent", "Antecedent", "", "Dependent", 1},
        {"same-class ends, role B then result role A", "", "QVK_DiskExtent", "Dependent", "", "Antecedent", 1},
        {"same-class ends, role B and result role B", "", "QVK_DiskExtent", "Dependent", "", "Dependent", 0},
        {"same-class ends, neither role", "", "QVK_DiskExtent", "Other", "", "", 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        CimObjectPath assoc;
        // The class name is set on an otherwise empty path, so that an empty name in the case
        // means that no class was asked for.
        assoc.setClassName(c.assoc);
        CimObjectPath source("", "root/qvk", c.source, {});
        CimObjectPath resultClass;
        resultClass.setClassName(c.resultClass);
        EXPECT_EQ(c.rows, provider.filterXrefEntries(assoc, source, c.role, resultClass, c.resultRole)->size());
    }
    // Text form of a row.
    EXPECT_EQ("spared:DiskExtent:OnlinePoolId:DiskExtent:OfflinePoolId:Antecedent:Dependent",
              provider.getXRefTable().begin()->second.toStr());
}

// A server that counts the subclass questions it is asked.
class CountingCimom final : public cim::adap::CimomFacade {
public:
    void* getClass(CimObjectPath&) override { return nullptr; }
    void* getCurrentUser() override { return nullptr; }
    // The comparison is exact here, so this server says no to "cim_parent". A yes to that spelling
    // can then only come from an answer kept earlier.
    bool isSubClass(CimObjectPath& path, std::string className) override {
        ++asked;
        return path.getClassName() == "QVK_child" && className == "CIM_Parent";
    }
    void deliverIndication(CimObjectPath&, CimInstance&) override {}
    std::unique_ptr<cim::adap::CimInstanceNames> cimomInstanceNames(const CimObjectPath&) override {
        return std::make_unique<cim::adap::CimInstanceNames>();
    }
    std::unique_ptr<CimInstances> cimomEnumInstances(const CimObjectPath&) override {
        return std::make_unique<CimInstances>();
    }
    std::unique_ptr<CimInstance> cimomGetInstance(const CimObjectPath&) override { return nullptr; }
    // The count is public so that the test can read how many questions got past the cache.
    std::atomic<int> asked{0};
};

TEST(AssociationRowsTest, SubclassAnswersAreAskedOncePerServer) {
    envtest::resetAll();
    // The cache is static and outlives a test, so answers left by an earlier one have to go before
    // anything is counted.
    cim::prov::SubClassCache::clear();
    CimObjectPath const child("", "root/qvk", "QVK_child", {});
    CimObjectPath const other("", "root/qvk", "QVK_other", {});
    // This no must not be kept: the same question gets a yes below, once a server is set.
    EXPECT_FALSE(cim::prov::SubClassCache::isSubClass(child, "CIM_Parent"));  // no server: no
    // Both servers live in the same storage, as a server object made after a freed one may.
    std::optional<CountingCimom> server;
    {
        CountingCimom& cimom = server.emplace();
        cim::adap::CimomFacade::setCimom(&cimom);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(cim::prov::SubClassCache::isSubClass(child, "CIM_Parent"));
            // Answered from the cache under another spelling; the server itself would have said
            // no.
            EXPECT_TRUE(cim::prov::SubClassCache::isSubClass(child, "cim_parent"));
            EXPECT_FALSE(cim::prov::SubClassCache::isSubClass(other, "CIM_Parent"));
        }
        // Nine questions, two of them asked: one for each child class. The no for "QVK_other" is
        // kept just like the yes.
        EXPECT_EQ(2, cimom.asked.load());
        // The facade lets go of the server before the object is destroyed, so that it never holds
        // a pointer to a dead one.
        cim::adap::CimomFacade::setCimom(nullptr);
        server.reset();
    }
    // emplace() builds the new server in the optional's own storage, at the address of the first.
    // A cache that recognised its server by the address alone would go on giving the old answers,
    // and the count below would stay at 0.
    CountingCimom& second = server.emplace();
    cim::adap::CimomFacade::setCimom(&second);
    EXPECT_TRUE(cim::prov::SubClassCache::isSubClass(child, "CIM_Parent"));
    EXPECT_EQ(1, second.asked.load());  // another server at the same address: asked again
    // Bounded: many different questions never keep more than the limit.
    for (std::size_t i = 0; i < cim::prov::SubClassCache::ANSWER_LIMIT + 10; ++i)
        cim::prov::SubClassCache::isSubClass(child, "CIM_P" + std::to_string(i));
    // Checks the upper bound only: how many answers remain after the limit is reached is left to
    // the cache.
    EXPECT_LE(cim::prov::SubClassCache::size(), cim::prov::SubClassCache::ANSWER_LIMIT);
    // `server` is destroyed at the end of the test, so the facade must not point to it any longer;
    // the cache is emptied for the tests that follow.
    cim::adap::CimomFacade::setCimom(nullptr);
    cim::prov::SubClassCache::clear();
}

TEST(DefaultAssociationTableTest, RowsRelationsAndRolesAsTheProfileGivesThem) {
    envtest::resetAll();
    // The number of rows for each relation. A change to the default table needs the matching
    // change here, in the total below and, if a class comes or goes, in the class count.
    std::map<std::string, std::size_t> const expected = {
        {"associatedalarm", 2}, {"compositeextentbasedon", 1}, {"concretecomponent", 5},
        {"concretedependency", 2}, {"concreteidentity", 1}, {"logicalidentity", 3},
        {"controlledby", 2}, {"correspondingsettingdatarecord", 2}, {"devicesapimplementation", 6},
        {"hostedaccesspoint", 9}, {"hostedcollection", 14}, {"hostedservice", 19},
        {"serviceavailabletoelement", 3}, {"hostedstoragepool", 5}, {"selfchecklogmanagesrecord", 3},
        {"memberofcollection", 11}, {"packageinchassis", 2}, {"packageinconnector", 1},
        {"container", 9}, {"realizes", 13}, {"referencedprofile", 1}, {"spared", 1},
        {"storagesettingsgeneratedfromcapabilities", 2}, {"sapavailableforelement", 3},
        {"subprofilerequiresprofile", 1}, {"systemdevice", 65}, {"productphysicalcomponent", 5},
        {"memoryoncard", 1}, {"systempackaging", 13}, {"useoflog", 9},
        {"diskpartitionbasedonvolume", 1}, {"owningjobelement", 11}, {"affectedjobelement", 13},
        {"serviceaffectselement", 2}, {"associatedsensor", 10}, {"associatedbattery", 1},
        {"associatedcooling", 1}, {"suppliespower", 1}, {"logmanagesrecord", 2},
        {"connectorrealizes", 1}, {"connectoronpackage", 3}, {"associatedjobmethodresult", 9},
        {"elementconformstoprofile", 16}, {"installedsoftwareidentity", 4}, {"systempackage", 2},
        {"commmechanismformanager", 1}, {"namespaceinmanager", 1}};
    // Guards the list itself: a relation entered twice would be dropped silently by the map.
    ASSERT_EQ(47u, expected.size());
    QuorvanHBAAssociationDefaultProvider provider(nullptr);
    auto const& table = provider.getXRefTable();
    // 293 is also the sum of the counts listed above. With every relation matching its own count,
    // the table can't hold a relation that the list doesn't name.
    EXPECT_EQ(293u, table.size());
    for (auto const& relation : expected) {
        SCOPED_TRACE(relation.first);
        EXPECT_EQ(relation.second, table.count(relation.first));
    }
    std::set<std::string> classes;
    for (auto const& entry : table) {
        // The keys must be in lower case, because a relation is looked up by its exact key after
        // the class name asked for has been lowered.
        for (char c : entry.first)
            EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << entry.first;
        classes.insert(entry.second.m_classA.getClassName());
        classes.insert(entry.second.m_classB.getClassName());
        EXPECT_TRUE(entry.second.m_classA.getNameSpace().empty());
    }
    EXPECT_EQ(133u, classes.size());  // "enclosureproduct" and "EnclosureProduct" are one class
    // The two rows that hold the part at end A carry the pair reversed.
    EXPECT_STREQ("PartComponent", DEFAULT_ASSOCIATION_ROWS[59].roleA);
    // The rows are addressed by their position in the array, so a row inserted before one of these
    // shifts it and the index has to follow.
    EXPECT_STREQ("PhysicalFan", DEFAULT_ASSOCIATION_ROWS[59].classA);
    EXPECT_STREQ("PartComponent", DEFAULT_ASSOCIATION_ROWS[201].roleA);
    EXPECT_STREQ("enclosureproduct", DEFAULT_ASSOCIATION_ROWS[201].classB);
    // Rows of one relation keep their order: the four installed-software rows, the object
    // manager's last.
    auto const range = table.equal_range("installedsoftwareidentity");
    // std::prev gives the last row of the range. It is valid because the relation has four rows,
    // as checked above; on an empty range it would step to a row of another relation.
    EXPECT_EQ("ObjectManager", std::prev(range.second)->second.m_classA.getClassName());
    EXPECT_EQ("", provider.getCreationClassName());
    EXPECT_TRUE(provider.isAssociationProvider());
}

TEST(DefaultAssociationTableTest, SingleInstanceAccessorsKeepTheFirstObjectAndDeleteNoOther) {
    envtest::resetAll();
    // The two ints only lend their addresses. They give two distinct facade pointers to compare,
    // and nothing here calls through them.
    int a = 0;
    int b = 0;
    auto* facadeA = reinterpret_cast<cim::prov::ProviderFacade*>(&a);
    auto* facadeB = reinterpret_cast<cim::prov::ProviderFacade*>(&b);
    QuorvanHBAAssociationDefaultProvider* first = QuorvanHBAAssociationDefaultProvider::Instance(facadeA);
    // The second facade is ignored while an instance exists, as the dispatcher check that follows
    // confirms.
    EXPECT_EQ(first, QuorvanHBAAssociationDefaultProvider::Instance(facadeB));
    EXPECT_EQ(facadeA, first->getDispatcher());
    {
        // Another object of the class goes without touching the single instance.
        QuorvanHBAAssociationDefaultProvider other(facadeB);
    }
    EXPECT_EQ(first, QuorvanHBAAssociationDefaultProvider::Instance(facadeB));
    // The rows are still there after the other object of the class was destroyed, so its end took
    // nothing from the single instance.
    EXPECT_EQ(293u, first->getXRefTable().size());
    delete first;  // clears the pointer: the next call makes a new object
    QuorvanHBAAssociationDefaultProvider* next = QuorvanHBAAssociationDefaultProvider::Instance(facadeB);
    // The new object is recognised by its facade and not by its address, since it may be given the
    // storage of the one just deleted.
    EXPECT_EQ(facadeB, next->getDispatcher());
    delete next;
    // The base class keeps a single instance of its own, made after the derived one is gone, and
    // its table is empty: the default rows belong to the derived class.
    cim::prov::AssociationDefaultProvider* base = cim::prov::AssociationDefaultProvider::Instance(facadeA);
    EXPECT_EQ(base, cim::prov::AssociationDefaultProvider::Instance(facadeB));
    EXPECT_TRUE(base->getXRefTable().empty());
    // Deletes the instance so that the next caller of Instance() doesn't receive an object holding
    // the address of a local variable.
    delete base;
}

// What providers work out once per association request: made at the first ask of a request, the
// same object for later asks and for nested opens, apart per object and per type, nothing outside
// a request, nothing kept when the making throws, and made anew by the next request.
TEST(AssociationRequestTest, SharedValuesAreMadeOncePerRequestObjectAndType) {
    envtest::resetAll();
    using cim::prov::AssociationRequest;
    auto oid = [](const std::string& text) {
        return fwk::dtype::OID(text.c_str(), static_cast<int>(text.size()));
    };
    // Two local types serve as two kinds of shared value. Values are told apart by type as well as
    // by object, so a Count and a Label can exist side by side for "c0".
    struct Count {
        int value;
    };
    struct Label {
        std::string text;
    };
    // Counts the makings, and each Count stores its number, so a value also tells when it was
    // made.
    int made = 0;
    auto makeCount = [&made]() { return Count{++made}; };
    // Without an open request the maker isn't called at all, so callers must be ready for null and
    // work the value out themselves.
    EXPECT_EQ(nullptr, AssociationRequest::shared<Count>(oid("c0"), makeCount)) << "no request open";
    EXPECT_EQ(0, made);
    Count* first = nullptr;
    {
        // The request is open for as long as this object lives; the end of the block closes it.
        AssociationRequest const request;
        first = AssociationRequest::shared<Count>(oid("c0"), makeCount);
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(1, first->value);
        EXPECT_EQ(first, AssociationRequest::shared<Count>(oid("c0"), makeCount));
        {
            // A nested request joins the one already open: it finds the value made outside, and
            // its end drops nothing. Only the end of the outermost request does that.
            AssociationRequest const nested;
            EXPECT_EQ(first, AssociationRequest::shared<Count>(oid("c0"), makeCount));
        }
        EXPECT_EQ(first, AssociationRequest::shared<Count>(oid("c0"), makeCount)) << "the nested end keeps it";
        EXPECT_EQ(1, made);
        // Another object gets its own value, the second one made.
        Count* other = AssociationRequest::shared<Count>(oid("c1"), makeCount);
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(2, other->value);
        Label* label = AssociationRequest::shared<Label>(oid("c0"), []() { return Label{"c0 label"}; });
        ASSERT_NE(nullptr, label);
        EXPECT_EQ("c0 label", label->text);
        // `first` is read again after further values were added, so the pointers handed out must
        // stay valid as the request's store grows.
        EXPECT_EQ(1, first->value) << "another type of the same object is its own value";
        // The exception passes through to the caller. The maker below then runs for the same
        // object and type, which it wouldn't if the failed try had left an entry behind.
        EXPECT_THROW(AssociationRequest::shared<Label>(oid("c2"),
                                                       []() -> Label { throw QVK_EXCEPTION("test", 1, "no label"); }),
                     env::QelaException);
        Label* retried = AssociationRequest::shared<Label>(oid("c2"), []() { return Label{"c2 label"}; });
        ASSERT_NE(nullptr, retried);
        EXPECT_EQ("c2 label", retried->text);
    }
    EXPECT_EQ(nullptr, AssociationRequest::shared<Count>(oid("c0"), makeCount)) << "the request ended";
    // Stays open until the end of the test, so that `again` remains valid for the checks.
    AssociationRequest const next;
    Count* again = AssociationRequest::shared<Count>(oid("c0"), makeCount);
    ASSERT_NE(nullptr, again);
    // The value is 3 because c0 and c1 took 1 and 2. Had the call between the requests run the
    // maker, it would be 4; had the old value been kept, 1.
    EXPECT_EQ(3, again->value) << "a new request works it out anew";
}

} // namespace
