// The storage objects filled from the simulated card's records, read through the card library's
// entry point: drives, arrays with the library's array information, spares, logical drives and
// the pools built from them, with the allowed operations, drive distribution and partition reads
// going to the library as well.

#include "tests/cardlib/CmdTestSupport.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/StorageTestSupport.h"

#include "cardlib/core/ProcessLibCommand.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/RecordFields.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>

namespace vxktest {
namespace {

using fwk::dtype::OID;
using vxk::dtype::Array;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::Pool;
using vxk::dtype::PoolDataMap;
using vxk::dtype::clampedCount;
using vxk::dtype::Spare;
using vxk::dtype::VirtualDisk;

// A facade over the card library's entry point for the reads the storage objects make; reads the
// simulated card has no answer for report status 1.
class LibraryFacade : public vxk::adap::VexKitFacade {
public:
    uint32_t getBootFlagData(uint32_t, int, uint16_t, int&) override { return 1; }
    uint32_t getPDDistribution(uint32_t controllerId, _VK_DRIVE_DISTRIBUTION_T& out) override {
        // Clearing the whole struct first means that fields the library leaves alone read as zero
        // and not as whatever the caller's memory held.
        std::memset(&out, 0, sizeof(out));
        return cardlibtest::send(1, 21, controllerId, &out, sizeof(out));
    }
    uint32_t getPartitionInfo(uint32_t controllerId, uint8_t osDevice, uint8_t id, uint8_t*& buffer) override {
        // Only the pointer is handed on, so the caller's buffer must hold at least
        // VK_PARTITION_INFO_SIZE bytes. That constant, not any size from the caller, is the length
        // given to the library.
        _VK_LIB_CMD_PARAM_T p =
            cardlibtest::packet(0, 8, controllerId, buffer, vxk::adap::VK_PARTITION_INFO_SIZE);
        // Both numbers travel in one parameter, the OS device in the low byte and the id in the
        // byte above it: device 2 with id 3 gives 0x0302.
        p.cmdParam = osDevice | (uint64_t{id} << 8);
        return ProcessLibCommand(&p);
    }
    uint32_t getPDAllowedOperations(uint32_t controllerId, uint16_t deviceId, uint32_t& operations) override {
        _VK_LIB_CMD_PARAM_T p = cardlibtest::packet(2, 20, controllerId, &operations, sizeof(operations));
        // The drive is named in the packet's device reference. The data buffer carries nothing in;
        // it only receives the 32-bit mask of operations.
        p.devRef.pd.pdDeviceId = deviceId;
        return ProcessLibCommand(&p);
    }
    uint32_t getLDAllowedOperations(uint32_t controllerId, uint8_t targetId, uint32_t& operations) override {
        _VK_LIB_CMD_PARAM_T p = cardlibtest::packet(3, 14, controllerId, &operations, sizeof(operations));
        p.devRef.ld.ldTargetId = targetId;
        return ProcessLibCommand(&p);
    }
    uint32_t getZHSSDInfo(uint32_t, uint8_t, _VK_ZH_SSD_INFO_T&) override { return 1; }
    uint32_t getPdSmartInfo(uint32_t, uint8_t, _QV_PD_SMART_INFO&) override { return 1; }
    uint32_t getSataDriveInfoUsingSCSI(uint32_t, uint8_t, uint16_t, std::vector<uint8_t>&) override { return 1; }
};

// Fixture that joins the card library to a fresh repository. The helpers commit objects under one
// controller object, and the test keeps using the raw pointers after the commit, because the
// repository stores the very object it was given. Those pointers end with the repository in
// TearDown.
class SimStorage : public cardlibtest::CmdTest {
protected:
    void SetUp() override {
        cardlibtest::CmdTest::SetUp();
        // The counter outlives the single test, so every SetUp in the process gets a directory of
        // its own: vxksim1, then vxksim2. The directory is set before the repository instance is
        // created, so a new repository does not start on an earlier test's data.
        static std::atomic<int> counter{0};
        std::string const dir = envtest::sandboxDir() + "/vxksim" + std::to_string(++counter);
        ::mkdir(dir.c_str(), 0700);
        envtest::useDataDir(dir);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        m_Controller = commitControllerObjects("Sim0", 0, true);
        // The adapter gets a bare pointer to a member of this fixture, which is why TearDown has
        // to take it out again before the fixture is destroyed.
        vxk::adap::VexkitAdapter::registerFacade(0, &m_Facade);
    }
    void TearDown() override {
        // The steps of SetUp are undone in reverse: first the facade that leads to the library,
        // then the distributor and the repository, and the base fixture last.
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        fwk::rep::EventDistributor::cleanup();
        fwk::rep::Repository::cleanup();
        cardlibtest::CmdTest::TearDown();
    }

    PhysicalDrive* commitDrive(uint16_t deviceId) {
        _QV_PD_INFO info = pdInfo(deviceId);
        OID oid = computl::Util::makeOid(m_Controller->getOID(), (":PD" + std::to_string(deviceId)).c_str());
        // The descriptor is "0:" and the device id, so drive 2 is "0:2". Pools list their drives
        // by this text, and getPoolForDrive is later asked with it.
        auto* drive = new PhysicalDrive(oid, m_Controller, info, "0:" + std::to_string(deviceId));
        commitCreation(drive);
        return drive;
    }
    _VK_ARRAY_INFO_T arrayInformation(uint16_t arrayRef) {
        _VK_ARRAY_INFO_T info{};
        _VK_LIB_CMD_PARAM_T p = cardlibtest::packet(4, 8, 0, &info, sizeof(info));
        p.devRef.array.arrayRef = arrayRef;
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
        // void. After a failure the caller still gets the struct, zeroed at the start.
        EXPECT_EQ(0u, ProcessLibCommand(&p));
        return info;
    }

    LibraryFacade m_Facade;
    TestController* m_Controller = nullptr;
};

TEST_F(SimStorage, ObjectsOfTheDefaultTopology) {
    // Drives: the default topology's controller 0 has twelve, 7 a global spare, 8 and 9 SATA SSDs.
    std::map<uint16_t, PhysicalDrive*> drives;
    // The map is keyed by device id, so drives[7] is the drive with id 7. Attribute values are
    // compared as text below, hence the std::to_string around the state constants.
    for (uint16_t id = 0; id < 12; ++id) drives[id] = commitDrive(id);
    EXPECT_EQ(std::to_string(QV_PD_STATE_ONLINE), intOf(*drives[0], PhysicalDrive::KEY_FW_STATE));
    EXPECT_EQ(std::to_string(QV_PD_STATE_HOT_SPARE), intOf(*drives[7], PhysicalDrive::KEY_FW_STATE));
    EXPECT_EQ(std::to_string(QV_PD_STATE_UNCONFIGURED_GOOD), intOf(*drives[10], PhysicalDrive::KEY_FW_STATE));
    EXPECT_EQ("3", intOf(*drives[8], PhysicalDrive::KEY_INTERFACE));
    EXPECT_NE("3", intOf(*drives[0], PhysicalDrive::KEY_INTERFACE));
    EXPECT_EQ("252", intOf(*drives[3], 31));  // enclosure device id
    EXPECT_EQ("3", intOf(*drives[3], 33));    // slot
    EXPECT_EQ("Sim0:PD3", strOf(*drives[3], PhysicalDrive::KEY_PHYSICAL_DRIVE_OID));
    EXPECT_FALSE(strOf(*drives[0], 52).empty());
    EXPECT_EQ("512", intOf(*drives[0], PhysicalDrive::KEY_USER_DATA_BLOCK_SIZE));

    // The drive roll-up and pool availability go through the library's answers.
    std::unique_ptr<fwk::rep::RepositoryObjectList> inventory(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        fwk::dtype::ValueAttribute(0LL), vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    // Fatal, because the lines below call front(), which is undefined on an empty list.
    ASSERT_EQ(1u, inventory->size());
    EXPECT_EQ("2", PhysicalDrive::getPhysicalDriveStatus(inventory->front()));
    // Drive 10 is unconfigured good and can be taken; drive 0 is online as a member of array 0 and
    // is refused.
    EXPECT_TRUE(drives[10]->isAvailableForPool(""));
    EXPECT_FALSE(drives[0]->isAvailableForPool(""));

    // The configuration: arrays with the library's array information, and the spare.
    std::vector<uint8_t> cfg = readConfig();
    _QV_CONFIG_DATA header;
    // The record is a plain byte vector, so its parts are copied out with memcpy. Reading them
    // through a cast pointer would rely on an alignment the bytes need not have.
    std::memcpy(&header, cfg.data(), sizeof(header));
    // Everything below indexes arrays 0 and 1 directly, so another count has to end the test here.
    ASSERT_EQ(2, header.arrayCount);
    std::vector<_QV_ARRAY> arrays(header.arrayCount);
    std::vector<_VK_ARRAY_INFO_T> infos;
    std::vector<Array*> arrayObjects;
    PoolDataMap pools;
    for (uint16_t i = 0; i < header.arrayCount; ++i) {
        // Array i begins i strides behind the header. The step is the stride of the record, while
        // the copy takes the size of the struct, so the two must not be swapped.
        std::memcpy(&arrays[i], cfg.data() + QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * i, sizeof(_QV_ARRAY));
        // The information is asked for by the array's own reference, not by its position i, and
        // pushed in step with arrays, so that infos[i] belongs to arrays[i].
        infos.push_back(arrayInformation(arrays[i].arrayRef));
        // The array names its pool before any Pool object exists. The pool entries further down
        // build the same text, ":Pool0" for array 0, so that both sides agree.
        OID poolOid = computl::Util::makeOid(m_Controller->getOID(), (":Pool" + std::to_string(i)).c_str());
        OID oid = computl::Util::makeOid(m_Controller->getOID(), (":Array" + std::to_string(i)).c_str());
        arrayObjects.push_back(new Array(oid, m_Controller, poolOid, arrays[i], infos.back()));
        commitCreation(arrayObjects.back());
    }
    std::vector<std::string> members;
    fwk::dtype::CollectionIterator rows = arrayObjects[0]->getCollectionAttribute(Array::KEY_PD)->iterator();
    while (rows.hasNext()) members.push_back(std::to_string(rows.nextTuple()->getIntValue(Array::KEY_PD_DEVICE_ID)));
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3"}), members);
    // No VirtualDisk has been committed yet, so these counts come from what the Array was
    // constructed with: volumes 0 and 1 lie on array 0 and volume 2 on array 1.
    EXPECT_EQ("2", intOf(*arrayObjects[0], Array::KEY_LD_COUNT));
    EXPECT_EQ("1", intOf(*arrayObjects[1], Array::KEY_LD_COUNT));
    EXPECT_EQ(std::to_string(infos[0].totalBlocks), intOf(*arrayObjects[0], Array::KEY_TOTAL_BLOCKS));
    // The library's free count is limited to the number of extents the struct has room for, and
    // the array must hold one row for each extent within that limit.
    EXPECT_EQ(clampedCount(infos[0].freeCount, VK_ARRAY_INFO_MAX_FREE),
              static_cast<uint32_t>(arrayObjects[0]->getCollectionAttribute(Array::KEY_FREE_INFO)->numElements()));

    ASSERT_EQ(1, header.spareCount);
    _QV_SPARE spareRecord;
    std::memcpy(&spareRecord, cfg.data() + qvConfigSpareOffset(header), sizeof(spareRecord));
    // This object is only read and never committed, so it can live on the stack; committed objects
    // are made with new.
    Spare spare(computl::Util::makeOid(m_Controller->getOID(), "Controller 0:Spare 7"), m_Controller, &spareRecord);
    EXPECT_EQ("7", intOf(spare, Spare::KEY_DEVICE_ID));
    EXPECT_EQ("0", intOf(spare, Spare::KEY_IS_DEDICATED));
    EXPECT_TRUE(collectionOf(spare, Spare::KEY_ARRAY_REF).empty());

    // Logical drives, their spans naming the array objects.
    std::map<uint8_t, VirtualDisk*> disks;
    for (uint8_t target = 0; target < 3; ++target) {
        _QV_LD_INFO info = ldInfo(target);
        OID oid = computl::Util::makeOid(m_Controller->getOID(), (":VD" + std::to_string(target)).c_str());
        disks[target] = new VirtualDisk(oid, m_Controller, info);
        commitCreation(disks[target]);
        // One entry per pool, opened by the first volume on it. Volume 1 shares array 0 with
        // volume 0 and so adds no entry. The keys are therefore 0 and 2, and the loop over the
        // entries meets array 0's pool first.
        if (target == 0 || target == 2) {
            vxk::dtype::_POOL_DATA_CONTAINER& entry = pools[static_cast<uint32_t>(target)];
            entry.firstLdInfo = info;
            uint16_t const a = target == 0 ? 0 : 1;
            entry.poolOid = computl::Util::makeOid(m_Controller->getOID(), (":Pool" + std::to_string(a)).c_str());
            entry.arrays.push_back(arrays[a]);
            entry.arrayInfos.push_back(infos[a]);
            entry.arrayObjects.push_back(arrayObjects[a]);
        }
    }
    EXPECT_EQ("database", strOf(*disks[0], VirtualDisk::KEY_NAME));
    EXPECT_EQ("5", intOf(*disks[0], VirtualDisk::KEY_PRL));
    EXPECT_EQ("1", intOf(*disks[2], VirtualDisk::KEY_PRL));
    EXPECT_EQ("3", intOf(*disks[1], VirtualDisk::KEY_STATE));
    fwk::dtype::CollectionIterator spans = disks[2]->getCollectionAttribute(VirtualDisk::KEY_SPAN)->iterator();
    EXPECT_EQ("Sim0:Array1", spans.nextTuple()->getStrValue(VirtualDisk::KEY_SPAN_ARRAY_OID));
    EXPECT_NE("<absent>", intOf(*disks[0], VirtualDisk::KEY_CACHE_ENABLED));  // the library answered 3/14
    EXPECT_EQ("2", VirtualDisk::getVirtualDriveStatus(inventory->front()));

    // Pools from the discovered entries: RAID 5 over array 0, RAID 1 over array 1's two drives.
    std::vector<Pool*> built;
    // The Pool constructor takes the iterator itself and reads the entry through it, so the map
    // has to stay unchanged while the pools are built.
    for (PoolDataMap::iterator entry = pools.begin(); entry != pools.end(); ++entry) {
        built.push_back(new Pool(entry->second.poolOid, m_Controller, entry, false, false));
        commitCreation(built.back());
    }
    ASSERT_EQ(2u, built.size());
    EXPECT_EQ("5", intOf(*built[0], Pool::KEY_RAID_LEVEL));
    EXPECT_EQ("1", intOf(*built[1], Pool::KEY_RAID_LEVEL));
    EXPECT_EQ("Pool_0", strOf(*built[0], Pool::KEY_POOL_NAME));
    EXPECT_EQ("Pool_1", strOf(*built[1], Pool::KEY_POOL_NAME));
    EXPECT_EQ(4, built[0]->getCollectionAttribute(Pool::KEY_DRIVES)->numElements());
    EXPECT_EQ(built[0], Pool::getPoolForDrive("0:2"));
    // The caller owns the list, but the volumes in it remain the repository's; freeing the list
    // must not free them.
    std::unique_ptr<std::list<VirtualDisk*>> onPool = built[0]->getLdList();
    std::vector<VirtualDisk*> const expected{disks[0], disks[1]};
    EXPECT_EQ(expected, std::vector<VirtualDisk*>(onPool->begin(), onPool->end()));
    EXPECT_FALSE(drives[3]->isAvailableForPool(""));
}

}  // namespace
}  // namespace vxktest
