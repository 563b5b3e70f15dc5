// The controller object's firmware, raw-command, pool, volume-deletion, size and reconciliation
// operations, run on a controller discovered from the simulated card through the facade and the
// card library: each test checks the card's state after the command and the objects the
// repository holds afterwards.

#include "tests/cardlib/CardlibFixture.h"
#include "tests/vxk/VxkTestSupport.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/records/Opcodes.h"
#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/CommandParameters.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "vxk/dtype/JobAttributes.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxktest {
namespace {

using vxk::dtype::Array;
using vxk::dtype::InternalController;
using vxk::dtype::Pool;
using vxk::dtype::Spare;
using vxk::dtype::VirtualDisk;

// The controller-line facade over the card library linked into the test (which the fixture has
// brought up in simulation mode): the same packets the loaded library would receive.
class SimLineFacade : public vxk::adap::VexKitFacade {
public:
    SimLineFacade() {
        m_commandEntry = &ProcessLibCommand;
        m_ctrlList.count = 1;
        m_ctrlList.ctrlIds[0] = 0;
    }
    vxk::dtype::InternalController* createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                              vxk::adap::_Vxk_System_Info& info) override {
        return new vxk::dtype::QuorvanHba(oid, ctrlId, info);
    }
    std::string getControllerSasAddress(uint32_t) override { return "500605B000000000"; }
    void discoverBBU(unsigned, fwk::dtype::TopLevelSystem*) override {}
    void discoverConnectorData(unsigned, fwk::dtype::TopLevelSystem*) override {}
    // A test that sets `clock` holds the controller's clock still at it; unset, the base answers.
    uint32_t getFirmwareTimeSeconds(uint32_t ctrlId, uint32_t& seconds) override {
        if (clock == 0)
            return VexKitFacade::getFirmwareTimeSeconds(ctrlId, seconds);
        seconds = clock;
        return 0;
    }
    uint32_t clock = 0;
};

// Drives 0-3 carry arrays 0 and 1 (one volume each), arrays 2 (drives 4, 5) carries volume 2;
// drive 6 is a spare dedicated to arrays 1 and 2, drive 7 one dedicated to array 1 only; drives
// 8-10 are unconfigured.
constexpr char TOPOLOGY[] = R"({"controllers": [{
  "drives": [{"deviceId": 0}, {"deviceId": 1}, {"deviceId": 2}, {"deviceId": 3}, {"deviceId": 4},
             {"deviceId": 5}, {"deviceId": 6}, {"deviceId": 7}, {"deviceId": 8}, {"deviceId": 9},
             {"deviceId": 10, "sizeGiB": 200}],
  "arrays": [{"ref": 0, "drives": [0, 1]}, {"ref": 1, "drives": [2, 3]}, {"ref": 2, "drives": [4, 5]}],
  "logicalDrives": [{"targetId": 0, "name": "first", "raidLevel": 1, "arrays": [0], "sizeGiB": 100},
                    {"targetId": 1, "name": "second", "raidLevel": 1, "arrays": [1], "sizeGiB": 100},
                    {"targetId": 2, "name": "third", "raidLevel": 1, "arrays": [2], "sizeGiB": 100}],
  "spares": [{"deviceId": 6, "arrays": [1, 2]}, {"deviceId": 7, "arrays": [1]}]
}]})";

class ConfigOpsSimTest : public cardlibtest::SimCardTest {
protected:
    void SetUp() override {
        SimCardTest::SetUp();
        ASSERT_EQ(0, sim().loadTopologyText(topology())) << sim().lastError();
        static std::atomic<int> counter{0};
        m_DataDir = envtest::sandboxDir() + "/opsdata" + std::to_string(++counter);
        ::mkdir(m_DataDir.c_str(), 0700);
        envtest::useDataDir(m_DataDir);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        vxk::adap::VexkitAdapter::registerFacade(0, &facade);
        facade.populateRepository();
        fwk::rep::RepositoryReadLock lock;
        std::unique_ptr<fwk::rep::RepositoryObjectList> roots(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::QuorvanHba)));
        ASSERT_TRUE(roots && roots->size() == 1u);
        controller = dynamic_cast<InternalController*>(roots->front());
    }
    void TearDown() override {
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        fwk::rep::EventDistributor::cleanup();
        fwk::rep::Repository::cleanup();
        SimCardTest::TearDown();
    }

    virtual char const* topology() const { return TOPOLOGY; }

    template <typename T>
    std::vector<T*> objects() {
        std::unique_ptr<fwk::rep::RepositoryObjectList> list(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(T)));
        std::vector<T*> result;
        if (list)
            for (auto* object : *list) result.push_back(dynamic_cast<T*>(object));
        return result;
    }
    template <typename T>
    size_t count() {
        fwk::rep::RepositoryReadLock lock;
        return objects<T>().size();
    }
    std::string descriptorOf(uint16_t deviceId) {
        fwk::rep::RepositoryReadLock lock;
        for (auto* drive : objects<vxk::dtype::PhysicalDrive>())
            if (drive->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_DEVICE_ID) == deviceId)
                return drive->getValueAttributeStr(vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR);
        return std::string();
    }
    // Array references by array OID text.
    std::vector<std::pair<std::string, long long>> arrays() {
        fwk::rep::RepositoryReadLock lock;
        std::vector<std::pair<std::string, long long>> result;
        for (auto* array : objects<Array>())
            result.emplace_back(array->getValueAttributeStr(Array::KEY_ARRAY_OID),
                                array->getValueAttributeInt(Array::KEY_ARRAY_REF));
        std::sort(result.begin(), result.end(), [](auto const& a, auto const& b) { return a.second < b.second; });
        return result;
    }
    // Spare device id -> served array references.
    std::vector<std::pair<long long, std::vector<long long>>> spares() {
        fwk::rep::RepositoryReadLock lock;
        std::vector<std::pair<long long, std::vector<long long>>> result;
        for (auto* spare : objects<Spare>())
            result.emplace_back(spare->getValueAttributeInt(Spare::KEY_DEVICE_ID), collectionOf(*spare, Spare::KEY_ARRAY_REF));
        std::sort(result.begin(), result.end());
        return result;
    }
    std::string poolOidOfArray(long long ref) {
        fwk::rep::RepositoryReadLock lock;
        for (auto* array : objects<Array>())
            if (array->getValueAttributeInt(Array::KEY_ARRAY_REF) == ref) return array->getValueAttributeStr(Array::KEY_POOL_OID);
        return std::string();
    }
    uint32_t ldCountOnCard() {
        _QV_CONFIG_DATA header;
        std::memset(&header, 0, sizeof header);
        cardlibtest::send(4, 0, 0, &header, sizeof header);
        return header.ldCount;
    }
    uint32_t sendCount(uint32_t opcode) { return sim().commandCount(0, opcode); }
    // The controller closes the gap a deleted array leaves, or keeps the other arrays' numbers.
    void closeArrayGaps(bool on) {
        auto set = reinterpret_cast<int (*)(uint32_t, int)>(cardlibtest::simSymbol("DrovSimCmdSetArrayGapsClosed"));
        ASSERT_EQ(0, set(0, on ? 1 : 0));
    }
    // The controller's array numbers, in its configuration's order.
    std::vector<long long> cardArrayNumbers() {
        _QV_CONFIG_DATA* config = nullptr;
        EXPECT_EQ(0u, facade.getConfigurationData(0, config, true, 0));
        std::unique_ptr<uint8_t[]> owner(reinterpret_cast<uint8_t*>(config));
        std::vector<long long> numbers;
        if (config == nullptr) return numbers;
        auto const* records = reinterpret_cast<_QV_ARRAY const*>(reinterpret_cast<uint8_t const*>(config) + sizeof *config);
        for (uint16_t i = 0; i < config->arrayCount; ++i) numbers.push_back(records[i].arrayRef);
        return numbers;
    }
    // Each stored volume spans stored arrays only, each under the number its array has; each pool
    // lists stored arrays only, every stored array once, and the pool `emptied` none.
    void expectVolumesAndPoolsNameTheStoredArrays(std::string const& emptied) {
        std::vector<std::pair<std::string, long long>> const stored = arrays();
        std::map<std::string, long long> const numberOf(stored.begin(), stored.end());
        fwk::rep::RepositoryReadLock lock;
        for (VirtualDisk* vd : objects<VirtualDisk>()) {
            SCOPED_TRACE("volume " + std::to_string(vd->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID)));
            auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(vd->getAttribute(VirtualDisk::KEY_SPAN));
            ASSERT_NE(nullptr, spans);
            for (auto it = spans->iterator(); it.hasNext();) {
                fwk::dtype::TupleAttribute* span = it.nextTuple();
                ASSERT_NE(nullptr, span);
                auto const array = numberOf.find(span->getStrValue(VirtualDisk::KEY_SPAN_ARRAY_OID));
                ASSERT_NE(numberOf.end(), array);
                EXPECT_EQ(array->second, span->getIntValue(VirtualDisk::KEY_SPAN_ARRAY_REF)) << array->first;
            }
        }
        std::vector<std::string> listed;
        for (Pool* pool : objects<Pool>()) {
            std::string const poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
            auto* refs = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_ARRAY_REF));
            ASSERT_NE(nullptr, refs) << poolOid;
            for (auto it = refs->iterator(); it.hasNext();) listed.push_back(it.nextValue()->getStrValue(false));
            if (poolOid == emptied) {
                EXPECT_EQ(0, refs->numElements());
            }
        }
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> oids;
        for (auto const& array : stored) oids.push_back(array.first);
        std::sort(oids.begin(), oids.end());
        EXPECT_EQ(oids, listed);
    }

    SimLineFacade facade;
    InternalController* controller = nullptr;
    std::string m_DataDir;
};

// ---- raw commands ----

TEST_F(ConfigOpsSimTest, RawCommandBufferIsCheckedBeforeAnythingIsSent) {
    constexpr uint32_t CTRL_INFO = 0x01010000;
    struct Case {
        char const* name;
        uint8_t type, cmd;
        uint32_t dataSize;
        uint32_t length;
    };
    Case const cases[] = {
        {"shorter than a packet", 1, 0, 0, 31},
        {"system class: callbacks, debug directory, library close", 0, 6, 0, 32},
        {"data size beyond the buffer", 1, 0, sizeof(_QV_CTRL_INFO), 32 + 16},
        {"data size with no data at all", 1, 0, 8, 32},
        {"direct command shorter than its record", 6, 3, 36, 59},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(std::max<uint32_t>(c.length, 32), 0xAB);
        _VK_LIB_CMD_PARAM_T p;
        std::memset(&p, 0, sizeof p);
        p.cmdType = c.type;
        p.cmd = c.cmd;
        p.dataSize = c.dataSize;
        std::memcpy(buffer.data(), &p, 32);
        std::vector<uint8_t> const before = buffer;
        uint32_t const sent = sendCount(CTRL_INFO);
        uint32_t status = 0x5A5A;
        uint8_t* data = buffer.data();
        EXPECT_EQ(0xFFFFFFFFu, controller->invokeRawCmdEx(data, c.length, status));
        EXPECT_EQ(0x5A5Au, status);
        EXPECT_EQ(before, buffer);
        EXPECT_EQ(sent, sendCount(CTRL_INFO));
    }
}

TEST_F(ConfigOpsSimTest, RawCommandGoesToThisControllerWithTheCallersData) {
    std::vector<uint8_t> buffer(32 + sizeof(_QV_CTRL_INFO), 0);
    _VK_LIB_CMD_PARAM_T p;
    std::memset(&p, 0, sizeof p);
    p.cmdType = 1;
    p.cmd = 0;
    p.ctrlId = 9;  // another controller: the command still goes to this one
    p.dataSize = sizeof(_QV_CTRL_INFO);
    std::memcpy(buffer.data(), &p, 32);
    uint32_t status = 0x5A5A;
    uint8_t* data = buffer.data();
    ASSERT_EQ(0u, controller->invokeRawCmdEx(data, static_cast<uint32_t>(buffer.size()), status));
    EXPECT_EQ(0u, status);
    _QV_CTRL_INFO direct;
    ASSERT_EQ(0u, cardlibtest::send(1, 0, 0, &direct, sizeof direct));
    EXPECT_EQ(0, std::memcmp(buffer.data() + 32 + offsetof(_QV_CTRL_INFO, productName), direct.productName,
                             sizeof direct.productName));
    EXPECT_NE(0, direct.productName[0]);
    _VK_LIB_CMD_PARAM_T back;
    std::memcpy(&back, buffer.data(), 32);
    EXPECT_EQ(0u, back.ctrlId);
}

TEST_F(ConfigOpsSimTest, RawDirectCommandUsesTheBytesBehindItsRecord) {
    constexpr uint32_t MFC_MFG = QV_DCMD_CTRL_MFC_MFG;
    auto build = [](uint32_t length, uint32_t dataLength) {
        std::vector<uint8_t> buffer(length, 0);
        _VK_LIB_CMD_PARAM_T p;
        std::memset(&p, 0, sizeof p);
        p.cmdType = 6;
        p.cmd = 3;
        p.dataSize = 4096;  // whatever the client says, the library gets one firmware record
        std::memcpy(buffer.data(), &p, 32);
        _VK_DCMD_INPUT_T d;
        std::memset(&d, 0, sizeof d);
        d.dataTransferlength = dataLength;
        d.opcode = MFC_MFG;
        d.flags = VK_DIR_FROM_DEVICE;
        std::memcpy(buffer.data() + 32, &d, 28);
        return buffer;
    };
    uint32_t status = 0;
    std::vector<uint8_t> tooShort = build(60, sizeof(_QV_MFC_MFG));
    uint8_t* data = tooShort.data();
    EXPECT_EQ(0xFFFFFFFFu, controller->invokeRawCmdEx(data, 60, status));
    EXPECT_EQ(0u, sendCount(MFC_MFG));

    std::vector<uint8_t> full = build(60 + sizeof(_QV_MFC_MFG), sizeof(_QV_MFC_MFG));
    data = full.data();
    ASSERT_EQ(0u, controller->invokeRawCmdEx(data, static_cast<uint32_t>(full.size()), status));
    EXPECT_EQ(0u, status);
    EXPECT_EQ(1u, sendCount(MFC_MFG));
    _VK_LIB_CMD_PARAM_T back;
    std::memcpy(&back, full.data(), 32);
    EXPECT_EQ(4096u, back.dataSize);  // the caller's packet comes back as it sent it
    _QV_MFC_MFG direct;
    ASSERT_EQ(0u, dcmd(0, MFC_MFG, VK_DIR_FROM_DEVICE, &direct, sizeof direct));
    EXPECT_EQ(0, std::memcmp(full.data() + 60, &direct, sizeof direct));
    EXPECT_NE(0u, direct.mfgDate);
}

TEST_F(ConfigOpsSimTest, RawCommandObjectCarriesTheAnswer) {
    auto request = [&](char const* oidText, uint8_t type, uint8_t cmd, long long size, int elements) {
        fwk::dtype::OID oid = computl::Util::makeOid(nullptr, oidText);
        auto* params = new vxk::dtype::CommandParameters(oid, controller);
        params->addAttribute(vxk::dtype::CommandParameters::KEY_CMD_TYPE, new fwk::dtype::IntegralValue(type));
        params->addAttribute(vxk::dtype::CommandParameters::KEY_CMD, new fwk::dtype::IntegralValue(cmd));
        params->addAttribute(vxk::dtype::CommandParameters::KEY_DATA_SIZE, new fwk::dtype::IntegralValue(size));
        params->addAttribute(vxk::dtype::CommandParameters::KEY_OID, computl::Util::makeOidStringValue(oid));
        params->addAttribute(0, computl::Util::makeStringValue("request"));
        auto* bytes = new fwk::dtype::CollectionAttribute();
        for (int i = 0; i < elements; ++i) bytes->addElement(new fwk::dtype::IntegralValue(7));
        params->addAttribute(vxk::dtype::CommandParameters::KEY_DATA, bytes);
        commitCreation(params);
        return oid;
    };
    // Refused: more data bytes than the size, a direct command whose data holds less than its
    // record's 28 bytes or less than the record's transfer length behind them (0x07070707), the
    // system class, a size of 0.
    EXPECT_EQ(1u, controller->invokeRawCmd(request("raw-a", 1, 1, 4, 5)));
    EXPECT_EQ(1u, controller->invokeRawCmd(request("raw-b", 6, 3, 27, 0)));
    EXPECT_EQ(1u, controller->invokeRawCmd(request("raw-b2", 6, 3, 36, 4)));
    EXPECT_EQ(1u, controller->invokeRawCmd(request("raw-c", 0, 6, 16, 0)));
    EXPECT_EQ(1u, controller->invokeRawCmd(request("raw-d", 1, 1, 0, 0)));
    EXPECT_EQ(1u, controller->invokeRawCmd(computl::Util::makeOid(nullptr, "raw-none")));

    fwk::dtype::OID oid = request("raw-e", 1, 1, sizeof(_QV_CTRL_PROP), 2);
    ASSERT_EQ(0u, controller->invokeRawCmd(oid));
    _QV_CTRL_PROP properties;
    ASSERT_EQ(0u, cardlibtest::send(1, 1, 0, &properties, sizeof properties));
    fwk::rep::RepositoryReadLock lock;
    fwk::dtype::RepositoryObject* stored = fwk::rep::RepositoryQueryIntf::getInstance(oid, false);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ("0", intOf(*stored, vxk::dtype::CommandParameters::KEY_RETURN_CODE));
    EXPECT_EQ("request", strOf(*stored, 0));  // the request's other keys stay
    std::vector<long long> const answer = collectionOf(*stored, vxk::dtype::CommandParameters::KEY_DATA);
    ASSERT_EQ(sizeof properties, answer.size());
    auto const* expected = reinterpret_cast<uint8_t const*>(&properties);
    for (size_t i = 0; i < answer.size(); ++i) EXPECT_EQ(expected[i], answer[i]) << i;
}

TEST_F(ConfigOpsSimTest, FlashAndResetThroughTheFacade) {
    using LastFlash = int (*)(uint32_t, uint32_t*, uint32_t*, uint32_t*);
    void* handle = dlopen(QVK_DROVLIB_PATH, RTLD_NOW);
    ASSERT_NE(nullptr, handle);
    auto lastFlash = reinterpret_cast<LastFlash>(dlsym(handle, "DrovSimCmdLastFlash"));
    ASSERT_NE(nullptr, lastFlash);
    std::vector<uint8_t> image(1000, 3);
    uint8_t* data = image.data();
    EXPECT_EQ(0x800Fu, facade.flashControllerImage(0, 0xFFFFFFFF, 1000, data, false));
    EXPECT_EQ(1u, facade.flashControllerImage(0, 2, 1000, data, false));
    uint32_t size = 0, sum = 0, flashes = 0;
    ASSERT_EQ(0, lastFlash(0, &size, &sum, &flashes));
    EXPECT_EQ(0u, flashes);
    EXPECT_EQ(0u, facade.flashControllerImage(0, 0, 1000, data, true));
    ASSERT_EQ(0, lastFlash(0, &size, &sum, &flashes));
    EXPECT_EQ(1u, flashes);
    EXPECT_EQ(1000u, size);
    EXPECT_EQ(3000u, sum);
    // The controller line classifies images in its family form; the root object's form refuses.
    EXPECT_THROW(controller->InternalController::getImageType(1000, data), env::QelaException);
    EXPECT_EQ(0x800Eu, controller->ResetController());
}

// ---- pools ----

TEST_F(ConfigOpsSimTest, PoolsAreNumberedCreatedChangedAndDeleted) {
    InternalController::PoolDescriptor request{};
    request.raidLevel = InternalController::RAID_1;
    request.stripeSize = 7;
    request.spanDepth = 1;
    request.drives = {descriptorOf(8), descriptorOf(9)};
    std::string poolOid;
    size_t const pools = count<Pool>();
    ASSERT_EQ(0u, controller->createStoragePool(request, poolOid));
    EXPECT_NE(std::string::npos, poolOid.find("0:Pool:"));
    EXPECT_EQ(poolOid, request.poolOid);
    EXPECT_EQ(pools + 1, count<Pool>());

    InternalController::PoolDescriptor second = request;
    second.drives = {descriptorOf(10)};
    second.raidLevel = InternalController::RAID_0;
    second.poolOid.clear();
    std::string secondOid;
    ASSERT_EQ(0u, controller->createStoragePool(second, secondOid));
    EXPECT_EQ(vxk::dtype::pools::poolNumberOf(poolOid) + 1, vxk::dtype::pools::poolNumberOf(secondOid));

    // Changing the empty pool: new settings, same OID, the request's drives.
    InternalController::PoolDescriptor change = request;
    change.poolName = "renamed";
    change.stripeSize = 8;
    ASSERT_EQ(0u, controller->modifyStoragePool(poolOid, change));
    InternalController::PoolDescriptor read{};
    ASSERT_EQ(0u, controller->getStoragePool(poolOid, read));
    EXPECT_EQ("renamed", read.poolName);
    EXPECT_EQ(8u, read.stripeSize);
    EXPECT_EQ(poolOid, read.poolOid);
    EXPECT_EQ(2u, read.drives.size());
    EXPECT_TRUE(read.arrays.empty());

    EXPECT_TRUE(controller->hasAssociatedPool(descriptorOf(8), secondOid));
    EXPECT_FALSE(controller->hasAssociatedPool(descriptorOf(8), poolOid));

    uint32_t const deletes = sendCount(0x03090000);
    ASSERT_EQ(0u, controller->deleteStoragePool(poolOid, false));
    EXPECT_EQ(4101u, controller->getStoragePool(poolOid, read));
    EXPECT_EQ(deletes, sendCount(0x03090000));  // an empty pool is the repository's alone
    EXPECT_EQ(4101u, controller->deleteStoragePool(poolOid, false));
}

TEST_F(ConfigOpsSimTest, SpannedPoolsNeedTwoMatchingUnspannedChildren) {
    auto makePool = [&](InternalController::RAIDLevel level, uint32_t stripe, uint16_t drive) {
        InternalController::PoolDescriptor request{};
        request.raidLevel = level;
        request.stripeSize = stripe;
        request.spanDepth = 1;
        request.drives = {descriptorOf(drive)};
        std::string oid;
        EXPECT_EQ(0u, controller->createStoragePool(request, oid));
        return oid;
    };
    std::string const a = makePool(InternalController::RAID_0, 7, 8);
    std::string const b = makePool(InternalController::RAID_0, 7, 9);
    std::string const c = makePool(InternalController::RAID_0, 8, 10);
    std::string spanned = "unchanged";
    size_t const pools = count<Pool>();
    EXPECT_EQ(4111u, controller->createSpannedStoragePool({a}, spanned));
    EXPECT_EQ(4101u, controller->createSpannedStoragePool({a, "no such pool"}, spanned));
    EXPECT_EQ(4111u, controller->createSpannedStoragePool({a, c}, spanned));  // stripe sizes differ
    EXPECT_EQ("unchanged", spanned);
    EXPECT_EQ(pools, count<Pool>());

    ASSERT_EQ(0u, controller->createSpannedStoragePool({a, b}, spanned));
    EXPECT_EQ(pools + 1, count<Pool>());
    fwk::rep::RepositoryReadLock lock;
    fwk::dtype::RepositoryObject* stored =
        fwk::rep::RepositoryQueryIntf::getInstance(computl::Util::makeOid(nullptr, spanned.c_str()), false);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ("0", intOf(*stored, Pool::KEY_RAID_LEVEL));
    EXPECT_EQ("7", intOf(*stored, Pool::KEY_STRIPE_SIZE));
    EXPECT_EQ(nullptr, stored->getAttribute(Pool::KEY_ARRAY_REF));  // no arrays, no drives of its own
    auto* children = dynamic_cast<fwk::dtype::CollectionAttribute*>(stored->getAttribute(4));
    ASSERT_NE(nullptr, children);
    EXPECT_EQ(2, children->numElements());
}

TEST_F(ConfigOpsSimTest, ConcreteAndSpannedPoolsRefuseChanges) {
    // A pool with arrays refuses a change before the request is looked at: an unknown RAID level
    // would be refused later with another code.
    std::string const concrete = poolOidOfArray(0);
    InternalController::PoolDescriptor before{};
    ASSERT_EQ(0u, controller->getStoragePool(concrete, before));
    InternalController::PoolDescriptor change{};
    change.raidLevel = static_cast<InternalController::RAIDLevel>(99);
    change.poolName = "renamed";
    EXPECT_EQ(4107u, controller->modifyStoragePool(concrete, change));
    InternalController::PoolDescriptor after{};
    ASSERT_EQ(0u, controller->getStoragePool(concrete, after));
    EXPECT_EQ(before.poolName, after.poolName);
    EXPECT_EQ(before.raidLevel, after.raidLevel);

    auto makePool = [&](uint16_t drive) {
        InternalController::PoolDescriptor request{};
        request.raidLevel = InternalController::RAID_0;
        request.stripeSize = 7;
        request.spanDepth = 1;
        request.drives = {descriptorOf(drive)};
        std::string oid;
        EXPECT_EQ(0u, controller->createStoragePool(request, oid));
        return oid;
    };
    std::string const a = makePool(8);
    std::string const b = makePool(9);
    std::string spanned;
    ASSERT_EQ(0u, controller->createSpannedStoragePool({a, b}, spanned));
    // A pool of a spanned RAID level is no child of a spanned pool.
    fwk::dtype::OID const raid10Oid = computl::Util::makeOid(controller->getOID(), "0:Pool:50");
    auto* raid10 = new Pool(raid10Oid, controller);
    raid10->addAttribute(Pool::KEY_POOL_OID, computl::Util::makeOidStringValue(raid10Oid));
    raid10->addAttribute(Pool::KEY_RAID_LEVEL, new fwk::dtype::IntegralValue(0));
    raid10->addAttribute(Pool::KEY_STRIPE_SIZE, new fwk::dtype::IntegralValue(7));
    raid10->addAttribute(Pool::KEY_IS_SPANNED, new fwk::dtype::IntegralValue(1));
    commitCreation(raid10);
    std::string refused = "unchanged";
    EXPECT_EQ(4101u, controller->createSpannedStoragePool({a, computl::Util::makeOidBuf(raid10Oid)}, refused));
    EXPECT_EQ("unchanged", refused);
    // Pools without a drive list of their own hold no drive: drives are still checked against
    // the other pools, and new pools can still be made.
    EXPECT_TRUE(controller->hasAssociatedPool(descriptorOf(8), b));
    EXPECT_FALSE(controller->hasAssociatedPool(descriptorOf(10), b));
    std::string const c = makePool(10);
    EXPECT_FALSE(c.empty());
    // A spanned pool has no array list of its own: changing or deleting it fails its check.
    size_t const pools = count<Pool>();
    InternalController::PoolDescriptor valid{};
    valid.raidLevel = InternalController::RAID_0;
    valid.stripeSize = 7;
    valid.spanDepth = 1;
    valid.drives = {descriptorOf(8)};
    EXPECT_EQ(1, failureCode([&] { controller->modifyStoragePool(spanned, valid); }));
    EXPECT_EQ(1, failureCode([&] { controller->deleteStoragePool(spanned, true); }));
    EXPECT_EQ(pools, count<Pool>());
    fwk::dvapi::UpdateTransaction probe;  // no transaction was left open
    probe.end();
}

TEST_F(ConfigOpsSimTest, PoolRequestsAreCheckedAgainstDrivesAndController) {
    struct Case {
        char const* name;
        uint32_t level;
        std::vector<uint16_t> drives;
        bool unknownDrive;
        uint32_t stripe;
        uint32_t span;
        uint32_t expected;
    };
    Case const cases[] = {
        {"unknown drive", 0, {8}, true, 7, 1, 4097},
        {"drive already in an array", 0, {0}, false, 7, 1, 4105},
        {"level not known", 99, {8}, false, 7, 1, 4106},
        {"span depth above the controller's", 10, {8, 9}, false, 7, 200, 1},
        {"stripe size above the controller's", 0, {8}, false, 30, 1, 1},
        {"too many drives for RAID 1 over its limits", 1, {8, 9, 10}, false, 7, 1, 0xFFFF},
        {"RAID 0 of one drive", 0, {8}, false, 7, 1, 0},
    };
    _QV_CTRL_INFO info;
    ASSERT_EQ(0u, cardlibtest::send(1, 0, 0, &info, sizeof info));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        InternalController::PoolDescriptor request{};
        request.raidLevel = static_cast<InternalController::RAIDLevel>(c.level);
        request.stripeSize = c.stripe;
        request.spanDepth = c.span;
        for (uint16_t id : c.drives) request.drives.push_back(descriptorOf(id));
        if (c.unknownDrive) request.drives = {"no such drive"};
        uint32_t expected = c.expected;
        if (expected == 0xFFFF) {
            // Three drives at RAID 1 are checked as RAID 1E RLQ0: its support bit and limits.
            uint16_t const limits = info.raidLevelDriveLimits[8];
            bool const supported = (info.raidLevels2 & 0x04) != 0 && 3 >= (limits & 0x0F) && 3 <= (limits >> 4);
            expected = supported ? 0 : 4102;
        }
        EXPECT_EQ(expected, controller->validatePoolDescriptor(request));
    }
}

TEST_F(ConfigOpsSimTest, PoolCounterResetSkipsVanishedDrivesAndMalformedIds) {
    // A pool naming a drive the controller no longer has goes; the counter follows the highest
    // number that stays.
    auto addPool = [&](std::string const& suffix, std::string const& drive) {
        fwk::dtype::OID oid = computl::Util::makeOid(controller->getOID(), suffix.c_str());
        auto* pool = new Pool(oid, controller);
        pool->addAttribute(Pool::KEY_POOL_OID, computl::Util::makeOidStringValue(oid));
        auto* drives = new fwk::dtype::CollectionAttribute();
        drives->addElement(computl::Util::makeStringValue(drive.c_str()));
        pool->addAttribute(Pool::KEY_DRIVES, drives);
        pool->addAttribute(Pool::KEY_ARRAY_REF, new fwk::dtype::CollectionAttribute());
        commitCreation(pool);
    };
    addPool("0:Pool:41", descriptorOf(8));
    addPool("0:Pool:97", "vanished drive");
    addPool("0:NoNumber", descriptorOf(9));
    size_t const before = count<Pool>();
    controller->resetPoolCtr();
    EXPECT_EQ(before - 1, count<Pool>());
    fwk::dtype::OID next = controller->getNewPoolOid();
    EXPECT_EQ(42, vxk::dtype::pools::poolNumberOf(computl::Util::makeOidBuf(next)));
}

// ---- volume deletion ----

// The simulated controller keeps the numbers of its other arrays when one goes (as it gives a new
// array the lowest free number): the repository keeps the numbers the controller's configuration
// gives, and so do the spares' lists. Taking the next number down for granted made the pool of
// the array behind the deleted one name an array the controller no longer has.
TEST_F(ConfigOpsSimTest, DeletingTheOnlyVolumeOfAnArrayLeavesTheOtherArraysTheControllersNumbers) {
    std::vector<std::pair<std::string, long long>> const before = arrays();
    ASSERT_EQ(3u, before.size());
    std::string const poolOid = poolOidOfArray(1);
    ASSERT_FALSE(poolOid.empty());

    ASSERT_EQ(0u, controller->deleteVolume(1));
    EXPECT_EQ(2u, ldCountOnCard());
    EXPECT_EQ(2u, count<VirtualDisk>());
    std::vector<std::pair<std::string, long long>> const after = arrays();
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[2].first, after[1].first);
    EXPECT_EQ(2, after[1].second);  // array 2 is still array 2, as on the controller
    // Drive 7 served only array 1 and is gone; drive 6 serves array 2.
    auto const spareLists = spares();
    ASSERT_EQ(1u, spareLists.size());
    EXPECT_EQ(6, spareLists[0].first);
    EXPECT_EQ(std::vector<long long>{2}, spareLists[0].second);
    // The pool is empty again and may be changed.
    InternalController::PoolDescriptor read{};
    ASSERT_EQ(0u, controller->getStoragePool(poolOid, read));
    EXPECT_TRUE(read.arrays.empty());

    // Deleting it again: the controller refuses, the repository stays.
    EXPECT_NE(0u, controller->deleteVolume(1));
    EXPECT_EQ(2u, count<VirtualDisk>());
}

// Two volumes on one array.
class SharedArraySimTest : public ConfigOpsSimTest {
protected:
    char const* topology() const override {
        return R"({"controllers": [{
          "drives": [{"deviceId": 0}, {"deviceId": 1}, {"deviceId": 2}],
          "arrays": [{"ref": 0, "drives": [0, 1]}],
          "logicalDrives": [{"targetId": 0, "raidLevel": 1, "arrays": [0], "sizeGiB": 50},
                            {"targetId": 1, "raidLevel": 1, "arrays": [0], "sizeGiB": 50}],
          "spares": [{"deviceId": 2, "arrays": [0]}]
        }]})";
    }
};

TEST_F(SharedArraySimTest, DeletingOneOfTwoVolumesKeepsTheArray) {
    std::string const poolOid = poolOidOfArray(0);
    ASSERT_EQ(0u, controller->deleteVolume(0));
    EXPECT_EQ(1u, ldCountOnCard());
    EXPECT_EQ(1u, count<VirtualDisk>());
    auto const left = arrays();
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(0, left[0].second);
    EXPECT_EQ(std::vector<long long>{0}, spares().at(0).second);
    InternalController::PoolDescriptor read{};
    ASSERT_EQ(0u, controller->getStoragePool(poolOid, read));
    EXPECT_EQ(1u, read.arrays.size());  // the pool stays concrete
    {
        fwk::rep::RepositoryReadLock lock;
        for (Array* array : objects<Array>()) EXPECT_EQ(1, array->getValueAttributeInt(Array::KEY_LD_COUNT));
    }
    // The last volume empties the pool.
    ASSERT_EQ(0u, controller->deleteVolume(1));
    EXPECT_EQ(0u, count<Array>());
    EXPECT_EQ(0u, count<Spare>());
    read = InternalController::PoolDescriptor{};
    ASSERT_EQ(0u, controller->getStoragePool(poolOid, read));
    EXPECT_TRUE(read.arrays.empty());
}

TEST_F(ConfigOpsSimTest, FailedDeletionOnTheCardChangesNothing) {
    struct Case {
        uint8_t status;
        uint32_t expected;
    };
    for (Case c : {Case{12, 4098}, Case{24, 4112}, Case{3, 3}}) {
        SCOPED_TRACE(c.status);
        sim().injectStatus(0, 0x03090000, c.status, 1);
        EXPECT_EQ(c.expected, controller->deleteVolume(0));
        EXPECT_EQ(3u, ldCountOnCard());
        EXPECT_EQ(3u, count<VirtualDisk>());
        EXPECT_EQ(3u, arrays().size());
    }
    sim().injectStatus(0, 0x04030000, 3, 1);
    EXPECT_EQ(3u, controller->deleteAllVolumes());
    EXPECT_EQ(3u, ldCountOnCard());
    EXPECT_EQ(2u, spares().size());
}

TEST_F(ConfigOpsSimTest, DeletingAConcretePoolTakesItsVolumes) {
    std::string const poolOid = poolOidOfArray(0);
    ASSERT_FALSE(poolOid.empty());
    EXPECT_EQ(4107u, controller->deleteStoragePool(poolOid, false));
    EXPECT_EQ(3u, ldCountOnCard());
    ASSERT_EQ(0u, controller->deleteStoragePool(poolOid, true));
    EXPECT_EQ(2u, ldCountOnCard());
    InternalController::PoolDescriptor read{};
    EXPECT_EQ(4101u, controller->getStoragePool(poolOid, read));
    auto const left = arrays();
    ASSERT_EQ(2u, left.size());
    // The controller keeps the other arrays' numbers, and the spares' lists keep them.
    EXPECT_EQ(1, left[0].second);
    EXPECT_EQ(2, left[1].second);
    auto const spareLists = spares();
    ASSERT_EQ(2u, spareLists.size());
    EXPECT_EQ((std::vector<long long>{1, 2}), spareLists[0].second);
    EXPECT_EQ(std::vector<long long>{1}, spareLists[1].second);
}

// Where the controller's configuration tells no numbers, the arrays behind a deleted one move down
// by one, and so do the dedicated spares' lists: when the controller itself closes the gap (all
// that is left of its configuration then says so), and when its configuration cannot be read after
// the deletion (the rule the controller object keeps for a controller it cannot ask). A controller
// that keeps its numbers, and is read, keeps them in the repository too. Each row deletes the only
// volume of array 1, or the pool of array 0 with its volume, from arrays 0, 1 and 2 (spare 6 serves
// arrays 1 and 2, spare 7 array 1); the remaining volumes' spans and the pools' array lists name
// the arrays that are left.
TEST_F(ConfigOpsSimTest, DeletedArraysLeaveNoGapWhereTheControllerClosesItOrCannotBeRead) {
    enum class Card { KEEPS_NUMBERS, CLOSES_GAPS, UNREADABLE };
    struct Row {
        char const* name;
        Card card;
        long long deletedArray;                 // by its number before the deletion
        bool wholePool;                         // deleteStoragePool of its pool, else deleteVolume
        std::vector<long long> numbers;         // the arrays left, in their first order
        std::vector<std::pair<long long, std::vector<long long>>> spareLists;
        std::vector<long long> cardNumbers;     // the controller's own, in its order
    };
    std::vector<Row> const rows = {
        {"a controller that keeps its numbers, array 1", Card::KEEPS_NUMBERS, 1, false, {0, 2}, {{6, {2}}}, {0, 2}},
        {"a controller that closes the gap, array 1", Card::CLOSES_GAPS, 1, false, {0, 1}, {{6, {1}}}, {0, 1}},
        {"a configuration that cannot be read, array 1", Card::UNREADABLE, 1, false, {0, 1}, {{6, {1}}}, {0, 2}},
        {"a controller that keeps its numbers, pool of array 0", Card::KEEPS_NUMBERS, 0, true, {1, 2},
         {{6, {1, 2}}, {7, {1}}}, {1, 2}},
        {"a controller that closes the gap, pool of array 0", Card::CLOSES_GAPS, 0, true, {0, 1},
         {{6, {0, 1}}, {7, {0}}}, {0, 1}},
        {"a configuration that cannot be read, pool of array 0", Card::UNREADABLE, 0, true, {0, 1},
         {{6, {0, 1}}, {7, {0}}}, {1, 2}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh card and repository per row.
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        ASSERT_NO_FATAL_FAILURE(closeArrayGaps(row.card == Card::CLOSES_GAPS));
        std::vector<std::pair<std::string, long long>> const before = arrays();
        ASSERT_EQ(3u, before.size());
        std::string const poolOid = poolOidOfArray(row.deletedArray);
        ASSERT_FALSE(poolOid.empty());
        if (row.card == Card::UNREADABLE)
            sim().injectStatus(0, QV_DCMD_CFG_READ, 3, -1);
        uint32_t const status = row.wholePool ? controller->deleteStoragePool(poolOid, true)
                                              : controller->deleteVolume(static_cast<int>(row.deletedArray));
        sim().clearFaults();
        ASSERT_EQ(0u, status);
        EXPECT_EQ(2u, ldCountOnCard());
        EXPECT_EQ(row.cardNumbers, cardArrayNumbers());

        // The repository's: the arrays left, in their order, with their numbers.
        std::vector<std::pair<std::string, long long>> const after = arrays();
        ASSERT_EQ(row.numbers.size(), after.size());
        std::vector<std::string> left;
        for (auto const& array : before)
            if (array.second != row.deletedArray) left.push_back(array.first);
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(left[i], after[i].first) << i;
            EXPECT_EQ(row.numbers[i], after[i].second) << i;
        }
        EXPECT_EQ(row.spareLists, spares());
        expectVolumesAndPoolsNameTheStoredArrays(poolOid);
    }
}

TEST_F(ConfigOpsSimTest, DeletingAllVolumesClearsTheControllerInOneTransaction) {
    size_t const poolsBefore = count<Pool>();
    ASSERT_GT(poolsBefore, 0u);
    long long highest = -1;
    {
        fwk::rep::RepositoryReadLock lock;
        for (Pool* pool : objects<Pool>())
            highest = std::max(highest, vxk::dtype::pools::poolNumberOf(pool->getValueAttributeStr(Pool::KEY_POOL_OID)));
    }
    ASSERT_EQ(0u, controller->deleteAllVolumes());
    EXPECT_EQ(0u, ldCountOnCard());
    EXPECT_EQ(0u, count<VirtualDisk>());
    EXPECT_EQ(0u, count<Array>());
    EXPECT_EQ(0u, count<Pool>());
    EXPECT_EQ(0u, count<Spare>());
    EXPECT_EQ(11u, count<vxk::dtype::PhysicalDrive>());
    // The next pool is numbered above those of before the clear.
    fwk::dtype::OID next = controller->getNewPoolOid();
    EXPECT_EQ(highest + 1, vxk::dtype::pools::poolNumberOf(computl::Util::makeOidBuf(next)));
    // No transaction is left open: this thread can start one.
    fwk::dvapi::UpdateTransaction transaction;
    transaction.end();
}

// The clear kills the controller's running jobs, and each killed job takes the time of its state
// change under its own class's id: the consistency check and the copyback keep it at 13, where
// id 11 belongs to their method record, and the background initialisation at 7.
TEST_F(ConfigOpsSimTest, DeletingAllVolumesStampsEachKilledJobUnderItsOwnStateChangeId) {
    namespace job = vxk::dtype::jobattr;
    struct Row {
        char const* name;
        vxk::dtype::StorageJobComponent* job;
        int stateChangeId;
        int keptId;             // an id of the method record the stamp must leave alone
        char const* keptText;   // null: the class has no method record
    };
    auto* check = new vxk::dtype::CheckConsistencyJobComponent(textOid("clear-cc"), 7001, 0, controller, "pool-0");
    auto* copyback = new vxk::dtype::CopybackJobComponent(textOid("clear-cb"), 7002, 8, 9, controller);
    auto* background = new vxk::dtype::BackgroundInitializationJobComponent(textOid("clear-bgi"), 7003, 1, controller);
    Row const rows[] = {
        {"consistency check", check, job::cc::LAST_STATE_CHANGE, job::cc::METHOD_NAME, "StartConsistencyCheck"},
        {"copyback", copyback, job::copyback::LAST_STATE_CHANGE, job::copyback::RETURN_CODE, "0"},
        {"background initialisation", background, job::bgi::LAST_STATE_CHANGE, job::NO_KEY, nullptr},
    };
    {
        fwk::dvapi::UpdateTransaction transaction;
        for (Row const& row : rows) {
            // 0: no state change seen yet, so that the clear's stamp shows.
            row.job->addAttribute(row.stateChangeId, new fwk::dtype::IntegralValue(0LL));
            if (row.keptText != nullptr)
                row.job->addAttribute(row.keptId, computl::Util::makeStringValue(row.keptText));
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), row.job);
        }
        transaction.end();
    }
    facade.clock = 86400;
    ASSERT_EQ(0u, controller->deleteAllVolumes());

    fwk::rep::RepositoryReadLock lock;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vxk::dtype::StorageJobComponent::STATE_KILLED, row.job->getValueAttributeInt(job::JOB_STATE));
        EXPECT_EQ(86400, row.job->getValueAttributeInt(row.stateChangeId));
        if (row.keptText != nullptr) {
            EXPECT_EQ(row.keptText, row.job->getValueAttributeStr(row.keptId));
        }
    }
    // Id 11 is no attribute of the background initialisation: the stamp adds none there.
    EXPECT_EQ(nullptr, background->getValueAttributePermissive(job::LAST_STATE_CHANGE));
}

// ---- volume settings ----

TEST_F(ConfigOpsSimTest, VolumePropertiesReachTheCardAndTheRepository) {
    constexpr uint32_t LD_PROP_SET = 0x03040000;
    auto volumeName = [&](int target) {
        _QV_LD_INFO info;
        _VK_LIB_CMD_PARAM_T p = cardlibtest::packet(3, 0, 0, &info, sizeof info);
        p.devRef.ld.ldTargetId = static_cast<uint8_t>(target);
        EXPECT_EQ(0u, ProcessLibCommand(&p));
        return std::string(info.ldConfig.properties.name, strnlen(info.ldConfig.properties.name, 16));
    };
    InternalController::StorageVolumeDescriptor request{};
    request.readPolicy = 1;
    request.writePolicy = 1;
    request.ioPolicy = 4;
    EXPECT_EQ(4110u, controller->setVirtualDiskProperties(0, request));
    EXPECT_EQ(0u, sendCount(LD_PROP_SET));
    request.ioPolicy = 3;
    request.volName = "sixteen-chars-xx";
    EXPECT_EQ(4103u, controller->setVirtualDiskProperties(0, request));
    EXPECT_EQ(0u, sendCount(LD_PROP_SET));

    request.volName = "fifteen-chars-x";
    ASSERT_EQ(0u, controller->setVirtualDiskProperties(0, request));
    EXPECT_EQ("fifteen-chars-x", volumeName(0));
    {
        fwk::rep::RepositoryReadLock lock;
        for (VirtualDisk* vd : objects<VirtualDisk>()) {
            if (vd->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID) == 0) {
                EXPECT_EQ("fifteen-chars-x", vd->getValueAttributeStr(VirtualDisk::KEY_NAME));
            }
        }
    }
    request.volName.clear();  // an empty name keeps the volume's
    ASSERT_EQ(0u, controller->setVirtualDiskProperties(0, request));
    EXPECT_EQ("fifteen-chars-x", volumeName(0));

    uint32_t const reads = sendCount(0x03020000);
    EXPECT_EQ(4103u, controller->modifyVolumeName(1, "sixteen-chars-xx"));
    EXPECT_EQ(reads, sendCount(0x03020000));
    ASSERT_EQ(0u, controller->modifyVolumeName(1, "renamed"));
    EXPECT_EQ("renamed", volumeName(1));
    // The rename is in the repository when it answers (no event has been handled here): a read
    // right after it finds the new name.
    {
        fwk::rep::RepositoryReadLock lock;
        int found = 0;
        for (VirtualDisk* vd : objects<VirtualDisk>()) {
            if (vd->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID) == 1) {
                EXPECT_EQ("renamed", vd->getValueAttributeStr(VirtualDisk::KEY_NAME));
                ++found;
            }
        }
        EXPECT_EQ(1, found);
    }
    EXPECT_EQ(4098u, controller->modifyVolumeName(77, "none"));
}

TEST_F(ConfigOpsSimTest, VolumeDefaultsComeFromTheManufacturingRecord) {
    InternalController::StorageVolumeDescriptor request{};
    request.useStripeSizeFromPool = true;
    request.bgi = false;
    request.volName = "kept";
    // The simulated card has no manufacturing defaults: the read fails.
    EXPECT_EQ(4113u, controller->getVolumeDescriptorDefaults(request));
    EXPECT_FALSE(request.bgi);

    // A facade that reads them: the request takes bytes 10, 12, 13 and 15.
    struct DefaultsFacade : SimLineFacade {
        uint32_t getMFCDefaultsFunc(uint32_t, _QV_MFC_DEFAULTS& defaults) override {
            std::memset(&defaults, 0, sizeof defaults);
            defaults.stripeSize = 7;
            defaults.writePolicy = 1;
            defaults.readPolicy = 2;
            defaults.ioPolicy = 3;
            return 0;
        }
    } defaultsFacade;
    vxk::adap::VexkitAdapter::registerFacade(0, &defaultsFacade);
    uint32_t const status = controller->getVolumeDescriptorDefaults(request);
    vxk::adap::VexkitAdapter::registerFacade(0, &facade);
    ASSERT_EQ(0u, status);
    EXPECT_EQ(7u, request.stripeSize);
    EXPECT_EQ(1u, request.writePolicy);
    EXPECT_EQ(2u, request.readPolicy);
    EXPECT_EQ(3u, request.ioPolicy);
    EXPECT_EQ(0u, request.diskCachePolicy);
    EXPECT_EQ(0u, request.accessPolicy);
    EXPECT_TRUE(request.bgi);
    EXPECT_FALSE(request.useStripeSizeFromPool);
    EXPECT_EQ("kept", request.volName);
}

TEST_F(ConfigOpsSimTest, FamilyVolumeOperationsRefuseInTheirBaseForm) {
    std::string jobId = "unchanged";
    auto expectRefusal = [&](char const* name, auto&& call) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "no refusal";
        } catch (env::QelaException& e) {
            EXPECT_EQ(2, e.getErrorCode());
        }
        EXPECT_EQ("unchanged", jobId);
    };
    InternalController& base = *controller;
    expectRefusal("reconstruction", [&] {
        base.InternalController::startVolumeReconstruction(0, InternalController::RECONSTRUCTION_DEFAULT,
                                                           InternalController::RAID_5, {}, jobId);
    });
    expectRefusal("expansion", [&] {
        base.InternalController::startVolumeExpansion(0, InternalController::RECONSTRUCTION_DEFAULT,
                                                      InternalController::RAID_5, {}, jobId, 0);
    });
    expectRefusal("initialization",
                  [&] { base.InternalController::startVolumeInitialization(0, InternalController::INIT_FULL, jobId); });
    expectRefusal("protection information", [&] { base.InternalController::disableVolumePIState(0); });
    std::string log = "unchanged";
    EXPECT_EQ(4106u, base.InternalController::getTTYLog(log));
    EXPECT_EQ("unchanged", log);
    EXPECT_EQ(4106u, base.InternalController::clearTTYLog());
    EXPECT_EQ(4106u, base.InternalController::clearPinnedCache(0, 0));
}

// ---- configuration log ----

// Spanned and unspanned volumes of each level the configuration log names.
class ConfigLogSimTest : public ConfigOpsSimTest {
protected:
    char const* topology() const override {
        return R"({"controllers": [{
          "drives": [{"deviceId": 0}, {"deviceId": 1}, {"deviceId": 2}, {"deviceId": 3}, {"deviceId": 4},
                     {"deviceId": 5}, {"deviceId": 6}, {"deviceId": 7}, {"deviceId": 8}, {"deviceId": 9},
                     {"deviceId": 10}, {"deviceId": 11}, {"deviceId": 12}],
          "arrays": [{"ref": 0, "drives": [0, 1]}, {"ref": 1, "drives": [2, 3]}, {"ref": 2, "drives": [4, 5, 6, 7]},
                     {"ref": 3, "drives": [8, 9, 10]}, {"ref": 4, "drives": [11]}, {"ref": 5, "drives": [12]}],
          "logicalDrives": [{"targetId": 0, "raidLevel": 1, "arrays": [0, 1], "sizeGiB": 10},
                            {"targetId": 1, "raidLevel": 6, "arrays": [2], "sizeGiB": 10},
                            {"targetId": 2, "raidLevel": 5, "arrays": [3], "sizeGiB": 10},
                            {"targetId": 3, "raidLevel": 0, "arrays": [4, 5], "sizeGiB": 10}]
        }]})";
    }
};

TEST_F(ConfigLogSimTest, LevelsStatesAndSizesOfTheVolumes) {
    struct Case {
        uint16_t targetId;
        char const* level;
    } const cases[] = {{0, "10"}, {1, "6"}, {2, "5"}, {3, "0"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.level);
        InternalController::_FW_CONFIGLOG_LD_DATA data;
        std::memset(&data, 0, sizeof data);
        ASSERT_EQ(0u, controller->getConfigLogLdData(c.targetId, data));
        EXPECT_STREQ(c.level, data.raidLevel);
        EXPECT_STREQ("OPTIMAL", data.state);
        EXPECT_EQ(10u * 1024, data.sizeMB);  // 512-byte blocks
        _QV_LD_INFO info{};
        ASSERT_EQ(0u, facade.getVirtualDiskInfo(0, static_cast<uint8_t>(c.targetId), info));
        EXPECT_EQ(512u << info.ldConfig.stripeSize, data.stripeSize);
        ASSERT_EQ(3, data.cachePolicyCount);
    }
    // A failed read leaves the record as it was.
    sim().injectStatus(0, 0x03020000, 0x0C, 1);
    InternalController::_FW_CONFIGLOG_LD_DATA kept;
    std::memset(&kept, 0x5A, sizeof kept);
    EXPECT_EQ(0x0Cu, controller->getConfigLogLdData(1, kept));
    EXPECT_EQ(0x5A, static_cast<uint8_t>(kept.raidLevel[0]));
    EXPECT_EQ(0x5A, static_cast<uint8_t>(kept.state[0]));
}

TEST_F(ConfigLogSimTest, DeletingASpannedVolumeRemovesEachOfItsArraysAndTheRestKeepTheCardsNumbers) {
    std::vector<std::pair<std::string, long long>> const before = arrays();
    ASSERT_EQ(6u, before.size());
    std::string const poolOid = poolOidOfArray(0);
    ASSERT_EQ(0u, controller->deleteVolume(0));  // over arrays 0 and 1
    EXPECT_EQ(3u, ldCountOnCard());
    // The card keeps the other arrays, in the same order, with their numbers.
    _QV_CONFIG_DATA* config = nullptr;
    ASSERT_EQ(0u, facade.getConfigurationData(0, config, true, 0));
    std::unique_ptr<uint8_t[]> owner(reinterpret_cast<uint8_t*>(config));
    ASSERT_EQ(4u, config->arrayCount);
    uint16_t const firstDrives[] = {4, 8, 11, 12};
    auto const* records = reinterpret_cast<_QV_ARRAY const*>(reinterpret_cast<uint8_t const*>(config) + sizeof *config);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(firstDrives[i], records[i].drives[0].deviceId);
    // The repository's arrays keep the numbers the card gives them.
    std::vector<std::pair<std::string, long long>> const after = arrays();
    ASSERT_EQ(4u, after.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(before[i + 2].first, after[i].first);
        EXPECT_EQ(static_cast<long long>(records[i].arrayRef), after[i].second);
        EXPECT_EQ(static_cast<long long>(i + 2), after[i].second);
    }
    InternalController::PoolDescriptor read{};
    ASSERT_EQ(0u, controller->getStoragePool(poolOid, read));
    EXPECT_TRUE(read.arrays.empty());
    EXPECT_EQ(4u, read.drives.size());  // the pool keeps its drives
}

// A volume over arrays 0 and 1 of arrays 0 to 5 deleted where the controller closes the gap, and
// where its configuration cannot be read afterwards: arrays 2 to 5 become 0 to 3 (each deleted
// array's number read after the renumbering the one before it made), and the RAID 0 volume over
// arrays 4 and 5 names them 2 and 3.
TEST_F(ConfigLogSimTest, DeletingASpannedVolumeLeavesNoGapWhereTheControllerClosesItOrCannotBeRead) {
    struct Row {
        char const* name;
        bool closesGaps;
        std::vector<long long> cardNumbers;
    };
    Row const rows[] = {
        {"a controller that closes the gap", true, {0, 1, 2, 3}},
        {"a configuration that cannot be read", false, {2, 3, 4, 5}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        ASSERT_NO_FATAL_FAILURE(closeArrayGaps(row.closesGaps));
        std::vector<std::pair<std::string, long long>> const before = arrays();
        ASSERT_EQ(6u, before.size());
        std::string const poolOid = poolOidOfArray(0);
        if (!row.closesGaps)
            sim().injectStatus(0, QV_DCMD_CFG_READ, 3, -1);
        uint32_t const status = controller->deleteVolume(0);
        sim().clearFaults();
        ASSERT_EQ(0u, status);
        EXPECT_EQ(row.cardNumbers, cardArrayNumbers());
        std::vector<std::pair<std::string, long long>> const after = arrays();
        ASSERT_EQ(4u, after.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(before[i + 2].first, after[i].first) << i;
            EXPECT_EQ(static_cast<long long>(i), after[i].second) << i;
        }
        expectVolumesAndPoolsNameTheStoredArrays(poolOid);
    }
}

// ---- sizes, partitions, reconciliation ----

TEST_F(ConfigOpsSimTest, RefreshedPoolTakesItsLevelFromTheVolume) {
    // Volume 0 is a RAID 1 over array 0 of two drives; copies of it with other primary levels,
    // span depths and cache flags refresh array 0 and the pool with the level those give.
    struct Case {
        char const* name;
        long long primary, spanDepth, sscd, sscdec;
        char const* level;  // nullptr: no pool in the list
    } const cases[] = {
        {"raid 0", 0, 1, 0, 0, "0"},
        {"raid 1 of two drives", 1, 1, 0, 0, "1"},
        {"raid 1 spanned", 1, 2, 0, 0, "10"},
        {"raid 5", 5, 1, 0, 0, "5"},
        {"raid 5 spanned", 5, 2, 0, 0, "50"},
        {"raid 6 spanned", 6, 2, 0, 0, "60"},
        {"cache volume on both caches", 17, 1, 1, 1, "207"},
        {"cache volume on one", 17, 1, 0, 1, "1"},
        {"cache volume spanned", 17, 2, 1, 0, "10"},
        {"level the pool cannot show", 3, 1, 0, 0, nullptr},
    };
    std::unique_ptr<fwk::dtype::RepositoryObject> stored;
    {
        fwk::rep::RepositoryReadLock lock;
        for (VirtualDisk* vd : objects<VirtualDisk>())
            if (vd->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID) == 0) stored.reset(vd->deepCopy(false));
    }
    ASSERT_NE(nullptr, stored);
    std::string const poolOid = poolOidOfArray(0);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<fwk::dtype::RepositoryObject> copy(
            dynamic_cast<fwk::dtype::Component&>(*stored).deepCopy(false));
        auto* vd = dynamic_cast<VirtualDisk*>(copy.get());
        ASSERT_NE(nullptr, vd);
        vd->addAttribute(VirtualDisk::KEY_PRL, new fwk::dtype::IntegralValue(c.primary));
        vd->addAttribute(VirtualDisk::KEY_SPAN_DEPTH, new fwk::dtype::IntegralValue(c.spanDepth));
        vd->addAttribute(VirtualDisk::KEY_IS_SSCD, new fwk::dtype::IntegralValue(c.sscd));
        vd->addAttribute(VirtualDisk::KEY_IS_SSCDEC, new fwk::dtype::IntegralValue(c.sscdec));
        vxk::dtype::ctrl::OwnedObjects refreshed(controller->refreshArrays(vd));
        ASSERT_NE(nullptr, refreshed);
        size_t arrays = 0;
        Pool* pool = nullptr;
        for (fwk::dtype::RepositoryObject* object : *refreshed) {
            if (dynamic_cast<Array*>(object) != nullptr) ++arrays;
            if (auto* p = dynamic_cast<Pool*>(object)) pool = p;
        }
        EXPECT_EQ(1u, arrays);
        if (c.level == nullptr) {
            EXPECT_EQ(nullptr, pool);
            continue;
        }
        ASSERT_NE(nullptr, pool);
        EXPECT_EQ(poolOid, computl::Util::makeOidBuf(pool->getOID()));
        EXPECT_EQ(c.level, intOf(*pool, Pool::KEY_RAID_LEVEL));
        EXPECT_EQ(2, pool->getCollectionAttribute(Pool::KEY_DRIVES)->numElements());
    }
}

TEST_F(ConfigOpsSimTest, PossibleVolumeSizes) {
    // Asked under a read lock, as the providers that ask hold one.
    auto possibleSizes = [this](std::string const& poolOid, std::vector<uint64_t>& sizes) {
        fwk::rep::RepositoryReadLock lock;
        return controller->getPossibleVolumeSizes(poolOid, sizes);
    };
    std::vector<uint64_t> sizes{123};
    EXPECT_EQ(4101u, possibleSizes("no such pool", sizes));
    EXPECT_EQ(std::vector<uint64_t>{123}, sizes);

    // A configured pool: the free extents of its first array.
    sizes.clear();
    ASSERT_EQ(0u, possibleSizes(poolOidOfArray(0), sizes));
    std::vector<uint64_t> expected;
    {
        fwk::rep::RepositoryReadLock lock;
        for (Array* array : objects<Array>())
            if (array->getValueAttributeInt(Array::KEY_ARRAY_REF) == 0) {
                auto* rows = dynamic_cast<fwk::dtype::CollectionAttribute*>(array->getAttribute(Array::KEY_FREE_INFO));
                ASSERT_NE(nullptr, rows);
                fwk::dtype::CollectionIterator it = rows->iterator();
                while (it.hasNext()) expected.push_back(static_cast<uint64_t>(it.nextTuple()->getIntValue(16)));
            }
    }
    EXPECT_EQ(expected, sizes);

    // An unconfigured pool: the smallest drive times the number of drives.
    InternalController::PoolDescriptor request{};
    request.raidLevel = InternalController::RAID_0;
    request.stripeSize = 7;
    request.spanDepth = 1;
    request.drives = {descriptorOf(8), descriptorOf(10)};
    std::string poolOid;
    ASSERT_EQ(0u, controller->createStoragePool(request, poolOid));
    long long smallest = -1;
    {
        fwk::rep::RepositoryReadLock lock;
        for (auto* drive : objects<vxk::dtype::PhysicalDrive>()) {
            long long const id = drive->getValueAttributeInt(0);
            long long const size = drive->getValueAttributeInt(30);
            if ((id == 8 || id == 10) && (smallest < 0 || size < smallest)) smallest = size;
        }
    }
    ASSERT_GT(smallest, 0);
    sizes.clear();
    ASSERT_EQ(0u, possibleSizes(poolOid, sizes));
    EXPECT_EQ(std::vector<uint64_t>{static_cast<uint64_t>(smallest) * 2}, sizes);
}

TEST_F(ConfigOpsSimTest, VolumeWithoutOsDeviceHasNoPartitionTable) {
    std::unique_ptr<InternalController::_DiskPartitionInfo> volume(controller->getVirtualDiskPartitionInfo(0));
    EXPECT_EQ(nullptr, volume);
    std::unique_ptr<InternalController::_DiskPartitionInfo> drive(controller->getPhysicalDiskPartitionInfo(8));
    EXPECT_EQ(nullptr, drive);
    std::unique_ptr<InternalController::_DiskPartitionInfo> missing(controller->getVirtualDiskPartitionInfo(77));
    EXPECT_EQ(nullptr, missing);
}

TEST_F(ConfigOpsSimTest, ReconciliationAddsWhatTheRepositoryLacks) {
    // The repository loses a volume and an array (as if the configuration changed behind it).
    {
        fwk::dvapi::UpdateTransaction transaction;
        for (VirtualDisk* vd : objects<VirtualDisk>())
            if (vd->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID) == 2)
                fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), new VirtualDisk(vd->getOID(), controller));
        for (Array* array : objects<Array>())
            if (array->getValueAttributeInt(Array::KEY_ARRAY_REF) == 2)
                fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), new Array(array->getOID(), controller));
        transaction.end();
    }
    ASSERT_EQ(2u, count<VirtualDisk>());
    ASSERT_EQ(2u, arrays().size());
    _QV_CONFIG_DATA* config = nullptr;
    ASSERT_EQ(0u, facade.getConfigurationData(0, config, true, 0));
    std::unique_ptr<uint8_t[]> owner(reinterpret_cast<uint8_t*>(config));
    uint32_t const driveReads = sendCount(0x02020000);
    controller->compareAndUpdateRepository(config);
    EXPECT_EQ(3u, count<VirtualDisk>());
    EXPECT_EQ(3u, arrays().size());
    EXPECT_GE(sendCount(0x02020000), driveReads + 11);  // every drive is read again

    // A configuration the repository already holds adds nothing.
    controller->compareAndUpdateRepository(config);
    EXPECT_EQ(3u, count<VirtualDisk>());
    EXPECT_EQ(3u, arrays().size());
}

TEST_F(ConfigOpsSimTest, ReconciliationRemovesNothingTheConfigurationLacks) {
    // The card loses its whole configuration behind the repository's back: the reconciliation
    // only adds, so volumes, arrays and pools stay, and the drives are read again.
    ASSERT_EQ(0u, facade.clearConfiguration(0));
    size_t const pools = count<Pool>();
    _QV_CONFIG_DATA* config = nullptr;
    ASSERT_EQ(0u, facade.getConfigurationData(0, config, true, 0));
    std::unique_ptr<uint8_t[]> owner(reinterpret_cast<uint8_t*>(config));
    ASSERT_EQ(0u, config->arrayCount);
    ASSERT_EQ(0u, config->ldCount);
    uint32_t const driveReads = sendCount(0x02020000);
    controller->compareAndUpdateRepository(config);
    EXPECT_EQ(3u, count<VirtualDisk>());
    EXPECT_EQ(3u, arrays().size());
    EXPECT_EQ(pools, count<Pool>());
    EXPECT_GE(sendCount(0x02020000), driveReads + 11);
    // The drives show what the card now says: the array members are unconfigured.
    fwk::rep::RepositoryReadLock lock;
    int seen = 0;
    for (vxk::dtype::PhysicalDrive* drive : objects<vxk::dtype::PhysicalDrive>()) {
        if (drive->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_DEVICE_ID) != 0) continue;
        ++seen;
        EXPECT_EQ(std::to_string(QV_PD_STATE_UNCONFIGURED_GOOD),
                  intOf(*drive, vxk::dtype::PhysicalDrive::KEY_FW_STATE));
    }
    EXPECT_EQ(1, seen);
}

}  // namespace
}  // namespace vxktest
