// The three-ended engine: its pairing and row rules on their own, and a three-ended association
// (test-only QVK_TestPath) through the CIM host.

#include "cim/adap/CimAssociationInstance.h"
#include "cim/prov/TernaryAssociationProvider.h"
#include "env/QelaException.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;

// Opens the engine to the tests with one row and no dispatcher, so the tests can use only calls
// that get their ends as arguments and look nothing up.
class TernaryTable : public cim::prov::TernaryAssociationProvider {
public:
    TernaryTable() : TernaryAssociationProvider(nullptr) {
        // The volume's DeviceID meets the partition's StorageVolume_DeviceID. The port's
        // SystemName is compared with the property of the same name of the volume, which the row
        // does not mention.
        addToXRefTable("", CimObjectPath("DAPort"), "SystemName", CimObjectPath("StorageVolume"),
                       "DeviceID", CimObjectPath("DiskPartition"), "StorageVolume_DeviceID",
                       "Initiator", "Target", "LogicalUnit");
    }
    std::string getCreationClassName() override { return "QVK_Path"; }
};

CimInstance make(const std::string& className, const CimPropertyMap& props) {
    // The path has no keys, which is enough for pairing by properties. Tests that check written
    // references build their instances with keys instead.
    return CimInstance(CimObjectPath("", "root/qvk", className, {}), props);
}

CimValue text(const char* value) { return CimValue(value, cim::adap::STRING); }

// Both joins must hold. "all agree" passes with "S1" against "s1" and "V1" against "v1", so case
// does not count. An empty value on the partition or on the port is a wild card: the port with ""
// meets the volume of "S9".
TEST(TernaryAssociationTest, VolumeMeetsPartitionThenPortMeetsVolume) {
    envtest::resetAll();
    TernaryTable table;
    struct Case {
        const char* name;
        const char* portSystem;
        const char* volumeSystem;
        const char* volumeId;
        const char* partitionVolume;
        bool associated;
    } const cases[] = {
        {"all agree", "S1", "s1", "V1", "v1", true},
        {"partition of another volume", "S1", "S1", "V1", "V2", false},
        {"port of another system", "S2", "S1", "V1", "V1", false},
        {"partition wild card", "S1", "S1", "V1", "", true},
        {"port wild card", "", "S9", "V1", "V1", true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        CimInstance const port = make("QVK_DAPort", {{"SystemName", text(c.portSystem)}});
        CimInstance const volume =
            make("QVK_StorageVolume", {{"SystemName", text(c.volumeSystem)}, {"DeviceID", text(c.volumeId)}});
        CimInstance const partition = make("QVK_DiskPartition", {{"StorageVolume_DeviceID", text(c.partitionVolume)}});
        EXPECT_EQ(c.associated, table.isInstancePairAssociated("", &port, &volume, &partition));
    }
    CimInstance const port = make("QVK_DAPort", {{"SystemName", text("S")}});
    try {
        // The port stands in for the volume as well, so the ends would not pair anyway; the
        // missing logical unit must still be reported by an exception and not as a plain false.
        table.isInstancePairAssociated("", &port, &port, nullptr);
        // Reached only if the call returns, which would otherwise let the test pass without having
        // checked anything.
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ("logical Unit instance is NULL", e.getErrorString());
    }
}

// One instance per associated triple, each end under its role; a triple whose end has no text
// form is skipped and the others stay.
TEST(TernaryAssociationTest, DefaultFilterBuildsOneInstancePerTripleAndSkipsOneThatCannotBeBuilt) {
    envtest::resetAll();
    TernaryTable table;
    cim::adap::CimInstances ports;
    ports.push_back(std::make_unique<CimInstance>(make("QVK_DAPort", {{"SystemName", text("S1")}})));
    cim::adap::CimInstances volumes;
    // Both volumes belong to the port's system, so the partitions alone decide which triples
    // arise. One port, two volumes and two partitions give four combinations, of which V1 with P1
    // and V2 with the second partition are associated.
    for (const char* id : {"V1", "V2"})
        volumes.push_back(std::make_unique<CimInstance>(
            CimObjectPath("", "root/qvk", "QVK_StorageVolume", {{"DeviceID", text(id)}}),
            CimPropertyMap{{"SystemName", text("S1")}, {"DeviceID", text(id)}}));
    cim::adap::CimInstances partitions;
    partitions.push_back(std::make_unique<CimInstance>(
        CimObjectPath("", "root/qvk", "QVK_DiskPartition", {{"DeviceID", text("P1")}}),
        CimPropertyMap{{"StorageVolume_DeviceID", text("V1")}}));
    // A partition of V2 whose path has a collection key: its triple cannot be written.
    partitions.push_back(std::make_unique<CimInstance>(
        CimObjectPath("", "root/qvk", "QVK_DiskPartition",
                      {{"DeviceID", CimValue(std::vector<std::string>{"x", "y"}, cim::adap::STRING)}}),
        CimPropertyMap{{"StorageVolume_DeviceID", text("V2")}}));
    cim::adap::CimInstances result;
    CimObjectPath const assoc("host", "root/qvk", "QVK_Path", {});
    auto const& row = table.getXRefTable().begin()->second;
    // The filter adds to the list it is given and returns that same pointer, not a new list.
    EXPECT_EQ(&result, table.defaultFilter(row, &ports, &volumes, &partitions, assoc, &result));
    // An ASSERT and not an EXPECT, because the next step dereferences the first element.
    ASSERT_EQ(1u, result.size());
    // The list still owns the instance; this pointer is valid only as long as result keeps it.
    auto* made = dynamic_cast<cim::adap::CimTernaryAssociationInstance*>(result.begin()->get());
    ASSERT_NE(nullptr, made);
    // An end is kept as a key whose value is the text of the end's path. This is why the partition
    // with a collection key, which has no such text, cannot be part of a triple.
    EXPECT_EQ("root/qvk:QVK_StorageVolume.DeviceID=\"V1\"", made->getKey("Target").getValue());
    EXPECT_EQ("root/qvk:QVK_DiskPartition.DeviceID=\"P1\"", made->getLogicalUnitRef().toStr(false));
    EXPECT_EQ("LogicalUnit", made->getLogicalUnitPropName());
    EXPECT_EQ(cim::adap::REF, made->getKey("Initiator").getType());
    EXPECT_EQ("QVK_Path", made->getClassName());

    // The same ends read back from a plain instance's keys; the logical unit's key may be absent.
    CimPropertyMap keys = made->getKeys();
    // Has the same keys but is not of the ternary instance type, so the ends must be parsed back
    // from the key texts.
    CimInstance plain(CimObjectPath("", "root/qvk", "QVK_Path", keys), {});
    CimObjectPath a;
    CimObjectPath b;
    CimObjectPath c;
    table.getAssociationPathData(&plain, a, b, c);
    EXPECT_EQ(made->getAntecedentRef(), a);
    EXPECT_EQ(made->getDependentRef(), b);
    EXPECT_EQ(made->getLogicalUnitRef(), c);
    keys.erase("LogicalUnit");
    CimInstance withoutUnit(CimObjectPath("", "root/qvk", "QVK_Path", keys), {});
    table.getAssociationPathData(&withoutUnit, a, b, c);
    // The path still held the partition from the call before, so an empty class name also shows
    // that the call resets it.
    EXPECT_EQ("", c.getClassName());
    // The logical unit is already gone at this point and is tolerated; the missing Target alone
    // causes the exception, whose text calls that end the dependent one.
    keys.erase("Target");
    CimInstance withoutTarget(CimObjectPath("", "root/qvk", "QVK_Path", keys), {});
    try {
        table.getAssociationPathData(&withoutTarget, a, b, c);
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ("Did not find instance dependent key property", e.getErrorString());
    }
}

TEST(TernaryAssociationTest, RowsMatchBySourceResultAndLogicalUnit) {
    envtest::resetAll();
    TernaryTable table;
    auto const& row = table.getXRefTable().begin()->second;
    // The text starts with a colon because the relation, its first field, is empty. Classes come
    // with their properties in row order, then the three roles.
    EXPECT_EQ(":DAPort:SystemName:StorageVolume:DeviceID:DiskPartition:StorageVolume_DeviceID:"
              "Initiator:Target:LogicalUnit",
              row.toStr());
    // An empty role sets no limit. A given one must be that of the matching end: "target" fails
    // for the partition, whose role is LogicalUnit. Class names are given in lower case with their
    // prefix, and "qvk_daport" still meets the row's "DAPort".
    struct Case {
        const char* name;
        const char* source;
        const char* sourceRole;
        const char* unit;
        const char* unitRole;
        const char* result;
        const char* resultRole;
        bool matches;
    } const cases[] = {
        {"classes only", "qvk_daport", "", "qvk_diskpartition", "", "qvk_storagevolume", "", true},
        {"roles of A, C and B", "qvk_daport", "initiator", "qvk_diskpartition", "logicalunit",
         "qvk_storagevolume", "target", true},
        {"logical-unit role other than C's", "qvk_daport", "", "qvk_diskpartition", "target",
         "qvk_storagevolume", "", false},
        {"source B, result A: any logical-unit role fails", "qvk_storagevolume", "", "qvk_diskpartition",
         "logicalunit", "qvk_daport", "", false},
        {"logical unit of none of the classes", "qvk_daport", "", "qvk_foo", "", "qvk_storagevolume", "", false},
        {"result class is compared exactly", "qvk_daport", "", "qvk_diskpartition", "",
         "cim_storageextent", "", false},
    };
    for (auto const& c : cases) {
        // The cases share one expectation, so the name is what tells them apart in a failure
        // message.
        SCOPED_TRACE(c.name);
        // The logical unit is passed between source and result, although the row lists it last;
        // swapping the two would compare the wrong classes.
        EXPECT_EQ(c.matches,
                  table.rowMatches(row, c.source, c.sourceRole, c.unit, c.unitRole, c.result, c.resultRole));
    }
}

} // namespace
