// The array and spare objects: drive rows, free segments and array lists taken from the card
// library's records, counts bounded by the records' room, the array's change set.

#include "tests/vxk/StorageTestSupport.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Spare.h"

#include <memory>

namespace vxktest {
namespace {

using fwk::dtype::CollectionAttribute;
using fwk::dtype::OID;
using fwk::dtype::TupleAttribute;
using vxk::dtype::Array;
using vxk::dtype::Spare;

// The tuples of a collection attribute as maps of their integer elements.
std::vector<std::map<int, long long>> tuplesOf(fwk::dtype::RepositoryObject& obj, int key) {
    std::vector<std::map<int, long long>> rows;
    CollectionAttribute* collection = obj.getCollectionAttribute(key);
    if (collection == nullptr) return rows;
    fwk::dtype::CollectionIterator it = collection->iterator();
    while (it.hasNext()) {
        TupleAttribute* tuple = it.nextTuple();
        std::map<int, long long> row;
        for (auto const& element : tuple->getAttributeMap()) row[element.first] = tuple->getIntValue(element.first);
        rows.push_back(row);
    }
    return rows;
}

class ArrayTest : public StorageFixture {
protected:
    std::unique_ptr<Array> build(_QV_ARRAY& array, _VK_ARRAY_INFO_T& info,
                                 fwk::dtype::TopLevelSystem* system = nullptr) {
        fwk::dtype::TopLevelSystem* owner = system != nullptr ? system : m_Controller;
        OID oid = computl::Util::makeOid(owner->getOID(), ":Array:d1d2d3");
        return std::unique_ptr<Array>(new Array(oid, owner, textOid("Ctrl:Pool0"), array, info));
    }
};

TEST_F(ArrayTest, DriveRowsAndFreeSegments) {
    _QV_ARRAY array = arrayRecord(0x0203, {0x0101, 0x0102, 0x0103});
    array.size = 0x0000000100000002ULL;
    array.drives[2].fwState = QV_PD_STATE_REBUILD;
    array.drives[2].enclPosition = 0xFE;
    _VK_ARRAY_INFO_T info = arrayInfo(array, 2, 5);
    info.usedBlocks = 77;
    info.freeCount = 2;
    info.freeInfo[0] = {100, 200};
    info.freeInfo[1] = {0x0102030405060708ULL, 9};
    std::unique_ptr<Array> a = build(array, info);

    EXPECT_EQ(std::to_string(0x0000000100000002LL), intOf(*a, 0));
    EXPECT_EQ("3", intOf(*a, 1));
    EXPECT_EQ(std::to_string(0x0203), intOf(*a, 2));
    std::vector<std::map<int, long long>> const drives = tuplesOf(*a, 9);
    ASSERT_EQ(3u, drives.size());
    EXPECT_EQ((std::map<int, long long>{{3, 0x0103}, {4, 12}, {6, QV_PD_STATE_REBUILD}, {7, 0xFE}, {8, 2}}), drives[2]);
    EXPECT_EQ(0x0101, drives[0].at(3));
    EXPECT_EQ("77", intOf(*a, 13));
    EXPECT_EQ("2", intOf(*a, 14));
    std::vector<std::map<int, long long>> const free = tuplesOf(*a, 17);
    ASSERT_EQ(2u, free.size());
    EXPECT_EQ((std::map<int, long long>{{15, 100}, {16, 200}}), free[0]);
    EXPECT_EQ(0x0102030405060708LL, free[1].at(15));
    EXPECT_EQ("2", intOf(*a, 18));
    EXPECT_EQ("0", intOf(*a, 19));
    EXPECT_EQ("Ctrl:Pool0", strOf(*a, 20));
    EXPECT_EQ("Ctrl:Array:d1d2d3", strOf(*a, 10));
    EXPECT_EQ("Ctrl", strOf(*a, 11));
    EXPECT_EQ("<absent>", intOf(*a, 5));
}

TEST_F(ArrayTest, CountsAreBoundedByTheRecords) {
    struct Case {
        char const* name;
        uint8_t numDrives;
        uint32_t freeCount;
        size_t driveRows;
        size_t freeRows;
    } const cases[] = {
        {"empty", 0, 0, 0, 0},
        {"full", 32, 32, 32, 32},
        {"beyond the room", 200, 0xFFFFFFFF, 32, 32},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        _QV_ARRAY array = arrayRecord(1, {});
        array.numDrives = c.numDrives;
        _VK_ARRAY_INFO_T info = arrayInfo(array, 1, 0);
        info.freeCount = c.freeCount;
        std::unique_ptr<Array> a = build(array, info);
        EXPECT_EQ(c.driveRows, tuplesOf(*a, 9).size());
        EXPECT_EQ(c.freeRows, tuplesOf(*a, 17).size());
        EXPECT_EQ(std::to_string(c.freeCount), intOf(*a, 14));  // the count stays as the record gives it
        std::unique_ptr<Array> copy(a->refreshArray(info));
        EXPECT_EQ(c.driveRows, tuplesOf(*copy, 9).size());
        EXPECT_EQ(c.freeRows, tuplesOf(*copy, 17).size());
    }
}

TEST_F(ArrayTest, RefreshCarriesOnlyTheChangingKeys) {
    _QV_ARRAY array = arrayRecord(4, {1, 2});
    _VK_ARRAY_INFO_T info = arrayInfo(array, 1, 1);
    std::unique_ptr<Array> a = build(array, info);

    _QV_ARRAY grown = arrayRecord(4, {1, 2, 3});
    _VK_ARRAY_INFO_T fresh = arrayInfo(grown, 3, 1);
    fresh.usedBlocks = 55;
    fresh.freeCount = 1;
    fresh.freeInfo[0] = {7, 8};
    std::unique_ptr<Array> copy(a->refreshArray(fresh));
    EXPECT_EQ(a->getOID().toStr(true), copy->getOID().toStr(true));
    EXPECT_EQ(m_Controller, copy->getTopLevelSystem());
    std::vector<int> keys;
    copy->forEachAttribute([&](int key, fwk::dtype::Attribute*) { keys.push_back(key); });
    EXPECT_EQ((std::vector<int>{1, 9, 12, 13, 14, 17, 18}), keys);
    EXPECT_EQ("3", intOf(*copy, 1));
    EXPECT_EQ(3u, tuplesOf(*copy, 9).size());
    EXPECT_EQ("55", intOf(*copy, 13));
    EXPECT_EQ("3", intOf(*copy, 18));
}

TEST_F(ArrayTest, SystemMustBeAControllerObject) {
    TestSystem* plain = addSystem("Plain");
    _QV_ARRAY array = arrayRecord(1, {1});
    _VK_ARRAY_INFO_T info = arrayInfo(array, 1, 0);
    EXPECT_EQ(1, failureCode([&] { build(array, info, plain); }));
}

TEST_F(ArrayTest, TableRowsMatchKeys) {
    for (int row = 0; row < Array::numAttributes; ++row) EXPECT_EQ(row, Array::attributeNames[row].id);
    EXPECT_EQ(21, Array::numAttributes);
    Array bare(textOid("a"), m_Controller);
    EXPECT_STREQ("freeInfo", bare.getAttributeName(17));
    EXPECT_STREQ("", bare.getAttributeName(21));
}

// ---- spares ----

class SpareTest : public StorageFixture {
protected:
    std::unique_ptr<Spare> build(_QV_SPARE& record) {
        OID oid = computl::Util::makeOid(m_Controller->getOID(), ("Controller 0:Spare " + std::to_string(record.deviceId)).c_str());
        return std::unique_ptr<Spare>(new Spare(oid, m_Controller, &record));
    }
};

TEST_F(SpareTest, GlobalDedicatedAndTypeBits) {
    struct Case {
        char const* name;
        uint8_t type;
        std::vector<uint16_t> arrays;
        uint8_t count;
        char const* dedicated;
        char const* revertible;
        char const* affinity;
        std::vector<long long> expected;
    } const cases[] = {
        {"global", 0x00, {}, 0, "0", "0", "0", {}},
        {"dedicated", 0x01, {3, 5}, 2, "1", "0", "0", {3, 5}},
        {"all bits", 0x07, {0x0102}, 1, "1", "1", "1", {0x0102}},
        {"count beyond the room", 0x01, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 200, "1", "0", "0",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        _QV_SPARE record{};
        record.deviceId = 0x0A0B;
        record.seqNum = 0x0C0D;
        record.spareType = c.type;
        record.arrayCount = c.count;
        for (size_t i = 0; i < c.arrays.size(); ++i) record.arrayRef[i] = c.arrays[i];
        std::unique_ptr<Spare> s = build(record);
        EXPECT_EQ(std::to_string(0x0A0B), intOf(*s, 0));
        EXPECT_EQ(std::to_string(0x0C0D), intOf(*s, 1));
        EXPECT_EQ(c.dedicated, intOf(*s, 2));
        EXPECT_EQ(c.revertible, intOf(*s, 3));
        EXPECT_EQ(c.affinity, intOf(*s, 4));
        EXPECT_EQ(std::to_string(c.count), intOf(*s, 5));
        ASSERT_NE(nullptr, s->getCollectionAttribute(6));  // present even when empty
        EXPECT_EQ(c.expected, collectionOf(*s, 6));
        EXPECT_EQ("Ctrl" "Controller 0:Spare 2571", strOf(*s, 7));
        EXPECT_EQ("Ctrl", strOf(*s, 8));
    }
}

}  // namespace
}  // namespace vxktest
