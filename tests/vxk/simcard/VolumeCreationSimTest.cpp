// Volume creation, foreign-configuration import and the facade's job look-ups on controllers
// discovered from the simulated card through the facade and the card library: each test checks
// what the card holds afterwards (and, for the creation, the configuration record it received)
// and what the repository holds.

#include "tests/cardlib/CardlibFixture.h"
#include "tests/vxk/VxkTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "cardlib/core/ProcessLibCommand.h"
#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxktest {
namespace {

using vxk::dtype::Array;
using vxk::dtype::InternalController;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::Pool;
using vxk::dtype::VirtualDisk;

// These are the opcodes by which the simulated card counts commands and makes them fail. They
// differ from the library's own numbering: the library command 4/1 reaches the card as
// OP_ADD_CONFIG.
constexpr uint32_t OP_ADD_CONFIG = 0x04020000;
constexpr uint32_t OP_LD_LIST_QUERY = 0x03010100;
constexpr uint8_t INJECTED_STATUS = 0x03;
constexpr int KEY_AFFECTED_ELEMENT = 4;
constexpr int KEY_JOB_STATE = 5;

// The last configuration record the add command (4/1) carried.
std::vector<uint8_t> g_LastAdd;

// Stands in front of the library's entry point. It is a plain function pointer that can carry no
// state, so the record goes into a global. The bytes are copied before the call, so they are what
// the facade sent, even if the command then fails.
uint32_t recordingEntry(_VK_LIB_CMD_PARAM_T* p) {
    if (p->cmdType == 4 && p->cmd == 1 && p->pData != nullptr) {
        auto const* bytes = static_cast<uint8_t const*>(p->pData);
        // assign replaces the former content, so after several creations only the last record is
        // left, and references into the vector are no longer valid after the next add command.
        g_LastAdd.assign(bytes, bytes + p->dataSize);
    }
    return ProcessLibCommand(p);
}

// The controller-line facade over the card library linked into the test, serving both
// controllers of the topology; the add command is recorded on its way.
class SimLineFacade : public vxk::adap::VexKitFacade {
public:
    SimLineFacade() {
        // From here on the commands the base class sends through this member pass the recorder
        // first.
        m_commandEntry = &recordingEntry;
        // The controller list is filled by hand; the count and the ids must match the two
        // controllers described in TOPOLOGY.
        m_ctrlList.count = 2;
        m_ctrlList.ctrlIds[0] = 0;
        m_ctrlList.ctrlIds[1] = 1;
    }
    InternalController* createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                 vxk::adap::_Vxk_System_Info& info) override {
        // The look-up in controllerObject asks for objects of exactly this class, so another class
        // here would leave the fixture without a controller.
        return new vxk::dtype::QuorvanHba(oid, ctrlId, info);
    }
    // The id becomes the last digit, which gives the two controllers different addresses of
    // sixteen digits, ending in 0 and 1.
    std::string getControllerSasAddress(uint32_t ctrlId) override { return "500605B00000000" + std::to_string(ctrlId); }
    void discoverBBU(unsigned, fwk::dtype::TopLevelSystem*) override {}
    void discoverConnectorData(unsigned, fwk::dtype::TopLevelSystem*) override {}
};

// Controller 0: drives 0-13 (drive 13 smaller), array 0 of drives 0 and 1 with a 100 GiB RAID 1
// volume; controller 1: one array and volume of its own.
constexpr char TOPOLOGY[] = R"({"controllers": [{
  "drives": [{"deviceId": 0}, {"deviceId": 1}, {"deviceId": 2}, {"deviceId": 3}, {"deviceId": 4},
             {"deviceId": 5}, {"deviceId": 6}, {"deviceId": 7}, {"deviceId": 8}, {"deviceId": 9},
             {"deviceId": 10}, {"deviceId": 11}, {"deviceId": 12}, {"deviceId": 13, "sizeGiB": 200}],
  "arrays": [{"ref": 0, "drives": [0, 1]}],
  "logicalDrives": [{"targetId": 0, "name": "first", "raidLevel": 1, "arrays": [0], "sizeGiB": 100}]
}, {
  "drives": [{"deviceId": 0}, {"deviceId": 1}],
  "arrays": [{"ref": 0, "drives": [0, 1]}],
  "logicalDrives": [{"targetId": 0, "name": "other", "raidLevel": 1, "arrays": [0]}]
}]})";

// Calls the volume-job maker received.
struct JobCall {
    InternalController::VolumeJobKind kind;
    uint32_t number;
    uint16_t targetId;
    fwk::dtype::TopLevelSystem* system;
};
std::vector<JobCall> g_JobCalls;

// Handed to the controller class as its job maker. It notes the call and returns a new job that
// the caller takes over. The object has the same class whatever kind is asked for; the kind can
// only be checked in g_JobCalls.
fwk::dtype::JobComponent* makeVolumeJob(InternalController::VolumeJobKind kind, fwk::dtype::OID oid, uint32_t number,
                                        uint16_t targetId, fwk::dtype::TopLevelSystem* system) {
    g_JobCalls.push_back({kind, number, targetId, system});
    auto* job = new vxk::dtype::LdInitializationJobComponent(oid, system);
    job->addAttribute(fwk::dtype::JOB_ID_KEY, new fwk::dtype::IntegralValue(static_cast<long long>(number)));
    return job;
}

std::vector<std::list<int>> g_SpinUps;
// One entry is added for each call, holding the device ids in the order received, so a test can
// check both how often the hook ran and with which drives.
uint32_t recordSpinUp(InternalController&, std::list<int> const& deviceIds) {
    g_SpinUps.push_back(deviceIds);
    return 86;  // drives still spinning up: the creation goes on
}

// Entry points of the simulator that are looked up by name. The casts trust the signatures written
// here, so a change of one in the simulator has to be repeated by hand; the compiler cannot notice
// a difference.
struct Sim {
    int (*makeForeign)(uint32_t, uint16_t);
    void (*failNth)(uint32_t, uint8_t, int);
    int (*nthFailed)();
    static Sim& get() {
        // The look-up runs once, at the first use, and the result is shared by all tests of the
        // process.
        static Sim sim = [] {
            Sim s;
            s.makeForeign = reinterpret_cast<decltype(s.makeForeign)>(cardlibtest::simSymbol("DrovSimMakeForeign"));
            s.failNth = reinterpret_cast<decltype(s.failNth)>(cardlibtest::simSymbol("DrovSimFailNthCommand"));
            s.nthFailed = reinterpret_cast<decltype(s.nthFailed)>(cardlibtest::simSymbol("DrovSimNthCommandFailed"));
            return s;
        }();
        return sim;
    }
};

class VolumeCreationSimTest : public cardlibtest::SimCardTest {
protected:
    void SetUp() override {
        SimCardTest::SetUp();
        // The topology has to be loaded before start(), since discovery reads the card as it
        // stands. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_EQ(0, sim().loadTopologyText(TOPOLOGY)) << sim().lastError();
        // These records are globals and would otherwise still hold what the previous test left in
        // them.
        g_LastAdd.clear();
        g_JobCalls.clear();
        g_SpinUps.clear();
        InternalController::setVolumeJobFactory(&makeVolumeJob);
        start();
    }
    void TearDown() override {
        // The repository goes first, while the card is still there. The factory and the hook are
        // static members of the controller class, so they are reset too, or the next test would
        // inherit them.
        stop();
        InternalController::setVolumeJobFactory(nullptr);
        InternalController::setSpinUpHook(nullptr);
        SimCardTest::TearDown();
    }
    // A fresh repository discovered from the card as it stands.
    void start() {
        // Counted for each start, not for each test: a test that restarts, or the loop over
        // failing commands, gets a new directory every time.
        static std::atomic<int> counter{0};
        std::string const dir = envtest::sandboxDir() + "/volcreate" + std::to_string(++counter);
        ::mkdir(dir.c_str(), 0700);
        envtest::useDataDir(dir);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        facade.reset(new SimLineFacade());
        // The order matters: the repository and the distributor must exist, and the facade must be
        // registered, before populateRepository fills the repository through it.
        vxk::adap::VexkitAdapter::registerFacade(0, facade.get());
        facade->populateRepository();
        // The controller is a new object after each start. Pointers fetched before a stop, this
        // one included, must not be used afterwards.
        controller = controllerObject(0);
        ASSERT_NE(nullptr, controller);
    }
    void stop() {
        // The adapter holds a bare pointer, so the facade is unregistered before reset() destroys
        // it.
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        fwk::rep::EventDistributor::cleanup();
        fwk::rep::Repository::cleanup();
        facade.reset();
        controller = nullptr;
    }
    // The card keeps its state across this call; only the repository is thrown away and discovered
    // again. Tests use it after changing the card behind the repository's back.
    void restart() {
        stop();
        start();
    }

    // Returns null when no controller has the id, which start() and the tests check before using
    // the result.
    static InternalController* controllerObject(uint32_t ctrlId) {
        for (fwk::dtype::RepositoryObject* object :
             take(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::QuorvanHba)))) {
            auto* root = dynamic_cast<InternalController*>(object);
            if (root != nullptr && root->getControllerId() == ctrlId) return root;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> objects(InternalController* system = nullptr) {
        // Without an argument the objects of controller 0 are listed. The pointers stay the
        // repository's, so callers keep a read lock for as long as they read through them.
        std::vector<T*> result;
        for (auto* object : take(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system ? system : controller, typeid(T))))
            result.push_back(dynamic_cast<T*>(object));
        return result;
    }
    template <typename T>
    size_t count() {
        // The lock ends with the call, so the number is a snapshot; the tests take one before an
        // operation and one after it.
        fwk::rep::RepositoryReadLock lock;
        return objects<T>().size();
    }
    std::string descriptorOf(uint16_t deviceId) {
        // The text is returned by value, so it remains usable after the lock is gone. An unknown
        // device id gives an empty text.
        fwk::rep::RepositoryReadLock lock;
        for (auto* drive : objects<PhysicalDrive>())
            if (drive->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID) == deviceId)
                return drive->getValueAttributeStr(PhysicalDrive::KEY_DRIVE_DESCRIPTOR);
        return std::string();
    }
    std::string driveText(uint16_t deviceId, int key) {
        fwk::rep::RepositoryReadLock lock;
        for (auto* drive : objects<PhysicalDrive>())
            if (drive->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID) == deviceId) return intOf(*drive, key);
        // This text equals no attribute value, so a drive that is not there shows up as such in
        // the failure message.
        return "<no drive>";
    }
    // A pool of controller 0 committed as the pool operations store one; returns its OID text.
    std::string addPool(std::string const& suffix, long long raidLevel, long long stripe, long long spanDepth,
                        std::vector<std::string> const& drives, std::vector<std::string> const& arrayOids = {}) {
        // The suffix tells the pools of a test apart, so each call within one test needs a suffix
        // of its own.
        fwk::dtype::OID oid = computl::Util::makeOid(controller->getOID(), suffix.c_str());
        auto* pool = new Pool(oid, controller);
        pool->addAttribute(Pool::KEY_POOL_OID, computl::Util::makeOidStringValue(oid));
        pool->addAttribute(Pool::KEY_RAID_LEVEL, new fwk::dtype::IntegralValue(raidLevel));
        pool->addAttribute(Pool::KEY_STRIPE_SIZE, new fwk::dtype::IntegralValue(stripe));
        pool->addAttribute(Pool::KEY_SPAN_DEPTH, new fwk::dtype::IntegralValue(spanDepth));
        pool->addAttribute(Pool::KEY_ENCRYPTION, new fwk::dtype::IntegralValue(0));
        pool->addAttribute(Pool::KEY_PI_TYPE, new fwk::dtype::IntegralValue(0));
        // The pool starts under the default name, by which the test of a first volume can tell
        // that the creation gave it another one.
        pool->addAttribute(Pool::KEY_POOL_NAME, computl::Util::makeStringValue(Pool::POOL_NAME_DEFAULT));
        auto* list = new fwk::dtype::CollectionAttribute();
        // The order of the descriptors is kept, and it counts: a pool of depth 2 over drives 2 to
        // 9 gets its first array from 2 to 5 and its second from 6 to 9.
        for (std::string const& drive : drives) list->addElement(computl::Util::makeStringValue(drive.c_str()));
        pool->addAttribute(Pool::KEY_DRIVES, list);
        auto* arrays = new fwk::dtype::CollectionAttribute();
        // An empty list makes a pool of bare drives, whose arrays the first volume has to build. A
        // list with entries makes a pool whose volumes go onto arrays already there.
        for (std::string const& array : arrayOids) arrays->addElement(computl::Util::makeStringValue(array.c_str()));
        pool->addAttribute(Pool::KEY_ARRAY_REF, arrays);
        commitCreation(pool);
        fwk::rep::RepositoryReadLock lock;
        // OIDs are compared with the less-than operator alone, so two are the same when neither
        // comes before the other. The text returned is the one the stored pool carries, which is
        // what createVolume is given to find it.
        for (Pool* stored : objects<Pool>())
            if (!(stored->getOID() < oid) && !(oid < stored->getOID())) return stored->getValueAttributeStr(Pool::KEY_POOL_OID);
        return std::string();
    }
    std::vector<std::string> descriptors(std::vector<uint16_t> const& ids) {
        std::vector<std::string> result;
        for (uint16_t id : ids) result.push_back(descriptorOf(id));
        return result;
    }
    // The pool the discovered array 0 belongs to.
    std::string poolOfArray0() {
        fwk::rep::RepositoryReadLock lock;
        for (Array* array : objects<Array>())
            if (array->getValueAttributeInt(Array::KEY_ARRAY_REF) == 0) return array->getValueAttributeStr(Array::KEY_POOL_OID);
        return std::string();
    }
    static InternalController::StorageVolumeDescriptor request(uint64_t blocks) {
        // The braces value-initialise the descriptor, so the members not set below do not hold
        // random values. Tests then change single members to get the case they need.
        InternalController::StorageVolumeDescriptor d{};
        d.readPolicy = 1;
        d.writePolicy = 2;
        d.ioPolicy = 0;
        // The size is counted in blocks of 512 bytes, not in bytes: 4 GiB is passed as 4 * 2097152
        // = 8388608.
        d.volSize = blocks;
        d.stripeSize = 7;
        d.useStripeSizeFromPool = true;
        d.bgi = true;
        d.volName = "vol";
        return d;
    }
    uint32_t ldCountOnCard() {
        _QV_CONFIG_DATA header;
        // The status of the read is not looked at, so the header is cleared first; if nothing is
        // written to it, the count is 0 and not a chance value.
        std::memset(&header, 0, sizeof header);
        cardlibtest::send(4, 0, 0, &header, sizeof header);
        return header.ldCount;
    }
    _QV_LD_CONFIG const& sentLd() const {
        // The logical drive record follows the arrays, so its place depends on their number:
        // behind one stride for one array, behind two for two. An add command must have been
        // recorded before, and the reference is valid only until the next one.
        auto const* head = reinterpret_cast<_QV_CONFIG_DATA const*>(g_LastAdd.data());
        return *reinterpret_cast<_QV_LD_CONFIG const*>(g_LastAdd.data() + QV_CONFIG_HEADER_SIZE +
                                                       QV_CONFIG_ARRAY_STRIDE * head->arrayCount);
    }

    std::unique_ptr<SimLineFacade> facade;
    InternalController* controller = nullptr;
};

constexpr uint64_t GIB_BLOCKS = 2097152;  // 1 GiB in 512-byte blocks

// ---- creation ----

TEST_F(VolumeCreationSimTest, FirstVolumeOfASpannedPoolBuildsItsArraysAndRecordsEverything) {
    // Eight drives at depth 2 make two spans of four drives each. With mirroring, two drives of
    // each span hold data.
    std::string const poolOid = addPool("0:Pool:5", 10, 7, 2, descriptors({2, 3, 4, 5, 6, 7, 8, 9}));
    size_t const arraysBefore = count<Array>();
    // Two spans with two data drives each give four data drives, so 4 GiB comes to 1 GiB on each.
    // The span's numBlocks counts the share of a single drive, which is why GIB_BLOCKS is expected
    // below.
    InternalController::StorageVolumeDescriptor d = request(4 * GIB_BLOCKS);
    int targetId = -1;
    std::string jobId;
    ASSERT_EQ(0u, controller->createVolume(poolOid, d, targetId, jobId));

    // The card: one logical drive over two new arrays of four drives, the two lowest free
    // references, mirrored (0x11), each span holding half of the half the mirror leaves.
    ASSERT_EQ(1, targetId);
    EXPECT_EQ(2u, ldCountOnCard());
    _QV_LD_INFO info{};
    ASSERT_EQ(0u, facade->getVirtualDiskInfo(0, 1, info));
    EXPECT_EQ(0x11, info.ldConfig.primaryRaidLevel);
    EXPECT_EQ(2, info.ldConfig.spanDepth);
    EXPECT_EQ(4, info.ldConfig.numDrives);
    EXPECT_EQ(1, info.ldConfig.span[0].arrayRef);
    EXPECT_EQ(2, info.ldConfig.span[1].arrayRef);
    EXPECT_EQ(GIB_BLOCKS, info.ldConfig.span[0].numBlocks);
    EXPECT_EQ(std::string("vol"), std::string(info.ldConfig.properties.name));
    // 24 is 0x18, the same online state that the drive rows of the sent record carry.
    EXPECT_EQ("24", driveText(5, PhysicalDrive::KEY_FW_STATE));  // online now, in the repository too

    // The record as sent: rows with device id, sequence number and state online.
    auto const* sentArray = reinterpret_cast<_QV_ARRAY const*>(g_LastAdd.data() + QV_CONFIG_HEADER_SIZE);
    EXPECT_EQ(4, sentArray->numDrives);
    // The rows follow the pool's order, so the first array starts with drive 2.
    EXPECT_EQ(2, sentArray->drives[0].deviceId);
    EXPECT_EQ(0x18, sentArray->drives[3].fwState);
    // The sequence number has to be read from the drive beforehand; a zero would mean that the row
    // was sent without it.
    EXPECT_NE(0, sentArray->drives[0].seqNum);

    // The job, through the maker the job classes register.
    ASSERT_EQ(1u, g_JobCalls.size());
    EXPECT_EQ(InternalController::VolumeJobKind::INITIALIZATION, g_JobCalls[0].kind);
    EXPECT_EQ(1, g_JobCalls[0].targetId);
    EXPECT_EQ(controller, g_JobCalls[0].system);
    // The caller gets the job number as text, the very number that was handed to the maker.
    EXPECT_EQ(std::to_string(g_JobCalls[0].number), jobId);

    // Held to the end of the test, because the volume and pool pointers found below are read until
    // then. It is taken only after the creation and the earlier counts are done.
    fwk::rep::RepositoryReadLock lock;
    EXPECT_EQ(1u, objects<vxk::dtype::LdInitializationJobComponent>().size());
    EXPECT_EQ(arraysBefore + 2, objects<Array>().size());
    VirtualDisk* vd = nullptr;
    for (VirtualDisk* candidate : objects<VirtualDisk>())
        if (candidate->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID) == 1) vd = candidate;
    ASSERT_NE(nullptr, vd);
    auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(vd->getAttribute(VirtualDisk::KEY_SPAN));
    ASSERT_NE(nullptr, spans);
    // Counts the spans that name an array object. A span with an empty OID would mean that the
    // volume was stored without a link to the arrays made for it.
    int named = 0;
    fwk::dtype::CollectionIterator it = spans->iterator();
    while (it.hasNext()) {
        fwk::dtype::TupleAttribute* span = it.nextTuple();
        if (span != nullptr && !span->getStrValue(VirtualDisk::KEY_SPAN_ARRAY_OID).empty()) ++named;
    }
    EXPECT_EQ(2, named);
    Pool* pool = nullptr;
    for (Pool* candidate : objects<Pool>())
        if (candidate->getValueAttributeStr(Pool::KEY_POOL_OID) == poolOid) pool = candidate;
    ASSERT_NE(nullptr, pool);
    // The first volume on a pool also gives it a proper name in place of the default.
    EXPECT_NE(Pool::POOL_NAME_DEFAULT, pool->getValueAttributeStr(Pool::KEY_POOL_NAME));
    auto* poolArrays = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_ARRAY_REF));
    ASSERT_NE(nullptr, poolArrays);
    EXPECT_EQ(2, poolArrays->numElements());
}

TEST_F(VolumeCreationSimTest, SecondVolumeTakesTheFreeExtentOfTheExistingArray) {
    // This pool came from discovery and already has an array, so the creation must use the space
    // left there and build nothing new.
    std::string const poolOid = poolOfArray0();
    ASSERT_FALSE(poolOid.empty());
    size_t const arrays = count<Array>();
    size_t const volumes = count<VirtualDisk>();
    InternalController::StorageVolumeDescriptor d = request(10 * GIB_BLOCKS);
    d.volName = "fifteen-chars-x";  // the longest name there is
    int targetId = -1;
    std::string jobId;
    ASSERT_EQ(0u, controller->createVolume(poolOid, d, targetId, jobId));
    EXPECT_EQ(1, targetId);
    _QV_LD_INFO info{};
    ASSERT_EQ(0u, facade->getVirtualDiskInfo(0, 1, info));
    EXPECT_EQ(1, info.ldConfig.primaryRaidLevel);
    EXPECT_EQ(0, info.ldConfig.span[0].arrayRef);
    EXPECT_EQ(10 * GIB_BLOCKS, info.ldConfig.span[0].numBlocks);
    EXPECT_EQ(std::string("fifteen-chars-x"), std::string(info.ldConfig.properties.name, 15));
    // The name field has 16 bytes: fifteen characters fill it up to index 14 and the terminator
    // takes index 15. That is why a name of 16 characters is refused.
    EXPECT_EQ(0, info.ldConfig.properties.name[15]);
    // The array record sent is the controller's own; the span starts at the free extent.
    EXPECT_EQ(100 * GIB_BLOCKS, sentLd().span[0].startBlock);
    EXPECT_EQ(arrays, count<Array>());
    EXPECT_EQ(volumes + 1, count<VirtualDisk>());
}

TEST_F(VolumeCreationSimTest, ACreatedVolumeIsNamedAsDiscoveryNamesItWhenTheSerialHasABlank) {
    // The controller's serial number with a blank inside: discovery drops blanks from the
    // volumes' OIDs, and so must the creation, or one volume would have two OIDs.
    {
        vxk::dtype::Controller* inventory = nullptr;
        {
            fwk::rep::RepositoryReadLock lock;
            std::vector<vxk::dtype::Controller*> const found = objects<vxk::dtype::Controller>();
            ASSERT_EQ(1u, found.size());
            inventory = found.front();
        }
        std::string serial = inventory->getValueAttributeStr(vxk::dtype::Controller::KEY_SERIAL_NO);
        ASSERT_GT(serial.size(), 3u);
        // The blank goes behind the third character, "ABCDEF" becoming "ABC DEF", so it stands
        // inside the serial and not at an end. The size check above ensures that there is a
        // character on both sides.
        serial.insert(3, " ");
        // The change is a separate object with the same OID that carries only the attribute to be
        // altered. It is committed after the read lock has been released.
        auto* change = new vxk::dtype::Controller(inventory->getOID(), controller);
        change->addAttribute(vxk::dtype::Controller::KEY_SERIAL_NO, new fwk::dtype::StringValue(serial.c_str()));
        commitModification(change);
    }
    std::string const poolOid = poolOfArray0();
    ASSERT_FALSE(poolOid.empty());
    int targetId = -1;
    std::string jobId;
    InternalController::StorageVolumeDescriptor d = request(10 * GIB_BLOCKS);
    ASSERT_EQ(0u, controller->createVolume(poolOid, d, targetId, jobId));
    // Collects the part of each volume's OID in front of ":VD". Equal prefixes fall together in
    // the set, so a size of 1 proves that discovery and creation spelled the serial the same way.
    std::set<std::string> serials;
    {
        fwk::rep::RepositoryReadLock lock;
        std::vector<VirtualDisk*> const disks = objects<VirtualDisk>();
        // One volume from discovery and one just created. Were there none, the set would stay
        // empty and the message at the end would read through an invalid iterator.
        ASSERT_EQ(2u, disks.size());
        for (VirtualDisk* disk : disks) {
            std::string const oid = computl::Util::makeOidBuf(disk->getOID());
            // Searching from the end finds the volume's own suffix even if the same characters
            // occur earlier in the text.
            std::string::size_type const vd = oid.rfind(":VD");
            ASSERT_NE(std::string::npos, vd) << oid;
            serials.insert(oid.substr(0, vd));
        }
    }
    EXPECT_EQ(1u, serials.size()) << *serials.begin() << " / " << *serials.rbegin();
}

TEST_F(VolumeCreationSimTest, RecordCarriesPoliciesRoundedSpansAndCacheVolumePlacement) {
    std::string const poolOid = addPool("0:Pool:6", 0, 7, 1, descriptors({10}));
    InternalController::StorageVolumeDescriptor d = request(1000);  // one span of 1000 blocks
    d.typeOfVolume = 2;  // placed at the end of the array
    d.bgi = false;
    d.accessPolicy = 3;
    d.diskCachePolicy = 2;
    int targetId = -1;
    std::string jobId = "unchanged";
    // The facade's function is called directly here. It builds and sends the record and returns
    // the target id; it has no job id parameter, so no job is part of this test.
    ASSERT_EQ(0u, facade->addVirtualDisk(poolOid, &d, controller, targetId));
    // One array, one logical drive and no spares, so the record is the header and one stride of
    // each. The size field inside must give the same total.
    ASSERT_EQ(QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE + QV_CONFIG_LD_STRIDE, g_LastAdd.size());
    auto const* head = reinterpret_cast<_QV_CONFIG_DATA const*>(g_LastAdd.data());
    EXPECT_EQ(g_LastAdd.size(), head->size);
    EXPECT_EQ(1, head->ldCount);
    EXPECT_EQ(0, head->spareCount);
    EXPECT_EQ(QV_CONFIG_SPARE_STRIDE, head->spareSize);
    auto const* array = reinterpret_cast<_QV_ARRAY const*>(g_LastAdd.data() + QV_CONFIG_HEADER_SIZE);
    _QV_LD_CONFIG const& ld = sentLd();
    // 1000 blocks are a little less than eight stripes of 128, so the span becomes 8 * 128 = 1024
    // blocks.
    EXPECT_EQ(1024u, ld.span[0].numBlocks);  // rounded up to the 128-block stripe
    // The rounded size is subtracted, not the requested one. With 1000 the span would run 24
    // blocks past the end of the array.
    EXPECT_EQ(array->size - 1024, ld.span[0].startBlock);
    // The policies of the request are combined by or into a single byte, here 0x75.
    EXPECT_EQ(0x04 | 0x11 | 0x60, ld.properties.defaultCachePolicy);
    EXPECT_EQ(3, ld.properties.accessPolicy);
    EXPECT_EQ(2, ld.properties.diskCachePolicy);
    // The record's flag has the opposite sense of the request's: bgi false is sent as noBGI 1.
    EXPECT_EQ(1, ld.properties.noBGI);
    EXPECT_EQ(0, ld.primaryRaidLevel);
    EXPECT_EQ(7, ld.stripeSize);
    EXPECT_EQ(1, ld.spanDepth);
    EXPECT_EQ(3, ld.state);
    EXPECT_EQ(1, ld.initState);  // not an SSD pool
    EXPECT_EQ(0, ld.sscdType);
    EXPECT_EQ(1, targetId);
}

// A volume of fewer blocks than the data drives of its spans takes one stripe of each drive: the
// share of each span, truncated, is no block, which the card takes for all the free space there is.
TEST_F(VolumeCreationSimTest, AVolumeOfFewerBlocksThanItsDataDrivesTakesAStripeOfEachDrive) {
    struct Row {
        char const* name;
        long long raid, span;
        std::vector<uint16_t> drives;
        uint64_t blocks;
    };
    // The rows use drives that do not overlap, since the volumes of earlier rows stay on the card.
    // The RAID 0 row has a share of one block, which is rounded up to 128. In the others one block
    // is divided by two data drives, and the share of 1 / 2 = 0 has to become a full stripe as
    // well.
    Row const rows[] = {
        {"RAID 0 of one drive, one block", 0, 1, {2}, 1},
        {"RAID 5 of three drives, one block", 5, 1, {3, 4, 5}, 1},
        {"RAID 6 of four drives, one block", 6, 1, {6, 7, 8, 9}, 1},
        {"RAID 10 of two spans of two drives, one block", 10, 2, {10, 11, 12, 13}, 1},
    };
    int index = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const poolOid =
            addPool("0:Pool:" + std::to_string(200 + index++), row.raid, 7, row.span, descriptors(row.drives));
        InternalController::StorageVolumeDescriptor d = request(row.blocks);
        int targetId = -1;
        std::string jobId;
        ASSERT_EQ(0u, controller->createVolume(poolOid, d, targetId, jobId));
        // Refers into the recorded bytes. It stays valid for this row, because the read of the
        // volume below is no add command.
        _QV_LD_CONFIG const& sent = sentLd();
        ASSERT_EQ(row.span, sent.spanDepth);
        _QV_LD_INFO info{};
        ASSERT_EQ(0u, facade->getVirtualDiskInfo(0, static_cast<uint8_t>(targetId), info));
        for (long long k = 0; k < row.span; ++k) {
            // Both sides are checked: what was sent, and what the card made of it. A span sent
            // with no blocks would appear on the card as all the free space.
            EXPECT_EQ(128u, sent.span[k].numBlocks) << "span " << k;  // the pool's stripe of 128 blocks
            EXPECT_EQ(128u, info.ldConfig.span[k].numBlocks) << "span " << k;
        }
    }
}

TEST_F(VolumeCreationSimTest, RefusalsSendNothingAndLeaveTheTargetIdAlone) {
    std::string const existing = poolOfArray0();
    _VK_ARRAY_INFO_T arrayInfo{};
    // The number of free extents of array 0 is needed for a row below: valid indexes end at
    // freeCount - 1, so freeCount itself is the first one to be refused.
    ASSERT_EQ(0u, facade->getArrayInformation(0, 0, arrayInfo));
    // A row describes a pool, one change to an otherwise valid request, and the status expected.
    // With existingPool set, the discovered pool is used and the RAID level, stripe, span and
    // drives of the row are not looked at.
    struct Row {
        char const* name;
        long long raid, stripe, span;
        std::vector<uint16_t> drives;
        std::function<void(InternalController::StorageVolumeDescriptor&)> change;
        uint32_t expected;
        bool existingPool;
    };
    auto none = [](InternalController::StorageVolumeDescriptor&) {};
    // Some rows sit right at a limit. RAID 5 over three drives has two data drives, so 2 * 300 GiB
    // and one block is just more than two drives of 300 GiB hold. Three drives cannot be shared
    // between two spans, and nine spans are more than the record has room for.
    std::vector<Row> const rows = {
        {"free space index on a pool of drives", 0, 7, 1, {10}, [](auto& d) { d.freeSpaceIndex = 1; }, 4111, false},
        {"RAID 1 of three drives", 1, 7, 1, {10, 11, 12}, none, 4102, false},
        {"size above the capacity", 5, 7, 1, {10, 11, 12}, [](auto& d) { d.volSize = 2 * 300 * GIB_BLOCKS + 1; }, 4100, false},
        {"name of 16 characters", 0, 7, 1, {10}, [](auto& d) { d.volName = "sixteen-chars-xx"; }, 4103, false},
        {"read policy out of range", 0, 7, 1, {10}, [](auto& d) { d.readPolicy = 3; }, 4110, false},
        {"write policy out of range", 0, 7, 1, {10}, [](auto& d) { d.writePolicy = 3; }, 4110, false},
        {"I/O policy out of range", 0, 7, 1, {10}, [](auto& d) { d.ioPolicy = 4; }, 4110, false},
        {"drive descriptor no drive carries", 0, 7, 1, {999}, none, 4097, false},
        {"drives not divisible by the spans", 10, 7, 2, {10, 11, 12}, none, 4097, false},
        {"more spans than the record holds", 50, 7, 9, {2, 3, 4, 5, 6, 7, 8, 9, 10}, none, 4097, false},
        {"span depth 0", 50, 7, 0, {10, 11, 12}, none, 4097, false},
        {"RAID level without a firmware level", 3, 7, 1, {10, 11, 12}, none, 4102, false},
        {"stripe code beyond 64-bit blocks", 0, 40, 1, {10}, none, 0xFFFFFFFFu, false},
        {"free space index at the free-extent count", 0, 0, 0, {},
         [&](auto& d) { d.freeSpaceIndex = arrayInfo.freeCount; }, 4100, true},
        {"size not available in the array", 0, 0, 0, {}, [](auto& d) { d.volSize = 2 * 300 * GIB_BLOCKS; }, 4100, true},
        // The card would take a span of no blocks for all the free space.
        {"size of no blocks on new arrays", 5, 7, 1, {10, 11, 12}, [](auto& d) { d.volSize = 0; }, 4100, false},
        {"size of no blocks on an array", 0, 0, 0, {}, [](auto& d) { d.volSize = 0; }, 4100, true},
        {"name of 16 characters on an array", 0, 0, 0, {}, [](auto& d) { d.volName = "sixteen-chars-xx"; }, 4103, true},
    };
    int index = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> texts;
        // Device id 999 marks the row that needs a descriptor belonging to no drive, so it is
        // turned into a text that matches none.
        for (uint16_t id : row.drives) texts.push_back(id == 999 ? std::string("no such drive") : descriptorOf(id));
        std::string const poolOid =
            row.existingPool ? existing
                             : addPool("0:Pool:" + std::to_string(100 + index++), row.raid, row.stripe, row.span, texts);
        InternalController::StorageVolumeDescriptor d = request(GIB_BLOCKS);
        // On the discovered pool the stripe size is taken from the request; on the pools made here
        // it comes from the pool, so that the row's stripe value has an effect.
        d.useStripeSizeFromPool = !row.existingPool;
        row.change(d);
        // The count is taken anew for each row and compared afterwards, which proves that the
        // refusal came before anything was sent to the card.
        uint32_t const sent = sim().commandCount(0, OP_ADD_CONFIG);
        // The facade leaves the target id as it was when it refuses, so a value no volume can have
        // reveals any write to it.
        int targetId = -7;
        EXPECT_EQ(row.expected, facade->addVirtualDisk(poolOid, &d, controller, targetId));
        EXPECT_EQ(-7, targetId);
        EXPECT_EQ(sent, sim().commandCount(0, OP_ADD_CONFIG));
    }
    // A pool whose array list names no Array object has nothing to place the volume on.
    std::string const orphan = addPool("0:Pool:99", 0, 7, 1, {}, {"no such array"});
    InternalController::StorageVolumeDescriptor orphanRequest = request(GIB_BLOCKS);
    int orphanTarget = -7;
    EXPECT_EQ(1u, facade->addVirtualDisk(orphan, &orphanRequest, controller, orphanTarget));
    EXPECT_EQ(-7, orphanTarget);

    // After all the rows the card still holds only the volume of the topology.
    EXPECT_EQ(1u, ldCountOnCard());
    int targetId = -7;
    std::string jobId;
    InternalController::StorageVolumeDescriptor d = request(GIB_BLOCKS);
    // An unknown pool is refused by createVolume with its own status, and no job is made.
    EXPECT_EQ(4101u, controller->createVolume("no such pool", d, targetId, jobId));
    EXPECT_TRUE(g_JobCalls.empty());
}

TEST_F(VolumeCreationSimTest, FreeIdsComeFromTheListQueryOrTheConfiguration) {
    std::vector<int> fromQuery;
    ASSERT_EQ(0u, facade->getAvailableVolumeIds(0, fromQuery));
    // Ids run from 0 to 255 and volume 0 is taken, which leaves the 255 ids from 1 to 255, in
    // ascending order.
    ASSERT_EQ(255u, fromQuery.size());
    EXPECT_EQ(1, fromQuery.front());
    EXPECT_EQ(255, fromQuery.back());
    EXPECT_TRUE(std::is_sorted(fromQuery.begin(), fromQuery.end()));

    // With the list query failing, the ids must be worked out from the configuration instead. The
    // caller sees success and the same list.
    sim().injectStatus(0, OP_LD_LIST_QUERY, INJECTED_STATUS, 1);
    std::vector<int> fromConfig;
    ASSERT_EQ(0u, facade->getAvailableVolumeIds(0, fromConfig));
    EXPECT_EQ(fromQuery, fromConfig);

    // The entry already there must survive, since the function adds to the list and does not clear
    // it. One entry and the 255 free references from 1 to 255 make 256.
    std::vector<int> arrays = {-1};  // appended to
    ASSERT_EQ(0u, facade->getAvailableArrayIds(0, arrays));
    ASSERT_EQ(256u, arrays.size());
    EXPECT_EQ(-1, arrays[0]);
    EXPECT_EQ(1, arrays[1]);  // reference 0 is taken

    // Both reads of the configuration failing: the status passes on.
    sim().injectStatus(0, OP_LD_LIST_QUERY, INJECTED_STATUS, 1);
    sim().injectStatus(0, 0x04010000, INJECTED_STATUS, 1);
    std::vector<int> none;
    EXPECT_NE(0u, facade->getAvailableVolumeIds(0, none));
    // On failure nothing is added, so a caller cannot mistake a partial list for the free ids.
    EXPECT_TRUE(none.empty());
}

TEST_F(VolumeCreationSimTest, FailedAddCommandLeavesCardAndRepositoryAlone) {
    std::string const poolOid = addPool("0:Pool:7", 1, 7, 1, descriptors({10, 11}));
    size_t const volumes = count<VirtualDisk>();
    size_t const arrays = count<Array>();
    // The fault hits the command that makes the volume, so the checks before it have passed and
    // the record has been built by then.
    sim().injectStatus(0, OP_ADD_CONFIG, INJECTED_STATUS, 1);
    InternalController::StorageVolumeDescriptor d = request(GIB_BLOCKS);
    int targetId = -1;
    std::string jobId = "unchanged";
    EXPECT_NE(0u, controller->createVolume(poolOid, d, targetId, jobId));
    // Here the value does change, from -1 to 0, unlike the refusals tested on the facade. The
    // returned status, not the target id, tells whether a volume was made.
    EXPECT_EQ(0, targetId);
    EXPECT_EQ("unchanged", jobId);
    EXPECT_TRUE(g_JobCalls.empty());
    EXPECT_EQ(1u, ldCountOnCard());
    EXPECT_EQ(volumes, count<VirtualDisk>());
    EXPECT_EQ(arrays, count<Array>());
    // The drive keeps its unconfigured state "0"; after a successful creation it would read "24".
    EXPECT_EQ("0", driveText(10, PhysicalDrive::KEY_FW_STATE));
}

// Every command of a creation failing in turn: each run ends in success or an error, and the
// repository never shows a volume the card does not hold.
TEST_F(VolumeCreationSimTest, EveryFailingCommandEndsCleanly) {
    bool finished = false;
    // Run n lets the nth command of the creation fail. The loop ends with the first n that is
    // larger than the number of commands sent, so each of them has failed once. The bound of 200
    // only stops a loop that would not end, and the check after it reports that case.
    for (uint32_t n = 1; n < 200 && !finished; ++n) {
        SCOPED_TRACE("failing command " + std::to_string(n));
        // A run may leave a volume or used drives behind, so every round starts from a newly
        // loaded card. The repository is stopped first, so that it does not watch the topology
        // being replaced.
        stop();
        ASSERT_EQ(0, sim().loadTopologyText(TOPOLOGY));
        start();
        std::string const poolOid = addPool("0:Pool:8", 1, 7, 1, descriptors({10, 11}));
        size_t const volumes = count<VirtualDisk>();
        // start() does not clear this record, only SetUp does, so the calls of the round before
        // have to be dropped here.
        g_JobCalls.clear();
        // Armed only after the pool has been stored and the volumes counted, so that the counting
        // begins with the commands of the creation itself.
        Sim::get().failNth(n, INJECTED_STATUS, 0);
        InternalController::StorageVolumeDescriptor d = request(GIB_BLOCKS);
        int targetId = -1;
        std::string jobId;
        uint32_t status = 0;
        // A creation can fail in two ways, by a returned status or by an exception. failureCode
        // gives 0 when nothing was thrown, so success needs both values to be 0.
        int code = failureCode([&] { status = controller->createVolume(poolOid, d, targetId, jobId); });
        // Asked before the faults are cleared, as the answer belongs to the armed fault. 0 means
        // that the creation was over before its nth command.
        finished = Sim::get().nthFailed() == 0;
        // The read of the card below sends commands as well; the faults must be gone so that it
        // cannot be hit by one.
        sim().clearFaults();
        uint32_t const onCard = ldCountOnCard();
        if (code == 0 && status == 0) {
            EXPECT_EQ(2u, onCard);
            EXPECT_EQ(volumes + 1, count<VirtualDisk>());
            EXPECT_EQ(1u, g_JobCalls.size());
        } else {
            // Refused before the add command, or the volume exists and could not be read back.
            EXPECT_EQ(volumes, count<VirtualDisk>());
            // With one volume on the card the add command never took effect, so there can be no
            // job either. With two, the creation failed after the add, and only the repository's
            // count is checked.
            if (onCard == 1u) {
                EXPECT_TRUE(g_JobCalls.empty());
            }
        }
    }
    EXPECT_TRUE(finished);
}

TEST_F(VolumeCreationSimTest, CacheVolumeHasNoJobAndDrivesSpinUpWhenTheControllerAsks) {
    InternalController::setSpinUpHook(&recordSpinUp);
    std::string const poolOid = addPool("0:Pool:9", 1, 7, 1, descriptors({10, 11}));
    InternalController::StorageVolumeDescriptor d = request(GIB_BLOCKS);
    // A volume of this type is created like any other but gets no job, so the job id passed in
    // stays as it was.
    d.typeOfVolume = 1;
    int targetId = -1;
    std::string jobId = "unchanged";
    ASSERT_EQ(0u, controller->createVolume(poolOid, d, targetId, jobId));
    EXPECT_EQ("unchanged", jobId);
    EXPECT_TRUE(g_JobCalls.empty());
    EXPECT_TRUE(g_SpinUps.empty());  // the controller does not ask for it

    // A controller that wants its drives spun up first gets the pool's drives, in pool order.
    std::unique_ptr<vxk::dtype::Controller> change;
    {
        // The lock covers only the look-up of the controller's OID. It must be gone before the
        // commit, so the change is held in a pointer outside this block.
        fwk::rep::RepositoryReadLock lock;
        change.reset(new vxk::dtype::Controller(objects<vxk::dtype::Controller>().front()->getOID(), controller));
    }
    // This attribute is what the creation reads to decide on the spin-up; without it the hook was
    // not called above.
    change->addAttribute(210, new fwk::dtype::IntegralValue(1));
    // The commit takes the object over, so the pointer has to give it up, or it would be deleted
    // twice.
    commitModification(change.release());
    // Drive 12 is put before drive 3 on purpose: a hook given {12, 3} shows that the pool's order
    // is kept and not sorted by id.
    std::string const second = addPool("0:Pool:10", 1, 7, 1, descriptors({12, 3}));
    // Type 0 is an ordinary volume, so this creation does get its job, the only one of the test.
    d.typeOfVolume = 0;
    ASSERT_EQ(0u, controller->createVolume(second, d, targetId, jobId));
    ASSERT_EQ(1u, g_SpinUps.size());
    EXPECT_EQ((std::list<int>{12, 3}), g_SpinUps[0]);
    EXPECT_EQ(1u, g_JobCalls.size());
}

// ---- foreign configurations ----

TEST_F(VolumeCreationSimTest, ImportingAForeignConfigurationBringsItsVolumeIn) {
    ASSERT_EQ(0, Sim::get().makeForeign(0, 0));
    // The change was made on the card alone, so the repository has to be discovered again before
    // it shows the foreign drives and no longer the volume.
    restart();
    EXPECT_EQ(0u, ldCountOnCard());
    EXPECT_EQ(0u, count<VirtualDisk>());
    EXPECT_EQ("1", driveText(0, PhysicalDrive::KEY_IS_FOREIGN));

    InternalController::_ImportableConfiguration importable;
    // This only looks at what an import would bring; the configuration is still foreign
    // afterwards, and the import below finds it.
    ASSERT_EQ(0u, controller->getImportableConfiguration(importable));
    ASSERT_EQ(1u, importable.arrays.size());
    EXPECT_EQ(2u, importable.arrays.front()->drives.size());
    EXPECT_EQ(0, importable.arrays.front()->missingDrives);
    // The result holds bare pointers that belong to the caller, so both lists have to be deleted
    // here.
    for (auto* array : importable.arrays) delete array;
    for (auto* spare : importable.spares) delete spare;

    // No restart follows: the import itself has to bring the volume, the array and the new drive
    // states into the repository. The volume comes back under its old target id 0 and its old
    // name.
    ASSERT_EQ(0u, controller->importForeignConfiguration());
    EXPECT_EQ(1u, ldCountOnCard());
    _QV_LD_INFO info{};
    ASSERT_EQ(0u, facade->getVirtualDiskInfo(0, 0, info));
    EXPECT_EQ(std::string("first"), std::string(info.ldConfig.properties.name));
    EXPECT_EQ(1u, count<VirtualDisk>());
    EXPECT_EQ(1u, count<Array>());
    EXPECT_EQ("24", driveText(0, PhysicalDrive::KEY_FW_STATE));
    EXPECT_EQ("0", driveText(0, PhysicalDrive::KEY_IS_FOREIGN));

    // Nothing foreign is left: a second import has nothing to do.
    EXPECT_EQ(0u, controller->importForeignConfiguration());
    EXPECT_EQ(1u, ldCountOnCard());
}

TEST_F(VolumeCreationSimTest, ClearingAForeignConfigurationFreesItsDrives) {
    ASSERT_EQ(0, Sim::get().makeForeign(0, 0));
    restart();
    // Clearing gives the volume up for good. The drives become unconfigured, state "0", and the
    // import that follows succeeds without bringing anything back.
    ASSERT_EQ(0u, controller->clearForeignConfiguration());
    EXPECT_EQ(0u, ldCountOnCard());
    EXPECT_EQ("0", driveText(1, PhysicalDrive::KEY_IS_FOREIGN));
    EXPECT_EQ("0", driveText(1, PhysicalDrive::KEY_FW_STATE));
    EXPECT_EQ(0u, controller->importForeignConfiguration());
    EXPECT_EQ(0u, ldCountOnCard());
}

TEST_F(VolumeCreationSimTest, FailedImportCommandChangesNothing) {
    ASSERT_EQ(0, Sim::get().makeForeign(0, 0));
    restart();
    // The fault is placed on the import command itself. The error must reach the caller and the
    // drive must still be marked foreign, so the configuration remains there to be imported.
    sim().injectStatus(0, 0x04060400, INJECTED_STATUS, 1);
    EXPECT_NE(0u, controller->importForeignConfiguration());
    EXPECT_EQ(0u, ldCountOnCard());
    EXPECT_EQ(0u, count<VirtualDisk>());
    EXPECT_EQ("1", driveText(0, PhysicalDrive::KEY_IS_FOREIGN));
}

// ---- job look-up ----

class JobLookupSimTest : public VolumeCreationSimTest {
protected:
    // A stored job of class J, made bare: its number, affected element, state and, when not
    // negative, its start time.
    template <class J = vxk::dtype::PdRebuildJobComponent>
    fwk::dtype::JobComponent* addJob(InternalController* system, std::string const& oidText, std::string const& affected,
                                     long long state, long long start = -1) {
        auto* job = new J(computl::Util::makeOid("", oidText.c_str()), system);
        // The OID text doubles as the job number, so it must be decimal digits; std::stoll throws
        // on a text that does not start with a number.
        job->addAttribute(fwk::dtype::JOB_ID_KEY, new fwk::dtype::IntegralValue(std::stoll(oidText)));
        job->addAttribute(KEY_AFFECTED_ELEMENT, computl::Util::makeStringValue(affected.c_str()));
        job->addAttribute(KEY_JOB_STATE, new fwk::dtype::IntegralValue(state));
        if (start >= 0) job->addAttribute(fwk::dtype::JOB_START_TIME_KEY, new fwk::dtype::IntegralValue(start));
        // Copied before the commit, which takes the job over; afterwards the stored job is looked
        // up by this OID and not through the old pointer.
        fwk::dtype::OID const oid = job->getOID();
        commitCreation(job);
        fwk::rep::RepositoryReadLock lock;
        // Has to live until the function returns. Without it the look-up could refresh the new job
        // from the card, which knows nothing of it, and the job could end before the test uses it.
        fwk::rep::Repository::StoredValuesOnly const noRefresh;  // found, not refreshed from the card
        for (auto* stored : objects<J>(system))
            if (!(stored->getOID() < oid) && !(oid < stored->getOID())) return stored;
        return nullptr;
    }
    fwk::dtype::RepositoryObject* find(int ctrlId, int target, std::string key = std::string()) {
        // With an empty key the device id in decimal is the element looked for, so target 7
        // matches the jobs on "7". A key that is given takes its place.
        return facade->getJob(ctrlId, target, typeid(vxk::dtype::PdRebuildJobComponent), key);
    }

    // A job class as the event handlers look its jobs up: the element text they give (empty: the
    // device id in decimal) with the device id, and the affected element its jobs hold.
    using AddJob = std::function<fwk::dtype::JobComponent*(InternalController*, std::string const&, long long,
                                                           long long)>;
    // The class of a row is a template argument, which a loop cannot vary. The row therefore keeps
    // the type information for the look-up and a function that stores a job of that class.
    struct ClassRow {
        char const* name;
        std::type_info const& type;
        std::string key;
        int device;
        std::string affected;
        AddJob add;  // (system, OID text, state, start)
    };
    template <class J>
    ClassRow classRow(char const* name, std::string key, int device, std::string affected) {
        // A copy of its own for the function below, because the parameter itself is moved into the
        // row.
        std::string const element = affected;
        return {name, typeid(J), std::move(key), device, std::move(affected),
                [this, element](InternalController* system, std::string const& oidText, long long state,
                                long long start) { return addJob<J>(system, oidText, element, state, start); }};
    }
};

TEST_F(JobLookupSimTest, LiveJobOfADeviceIsFoundByTargetIdOrKey) {
    InternalController* other = controllerObject(1);
    ASSERT_NE(nullptr, other);
    fwk::dtype::JobComponent* running = addJob(controller, "901", "7", 4);
    // State 7 is not at work, so the look-up on element 8 finds nothing although the job is
    // stored.
    addJob(controller, "902", "8", 7);  // finished
    // On a drive the other controller has: a job whose drive is gone ends at its first refresh.
    fwk::dtype::JobComponent* elsewhere = addJob(other, "903", "1", 4);
    fwk::dtype::JobComponent* suspended = addJob(controller, "904", "Disk 3", 5);
    ASSERT_NE(nullptr, running);

    EXPECT_EQ(running, find(0, 7));
    EXPECT_EQ(nullptr, find(0, 8));
    // There is a live job on element "1", but it belongs to controller 1, as the next line shows.
    EXPECT_EQ(nullptr, find(0, 1));
    EXPECT_EQ(elsewhere, find(1, 1));
    // The key decides here; the device id 0 passed with it plays no part in the match.
    EXPECT_EQ(suspended, find(0, 0, "Disk 3"));
    EXPECT_EQ(nullptr, find(0, 4711));

    // Removal deletes the live job and only that.
    facade->removeJob(0, 7, typeid(vxk::dtype::PdRebuildJobComponent));
    EXPECT_EQ(nullptr, find(0, 7));
    // Controller 0 had three of these jobs, 901, 902 and 904, and lost 901. The job of controller
    // 1 is not in this count.
    EXPECT_EQ(2u, count<vxk::dtype::PdRebuildJobComponent>());
    // The only job on element 8 is finished, so there is no live one to remove and the count stays
    // at 2.
    facade->removeJob(0, 8, typeid(vxk::dtype::PdRebuildJobComponent));
    EXPECT_EQ(2u, count<vxk::dtype::PdRebuildJobComponent>());
}

// Every class the event handlers look jobs up of, on its element as they name it: the job at work
// is found by class, element and controller among the finished jobs the element's earlier owners
// left (a target id comes back with every volume made on it), whatever jobs of other classes work
// on the same element (the rows before); only states 2 to 5 are found, and of two such jobs the
// first in OID order, whichever was stored first. A report of a start at some time stands for a
// stored job of the class, element and controller in any state, at work or finished, that started
// at or after it.
TEST_F(JobLookupSimTest, EachClassFindsItsJobAtWorkOnItsElementAmongFinishedOnes) {
    InternalController* other = controllerObject(1);
    ASSERT_NE(nullptr, other);
    using namespace vxk::dtype;
    // Jobs of earlier rows stay stored, so each row is looked up among more of them. One class
    // appears twice, for a drive and for a volume, which only the element text can tell apart.
    std::vector<ClassRow> const rows = {
        classRow<PdRebuildJobComponent>("a rebuild", "", 1, "1"),
        classRow<CopybackJobComponent>("a copyback", "", 1, "1"),
        classRow<PdSecureEraseJobComponent>("a drive's erase", "", 1, "1"),
        classRow<ForegroundInitializationJobComponent>("a drive's clear", "DiskExtent_0_1", 1, "DiskExtent_0_1"),
        classRow<BadBlockScanJobComponent>("a patrol read", "", 0, "0"),
        classRow<LdInitializationJobComponent>("a fast initialisation", "0", 0, "0"),
        classRow<BackgroundInitializationJobComponent>("a background initialisation", "0", 0, "0"),
        classRow<ForegroundInitializationJobComponent>("a volume's full initialisation", "StorageVolume_0_0", 0,
                                                       "StorageVolume_0_0"),
        classRow<CheckConsistencyJobComponent>("a consistency check", "0", 0, "0"),
        classRow<LdReconstructionJobComponent>("a reconstruction", "0", 0, "0"),
        classRow<LdPoolExpansionJobComponent>("a pool expansion", "0", 0, "0"),
        classRow<LdSecureEraseJobComponent>("a volume's erase", "0", 0, "0"),
    };
    int number = 100;
    for (ClassRow const& row : rows) {
        SCOPED_TRACE(row.name);
        // Every number has three digits, from 101 in the first row to 217 in the last, so the
        // order of the texts is also the order of the numbers.
        auto oid = [&](int n) { return std::to_string(number + n); };
        auto findOn = [&](int ctrlId) { return facade->getJob(ctrlId, row.device, row.type, row.key); };
        auto startedSince = [&](uint32_t since) {
            return facade->getJobStartedSince(0, row.device, row.type, row.key, since);
        };
        // States 7 and 9 are both over, with starts at 100 and 200. The job on the other
        // controller is at work and started at 300, to show that it is found there and nowhere
        // else.
        fwk::dtype::JobComponent* finished = row.add(controller, oid(1), 7, 100);
        fwk::dtype::JobComponent* killed = row.add(controller, oid(2), 9, 200);
        fwk::dtype::JobComponent* elsewhere = row.add(other, oid(3), 4, 300);
        ASSERT_NE(nullptr, finished);
        ASSERT_NE(nullptr, killed);
        EXPECT_EQ(nullptr, findOn(0)) << "none at work";
        EXPECT_EQ(elsewhere, findOn(1));
        // Both jobs started at 100 or later, and the first in OID order is taken. One second more
        // leaves out the job started at exactly 100, so the next line gets the other.
        EXPECT_EQ(finished, startedSince(100));
        EXPECT_EQ(killed, startedSince(101));
        EXPECT_EQ(nullptr, startedSince(201)) << "the other controller's start counts not";

        // State 6 lies just above the states at work. The job is therefore not found as a live
        // one, yet its start at 400 answers the question about starts since 201.
        fwk::dtype::JobComponent* stopping = row.add(controller, oid(5), 6, 400);
        EXPECT_EQ(nullptr, findOn(0)) << "shutting down";
        EXPECT_EQ(stopping, startedSince(201));

        // Stored first but with the higher OID. The job stored after it has the lower one and must
        // win, which rules out the order of storing.
        fwk::dtype::JobComponent* later = row.add(controller, oid(7), 4, 500);
        fwk::dtype::JobComponent* first = row.add(controller, oid(6), 3, 500);
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(first, findOn(0)) << "the first at work in OID order";
        // Both started at 500, so the start time does not decide and the OID order applies again.
        EXPECT_EQ(first, startedSince(500));
        EXPECT_NE(nullptr, later);
        EXPECT_EQ(elsewhere, findOn(1));
        // The offsets within a row go up to 7, so steps of ten keep the OIDs of the rows apart.
        number += 10;
    }
}

TEST_F(JobLookupSimTest, ProgressQueriesAnswerTheLibraryStatus) {
    _QV_LD_PROGRESS ld;
    // The buffer is filled with a pattern that is not zero, so the query has to succeed without
    // relying on a cleared struct.
    std::memset(&ld, 0xAB, sizeof ld);
    EXPECT_EQ(0u, facade->getLDJobStatus(0, 0, ld));
    _QV_PD_PROGRESS pd;
    EXPECT_EQ(0u, facade->getPDJobStatus(0, 0, pd));
    // Controller 0 has no volume 200, so the library's error status comes through.
    EXPECT_NE(0u, facade->getLDJobStatus(0, 200, ld));
    // Controller 9 is not one of the two the facade serves. Both queries answer with the same
    // status for it.
    EXPECT_EQ(0x800Au, facade->getLDJobStatus(9, 0, ld));
    EXPECT_EQ(0x800Au, facade->getPDJobStatus(9, 0, pd));
}

TEST_F(JobLookupSimTest, DescriptorLookUpStaysOnTheController) {
    std::string const descriptor = descriptorOf(1);
    EXPECT_EQ(1u, facade->getDeviceIdFromDescriptor(0, descriptor));
    // The function returns a device id and so has no value left for a failure; an unknown
    // descriptor ends in an exception, whose code is checked here.
    EXPECT_EQ(0x2001, failureCode([&] { facade->getDeviceIdFromDescriptor(0, "no such drive"); }));
}

}  // namespace
}  // namespace vxktest
