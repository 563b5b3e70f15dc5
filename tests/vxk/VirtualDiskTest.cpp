// The virtual disk object: name and properties, RAID level rules, SSD-cache roles, span rows with
// their array objects, the cache attributes from the allowed operations, and the status roll-up.

#include "tests/vxk/StorageTestSupport.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/VirtualDisk.h"

#include <memory>

namespace vxktest {
namespace {

using fwk::dtype::OID;
using vxk::dtype::VirtualDisk;

class VirtualDiskTest : public StorageFixture {
protected:
    // Returns a disk that is not yet committed, so the caller owns it until it releases it to the
    // repository. The OID is the owner's text plus the target id in decimal: id 0x21 under "Ctrl"
    // gives "Ctrl:VD33". Without a controller the fixture's own one is the parent.
    std::unique_ptr<VirtualDisk> build(_QV_LD_INFO& info, TestController* controller = nullptr) {
        TestController* owner = controller != nullptr ? controller : m_Controller;
        OID oid = computl::Util::makeOid(owner->getOID(), (":VD" + std::to_string(info.ldConfig.properties.targetId)).c_str());
        return std::unique_ptr<VirtualDisk>(new VirtualDisk(oid, owner, info));
    }
    // Commits an array object with the reference under the controller.
    void addArray(uint16_t arrayRef, TestController* controller = nullptr) {
        TestController* owner = controller != nullptr ? controller : m_Controller;
        _QV_ARRAY array = arrayRecord(arrayRef, {1});
        _VK_ARRAY_INFO_T info = arrayInfo(array, 1, 0);
        // The text formed here is what a span row must show for this array, for example
        // "Ctrl:Array1" for reference 1 under the default controller.
        OID oid = computl::Util::makeOid(owner->getOID(), (":Array" + std::to_string(arrayRef)).c_str());
        commitCreation(new vxk::dtype::Array(oid, owner, textOid("p"), array, info));
    }
    // The span rows' array OID texts ("-" where a row has none).
    std::vector<std::string> spanArrays(VirtualDisk& disk) {
        std::vector<std::string> texts;
        fwk::dtype::CollectionIterator it = disk.getCollectionAttribute(VirtualDisk::KEY_SPAN)->iterator();
        while (it.hasNext()) {
            fwk::dtype::TupleAttribute* row = it.nextTuple();
            fwk::dtype::ValueAttribute* oid = row->getValueAttribute(VirtualDisk::KEY_SPAN_ARRAY_OID);
            // The placeholder keeps a row without an array in its place, so positions in the
            // result still match span numbers.
            texts.push_back(oid == nullptr ? "-" : oid->getStrValue(false));
        }
        return texts;
    }
};

TEST_F(VirtualDiskTest, NameAndProperties) {
    _QV_LD_INFO info = ldRecord(2, 0, 2, {1});
    // Replaces the "vol2" that ldRecord wrote; an empty name must turn into the default name
    // checked below.
    putText(info.ldConfig.properties.name, 16, "");
    info.ldConfig.properties.defaultCachePolicy = 0x11;
    info.ldConfig.properties.haBits = 0x04;
    info.ldConfig.properties.atomicBits = 0x07;
    EXPECT_EQ("StorageVolume", strOf(*build(info), 3));

    // A name that fills its 16 bytes carries no terminator; the next field is not part of it.
    std::memcpy(info.ldConfig.properties.name, "ABCDEFGHIJKLMNOP", 16);
    std::unique_ptr<VirtualDisk> disk = build(info);
    EXPECT_EQ("ABCDEFGHIJKLMNOP", strOf(*disk, 3));
    EXPECT_EQ(std::to_string(0x11), intOf(*disk, 4));
    EXPECT_EQ("1", intOf(*disk, 49));
    // The value 0x07 is split in two: the low two bits give 3 under key 57, and the next bit gives
    // 1 under key 58.
    EXPECT_EQ("3", intOf(*disk, 57));
    EXPECT_EQ("1", intOf(*disk, 58));

    // Alone on a bare object: the properties' change set.
    VirtualDisk changes(disk->getOID(), m_Controller);
    changes.initializeVirtualDiskProperties(info.ldConfig.properties);
    std::vector<int> keys;
    changes.forEachAttribute([&](int key, fwk::dtype::Attribute*) { keys.push_back(key); });
    // Compares the full key list in visiting order, so an attribute that is added, lost or moved
    // by the property step fails here even if its value is right.
    EXPECT_EQ((std::vector<int>{3, 4, 5, 6, 7, 8, 49, 57, 58}), keys);
}

TEST_F(VirtualDiskTest, RecordRowsAndOids) {
    _QV_LD_INFO info = ldRecord(0x21, 5, 3, {1});
    // Differing high and low bytes expose a swapped order. Key 2 joins both numbers, with the
    // sequence number in the upper 16 bits: 0x0304 and target 0x21 give 0x03040021.
    info.ldConfig.properties.seqNum = 0x0304;
    info.ldConfig.state = QV_LD_STATE_DEGRADED;
    info.ldConfig.configByte43 = 43;
    info.ldConfig.configByte44 = 44;
    info.ldConfig.encryptionType = 1;
    info.ldConfig.piType = 2;
    info.ldConfig.pathBits = 0x01;
    // Needs more than 32 bits, so a narrowed size would show up as 1 under key 24.
    info.size = 0x0000000200000001ULL;
    // Bits 1 and 3 are set, so of the keys 25 to 28 the second and fourth must read 1 and the
    // other two 0.
    info.activeBits = 0x0A;  // BGI and reconstruction
    info.progress[7] = 0x0102;
    info.clusterOwnerDeviceId = 0xBEEF;
    info.ownerBits = 0x0C;
    info.ldFeatureBits = 0x08;
    // Byte i holds the value i, so an expected string reveals its offset in the page: key 39 takes
    // bytes 8 to 23 and key 48 takes bytes 16 to 19.
    for (int i = 0; i < 64; ++i) info.ldVpdPage83[i] = static_cast<uint8_t>(i);
    std::unique_ptr<VirtualDisk> disk = build(info);

    struct Row {
        int key;
        long long value;
    } const rows[] = {
        {0, 0x21}, {1, 0x0304}, {2, 0x03040021}, {9, 5}, {13, 3}, {14, 1}, {15, 2}, {18, 43}, {19, 44},
        {24, 0x0000000200000001LL}, {25, 0}, {26, 1}, {27, 0}, {28, 1}, {36, 0x0102}, {37, 0xBEEF},
        {44, 1}, {47, 2}, {50, 1}, {51, 1}, {53, 1}, {56, 1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE("key " + std::to_string(row.key));
        EXPECT_EQ(std::to_string(row.value), intOf(*disk, row.key));
    }
    EXPECT_EQ(std::string("\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17", 16), strOf(*disk, 39));
    EXPECT_EQ(std::string("\x10\x11\x12\x13", 4), strOf(*disk, 48));
    EXPECT_EQ("Ctrl:VD33", strOf(*disk, 40));
    EXPECT_EQ("Ctrl", strOf(*disk, 41));
    EXPECT_EQ("", strOf(*disk, 42));
    char name[] = "logicalVPDPage83";
    // Compares pointers, so the lookup by name must return the very attribute stored under key 39
    // and not an equal copy.
    EXPECT_EQ(disk->getAttribute(39), disk->getAttributeByName(name));
}

TEST_F(VirtualDiskTest, PrimaryRaidLevelRules) {
    // Same family flag as the next controller, but without the operation bit, so any difference
    // between the two comes from that bit.
    TestController* other = addController("IR", 0x1000000, false);
    TestController* treats = addController("IR2", 0x1000001, false, [](CtrlRecords& r) {
        r.info.adapterOperations4 |= 0x02;  // key 188 set
    });
    // The cases fix an order of two rules. Level 17 first counts as 1; then, off the controller
    // line, level 1 over three drives becomes 18 unless the controller has the operation bit set.
    // So 17 over three drives on `other` ends as 18, while two drives stay at 1 and level 5 passes
    // through unchanged.
    struct Case {
        char const* name;
        TestController* controller;
        uint8_t level;
        uint8_t drives;
        char const* expected;
    } const cases[] = {
        {"raid 17 is raid 1", nullptr, 17, 2, "1"},
        {"controller line keeps 1", nullptr, 1, 3, "1"},
        {"1E on another family", other, 1, 3, "18"},
        {"17 over three drives there too", other, 17, 3, "18"},
        {"two drives stay 1", other, 1, 2, "1"},
        {"treated as 10", treats, 1, 3, "1"},
        {"raid 5 unchanged", other, 5, 3, "5"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        _QV_LD_INFO info = ldRecord(1, c.level, c.drives, {1});
        EXPECT_EQ(c.expected, intOf(*build(info, c.controller), VirtualDisk::KEY_PRL));
    }
}

TEST_F(VirtualDiskTest, CacheRolesAndAllowedOperations) {
    // A non-zero cache size marks this controller as having a cache; the fixture's default
    // controller serves as the one without.
    TestController* cached = addController("SSC", 0x100, true, [](CtrlRecords& r) { r.info.currentSSCSize = 64; });
    // The volume counts as cache enabled only with both bits, 0x4000 and 0x2000000, together
    // 0x2004000. The case with bit 14 alone must give 0.
    uint32_t const bothBits = (1u << 14) | (1u << 25);
    // A volume is cached only if three conditions meet: both operation bits, a cache on the
    // controller, and role 0, since a cache volume is not itself cached. Role 1 sets the first
    // role attribute, role 2 sets both.
    struct Case {
        char const* name;
        TestController* controller;
        uint8_t role;
        uint32_t opsStatus;
        uint32_t ops;
        char const* sscd;
        char const* sscdec;
        char const* cacheEnabled;
        char const* ldCached;
    } const cases[] = {
        {"plain volume, cache in use", cached, 0, 0, bothBits, "0", "0", "1", "1"},
        {"no cache on the controller", nullptr, 0, 0, bothBits, "0", "0", "1", "0"},
        {"one bit only", cached, 0, 0, 1u << 14, "0", "0", "0", "0"},
        {"cache volume", cached, 1, 0, bothBits, "1", "0", "1", "0"},
        {"cache volume of the other kind", cached, 2, 0, bothBits, "1", "1", "1", "0"},
        {"operations unreadable", cached, 2, 4, bothBits, "1", "1", "<absent>", "<absent>"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The facade delivers the bits even with status 4, so the absent values in the last case
        // show that the status decides and not the bits. The role attributes come from the record
        // and stay present.
        m_Facade->ldOpsStatus = c.opsStatus;
        m_Facade->ldOps = c.ops;
        _QV_LD_INFO info = ldRecord(1, 0, 2, {1});
        info.ldConfig.sscdType = c.role;
        std::unique_ptr<VirtualDisk> disk = build(info, c.controller);
        EXPECT_EQ(c.sscd, intOf(*disk, VirtualDisk::KEY_IS_SSCD));
        EXPECT_EQ(c.sscdec, intOf(*disk, VirtualDisk::KEY_IS_SSCDEC));
        EXPECT_EQ(c.cacheEnabled, intOf(*disk, VirtualDisk::KEY_CACHE_ENABLED));
        EXPECT_EQ(c.ldCached, intOf(*disk, VirtualDisk::KEY_IS_LD_CACHED));
    }
}

TEST_F(VirtualDiskTest, SpanRowsNameTheirArrays) {
    addArray(1);
    addArray(3);
    // The spans refer to arrays 1 and 2 while 1 and 3 are committed. The second row must therefore
    // stay without an array, which also rules out matching by position.
    _QV_LD_INFO info = ldRecord(4, 1, 2, {1, 2});
    std::unique_ptr<VirtualDisk> disk = build(info);
    EXPECT_EQ((std::vector<std::string>{"Ctrl:Array1", "-"}), spanArrays(*disk));
    fwk::dtype::CollectionIterator it = disk->getCollectionAttribute(VirtualDisk::KEY_SPAN)->iterator();
    // Steps over the first row; the values below are those ldRecord gives span 1.
    it.next();
    fwk::dtype::TupleAttribute* second = it.nextTuple();
    EXPECT_EQ(100, second->getIntValue(20));
    EXPECT_EQ(5000, second->getIntValue(21));
    EXPECT_EQ(2, second->getIntValue(22));

    // A span depth beyond the record's eight spans lists those eight.
    info.ldConfig.spanDepth = 200;
    // Only two spans were filled in; the six zeroed ones still count as rows, because the depth
    // decides and not the content.
    EXPECT_EQ(8u, spanArrays(*build(info)).size());
    info.ldConfig.spanDepth = 0;
    // spanArrays dereferences the collection, so a depth of zero must leave an empty collection,
    // not a missing one.
    EXPECT_TRUE(spanArrays(*build(info)).empty());
}

TEST_F(VirtualDiskTest, FillingNeedsTheControllerObjects) {
    _QV_LD_INFO info = ldRecord(1, 0, 2, {1});
    // A system that is no InternalController cannot serve as the parent for filling, so the
    // constructor has to throw.
    TestSystem* plain = addSystem("Plain");
    EXPECT_EQ(1, failureCode([&] { VirtualDisk(textOid("x"), plain, info); }));
    // Committed directly instead of through addController, so this controller has no inventory
    // object and no registered facade.
    auto* bare = new TestController(textOid("Bare"), 0x300, true);
    commitCreation(bare);
    EXPECT_EQ(1, failureCode([&] { VirtualDisk(textOid("y"), bare, info); }));
}

TEST_F(VirtualDiskTest, StatusRollUp) {
    // One state 0 gives "6" wherever it stands in the list: {0, 3} and {2, 0} agree. Without it, a
    // state 1 or 2 gives "3". The rest gives "2", including a controller without volumes and the
    // unlisted state 4.
    struct Case {
        char const* name;
        std::vector<uint8_t> states;
        char const* expected;
    } const cases[] = {
        {"none", {}, "2"},         {"degraded", {3, 2}, "3"}, {"offline first", {0, 3}, "6"},
        {"offline last", {2, 0}, "6"}, {"optimal", {3, 3}, "2"}, {"unknown state", {4}, "2"},
        {"partially degraded", {1, 3}, "3"},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier volumes stay in the repository, so each case gets a controller with its own name
        // and id, keeping them out of its result.
        TestController* controller = addController("Roll" + std::to_string(n), 0x200 + n, true);
        ++n;
        for (size_t i = 0; i < c.states.size(); ++i) {
            // The index serves as target id, which keeps the OIDs of one case's volumes distinct.
            _QV_LD_INFO info = ldRecord(static_cast<uint8_t>(i), 0, 2, {});
            info.ldConfig.state = c.states[i];
            commitCreation(build(info, controller).release());
        }
        // The roll-up takes the inventory object, not the TestController, so it is looked up by
        // the controller id that both share.
        std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            fwk::dtype::ValueAttribute(static_cast<long long>(controller->getControllerId())),
            vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
        // Ends the test on a wrong count, since front() on an empty list would be undefined
        // behaviour.
        ASSERT_EQ(1u, found->size());
        EXPECT_EQ(c.expected, VirtualDisk::getVirtualDriveStatus(found->front()));
    }
}

}  // namespace
}  // namespace vxktest
