// A volume creation that comes at once after the card changed its configuration while the event
// thread has not handled the report yet (a tool beside the provider deleted a volume; a client
// cleared the configuration or made a pool's first volume a moment ago) answers as a provider
// started over the same card and repository answers it: its checks (the pool's remaining space,
// the free extent the volume fits in, the volumes a pool may hold) and the kind of volume it makes
// read the pool as the card holds it. And a change that ends jobs reads the controller's clock
// before its transaction opens, so that a stalled read holds no other client's commit.
//
// Each shape runs twice from the same start (the built-in card, the controllers' clocks held
// still): once on the running provider with its event thread held from the first call of the
// step to the last, once with the provider started again over the card and the repository right
// before the step's last call. The answers and then the pools and volumes listed must agree.
//
// The built-in card: controller 0 (500605B000000000) holds array 0 (drives 0-3, RAID 5, 900 GiB
// usable) with volume 0 (400 GiB) and then volume 1 (200 GiB), array 1 with volume 2, SSDs 8 and 9
// and unconfigured drives 10 and 11; controller 1 (500605B000010000) four unconfigured 500 GiB
// drives 0-3.

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "cardlib/records/Opcodes.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/Eventually.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ctrltest::prop;

constexpr uint32_t CLOCK = 0x30000000;  // both controllers' clocks, held still
constexpr long long GIB = 1073741824LL;
constexpr int HOLD_WAIT_MS = 60000;  // a hang guard only

std::string sas(uint32_t ctrlId) { return ctrlId == 0 ? "500605B000000000" : "500605B000010000"; }

std::string serviceOf(uint32_t ctrlId) {
    return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
           sas(ctrlId) + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
           sas(ctrlId) + "\"";
}

std::string volumePath(uint32_t ctrlId, int targetId) {
    return "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + sas(ctrlId) + "_" +
           std::to_string(targetId) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas(ctrlId) + "\"";
}

// The text after "out <name> = " among a method's answer items; "" when there is none.
std::string outOf(const std::vector<std::string>& items, const std::string& name) {
    std::string const head = "out " + name + " = ";
    for (std::string const& item : items)
        if (item.compare(0, head.size(), head) == 0)
            return item.substr(head.size());
    return "";
}

template <class Fn>
Fn simSymbol(const char* name) {
    void* handle = dlopen(QVK_DROVLIB_PATH, RTLD_NOW | RTLD_NOLOAD);
    void* symbol = handle == nullptr ? nullptr : dlsym(handle, name);
    if (symbol == nullptr)
        throw std::runtime_error(std::string("the simulated card lacks ") + name);
    return reinterpret_cast<Fn>(symbol);
}

// A tool beside the provider makes a volume over the whole of `drives` (a new array): its target
// id, or -1 when the card refuses.
int toolMakesVolume(uint32_t ctrlId, uint8_t raidLevel, std::vector<uint16_t> const& drives) {
    static auto const make = simSymbol<int (*)(uint32_t, uint8_t, const uint16_t*, uint32_t)>("DrovSimCreateVolume");
    return make(ctrlId, raidLevel, drives.data(), static_cast<uint32_t>(drives.size()));
}

class CreationAfterTheCardTest : public ctrltest::ControllerProviderTest {
protected:
    void SetUp() override {
        ControllerProviderTest::SetUp();
        holdClocks();
    }

public:
    // Both controllers' clocks held still, and the events they logged so far noted.
    void holdClocks() {
        ctrltest::setFirmwareTime(0, CLOCK);
        ctrltest::setFirmwareTime(1, CLOCK);
        m_LoggedAtStart = {newestLogged(0), newestLogged(1)};
    }
    // A provider started afresh over a card reset to its built-in topology.
    void startAfresh() {
        stopHost();
        m_Sandbox.reset();
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        startHost();
        holdClocks();
    }
    // The provider stopped and started again over the card and the repository as they are;
    // `meanwhile`, when given, acts on the card while no provider runs.
    void restart(std::function<void(CreationAfterTheCardTest&)> const& meanwhile = {}) {
        m_Host->cleanupAll(true);
        if (meanwhile)
            meanwhile(*this);
        ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
        m_LoggedAtStart = {newestLogged(0), newestLogged(1)};
    }
    // The provider stopped, its repository files removed, and started over the card alone, as on
    // a host where it never ran.
    void startOverTheCardAlone() {
        m_Host->cleanupAll(true);
        std::string const file = m_Sandbox->repositoryFile();
        std::remove(file.c_str());
        std::remove((file + ".journal").c_str());
        ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
        m_LoggedAtStart = {newestLogged(0), newestLogged(1)};
    }
    // The newest event the controller logged.
    static uint32_t newestLogged(uint32_t ctrlId) {
        vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(ctrlId);
        _QV_EVT_LOG_INFO info{};
        return facade != nullptr && facade->getEventSequenceInfo(ctrlId, info) == 0 ? info.newestSeqNum : 0;
    }
    // What the controllers logged since the provider's start is handled (a handler that has
    // handled nothing since its start cannot tell, and nothing is waited for then).
    void settle() {
        for (uint32_t ctrlId : {0u, 1u}) {
            if (newestLogged(ctrlId) != m_LoggedAtStart[ctrlId]) {
                ASSERT_TRUE(adaptertest::settleControllerEvents(ctrlId)) << "controller " << ctrlId;
            }
        }
    }

    // The path of a pool of controller `ctrlId` (the first listed), or of the one whose
    // InstanceID ends in ":Pool:<number>"; "" when there is none.
    std::string pool(uint32_t ctrlId, int number = -1) {
        std::string const tail = number < 0 ? std::string(":Pool:") : ":Pool:" + std::to_string(number) + "\"";
        for (std::string const& item : names("QVK_StoragePool").items)
            if (ctrltest::contains(item, sas(ctrlId) + "_") && ctrltest::contains(item, tail))
                return item;
        return "";
    }
    std::string clear(uint32_t ctrlId) { return "return " + invoke(serviceOf(ctrlId), "ClearConfiguration", {}); }
    // A creation's answer as the client reads it: the return value, the volume, its size and the
    // class of its job (a job's number depends on what came before); the job is kept in m_LastJob.
    std::string creationAnswer(const std::string& answer, const std::vector<std::string>& out) {
        std::string const job = outOf(out, "Job");
        m_LastJob = job.empty() ? job : job.substr(job.find("QVK_"));
        return "return " + answer + " element " + outOf(out, "TheElement") + " size " + outOf(out, "Size") + " job " +
               job.substr(0, job.find('.'));
    }
    // A volume of `bytes` in `poolPath`.
    std::string createVolume(uint32_t ctrlId, const std::string& poolPath, long long bytes) {
        if (poolPath.empty())
            return "no pool";
        std::vector<std::string> out;
        std::string const answer = invoke(serviceOf(ctrlId), "CreateOrModifyElementFromStoragePool",
                                          {"InPool:ref=" + poolPath, "ElementType:uint16=2",
                                           "Size:uint64=" + std::to_string(bytes)},
                                          &out);
        return creationAnswer(answer, out);
    }
    // Asks for a RAID 0 pool over the drive `deviceId` of controller `ctrlId` (a slot of enclosure
    // 252 on controller 0): the method's return value, and the new pool's path in *poolPath (empty:
    // none was made).
    std::string requestPool(uint16_t deviceId, uint32_t ctrlId, std::string* poolPath) {
        std::vector<std::string> out;
        std::string const drive = (ctrlId == 0 ? "252_" : "65535_") + std::to_string(deviceId);
        std::string const answer =
            invoke(serviceOf(ctrlId), "CreateOrModifyStoragePool",
                   {"Goal:ref=root/qvk:QVK_PottedStorageSetting.InstanceID=\"" + sas(ctrlId) +
                        "_RAID 0 Default Storage Setting\"",
                    "ElementName=own", "InExtents:ref[]=root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\","
                                       "DeviceID=\"" + drive +
                        "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas(ctrlId) + "\""},
                   &out);
        *poolPath = outOf(out, "Pool");
        return answer;
    }
    // A RAID 0 pool of controller 0 over its drive `deviceId` (slot of enclosure 252), kept as
    // the pool of the volumes made next (m_Own): "pool", or "no pool" with a failed expectation.
    std::string createPool(uint16_t deviceId, uint32_t ctrlId = 0) {
        std::string path;
        EXPECT_EQ("0", requestPool(deviceId, ctrlId, &path));
        std::string::size_type const at = path.find("QVK_");
        m_Own = at == std::string::npos ? path : "root/qvk:" + path.substr(at);
        return m_Own.empty() ? "no pool" : "pool";
    }
    std::string createVolumeInOwn(long long bytes) { return createVolume(0, m_Own, bytes); }
    // A volume of `bytes` in the free extent `index` of `poolPath` (CreateOrModifyElementFromElements).
    std::string createVolumeInExtent(uint32_t ctrlId, const std::string& poolPath, int index, long long bytes) {
        std::string const head = "_Storage Pool_";
        std::string::size_type const at = poolPath.find(head);
        if (at == std::string::npos)
            return "no pool";
        std::string const poolOid = poolPath.substr(at + head.size(), poolPath.rfind('"') - at - head.size());
        std::vector<std::string> out;
        std::string const answer = invoke(
            serviceOf(ctrlId), "CreateOrModifyElementFromElements",
            {"InElements:ref[]=root/qvk:QVK_FreeExtent.DeviceID=\"StoragePool_" + poolOid + "_" + std::to_string(index) +
                 "\",SystemName=\"" + sas(ctrlId) + "\"",
             "ElementType:uint16=2", "Size:uint64=" + std::to_string(bytes)},
            &out);
        return creationAnswer(answer, out);
    }
    std::string deleteVolume(uint32_t ctrlId, int targetId) {
        return "return " + invoke(serviceOf(ctrlId), "ReturnToStoragePool", {"TheElement:ref=" + volumePath(ctrlId, targetId)});
    }
    std::string toolDeletes(uint32_t ctrlId, uint8_t targetId) {
        return "tool " + std::to_string(ctrltest::cardDeletesVolume(ctrlId, targetId));
    }
    // The card's configuration cleared by a tool beside the provider: the card's own command, sent
    // past the card library, which a request of the provider's may hold meanwhile.
    std::string toolClears(uint32_t ctrlId) {
        static auto const clear = simSymbol<int (*)(uint32_t)>("DrovSimClearConfiguration");
        return "tool " + std::to_string(clear(ctrlId));
    }

    // Controller 1 with two of the tool's volumes, each on an array and a pool of its own (over
    // drive 2, target 0; over drives 3 and 1, target 1), the second deleted by the tool: the path
    // of the pool the card emptied (Pool:1), or "" with a failed expectation.
    std::string poolTheCardEmptied() {
        EXPECT_EQ(0, toolMakesVolume(1, 0, {2}));
        EXPECT_EQ(1, toolMakesVolume(1, 0, {3, 1}));
        settle();
        std::string const emptied = pool(1, 1);
        EXPECT_FALSE(emptied.empty());
        EXPECT_EQ("tool 0", toolDeletes(1, 1));
        settle();
        return emptied;
    }

    // The paths of the pools of controller `ctrlId`, sorted.
    std::vector<std::string> poolsOf(uint32_t ctrlId) {
        std::vector<std::string> paths;
        for (std::string const& item : names("QVK_StoragePool").items)
            if (ctrltest::contains(item, sas(ctrlId) + "_"))
                paths.push_back(item);
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // Controller `ctrlId`'s drive `drive` ("<enclosure>_<slot>") made a global spare by a client:
    // the method's return value.
    std::string assignSpare(uint32_t ctrlId, const std::string& drive) {
        return invoke("root/qvk:QVK_SpareConfigurationService.CreationClassName=\"QVK_SpareConfigurationService\","
                      "Name=\"Spare Configuration Service\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
                          sas(ctrlId) + "\"",
                      "AssignSpares",
                      {"InExtents:ref[]=root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"" + drive +
                       "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas(ctrlId) + "\""});
    }
    // The drives the repository holds as spares of controller `ctrlId`, sorted.
    static std::vector<long long> storedSpares(uint32_t ctrlId) {
        std::vector<long long> drives;
        fwk::rep::RepositoryReadLock hold;
        fwk::rep::Repository::StoredValuesOnly values;
        std::unique_ptr<fwk::rep::RepositoryObjectList> spares(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Spare)));
        for (fwk::dtype::RepositoryObject* spare : *spares) {
            auto* controller = dynamic_cast<vxk::dtype::InternalController*>(spare->getTopLevelSystem());
            if (controller != nullptr && controller->getControllerId() == ctrlId)
                drives.push_back(spare->getValueAttributeInt(vxk::dtype::Spare::KEY_DEVICE_ID));
        }
        std::sort(drives.begin(), drives.end());
        return drives;
    }
    std::string deletePool(uint32_t ctrlId, const std::string& poolPath) {
        return "return " + invoke(serviceOf(ctrlId), "DeleteStoragePool", {"Pool:ref=" + poolPath});
    }

    // The pools and volumes a client lists, as sets: an enumeration's order is not part of it.
    std::vector<std::string> listing() {
        std::vector<std::string> all;
        for (const char* className : {"QVK_StoragePool", "QVK_StorageVolume"}) {
            cimhost::Answer const a = instances(className);
            EXPECT_EQ(0, a.rc) << a.message;
            all.insert(all.end(), a.items.begin(), a.items.end());
        }
        std::sort(all.begin(), all.end());
        return all;
    }

    // The paths that head the instance texts of `items`, sorted.
    static std::vector<std::string> pathsOf(const std::vector<std::string>& items) {
        std::vector<std::string> paths;
        for (std::string const& item : items)
            paths.push_back(ctrltest::pathOf(item));
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // The items of sorted `a` that sorted `b` lacks.
    static std::vector<std::string> onlyIn(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        std::vector<std::string> missing;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
        return missing;
    }

    // A step of calls and card actions back to back, each answering a text.
    using Call = std::function<std::string(CreationAfterTheCardTest&)>;
    struct Shape {
        const char* name;
        std::function<void(CreationAfterTheCardTest&)> before;  // made, its events handled
        std::vector<Call> step;
    };
    // Runs `shape` on the running provider, its event thread held through the step, and again
    // from the same start with the provider started anew before the step's last call; both
    // answer alike and list the same pools and volumes. The running provider's answers.
    std::vector<std::string> answersAsAfterAStart(const Shape& shape) {
        SCOPED_TRACE(shape.name);
        std::vector<std::string> running;
        std::vector<std::string> started;
        std::vector<std::string> runningListing;
        startAfresh();
        shape.before(*this);
        settle();
        {
            vxk::adap::AENHandler* events = vxk::adap::VexkitAdapter::getAENHandler();
            EXPECT_TRUE(events != nullptr && events->holdEvents(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
            for (Call const& call : shape.step)
                running.push_back(call(*this));
            if (events != nullptr)
                events->releaseEvents();
        }
        settle();
        runningListing = listing();

        startAfresh();
        shape.before(*this);
        settle();
        for (std::size_t i = 0; i + 1 < shape.step.size(); ++i)
            started.push_back(shape.step[i](*this));
        settle();
        restart();
        started.push_back(shape.step.back()(*this));
        settle();
        EXPECT_EQ(started, running);
        std::vector<std::string> const startedListing = listing();
        EXPECT_EQ(std::vector<std::string>(), onlyIn(startedListing, runningListing)) << "listed after a start only";
        EXPECT_EQ(std::vector<std::string>(), onlyIn(runningListing, startedListing)) << "listed by the running one only";
        return running;
    }

    std::string m_Own;      // the pool createPool made
    std::string m_LastJob;  // the job of the last volume createVolume made, its path in root/qvk
    std::vector<uint32_t> m_LoggedAtStart;  // of controllers 0 and 1, at the provider's start
};

// The card deletes a volume by itself and a client makes one at once in the same pool, with a
// size that needs the space the card freed: every check the creation makes before it sends
// anything reads the pool as the card holds it.
TEST_F(CreationAfterTheCardTest, ACreationRightAfterTheCardDeletesAVolumeChecksThePoolAsTheCardHoldsIt) {
    auto const pool0 = [](CreationAfterTheCardTest& t) { return t.pool(0, 0); };
    Shape const shapes[] = {
        // The remaining space: 300 GiB stored, 700 GiB once volume 0 went, in a 400 GiB hole.
        {"the pool's remaining space", [](CreationAfterTheCardTest&) {},
         {[](CreationAfterTheCardTest& t) { return t.toolDeletes(0, 0); },
          [=](CreationAfterTheCardTest& t) { return t.createVolume(0, pool0(t), 350 * GIB); }}},
        // The free extent that fits: holes of 400 and 200 GiB stored (600 GiB in all), one of
        // 600 once volume 1 went; volume 3 keeps the array on the card.
        {"the free extent the volume fits in",
         [=](CreationAfterTheCardTest& t) {
             EXPECT_TRUE(ctrltest::contains(t.createVolume(0, pool0(t), 100 * GIB), "return 4096"));
             t.settle();
             EXPECT_EQ("return 0", t.deleteVolume(0, 0));
         },
         {[](CreationAfterTheCardTest& t) { return t.toolDeletes(0, 1); },
          [=](CreationAfterTheCardTest& t) { return t.createVolume(0, pool0(t), 500 * GIB); }}},
        // A free extent the client names by its place among the pool's: stored, the first is the
        // 300 GiB after volume 1; once volume 0 went, the 400 GiB hole before it.
        {"the free extent the client names",
         [](CreationAfterTheCardTest&) {},
         {[](CreationAfterTheCardTest& t) { return t.toolDeletes(0, 0); },
          [=](CreationAfterTheCardTest& t) { return t.createVolumeInExtent(0, pool0(t), 0, 350 * GIB); }}},
        // The volumes an array holds (16): 16 stored, 15 once volume 5 went.
        {"the volumes the pool may hold",
         [=](CreationAfterTheCardTest& t) {
             for (int i = 0; i < 14; ++i)
                 EXPECT_TRUE(ctrltest::contains(t.createVolume(0, pool0(t), GIB), "return 4096")) << i;
             EXPECT_EQ("return 4", t.createVolume(0, pool0(t), GIB).substr(0, 8)) << "the pool is full";
         },
         {[](CreationAfterTheCardTest& t) { return t.toolDeletes(0, 5); },
          [=](CreationAfterTheCardTest& t) { return t.createVolume(0, pool0(t), GIB); }}},
    };
    for (Shape const& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<std::string> const answers = answersAsAfterAStart(shape);
        ASSERT_EQ(2u, answers.size());
        EXPECT_EQ("tool 0", answers[0]);
        EXPECT_TRUE(ctrltest::contains(answers[1], "return 4096 element")) << answers[1];
        EXPECT_TRUE(ctrltest::contains(answers[1], "job root/QVK:QVK_LdInitializationJob")) << answers[1];
    }
}

// The shapes of sequences that parted: a tool's volume, the whole of its array, deleted by the
// tool and a volume made at once in its pool (on a controller of its own, and over a drive that
// failed, after a clear; another of the tool's volumes keeps an array on the controller); a
// clear, then at once a RAID 0 pool over one SSD and two volumes in it (a pool's first volume
// tells its media: the second is a cache volume, answered 0); the tool's clear, then at once a
// pool over a drive it freed, or over one of a pool the card emptied before; and the same SSD
// pool without the clear.
TEST_F(CreationAfterTheCardTest, SequencesThatFollowedTheCardOnlyAfterAStartAnswerAsAfterAStart) {
    struct Row {
        Shape shape;
        std::vector<std::string> answers;  // prefixes of the answers a start gives
    };
    Row const rows[] = {
        {{"a tool's volume deleted on a controller of its own, then one made in its pool",
          [](CreationAfterTheCardTest&) {
              EXPECT_EQ(0, toolMakesVolume(1, 0, {2}));
              EXPECT_EQ(1, toolMakesVolume(1, 0, {3, 1}));
          },
          {[](CreationAfterTheCardTest& t) { return t.toolDeletes(1, 1); },
           [](CreationAfterTheCardTest& t) { return t.createVolume(1, t.pool(1, 1), 10 * GIB); }}},
         {"tool 0", "return 4096 element"}},
        {{"a tool's volume over a failed drive deleted after a clear, then one made in its pool",
          [](CreationAfterTheCardTest& t) {
              EXPECT_EQ("return 0", t.clear(0));
              t.settle();
              EXPECT_EQ(0, toolMakesVolume(0, 0, {10}));
              EXPECT_EQ(1, toolMakesVolume(0, 0, {3}));
              t.settle();
              EXPECT_EQ(0, adaptertest::SimCard::get().failDrive(0, 3));
          },
          {[](CreationAfterTheCardTest& t) { return t.toolDeletes(0, 1); },
           [](CreationAfterTheCardTest& t) { return t.createVolume(0, t.pool(0, 3), GIB); }}},
         {"tool 0", "return 4 "}},
        {{"a clear, then at once a RAID 0 pool over one SSD and two volumes in it", [](CreationAfterTheCardTest&) {},
          {[](CreationAfterTheCardTest& t) { return t.clear(0); },
           [](CreationAfterTheCardTest& t) { return t.createPool(9); },
           [](CreationAfterTheCardTest& t) { return t.createVolumeInOwn(GIB); },
           [](CreationAfterTheCardTest& t) { return t.createVolumeInOwn(GIB); }}},
         {"return 0", "pool", "return 4096 element", "return 0 element  size  job "}},
        {{"the tool clears the card, then at once a pool over a drive the clear freed", [](CreationAfterTheCardTest&) {},
          {[](CreationAfterTheCardTest& t) { return t.toolClears(0); },
           [](CreationAfterTheCardTest& t) { return t.createPool(0); }}},
         {"tool 0", "pool"}},
        {{"the tool clears the card, then at once a pool over a drive of a pool the card emptied before",
          [](CreationAfterTheCardTest& t) { EXPECT_FALSE(t.poolTheCardEmptied().empty()); },
          {[](CreationAfterTheCardTest& t) { return t.toolClears(1); },
           [](CreationAfterTheCardTest& t) { return t.createPool(3, 1); }}},
         {"tool 0", "pool"}},
        {{"a RAID 0 pool over one SSD and at once two volumes in it", [](CreationAfterTheCardTest&) {},
          {[](CreationAfterTheCardTest& t) { return t.createPool(8); },
           [](CreationAfterTheCardTest& t) { return t.createVolumeInOwn(GIB); },
           [](CreationAfterTheCardTest& t) { return t.createVolumeInOwn(GIB); }}},
         {"pool", "return 4096 element", "return 0 element  size  job "}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.shape.name);
        std::vector<std::string> const answers = answersAsAfterAStart(row.shape);
        ASSERT_EQ(row.answers.size(), answers.size());
        for (std::size_t i = 0; i < answers.size(); ++i)
            EXPECT_EQ(row.answers[i], answers[i].substr(0, row.answers[i].size())) << answers[i];
    }
}

// The card deletes the last volume of a pool by itself (a tool beside the provider): the provider
// that handles its report and one started over the card before the report was handled hold the
// pool alike. While the controller holds other arrays, the pool stays, empty, and takes a volume
// at once; a controller left with no array is taken as cleared, and the pool goes (a start cannot
// tell the one from the other). The creation comes right after the deletion on the running
// provider, its events held, and after a start on the other.
TEST_F(CreationAfterTheCardTest, TheCardsDeletionOfAPoolsLastVolumeLeavesThePoolAsAStartFindsIt) {
    struct Row {
        const char* name;
        uint32_t ctrlId;
        std::vector<uint16_t> drives;  // of the tool's RAID 1 volume, on an array of its own
        const char* answer;            // the creation's, as a start gives it
    };
    Row const rows[] = {
        {"the controller keeps other arrays", 0, {10, 11}, "return 4096 element"},
        {"the controller is left with no array", 1, {3, 1}, "return 5 "},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> answers;
        std::vector<std::vector<std::string>> listings;
        for (bool const startedBetween : {false, true}) {
            startAfresh();
            std::vector<std::string> const poolsBefore = names("QVK_StoragePool").items;
            int const target = toolMakesVolume(row.ctrlId, 1, row.drives);
            ASSERT_LE(0, target);
            settle();
            std::string made;
            for (std::string const& item : names("QVK_StoragePool").items)
                if (std::find(poolsBefore.begin(), poolsBefore.end(), item) == poolsBefore.end())
                    made = item;
            ASSERT_FALSE(made.empty()) << "the tool's volume has a pool of its own";

            vxk::adap::AENHandler* events = vxk::adap::VexkitAdapter::getAENHandler();
            ASSERT_TRUE(events != nullptr && events->holdEvents(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
            ASSERT_EQ("tool 0", toolDeletes(row.ctrlId, static_cast<uint8_t>(target)));
            if (startedBetween) {
                // Stopped while held, the provider drops the report unhandled.
                restart();
                answers.push_back(createVolume(row.ctrlId, made, 10 * GIB));
            } else {
                answers.push_back(createVolume(row.ctrlId, made, 10 * GIB));
                events->releaseEvents();
            }
            settle();
            listings.push_back(listing());
        }
        EXPECT_EQ(answers[1], answers[0]);
        EXPECT_EQ(row.answer, answers[1].substr(0, std::string(row.answer).size())) << answers[1];
        EXPECT_EQ(std::vector<std::string>(), onlyIn(listings[1], listings[0])) << "listed after a start only";
        EXPECT_EQ(std::vector<std::string>(), onlyIn(listings[0], listings[1])) << "listed by the running one only";
    }
}

// A pool the card emptied, then a client filled and emptied again, is the client's: when the card
// later deletes the controller's last volume by itself, leaving it no array, the pool stays, on
// the running provider and after a start.
TEST_F(CreationAfterTheCardTest, APoolAClientEmptiedStaysWhenTheCardLeavesItsControllerNoArray) {
    std::string const emptied = poolTheCardEmptied();
    ASSERT_FALSE(emptied.empty());
    std::string const made = createVolume(1, emptied, 10 * GIB);
    ASSERT_TRUE(ctrltest::contains(made, "return 4096 element")) << made;
    settle();
    std::string const head = "DeviceID=\"" + sas(1) + "_";
    std::string::size_type const at = made.find(head);
    ASSERT_NE(std::string::npos, at);
    ASSERT_EQ("return 0", deleteVolume(1, std::stoi(made.substr(at + head.size()))));
    settle();
    ASSERT_EQ("tool 0", toolDeletes(1, 0));
    settle();
    EXPECT_EQ(emptied, pool(1, 1)) << "on the running provider";
    EXPECT_EQ("", pool(1, 0)) << "the card's own pool goes";
    restart();
    EXPECT_EQ(emptied, pool(1, 1)) << "after a start";
    EXPECT_EQ("", pool(1, 0));
}

// Controller 1 holds two of the tool's volumes, each in a pool of its own; the tool deletes the
// second, whose pool (Pool:1) stays, empty, while the first's array is on the controller. Whoever
// then takes the controller's last array away, and whenever, the pool the card emptied goes: on
// the running provider and after a start (a second one, where the row starts the provider over
// the card it left), as a provider started over the card alone lists no pool of the controller.
// The pool of the last volume stays only when a client returned that volume: it is the
// provider's alone then, which the comparison with the provider over the card alone leaves out
// for that reason.
TEST_F(CreationAfterTheCardTest, APoolTheCardEmptiedGoesOnceItsControllerHoldsNoArrayWhoeverTakesTheLast) {
    using Act = std::function<void(CreationAfterTheCardTest&)>;
    struct Row {
        const char* name;
        Act last;               // takes the controller's last array away
        bool lastPoolStays;     // Pool:0, a client emptied it
    };
    Act const toolClears = [](CreationAfterTheCardTest& t) { EXPECT_EQ("tool 0", t.toolClears(1)); };
    Row const rows[] = {
        {"a client returns the last volume",
         [](CreationAfterTheCardTest& t) { EXPECT_EQ("return 0", t.deleteVolume(1, 0)); }, true},
        {"a client deletes the last volume's pool",
         [](CreationAfterTheCardTest& t) { EXPECT_EQ("return 0", t.deletePool(1, t.pool(1, 0))); }, false},
        {"the tool deletes the last volume",
         [](CreationAfterTheCardTest& t) { EXPECT_EQ("tool 0", t.toolDeletes(1, 0)); }, false},
        {"the tool clears the controller", toolClears, false},
        {"the tool clears the controller while no provider runs",
         [=](CreationAfterTheCardTest& t) { t.restart(toolClears); }, false},
        {"a client returns the last volume, then the tool clears and the provider starts before its report",
         [=](CreationAfterTheCardTest& t) {
             EXPECT_EQ("return 0", t.deleteVolume(1, 0));
             t.settle();
             vxk::adap::AENHandler* events = vxk::adap::VexkitAdapter::getAENHandler();
             ASSERT_TRUE(events != nullptr && events->holdEvents(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
             toolClears(t);
             t.restart();
         },
         true},
    };
    std::vector<std::string> alone;  // what the provider started over the card alone lists
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        startAfresh();
        std::string const emptied = poolTheCardEmptied();
        ASSERT_FALSE(emptied.empty());
        std::string const last = pool(1, 0);
        ASSERT_FALSE(last.empty());
        row.last(*this);
        ASSERT_FALSE(HasFatalFailure());
        settle();
        std::vector<std::string> const kept =
            row.lastPoolStays ? std::vector<std::string>{last} : std::vector<std::string>{};
        std::vector<std::string> listed;
        for (const char* stage : {"on the running provider", "after a start"}) {
            SCOPED_TRACE(stage);
            if (std::string(stage) != "on the running provider") {
                restart();
                settle();
            }
            EXPECT_EQ(kept, poolsOf(1));
            listed = listing();
        }
        // Compared by their paths: a provider over the card alone names the pools it meets anew
        // (Pool_0 on), where the names given before are kept. What only this provider holds is
        // the pool a client emptied. Every row leaves the card alike (controller 1 without arrays,
        // controller 0 as built), so the provider over it is started once.
        if (alone.empty()) {
            startOverTheCardAlone();
            EXPECT_EQ(std::vector<std::string>(), poolsOf(1)) << "over the card alone";
            alone = pathsOf(listing());
        }
        EXPECT_EQ(kept, onlyIn(pathsOf(listed), alone)) << "listed by the provider over its repository only";
        EXPECT_EQ(std::vector<std::string>(), onlyIn(alone, pathsOf(listed))) << "listed over the card alone only";
    }
}

// The repository an earlier provider left after a client returned a controller's last volume: a
// pool the card emptied, alone on a controller that holds no array (here the last volume's pool,
// marked as the card's reports mark a pool they empty). A start takes it away, as one over the
// card alone lists none.
TEST_F(CreationAfterTheCardTest, AStartTakesAPoolTheCardEmptiedFromAControllerThatHoldsNoArray) {
    ASSERT_FALSE(poolTheCardEmptied().empty());
    std::string const last = pool(1, 0);
    ASSERT_EQ("return 0", deleteVolume(1, 0));
    settle();
    ASSERT_EQ(std::vector<std::string>{last}, poolsOf(1)) << "a pool a client emptied stays";
    std::unique_ptr<vxk::dtype::Pool> marked;  // the change of the stored pool
    {
        fwk::rep::RepositoryReadLock hold;
        fwk::rep::Repository::StoredValuesOnly values;
        std::unique_ptr<fwk::rep::RepositoryObjectList> stored(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Pool)));
        for (fwk::dtype::RepositoryObject* each : *stored)
            if (ctrltest::contains(last, each->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID) + "\""))
                marked = std::make_unique<vxk::dtype::Pool>(each->getOID(), each->getTopLevelSystem());
    }
    ASSERT_NE(nullptr, marked);
    marked->addAttribute(vxk::dtype::Pool::KEY_HAD_ARRAYS, new fwk::dtype::IntegralValue(1LL));
    {
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), marked.release());
        transaction.end();
    }
    restart();
    EXPECT_EQ(std::vector<std::string>(), poolsOf(1)) << "after a start";
}

// A tool clears controller 0 (its three volumes, their arrays and a global spare a client
// assigned) while every read of the card's configuration fails, so that its reports, handled
// meanwhile, can take nothing away; then the card reads again. Those reports are taken up again
// at the first thing that reads the configuration, whichever it is: once it is handled, the
// provider lists what the card holds (no volume, pool or spare of before the clear) as a provider
// started over the card alone does, and so does a start after it.
TEST_F(CreationAfterTheCardTest, ReportsThatCouldNotReadTheCardAreTakenUpOnceItReads) {
    using Act = std::function<void(CreationAfterTheCardTest&)>;
    struct Row {
        const char* name;
        Act reads;       // reads the card's configuration
        bool stillFirst; // the card's next report comes while the configuration still cannot be read
    };
    Act const nextReport = [](CreationAfterTheCardTest&) {
        EXPECT_NE(0u, adaptertest::SimCard::get().logEvent(0, 1000, 0, 0, "next"));
    };
    Act const spareAssigned = [](CreationAfterTheCardTest& t) { EXPECT_EQ("0", t.assignSpare(0, "252_11")); };
    Row const rows[] = {
        {"the card's next report", nextReport, false},
        {"a client's spare assignment", spareAssigned, false},
        {"a client's volume creation in a pool over the drive the clear took off the spares",
         [](CreationAfterTheCardTest& t) {
             EXPECT_EQ("pool", t.createPool(10));
             EXPECT_TRUE(ctrltest::contains(t.createVolumeInOwn(GIB), "return 4096 element"));
         },
         false},
        {"a client's spare assignment, after a report that still could not read", spareAssigned, true},
    };
    // The paths of `items`, a pool's without its number: a provider over the card alone numbers
    // the pools it meets anew.
    auto unnumbered = [](const std::vector<std::string>& items) {
        std::vector<std::string> paths = pathsOf(items);
        for (std::string& path : paths)
            if (std::string::size_type const at = path.find(":Pool:"); at != std::string::npos)
                path.erase(at + 6, path.find('"', at) - at - 6);
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        startAfresh();
        ASSERT_EQ("0", assignSpare(0, "252_10"));
        settle();
        adaptertest::SimCard::get().injectStatus(0, QV_DCMD_CFG_READ, 0x03, -1);
        ASSERT_EQ("tool 0", toolClears(0));
        settle();
        if (row.stillFirst) {
            nextReport(*this);
            settle();
        }
        adaptertest::SimCard::get().clearFaults();
        row.reads(*this);
        settle();
        std::vector<std::string> const running = listing();
        std::vector<long long> const spares = storedSpares(0);
        restart();
        settle();
        EXPECT_EQ(running, listing()) << "after a start";
        startOverTheCardAlone();
        EXPECT_EQ(unnumbered(listing()), unnumbered(running)) << "over the card alone";
        EXPECT_EQ(storedSpares(0), spares) << "the spares";
    }
}

// A pool over a drive of a stored array, the tool clearing the card before the request or at each
// card request the request sends (its events held meanwhile, as when the event thread is behind):
// once the reports are handled, the provider lists what a start over the card lists, and the pool
// is made whenever the clear came before the request.
TEST_F(CreationAfterTheCardTest, APoolRequestWithTheToolsClearAtEachOfItsCardRequestsEndsAsAStartFindsIt) {
    // The keys the request sends when the clear came first, in their order, once each.
    static thread_local bool t_Recording = false;
    static std::vector<uint32_t>* s_Keys = new std::vector<uint32_t>();
    s_Keys->clear();
    vxk::adap::AENHandler* events = vxk::adap::VexkitAdapter::getAENHandler();
    ASSERT_TRUE(events != nullptr && events->holdEvents(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
    ASSERT_EQ("tool 0", toolClears(0));
    adaptertest::SimCard::get().setCommandHook([](uint32_t ctrlId, uint32_t key) {
        if (t_Recording && ctrlId == 0 && std::find(s_Keys->begin(), s_Keys->end(), key) == s_Keys->end())
            s_Keys->push_back(key);
    });
    t_Recording = true;
    EXPECT_EQ("pool", createPool(0)) << "the clear came first";
    t_Recording = false;
    adaptertest::SimCard::get().setCommandHook(nullptr);
    events->releaseEvents();
    settle();
    ASSERT_FALSE(s_Keys->empty()) << "the request reads the card";
    std::vector<uint32_t> const keys = *s_Keys;

    for (std::size_t at = 0; at <= keys.size(); ++at) {
        SCOPED_TRACE(at == 0 ? std::string("the clear before the request")
                             : "the clear at the request's first request of key " + std::to_string(keys[at - 1]));
        startAfresh();
        events = vxk::adap::VexkitAdapter::getAENHandler();
        ASSERT_TRUE(events != nullptr && events->holdEvents(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
        if (at == 0) {
            ASSERT_EQ("tool 0", toolClears(0));
            EXPECT_EQ("pool", createPool(0));
        } else {
            adaptertest::SimCard::get().holdRequest(0, keys[at - 1]);
            std::future<void> request = std::async(std::launch::async, [this] {
                std::string path;
                requestPool(0, 0, &path);
            });
            // A request the clear reached no further (a drive still on its array) ends before it
            // sends the later keys: the tool clears after it then.
            bool held = false;
            auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(HOLD_WAIT_MS);
            while (!held && request.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
                   std::chrono::steady_clock::now() < until)
                held = adaptertest::SimCard::get().waitHeld(20) == 0;
            EXPECT_EQ("tool 0", toolClears(0));
            adaptertest::SimCard::get().releaseRequest();
            request.get();
        }
        events->releaseEvents();
        settle();
        std::vector<std::string> const running = listing();
        restart();
        settle();
        std::vector<std::string> const started = listing();
        EXPECT_EQ(std::vector<std::string>(), onlyIn(started, running)) << "listed after a start only";
        EXPECT_EQ(std::vector<std::string>(), onlyIn(running, started)) << "listed by the running one only";
    }
}

// A drive's finished diagnostic job names no drive once the drive was pulled, whether or not a
// client looked at the job while the drive was out: put back, the drive is not the job's again,
// on the running provider as after a start. Whether the drive is in no pool or in one without
// arrays (a client's, for a volume still to come), which goes with the pulled drive.
TEST_F(CreationAfterTheCardTest, ADrivesJobNamesNoDriveOnceTheDriveWasPulledWhoeverLooked) {
    std::string const drive = "root/qvk:QVK_DiskDrive.CreationClassName=\"QVK_DiskDrive\",DeviceID=\"252_6\","
                              "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas(0) + "\"";
    static auto const pull = simSymbol<int (*)(uint32_t, uint16_t)>("DrovSimPullDrive");
    static auto const reinsert = simSymbol<int (*)(uint32_t, uint16_t)>("DrovSimReinsertDrive");
    static auto const selfTest = simSymbol<int (*)(uint32_t, uint16_t, uint32_t, int)>("DrovSimCmdSetSelfTest");
    for (bool const inPool : {false, true}) {
        SCOPED_TRACE(inPool ? "the drive of a pool without arrays" : "a drive of no pool");
        startAfresh();
        // The drive's self-test ends at the provider's first look instead of a poll interval later.
        ASSERT_EQ(0, selfTest(0, 6, 0, 0));
        if (inPool) {
            ASSERT_EQ("pool", createPool(6));
            ASSERT_NE("", pool(0, 2));
        }
        std::vector<std::string> out;
        EXPECT_EQ("0", invoke("root/qvk:QVK_DiskDefaultDiagnostic.CreationClassName=\"QVK_DiskDefaultDiagnostic\","
                              "Name=\"QVK:DiskDefaultDiagnostic\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
                                  sas(0) + "\"",
                              "RunDiagnostic", {"ManagedElement:ref=" + drive}, &out));
        std::string job = outOf(out, "Job");
        ASSERT_FALSE(job.empty());
        job = job.substr(job.find("QVK_"));
        settle();
        ASSERT_EQ("252_6", prop(get(job), "DriveID")) << "the job names its drive";

        ASSERT_EQ(0, pull(0, 6));
        settle();
        if (inPool) {
            EXPECT_EQ("", pool(0, 2)) << "the pool without arrays goes with the drive";
        }
        ASSERT_EQ(0, reinsert(0, 6));
        settle();
        EXPECT_EQ("<absent>", prop(get(job), "DriveID")) << "on the running provider";
        restart();
        EXPECT_EQ("<absent>", prop(get(job), "DriveID")) << "after a start";
    }
}

// The controller object's creation, called as the service calls it, counts the volumes of the
// pool only once it has taken in what the card deleted: a pool full when the card deleted one of
// its volumes by itself takes the new volume at once, the card's report still waiting.
TEST_F(CreationAfterTheCardTest, TheControllersCreationCountsThePoolsVolumesAsTheCardHoldsThem) {
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(ctrltest::contains(createVolume(0, pool(0, 0), GIB), "return 4096")) << i;
    settle();
    ASSERT_EQ("return 4", createVolume(0, pool(0, 0), GIB).substr(0, 8)) << "16 volumes fill an array";
    vxk::dtype::InternalController* controller = nullptr;
    std::string const path = pool(0, 0);
    std::string poolOid;
    {
        fwk::rep::RepositoryReadLock hold;
        fwk::dtype::IntegralValue const zero(0LL);
        std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            zero, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
        ASSERT_TRUE(found != nullptr && !found->empty());
        controller = dynamic_cast<vxk::dtype::InternalController*>(found->front()->getTopLevelSystem());
        ASSERT_NE(nullptr, controller);
        std::unique_ptr<fwk::rep::RepositoryObjectList> pools(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Pool)));
        for (fwk::dtype::RepositoryObject* each : *pools)
            if (ctrltest::contains(path, each->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID) + "\""))
                poolOid = each->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
    }
    ASSERT_FALSE(poolOid.empty());

    vxk::adap::AENHandler* events = vxk::adap::VexkitAdapter::getAENHandler();
    ASSERT_TRUE(events != nullptr && events->holdEvents(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
    ASSERT_EQ(0, ctrltest::cardDeletesVolume(0, 7));
    vxk::dtype::InternalController::StorageVolumeDescriptor d{};
    d.volSize = 2097152;  // 1 GiB in blocks
    d.useStripeSizeFromPool = true;
    int target = -1;
    std::string jobId;
    EXPECT_EQ(0u, controller->createVolume(poolOid, d, target, jobId));
    events->releaseEvents();
    EXPECT_EQ(7, target) << "the card gives the new volume the target id it freed";
    EXPECT_FALSE(jobId.empty());
    settle();
    EXPECT_EQ(0, getStatus(volumePath(0, 7).substr(std::string("root/qvk:").size())));
}

// A change that ends the jobs of a volume reads the controller's clock (the time they end at)
// before its transaction opens: while that read is stalled on the card, another client's change
// that only commits (a pool made on the other controller, no card request of controller 0) goes
// through. Whoever ends the jobs: a client deleting the volume, the card's report of its own
// deletion, a creation that takes in that deletion first, a clear of the configuration.
TEST_F(CreationAfterTheCardTest, AStalledClockReadOfAChangeEndingJobsHoldsNoOtherClientsCommit) {
    struct Row {
        const char* name;
        // Starts the change (on a thread of its own when it is a client's call); `held` holds the
        // event thread for a creation that takes the deletion in itself.
        std::function<std::future<std::string>(CreationAfterTheCardTest&)> change;
        bool eventsHeld;
    };
    auto const async = [](std::function<std::string()> call) { return std::async(std::launch::async, std::move(call)); };
    Row const rows[] = {
        {"a client's deletion",
         [=](CreationAfterTheCardTest& t) { return async([&t] { return t.deleteVolume(0, 3); }); }, false},
        {"the card's report of its deletion",
         [](CreationAfterTheCardTest& t) {
             std::promise<std::string> done;
             done.set_value(t.toolDeletes(0, 3));
             return done.get_future();
         },
         false},
        {"a creation taking in the card's deletion",
         [=](CreationAfterTheCardTest& t) {
             EXPECT_EQ("tool 0", t.toolDeletes(0, 3));
             return async([&t] { return t.createVolume(0, t.pool(0, 0), GIB).substr(0, 11); });
         },
         true},
        {"a clear", [=](CreationAfterTheCardTest& t) { return async([&t] { return t.clear(0); }); }, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        startAfresh();
        ASSERT_TRUE(ctrltest::contains(createVolume(0, pool(0, 0), GIB), "_3\""));
        std::string const job = m_LastJob;
        settle();
        ASSERT_EQ("4", prop(get(job), "JobState"));
        std::string extent;
        for (std::string const& item : names("QVK_DiskExtent").items)
            if (extent.empty() && ctrltest::contains(item, "SystemName=\"" + sas(1) + "\""))
                extent = item;
        ASSERT_FALSE(extent.empty());

        vxk::adap::AENHandler* events = vxk::adap::VexkitAdapter::getAENHandler();
        ASSERT_NE(nullptr, events);
        if (row.eventsHeld) {
            ASSERT_TRUE(events->holdEvents(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
        }
        adaptertest::SimCard::get().holdRequest(0, QV_DCMD_CTRL_FIRMWARE_TIME);
        std::future<std::string> change = row.change(*this);
        ASSERT_EQ(0, adaptertest::SimCard::get().waitHeld(HOLD_WAIT_MS));
        std::future<std::string> pool = std::async(std::launch::async, [&] {
            return invoke(serviceOf(1), "CreateOrModifyStoragePool",
                          {"Goal:ref=root/qvk:QVK_PottedStorageSetting.InstanceID=\"" + sas(1) +
                               "_RAID 0 Default Storage Setting\"",
                           "ElementName=meanwhile", "InExtents:ref[]=" + extent});
        });
        bool const committed = pool.wait_for(std::chrono::milliseconds(HOLD_WAIT_MS)) == std::future_status::ready;
        EXPECT_TRUE(committed) << "the other client's pool waited for the stalled clock read";
        adaptertest::SimCard::get().releaseRequest();
        EXPECT_EQ("0", pool.get());
        std::string const answered = change.get();
        if (row.eventsHeld)
            events->releaseEvents();
        settle();
        EXPECT_TRUE(answered == "return 0" || answered == "tool 0" || answered == "return 4096") << answered;
        EXPECT_EQ("9", prop(get(job), "JobState")) << "the job ends with its volume";
    }
}

// The time a job at work on a deleted volume ends at: the clock read before the transaction, or
// the job's own start when the job started after that read or no read was made (no job was at
// work at the look): never a time before the job's start, and never the card's clock read in the
// transaction.
TEST_F(CreationAfterTheCardTest, AJobEndsWithItsVolumeAtTheClockReadBeforeOrAtItsOwnLaterStart) {
    struct Row {
        const char* name;
        std::optional<uint32_t> clock;
        long long ended;
    };
    // The volume's initialisation starts at CLOCK and runs on the card until CLOCK + 4; the card's
    // clock reads CLOCK + 2 meanwhile, which a read in the transaction would give.
    Row const rows[] = {
        {"the clock read before the transaction", CLOCK + 1, CLOCK + 1},
        {"a job started after the clock was read", CLOCK - 5, CLOCK},
        {"no clock read", std::nullopt, CLOCK},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        startAfresh();
        ASSERT_TRUE(ctrltest::contains(createVolume(0, pool(0, 0), GIB), "_3\""));
        settle();
        std::string const job = m_LastJob;
        vxk::dtype::InternalController* controller = nullptr;
        {
            fwk::rep::RepositoryReadLock hold;
            fwk::dtype::IntegralValue const zero(0LL);
            std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                zero, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
            ASSERT_TRUE(found != nullptr && !found->empty());
            controller = dynamic_cast<vxk::dtype::InternalController*>(found->front()->getTopLevelSystem());
        }
        ASSERT_NE(nullptr, controller);
        ctrltest::setFirmwareTime(0, CLOCK + 2);
        {
            fwk::dvapi::UpdateTransaction transaction;
            controller->deliverVolumeJobsEnded(transaction.id(), 3, row.clock);
            transaction.end();
        }
        std::string const shown = get(job);
        EXPECT_EQ("9", prop(shown, "JobState"));
        std::unique_ptr<fwk::rep::RepositoryObjectList> jobs;
        {
            fwk::rep::RepositoryReadLock hold;
            fwk::rep::Repository::StoredValuesOnly values;
            fwk::dtype::StringValue const id(job.substr(job.find('"') + 1, job.rfind('"') - job.find('"') - 1).c_str());
            jobs.reset(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                id, vxk::dtype::StorageJobComponent::KEY_JOB_ID, typeid(vxk::dtype::LdInitializationJobComponent)));
            ASSERT_TRUE(jobs != nullptr && jobs->size() == 1u);
            EXPECT_EQ(row.ended, jobs->front()->getValueAttributeInt(vxk::dtype::StorageJobComponent::KEY_COMPLETION_TIME));
        }
    }
}

}  // namespace
