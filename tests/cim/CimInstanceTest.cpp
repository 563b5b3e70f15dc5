// Instances, the owning collections and association instances.

#include "cim/adap/CimAssociationInstance.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "env/Trace.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using cim::adap::CimAssociationInstance;
using cim::adap::CimException;
using cim::adap::CimInstance;
using cim::adap::CimInstanceNames;
using cim::adap::CimInstances;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimTernaryAssociationInstance;
using cim::adap::CimValue;

CimValue str(const std::string& text) { return CimValue(text, cim::adap::STRING); }

// Counts live objects of a derived instance class, to see deletions.
struct Counted : CimInstance {
    explicit Counted(int* live) : m_Live(live) { ++*m_Live; }
    ~Counted() override { --*m_Live; }
    int* m_Live;
};

TEST(CimInstanceTest, KeysAndPropertiesAreSeparateMaps) {
    CimObjectPath const path("root/qvk:QVK_StorageVolume.DeviceID=\"2\",SystemName=\"C0\"");
    CimInstance fromPath(path);
    EXPECT_EQ(fromPath.getPropertyCount(), 2u);
    EXPECT_EQ(fromPath.getProperty("SystemName").getValue(), "C0");

    CimInstance withMap(path, {{"Name", str("a")}});
    EXPECT_EQ(withMap.getPropertyCount(), 1u);
    EXPECT_TRUE(withMap.getProperty("DeviceID").isNul());
    EXPECT_TRUE(withMap.getKey("Name").isNul());
    EXPECT_EQ(withMap.getKey("DeviceID").getValue(), "2");

    withMap.addProperty("Name", "b");
    withMap.setProperties({{"Size", CimValue("5", cim::adap::UINT32)}});
    withMap.addProperty("Size", "6");
    EXPECT_EQ(withMap.getProperty("Size").getType(), cim::adap::STRING);
    withMap.setProperties({});
    EXPECT_EQ(withMap.getPropertyCount(), 1u);

    withMap.setObjectPath(CimObjectPath("QVK_Other.X=\"1\""));
    EXPECT_EQ(withMap.getKeys().size(), 1u);
    EXPECT_EQ(withMap.getKey("X").getValue(), "1");
    EXPECT_EQ(withMap.getPropertyCount(), 1u);

    auto copy = withMap.getProperties();
    (*copy)["New"] = str("z");
    EXPECT_EQ(withMap.getPropertyCount(), 1u);
}

// Instances made of properties their keeper shares read them in place; a change to one instance
// makes its own copy first, so neither the keeper nor another instance sharing them sees it, and
// setting an instance's properties from its own shared ones keeps them whole.
TEST(CimInstanceTest, SharedPropertiesAreCopiedOnTheFirstChangeOnly) {
    auto const kept = std::make_shared<const CimPropertyMap>(CimPropertyMap{{"K", str("1")}, {"Name", str("a")}});
    CimObjectPath const path("root/qvk:QVK_X.K=\"1\"");
    std::unique_ptr<CimInstance> const shared = CimInstance::sharing(path, kept);
    CimInstance& first = *shared;
    CimInstance second(first);
    EXPECT_EQ(&first.propertyMap(), kept.get());
    EXPECT_EQ(first.getPropertyCount(), 2u);
    EXPECT_EQ(first.getProperty("Name").getValue(), "a");
    ASSERT_NE(first.findProperty("K"), nullptr);
    EXPECT_EQ(first.toStr(""), "root/qvk:QVK_X.K=\"1\"\n  K = 1\n  Name = a");

    first.addProperty("Name", "b");
    EXPECT_EQ(first.getProperty("Name").getValue(), "b");
    EXPECT_EQ(second.getProperty("Name").getValue(), "a");
    EXPECT_EQ(kept->at("Name").getValue(), "a");

    CimInstance copy(second);
    copy.setProperties({{"Size", CimValue("5", cim::adap::UINT32)}});
    EXPECT_EQ(copy.getPropertyCount(), 1u);
    EXPECT_EQ(second.getPropertyCount(), 2u);

    auto alone = std::make_shared<const CimPropertyMap>(CimPropertyMap{{"Name", str("c")}});
    std::unique_ptr<CimInstance> const lastOne = CimInstance::sharing(path, alone);
    CimInstance& last = *lastOne;
    alone.reset();  // the instance is the last keeper
    last.setProperties(last.propertyMap());
    EXPECT_EQ(last.getProperty("Name").getValue(), "c");
    EXPECT_EQ(kept.use_count(), 2);  // the keeper and `second`: the changed ones let go of it
}

TEST(CimInstanceTest, TextForm) {
    CimInstance instance(CimObjectPath("root/qvk:QVK_X.K=\"1\""), {{"K", str("1")}, {"Name", str("a")}});
    EXPECT_EQ(instance.toStr("Created"), "Created\nroot/qvk:QVK_X.K=\"1\"\n  K = 1\n  Name = a");
    EXPECT_EQ(CimInstance(CimObjectPath("QVK_Y"), {}).toStr(""), "QVK_Y");
}

TEST(CimCollectionsTest, OwnAndMoveTheirElements) {
    int live = 0;
    {
        CimInstances source;
        EXPECT_EQ(source.size(), 0u);
        EXPECT_TRUE(source.begin() == source.end());
        source.push_back(new Counted(&live));
        source.push_back(static_cast<CimInstance*>(nullptr));
        source.push_back(new Counted(&live));
        EXPECT_EQ(source.size(), 3u);
        EXPECT_EQ(live, 2);

        CimInstances target;
        target.push_back(new Counted(&live));
        target.appendAll(source);
        EXPECT_EQ(target.size(), 4u);
        EXPECT_EQ(source.size(), 3u);
        for (auto const& slot : source)
            EXPECT_EQ(slot, nullptr);

        // Taking one element out by hand.
        std::unique_ptr<CimInstance> taken((target.begin() + 1)->release());
        EXPECT_NE(taken, nullptr);
        taken.reset();
        EXPECT_EQ(live, 2);

        target.clear();
        EXPECT_EQ(live, 0);
        EXPECT_EQ(target.size(), 0u);
        target.push_back(new Counted(&live));
    }
    EXPECT_EQ(live, 0);
}

TEST(CimCollectionsTest, FrontOfAnEmptyCollectionFailsWithCode1) {
    envtest::removeLog();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    CimInstances instances;
    CimInstanceNames names;
    for (int which = 0; which < 2; ++which) {
        try {
            if (which == 0)
                instances.front();
            else
                names.front();
            FAIL() << "front() of an empty collection returned";
        } catch (CimException& e) {
            EXPECT_EQ(e.getErrorCode(), 1);
            EXPECT_EQ(e.getErrorString(), "Instance list is empty");
        }
    }
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    auto const lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find(") - front: caught QelaException"), std::string::npos) << lines[1];
    EXPECT_NE(lines[3].find("CimInstanceNames::front: caught QelaException"), std::string::npos);

    names.push_back(new CimObjectPath("QVK_X"));
    EXPECT_EQ(names.front()->getClassName(), "QVK_X");
}

TEST(CimAssociationInstanceTest, PropertiesFollowTheConstructor) {
    CimObjectPath const ante("//h/root/qvk:QVK_Pool.InstanceID=\"7\"");
    CimObjectPath const dep("//h/root/qvk:QVK_Volume.DeviceID=\"1\"");
    CimObjectPath const unit("//h/root/qvk:QVK_Unit.ID=\"u\"");
    CimObjectPath const path("", "root/qvk", "QVK_A",
                             {{"Antecedent", CimValue(ante.toStr(), cim::adap::REF)},
                              {"Dependent", CimValue(dep.toStr(), cim::adap::REF)}});

    CimAssociationInstance plain(path, ante, dep, "Antecedent", "Dependent");
    EXPECT_EQ(plain.getPropertyCount(), 2u);
    CimAssociationInstance emptyMap(path, ante, dep, "Antecedent", "Dependent", CimPropertyMap());
    EXPECT_EQ(emptyMap.getPropertyCount(), 2u);
    EXPECT_EQ(emptyMap.getProperty("Antecedent").getType(), cim::adap::REF);
    CimAssociationInstance withMap(path, ante, dep, "Antecedent", "Dependent", {{"Extra", str("x")}});
    EXPECT_EQ(withMap.getPropertyCount(), 1u);

    CimTernaryAssociationInstance ternary(path, ante, dep, unit, "Antecedent", "Dependent", "LogicalUnit",
                                          {{"Extra", str("x")}, {"Dependent", str("mine")}});
    EXPECT_EQ(ternary.getPropertyCount(), 3u);
    EXPECT_EQ(ternary.getProperty("Dependent").getValue(), "mine");
    EXPECT_EQ(ternary.getLogicalUnitRef(), unit);
    EXPECT_EQ(ternary.getLogicalUnitPropName(), "LogicalUnit");
    CimTernaryAssociationInstance ternaryPlain(path, ante, dep, unit, "A", "D", "L");
    EXPECT_EQ(ternaryPlain.getPropertyCount(), 2u);

    CimObjectPath changed = plain.getAntecedentRef();
    EXPECT_TRUE(changed == ante);
    changed.setClassName("Other");
    EXPECT_EQ(plain.getAntecedentRef().getClassName(), "QVK_Pool");

    auto original = std::make_unique<CimAssociationInstance>(path, ante, dep, "Antecedent", "Dependent");
    CimAssociationInstance copy(*original);
    original.reset();
    EXPECT_EQ(copy.getDependentRef().toStr(), dep.toStr());
    EXPECT_EQ(copy.getDependentPropName(), "Dependent");

    // Deleted through the base, as collections do (ASan sees any member left behind).
    CimInstances collection;
    collection.push_back(new CimAssociationInstance(path, ante, dep, "Antecedent", "Dependent"));
    collection.push_back(new CimTernaryAssociationInstance(path, ante, dep, unit, "A", "D", "L"));
}

} // namespace
