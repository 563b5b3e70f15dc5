// The controller event handler against the simulated card: after a real start-up discovery the
// card raises events (through the card library's real event delivery), the handler brings the
// repository in step, and the repository must then agree with a fresh discovery of the same
// simulated state: the same objects under the same OIDs, with the same keys and the values the
// CIM side reads. A table of scenarios, and one randomised sequence with a fixed seed.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "cardlib/records/VkFirmware.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryEventListener.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/AENHandlerSupport.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

namespace {

using adaptertest::AdapterSandbox;
using fwk::dtype::RepositoryObject;
using vxk::adap::VexkitAdapter;

// The simulated card's event and fault controls.
struct SimEvents {
    uint32_t (*logEvent)(uint32_t, uint16_t, uint16_t, int8_t, char const*);
    void (*waitNotified)();
    int (*failDrive)(uint32_t, uint16_t);
    int (*pullDrive)(uint32_t, uint16_t);
    int (*reinsertDrive)(uint32_t, uint16_t);
    int (*loseEnclosure)(uint32_t, uint16_t);
    // A tool beside the provider deletes a logical drive; the controller closes the gap a deleted
    // array leaves, or keeps the other arrays' numbers.
    int (*toolDeletesVolume)(uint32_t, uint8_t);
    int (*closeArrayGaps)(uint32_t, int);
    static SimEvents& get() {
        static SimEvents events = [] {
            void* h = dlopen(QVK_DROVLIB_PATH, RTLD_NOW | RTLD_NOLOAD);
            if (h == nullptr)
                h = dlopen(QVK_DROVLIB_PATH, RTLD_NOW);
            auto sym = [h](char const* name) {
                void* p = h == nullptr ? nullptr : dlsym(h, name);
                if (p == nullptr)
                    throw std::runtime_error(std::string("simulated card lacks ") + name);
                return p;
            };
            SimEvents e;
            e.logEvent = reinterpret_cast<decltype(e.logEvent)>(sym("DrovSimLogEvent"));
            e.waitNotified = reinterpret_cast<decltype(e.waitNotified)>(sym("DrovSimWaitEventsNotified"));
            e.failDrive = reinterpret_cast<decltype(e.failDrive)>(sym("DrovSimFailDrive"));
            e.pullDrive = reinterpret_cast<decltype(e.pullDrive)>(sym("DrovSimPullDrive"));
            e.reinsertDrive = reinterpret_cast<decltype(e.reinsertDrive)>(sym("DrovSimReinsertDrive"));
            e.loseEnclosure = reinterpret_cast<decltype(e.loseEnclosure)>(sym("DrovSimLoseEnclosure"));
            e.toolDeletesVolume = reinterpret_cast<decltype(e.toolDeletesVolume)>(sym("DrovSimDeleteVolume"));
            e.closeArrayGaps = reinterpret_cast<decltype(e.closeArrayGaps)>(sym("DrovSimCmdSetArrayGapsClosed"));
            return e;
        }();
        return events;
    }
};

// The topology of the scenarios: controller 0 with a 12-slot enclosure (drives 0-11), an empty
// second enclosure, array 0 (drives 0-3, RAID 5 volumes 0 and 1), array 1 (drives 4-5, RAID 1
// volume 2), a global spare (7) and a dedicated spare of array 1 (9); controller 1 with four
// unconfigured drives.
char const TOPOLOGY[] = R"({"controllers":[
 {"serialNo":"SIM00000001","sasAddress":"0x500605B000000000",
  "enclosures":[{"deviceId":252,"index":1,"slots":12},{"deviceId":250,"index":2,"position":2,"slots":4,
                 "sasAddress":"0x500605B0000001FA"}],
  "drives":[{"deviceId":0,"enclosure":252,"slot":0},{"deviceId":1,"enclosure":252,"slot":1},
            {"deviceId":2,"enclosure":252,"slot":2},{"deviceId":3,"enclosure":252,"slot":3},
            {"deviceId":4,"enclosure":252,"slot":4},{"deviceId":5,"enclosure":252,"slot":5},
            {"deviceId":6,"enclosure":252,"slot":6},{"deviceId":7,"enclosure":252,"slot":7},
            {"deviceId":8,"enclosure":252,"slot":8},{"deviceId":9,"enclosure":252,"slot":9},
            {"deviceId":10,"enclosure":252,"slot":10},{"deviceId":11,"enclosure":252,"slot":11}],
  "arrays":[{"ref":0,"drives":[0,1,2,3]},{"ref":1,"drives":[4,5]}],
  "logicalDrives":[{"targetId":0,"raidLevel":5,"arrays":[0],"sizeGiB":200},
                   {"targetId":1,"raidLevel":5,"arrays":[0]},
                   {"targetId":2,"raidLevel":1,"arrays":[1]}],
  "spares":[{"deviceId":7},{"deviceId":9,"arrays":[1]}]},
 {"serialNo":"SIM00000002","sasAddress":"0x500605B000000100",
  "drives":[{"deviceId":0},{"deviceId":1},{"deviceId":2},{"deviceId":3}]}]})";

std::string oidText(RepositoryObject* object) { return computl::Util::makeOidBuf(object->getOID()); }

std::string attr(RepositoryObject* object, int key) {
    fwk::dtype::ValueAttribute* value = object->getValueAttributePermissive(key);
    return value == nullptr ? "-" : value->getStrValue(false);
}

std::string textList(RepositoryObject* object, int key, bool sorted) {
    std::vector<std::string> items;
    if (fwk::dtype::CollectionAttribute* collection = object->getCollectionAttribute(key))
        for (auto it = collection->iterator(); it.hasNext();)
            if (fwk::dtype::ValueAttribute* value = it.nextValue())
                items.push_back(value->getStrValue(false));
    if (sorted)
        std::sort(items.begin(), items.end());
    std::string joined;
    for (std::string const& item : items)
        joined += item + ",";
    return joined;
}

std::string tupleList(RepositoryObject* object, int key, int element) {
    std::string joined;
    if (fwk::dtype::CollectionAttribute* collection = object->getCollectionAttribute(key))
        for (auto it = collection->iterator(); it.hasNext();)
            if (fwk::dtype::TupleAttribute* tuple = it.nextTuple())
                joined += (tuple->getValueAttribute(element) == nullptr ? "-" : tuple->getStrValue(element)) + ",";
    return joined;
}

// What the comparison looks at, per class: the OID and the values the CIM side reads as keys or
// as the relations between the objects. Pools are compared by their content, since their OIDs
// are numbers handed out in order of creation.
std::set<std::string> snapshot() {
    std::set<std::string> lines;
    auto each = [](std::type_info const& type, std::function<std::string(RepositoryObject*)> describe) {
        std::set<std::string> out;
        std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
        if (list)
            for (RepositoryObject* object : *list)
                out.insert(describe(object));
        return out;
    };
    using namespace vxk::dtype;
    std::vector<std::set<std::string>> parts = {
        each(typeid(Controller), [](RepositoryObject* o) { return "controller " + oidText(o) + " id=" + attr(o, 148); }),
        each(typeid(PhysicalDrive),
             [](RepositoryObject* o) {
                 return "drive " + oidText(o) + " dev=" + attr(o, 0) + " state=" + attr(o, 14) + " desc=" + attr(o, 51);
             }),
        each(typeid(Spare),
             [](RepositoryObject* o) {
                 return "spare " + oidText(o) + " dev=" + attr(o, 0) + " dedicated=" + attr(o, 2) +
                        " arrays=" + textList(o, 6, false);
             }),
        each(typeid(VirtualDisk),
             [](RepositoryObject* o) {
                 return "volume " + oidText(o) + " target=" + attr(o, 0) + " state=" + attr(o, 15) +
                        " spans=" + tupleList(o, 23, 22) + " arrays=" + tupleList(o, 23, 43);
             }),
        each(typeid(Array),
             [](RepositoryObject* o) {
                 return "array " + oidText(o) + " ref=" + attr(o, 2) + " drives=" + tupleList(o, 9, 3) +
                        " volumes=" + attr(o, 18);
             }),
        each(typeid(Pool),
             [](RepositoryObject* o) {
                 std::string const arrays = textList(o, Pool::KEY_ARRAY_REF, true);
                 // A pool left without arrays is kept on purpose (a volume may be created in it);
                 // a discovery knows nothing of it.
                 if (arrays.empty())
                     return std::string("pool (empty)");
                 return "pool arrays=" + arrays + " drives=" + textList(o, Pool::KEY_DRIVES, true);
             }),
        each(typeid(Enclosure), [](RepositoryObject* o) { return "enclosure " + oidText(o) + " dev=" + attr(o, 0); }),
    };
    for (auto const& part : parts)
        lines.insert(part.begin(), part.end());
    lines.erase("pool (empty)");
    return lines;
}

std::string diff(std::set<std::string> const& a, std::set<std::string> const& b) {
    std::ostringstream out;
    for (std::string const& line : a)
        if (b.count(line) == 0)
            out << "  events only:    " << line << "\n";
    for (std::string const& line : b)
        if (a.count(line) == 0)
            out << "  discovery only: " << line << "\n";
    return out.str();
}

class EventScenarioTest : public ::testing::Test {
public:
    void SetUp() override {
        m_Sandbox = std::make_unique<AdapterSandbox>(AdapterSandbox::CARD_ONLY);
        ASSERT_EQ(adaptertest::SimCard::get().loadTopologyText(topology()), 0) << adaptertest::SimCard::get().lastError();
        m_Sandbox->startup();
        settleStartup();
    }
    void TearDown() override { m_Sandbox.reset(); }
    virtual char const* topology() const { return TOPOLOGY; }

    vxk::adap::VexKitFacade& facade(uint32_t ctrlId = 0) {
        vxk::adap::VexKitFacade* f = VexkitAdapter::getFacadeInstance(ctrlId);
        if (f == nullptr)
            throw std::runtime_error("no facade");
        return *f;
    }

    // Until the handler has processed every event the card logged so far (handling may read
    // progress, which moves the card's operations on and logs more events).
    void settle() {
        vxk::adap::AENHandler* handler = VexkitAdapter::getAENHandler();
        ASSERT_NE(handler, nullptr);
        for (bool more = true; more;) {
            more = false;
            for (uint32_t ctrlId : {0u, 1u}) {
                _QV_EVT_LOG_INFO info;
                std::memset(&info, 0, sizeof info);
                ASSERT_EQ(facade(ctrlId).getEventSequenceInfo(ctrlId, info), 0u);
                if (info.newestSeqNum <= m_Seen[ctrlId])
                    continue;
                ASSERT_TRUE(handler->waitForSequence(ctrlId, info.newestSeqNum, 30))
                    << "controller " << ctrlId << " event " << info.newestSeqNum << " not handled";
                m_Seen[ctrlId] = info.newestSeqNum;
                more = true;
            }
        }
    }
    // Events logged before the start-up registered the controllers are never delivered: a marker
    // event (of no locale) logged now is, and settles everything before it.
    void settleStartup() {
        m_Seen.clear();
        for (uint32_t ctrlId : {0u, 1u})
            ASSERT_NE(SimEvents::get().logEvent(ctrlId, 1000, 0, 0, "marker"), 0u);
        settle();
    }

    // Sends a firmware command to controller 0 (mailbox as given, data both ways).
    uint32_t dcmd(uint32_t opcode, std::vector<uint8_t> mbox, void* data = nullptr, uint32_t size = 0,
                  uint8_t direction = 0) {
        _VK_DCMD_INPUT_T input;
        std::memset(&input, 0, sizeof input);
        input.opcode = opcode;
        std::copy(mbox.begin(), mbox.end(), input.mbox);
        input.pData = data;
        input.dataTransferlength = size;
        input.flags = direction;
        return facade().fireDCMDPassthru(0, input);
    }
    std::vector<uint8_t> driveMbox(uint16_t deviceId, std::vector<uint8_t> more = {}) {
        uint16_t seq = 0;
        facade().getPDSequenceNumber(0, deviceId, seq);
        // Built byte by byte: gcc 12 at -O3 takes an insert after a four-byte list for a write
        // past it (a false -Warray-bounds).
        std::vector<uint8_t> mbox;
        mbox.reserve(4 + more.size());
        for (uint8_t byte : {static_cast<uint8_t>(deviceId), static_cast<uint8_t>(deviceId >> 8),
                             static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8)})
            mbox.push_back(byte);
        for (uint8_t byte : more)
            mbox.push_back(byte);
        return mbox;
    }
    std::vector<uint8_t> volumeMbox(uint8_t target) {
        uint16_t seq = 0;
        facade().getLDSequenceNumber(0, target, seq);
        return {target, 0, static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8)};
    }

    // Creates a RAID 1 volume on two unconfigured drives through the configuration command.
    uint32_t createVolume(uint16_t a, uint16_t b) {
        std::vector<uint8_t> config(sizeof(_QV_CONFIG_DATA) + sizeof(_QV_ARRAY) + sizeof(_QV_LD_CONFIG));
        auto* head = reinterpret_cast<_QV_CONFIG_DATA*>(config.data());
        head->size = static_cast<uint32_t>(config.size());
        head->arrayCount = 1;
        head->arraySize = sizeof(_QV_ARRAY);
        head->ldCount = 1;
        head->ldSize = sizeof(_QV_LD_CONFIG);
        head->spareSize = sizeof(_QV_SPARE);
        auto* array = reinterpret_cast<_QV_ARRAY*>(config.data() + sizeof(_QV_CONFIG_DATA));
        array->numDrives = 2;
        array->arrayRef = 77;
        array->drives[0].deviceId = a;
        array->drives[1].deviceId = b;
        auto* ld = reinterpret_cast<_QV_LD_CONFIG*>(config.data() + sizeof(_QV_CONFIG_DATA) + sizeof(_QV_ARRAY));
        std::strcpy(ld->properties.name, "events");
        ld->primaryRaidLevel = 1;
        ld->numDrives = 2;
        ld->spanDepth = 1;
        ld->span[0].arrayRef = 77;
        return dcmd(0x04020000, {}, config.data(), static_cast<uint32_t>(config.size()), VK_DIR_TO_DEVICE);
    }

    // Polls a drive's progress until the card reports `code`-free progress (the operation ended).
    void runDriveOperation(uint16_t deviceId) {
        for (int i = 0; i < 200; ++i) {
            _QV_PD_PROGRESS progress;
            std::memset(&progress, 0, sizeof progress);
            facade().getPDJobStatus(0, deviceId, progress);
            settle();
            if (progress.data[0] == 0)
                return;
        }
        FAIL() << "operation on drive " << deviceId << " did not end";
    }
    void runVolumeOperation(uint8_t target) {
        for (int i = 0; i < 200; ++i) {
            _QV_LD_PROGRESS progress;
            std::memset(&progress, 0, sizeof progress);
            facade().getLDJobStatus(0, target, progress);
            settle();
            if (progress.data[0] == 0)
                return;
        }
        FAIL() << "operation on volume " << static_cast<int>(target) << " did not end";
    }

    // The repository after the events, then the repository of a fresh discovery of the same card.
    void expectAgreesWithFreshDiscovery() {
        settle();
        std::set<std::string> const afterEvents = snapshot();
        ASSERT_FALSE(afterEvents.empty());
        std::remove(m_Sandbox->repositoryFile().c_str());
        m_Sandbox->restartRepository();
        std::remove(m_Sandbox->repositoryFile().c_str());
        m_Sandbox->startup();
        settleStartup();
        std::set<std::string> const fresh = snapshot();
        EXPECT_EQ(afterEvents, fresh) << diff(afterEvents, fresh);
    }

    // The repository's objects of a class, of every controller.
    std::vector<RepositoryObject*> objectsOf(std::type_info const& type) {
        std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
        return list ? std::vector<RepositoryObject*>(list->begin(), list->end()) : std::vector<RepositoryObject*>();
    }

    std::unique_ptr<AdapterSandbox> m_Sandbox;
    std::map<uint32_t, uint32_t> m_Seen;  // controller id -> newest sequence number settled
};

struct Scenario {
    char const* name;
    std::function<void(EventScenarioTest&)> run;
};

TEST_F(EventScenarioTest, RepositoryAgreesWithFreshDiscoveryAfterEachScenario) {
    // Every scenario starts from the same card and a fresh start-up (the fixture's), so the rows
    // run in their own test processes' order one after another on a reloaded card.
    std::vector<Scenario> const scenarios = {
        {"drive pulled and reinserted",
         [](EventScenarioTest& t) {
             ASSERT_EQ(SimEvents::get().pullDrive(0, 10), 0);
             t.settle();
             ASSERT_EQ(SimEvents::get().reinsertDrive(0, 10), 0);
         }},
        {"array drive pulled",
         [](EventScenarioTest& t) { ASSERT_EQ(SimEvents::get().pullDrive(0, 5), 0); }},
        {"drive fails and rebuilds onto the spare",
         [](EventScenarioTest& t) {
             ASSERT_EQ(SimEvents::get().failDrive(0, 2), 0);
             t.settle();
             ASSERT_EQ(SimEvents::get().pullDrive(0, 2), 0);
             t.settle();
             ASSERT_EQ(t.dcmd(0x04050000, t.driveMbox(7)), 0u);  // the global spare is freed
             t.settle();
             ASSERT_EQ(t.dcmd(0x02080200, t.driveMbox(7, {0, 0, 2})), 0u);  // and takes row 2 of array 0
             t.settle();
             ASSERT_EQ(t.dcmd(0x02040100, t.driveMbox(7)), 0u);
             t.settle();
             t.runDriveOperation(7);
             // No event made a rebuild job (the card reports no rebuild progress): the finished
             // rebuild still moved the spare, the drive and the volumes.
             EXPECT_TRUE(t.objectsOf(typeid(vxk::dtype::PdRebuildJobComponent)).empty());
         }},
        {"volume created and deleted",
         [](EventScenarioTest& t) {
             ASSERT_EQ(t.createVolume(10, 11), 0u);
             t.settle();
             ASSERT_EQ(t.dcmd(0x03090000, t.volumeMbox(2)), 0u);
         }},
        {"volume created", [](EventScenarioTest& t) { ASSERT_EQ(t.createVolume(10, 11), 0u); }},
        {"configuration cleared", [](EventScenarioTest& t) { ASSERT_EQ(t.dcmd(0x04030000, {}), 0u); }},
        {"enclosure lost", [](EventScenarioTest& t) { ASSERT_EQ(SimEvents::get().loseEnclosure(0, 250), 0); }},
        {"battery missing",
         [](EventScenarioTest& t) { ASSERT_NE(SimEvents::get().logEvent(0, 145, 0x08, 2, "Battery missing"), 0u); }},
        {"patrol read runs to its end",
         [](EventScenarioTest& t) {
             ASSERT_EQ(t.dcmd(0x01070400, {}), 0u);
             t.settle();
             uint8_t status[16];
             for (int i = 0; i < 4; ++i) {
                 ASSERT_EQ(t.dcmd(0x01070100, {}, status, sizeof status, VK_DIR_FROM_DEVICE), 0u);
                 t.settle();
             }
             // The patrol read's job was created at its start and completed at its end.
             std::vector<RepositoryObject*> const scans = t.objectsOf(typeid(vxk::dtype::BadBlockScanJobComponent));
             ASSERT_EQ(scans.size(), 1u);
             EXPECT_EQ(attr(scans[0], 4), "0");
             EXPECT_EQ(attr(scans[0], 5), "7");
         }},
        {"consistency check runs to its end",
         [](EventScenarioTest& t) {
             ASSERT_EQ(t.dcmd(0x03050100, t.volumeMbox(2)), 0u);
             t.settle();
             t.runVolumeOperation(2);
             // The check's job was created at its start and completed at its end.
             std::vector<RepositoryObject*> const checks = t.objectsOf(typeid(vxk::dtype::CheckConsistencyJobComponent));
             ASSERT_EQ(checks.size(), 1u);
             EXPECT_EQ(attr(checks[0], 4), "2");
             EXPECT_EQ(attr(checks[0], 5), "7");
             EXPECT_EQ(attr(checks[0], 3), "100");
         }},
    };
    for (Scenario const& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        try {
            scenario.run(*this);
            expectAgreesWithFreshDiscovery();
        } catch (env::QelaException& e) {
            ADD_FAILURE() << e.toStr();
        } catch (std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        // A fresh card and start-up for the next row.
        TearDown();
        SetUp();
    }
}

// Spares on two controllers with the same device id, and a spare dedicated to two arrays.
char const TWO_SPARES_TOPOLOGY[] = R"({"controllers":[
 {"serialNo":"SIM00000001","sasAddress":"0x500605B000000000",
  "drives":[{"deviceId":0},{"deviceId":1},{"deviceId":2},{"deviceId":3},{"deviceId":4},{"deviceId":5},
            {"deviceId":7},{"deviceId":8},{"deviceId":9}],
  "arrays":[{"ref":0,"drives":[0,1,2,3]},{"ref":1,"drives":[4,5]}],
  "logicalDrives":[{"targetId":0,"raidLevel":5,"arrays":[0]},{"targetId":2,"raidLevel":1,"arrays":[1]}],
  "spares":[{"deviceId":7},{"deviceId":9,"arrays":[0,1]}]},
 {"serialNo":"SIM00000002","sasAddress":"0x500605B000000100",
  "drives":[{"deviceId":0},{"deviceId":1},{"deviceId":7}],
  "spares":[{"deviceId":7}]}]})";

class SpareEventTest : public EventScenarioTest {
public:
    char const* topology() const override { return TWO_SPARES_TOPOLOGY; }
};

TEST_F(SpareEventTest, SpareEventsActOnTheirOwnControllerAndDedicatedSparesStayDedicated) {
    // Controller 0 frees its spare 7: controller 1's spare 7 is another drive and stays.
    ASSERT_EQ(dcmd(0x04050000, driveMbox(7)), 0u);
    settle();
    std::vector<std::string> spareDevices;
    std::unique_ptr<fwk::rep::RepositoryObjectList> spares(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Spare)));
    ASSERT_TRUE(spares != nullptr);
    for (RepositoryObject* spare : *spares)
        spareDevices.push_back(oidText(spare));
    EXPECT_EQ(spareDevices.size(), 2u);  // controller 0's spare 9 and controller 1's spare 7

    // A dedicated spare is marked as such, not as a global one.
    _QV_SPARE record;
    std::memset(&record, 0, sizeof record);
    uint16_t seq = 0;
    ASSERT_EQ(facade().getPDSequenceNumber(0, 8, seq), 0u);
    record.deviceId = 8;
    record.seqNum = seq;
    record.spareType = 1;
    record.arrayCount = 1;
    record.arrayRef[0] = 0;
    ASSERT_EQ(dcmd(0x04040000, {}, &record, sizeof record, VK_DIR_TO_DEVICE), 0u);
    settle();
    std::unique_ptr<fwk::rep::RepositoryObjectList> drives(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
    bool checked = false;
    for (RepositoryObject* drive : *drives) {
        auto* root = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
        if (root != nullptr && root->getControllerId() == 0 && drive->getValueAttributeInt(0) == 8) {
            EXPECT_EQ(drive->getValueAttributeInt(19), 0);  // not a global spare
            EXPECT_EQ(drive->getValueAttributeInt(20), 1);  // a spare
            checked = true;
        }
    }
    EXPECT_TRUE(checked);

    // A refresh of the volume on array 1 leaves spare 9 dedicated to arrays 0 and 1.
    ASSERT_EQ(SimEvents::get().failDrive(0, 4), 0);
    expectAgreesWithFreshDiscovery();
}

// Four pools on controller 0 (arrays 0-3 of two drives each, one RAID 1 volume on each, drives 8
// and 9 unconfigured) and one on controller 1.
char const FOUR_POOLS_TOPOLOGY[] = R"({"controllers":[
 {"serialNo":"SIM00000001","sasAddress":"0x500605B000000000",
  "drives":[{"deviceId":0},{"deviceId":1},{"deviceId":2},{"deviceId":3},{"deviceId":4},{"deviceId":5},
            {"deviceId":6},{"deviceId":7},{"deviceId":8},{"deviceId":9}],
  "arrays":[{"ref":0,"drives":[0,1]},{"ref":1,"drives":[2,3]},{"ref":2,"drives":[4,5]},{"ref":3,"drives":[6,7]}],
  "logicalDrives":[{"targetId":0,"raidLevel":1,"arrays":[0]},{"targetId":1,"raidLevel":1,"arrays":[1]},
                   {"targetId":2,"raidLevel":1,"arrays":[2]},{"targetId":3,"raidLevel":1,"arrays":[3]}]},
 {"serialNo":"SIM00000002","sasAddress":"0x500605B000000100",
  "drives":[{"deviceId":0},{"deviceId":1}],
  "arrays":[{"ref":0,"drives":[0,1]}],
  "logicalDrives":[{"targetId":0,"raidLevel":1,"arrays":[0]}]}]})";

class FourPoolsEventTest : public EventScenarioTest {
public:
    char const* topology() const override { return FOUR_POOLS_TOPOLOGY; }
};

// The OIDs of the pools whose change or deletion was committed while it was registered.
class PoolChanges : public fwk::rep::RepositoryEventListener {
public:
    PoolChanges() {
        fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener(typeid(vxk::dtype::Pool).name(),
                                                                               this, "pool changes");
    }
    ~PoolChanges() override {
        fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener(typeid(vxk::dtype::Pool).name(),
                                                                                 this);
    }
    void processChangeEvent(RepositoryObject* old) override { note(old->getOID()); }
    void processDeletionEvent(fwk::dtype::OID oid) override { note(oid); }
    std::set<std::string> touched() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Touched;
    }

private:
    void note(fwk::dtype::OID const& oid) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Touched.insert(computl::Util::makeOidBuf(oid));
    }
    std::mutex m_Mutex;
    std::set<std::string> m_Touched;
};

// The OID of the pool that lists controller 0's drive `deviceId`, or "" when none does.
std::string poolOfDrive(uint16_t deviceId) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> drives(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
    for (RepositoryObject* drive : *drives) {
        auto* root = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
        if (root == nullptr || root->getControllerId() != 0 || drive->getValueAttributeInt(0) != deviceId)
            continue;
        vxk::dtype::Pool* pool = vxk::dtype::Pool::getPoolForDrive(
            drive->getValueAttributeStr(vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR), root);
        return pool == nullptr ? std::string() : oidText(pool);
    }
    return std::string();
}

TEST_F(FourPoolsEventTest, DriveEventsChangeOnlyThePoolHoldingTheDrive) {
    struct Row {
        char const* name;
        uint16_t deviceId;
        std::function<int(uint16_t)> act;
    };
    std::vector<Row> const rows = {
        {"a drive of the second pool fails", 2, [](uint16_t id) { return SimEvents::get().failDrive(0, id); }},
        {"a drive of the third pool is pulled", 5, [](uint16_t id) { return SimEvents::get().pullDrive(0, id); }},
        {"an unconfigured drive is pulled", 9, [](uint16_t id) { return SimEvents::get().pullDrive(0, id); }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const holder = poolOfDrive(row.deviceId);
        std::set<std::string> const expected =
            holder.empty() ? std::set<std::string>() : std::set<std::string>{holder};
        {
            PoolChanges changes;
            ASSERT_EQ(row.act(row.deviceId), 0);
            settle();
            EXPECT_EQ(changes.touched(), expected);
        }
        // The pools (the changed one and the others) are what a discovery of the card makes.
        expectAgreesWithFreshDiscovery();
        TearDown();
        SetUp();
    }
}

// Drives and volumes of controller 0 as the repository holds them.
std::vector<long long> onController0(std::type_info const& type, int key, int stateKey = -1, long long state = 0) {
    std::vector<long long> values;
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
    if (!list)
        return values;
    for (RepositoryObject* object : *list) {
        auto* root = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
        if (root == nullptr || root->getControllerId() != 0)
            continue;
        if (stateKey >= 0 && object->getValueAttributeInt(stateKey) != state)
            continue;
        values.push_back(object->getValueAttributeInt(key));
    }
    std::sort(values.begin(), values.end());
    return values;
}

// Events the handler takes up only after later commands (held back here through the configuration
// mutex the event thread takes for each event, as a busy event thread holds them in its queue)
// never undo those commands: the repository ends as the card is, with every drive that shows as a
// spare named by a Spare object and no Spare object for any other drive.
TEST_F(EventScenarioTest, LateEventsNeverUndoLaterCommands) {
    enum Step { MAKE_SPARE_8, REMOVE_SPARE_8, REMOVE_SPARE_7, MAKE_SPARE_7 };
    struct Row {
        char const* name;
        std::vector<Step> steps;
    } const rows[] = {
        {"a spare assigned and unassigned", {MAKE_SPARE_8, REMOVE_SPARE_8}},
        {"assigned, unassigned and assigned again", {MAKE_SPARE_8, REMOVE_SPARE_8, MAKE_SPARE_8}},
        {"the global spare unassigned and assigned again", {REMOVE_SPARE_7, MAKE_SPARE_7}},
        {"the global spare unassigned", {REMOVE_SPARE_7}},
    };
    auto makeSpare = [this](uint16_t deviceId) {
        _QV_SPARE record;
        std::memset(&record, 0, sizeof record);
        uint16_t seq = 0;
        ASSERT_EQ(facade().getPDSequenceNumber(0, deviceId, seq), 0u);
        record.deviceId = deviceId;
        record.seqNum = seq;
        ASSERT_EQ(dcmd(0x04040000, {}, &record, sizeof record, VK_DIR_TO_DEVICE), 0u);
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        {
            env::Lock held(&vxk::dtype::InternalController::configurationMutex());
            for (Step step : row.steps) {
                if (step == MAKE_SPARE_8 || step == MAKE_SPARE_7)
                    makeSpare(step == MAKE_SPARE_8 ? 8 : 7);
                else
                    ASSERT_EQ(dcmd(0x04050000, driveMbox(step == REMOVE_SPARE_8 ? 8 : 7)), 0u);
            }
        }
        settle();
        std::set<long long> marked;
        for (long long id : onController0(typeid(vxk::dtype::PhysicalDrive), 0, 20, 1))
            marked.insert(id);
        std::set<long long> const listed = [] {
            std::vector<long long> const ids = onController0(typeid(vxk::dtype::Spare), 0);
            return std::set<long long>(ids.begin(), ids.end());
        }();
        EXPECT_EQ(marked, listed);
        expectAgreesWithFreshDiscovery();
        TearDown();
        SetUp();
    }
}

// Reports older than the repository's state, handled as the event thread handles every event:
// a deletion of a volume on a target that holds a volume again (one a method made and committed
// since), a rename that carries the name from before a later rename, and the creation of a spare
// that is no spare any more. Each leaves the repository as the card is.
TEST_F(EventScenarioTest, ReportsOlderThanTheRepositoryLeaveItAsTheCardIs) {
    auto report = [](uint32_t code, uint16_t locale, uint8_t argType) {
        _VK_EVENT_DETAIL_T event;
        std::memset(&event, 0, sizeof event);
        event.ctrlId = 0;
        event.evtDetail.code = code;
        event.evtDetail.classLocale = qvEvtClassLocale(0, locale);
        event.evtDetail.argType = argType;
        std::strcpy(event.evtDetail.description, "an earlier report");
        return event;
    };
    auto handle = [](_VK_EVENT_DETAIL_T const& event) {
        env::Lock serial(&vxk::dtype::InternalController::configurationMutex());
        vxk::adap::VexkitAdapter::getAENHandler()->processEvent(event);
    };
    auto storedName = [](uint16_t target) {
        std::unique_ptr<fwk::rep::RepositoryObjectList> list(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
        for (RepositoryObject* volume : *list) {
            auto* root = dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem());
            if (root != nullptr && root->getControllerId() == 0 && volume->getValueAttributeInt(0) == target)
                return attr(volume, vxk::dtype::VirtualDisk::KEY_NAME);
        }
        return std::string("(no volume)");
    };
    struct Row {
        char const* name;
        std::function<void(EventScenarioTest&)> run;
    };
    std::vector<Row> const rows = {
        {"a deletion of the volume now on target 2",
         [&](EventScenarioTest&) {
             _VK_EVENT_DETAIL_T event = report(139, QV_EVT_LOCALE_LD, 2);
             qvSetLe16(event.evtDetail.args, 0, 2);
             handle(event);
             EXPECT_NE(storedName(2), "(no volume)");
         }},
        {"a rename that carries an earlier name",
         [&](EventScenarioTest& t) {
             _QV_LD_INFO info;
             std::memset(&info, 0, sizeof info);
             ASSERT_EQ(t.facade().getVirtualDiskInfo(0, 2, info), 0u);
             _VK_EVENT_DETAIL_T event = report(73, QV_EVT_LOCALE_LD, 21);
             qvSetLe16(event.evtDetail.args, 0, 2);
             _QV_LD_PROPERTIES earlier = info.ldConfig.properties;
             std::memset(earlier.name, 0, sizeof earlier.name);
             std::strcpy(earlier.name, "earlier");
             std::memcpy(event.evtDetail.args + 36, &earlier, sizeof earlier);
             std::string const before = storedName(2);
             handle(event);
             EXPECT_EQ(storedName(2), before);
         }},
        {"a spare created on a drive that is no spare",
         [&](EventScenarioTest&) {
             _VK_EVENT_DETAIL_T event = report(135, QV_EVT_LOCALE_PD, 1);
             qvSetLe16(event.evtDetail.args, 0, 8);
             handle(event);
         }},
        {"a spare disabled on a drive that is a spare",
         [&](EventScenarioTest&) {
             _VK_EVENT_DETAIL_T event = report(136, QV_EVT_LOCALE_PD, 1);
             qvSetLe16(event.evtDetail.args, 0, 7);
             handle(event);
         }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        row.run(*this);
        expectAgreesWithFreshDiscovery();
        TearDown();
        SetUp();
    }
}

// The OIDs of the arrays of `system` that a look-up by reference `ref` answers (through the
// repository's attribute index); an exception from the look-up passes on.
std::set<std::string> arraysByRef(fwk::dtype::TopLevelSystem* system, long long ref) {
    std::set<std::string> oids;
    fwk::dtype::IntegralValue const wanted(ref);
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        system, wanted, vxk::dtype::Array::KEY_ARRAY_REF, typeid(vxk::dtype::Array)));
    if (list)
        for (RepositoryObject* object : *list)
            oids.insert(oidText(object));
    return oids;
}

// An array whose number the configuration gives anew (the firmware closed the gap another array
// left) is found under its new number and no longer under the old one, and once deleted under
// neither: a number written behind the repository's back stayed indexed under the old one, so
// that the look-up of that number met the deleted array and failed.
TEST_F(EventScenarioTest, RenumberedArraysAreFoundByTheirNewNumber) {
    env::Lock serial(&vxk::dtype::InternalController::configurationMutex());
    std::unique_ptr<fwk::rep::RepositoryObjectList> arrays(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Array)));
    ASSERT_TRUE(arrays);
    RepositoryObject* array = nullptr;
    for (RepositoryObject* object : *arrays) {
        auto* root = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
        if (root != nullptr && root->getControllerId() == 0 &&
            object->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF) == 1)
            array = object;
    }
    ASSERT_NE(array, nullptr);
    fwk::dtype::TopLevelSystem* system = array->getTopLevelSystem();
    std::string const oid = oidText(array);
    ASSERT_EQ(arraysByRef(system, 1), std::set<std::string>{oid});  // the index of the pair is built
    std::vector<_QV_ARRAY> records = vxk::adap::configArraysOf(&facade(), 0);
    ASSERT_EQ(records.size(), 2u);
    for (_QV_ARRAY& record : records)
        if (record.arrayRef == 1)
            record.arrayRef = 9;

    vxk::adap::renumberArrays(&facade(), 0, system, records, "RenumberedArraysAreFoundByTheirNewNumber");
    EXPECT_EQ(array->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF), 9);
    EXPECT_EQ(arraysByRef(system, 9), std::set<std::string>{oid});
    EXPECT_EQ(arraysByRef(system, 1), std::set<std::string>{});
    EXPECT_EQ(arraysByRef(system, 0).size(), 1u);  // the other array keeps its number

    vxk::adap::AENHandler::deleteRepositoryObject(array);
    EXPECT_NO_THROW({
        EXPECT_EQ(arraysByRef(system, 1), std::set<std::string>{});
        EXPECT_EQ(arraysByRef(system, 9), std::set<std::string>{});
    });
}

// Five arrays of two drives on controller 0, those of arrays 1 and 4 with 4096-byte blocks and the
// others with 512-byte ones: a RAID 1 volume on each of arrays 0, 1 and 4 (those on 1 and 4 leave
// room for more), a RAID 10 volume over arrays 2 and 3, drive 10 a spare dedicated to array 4 and
// drives 11 and 12 unconfigured; controller 1 with two unconfigured drives.
char const RENUMBERING_TOPOLOGY[] = R"({"controllers":[
 {"serialNo":"SIM00000001","sasAddress":"0x500605B000000000",
  "drives":[{"deviceId":0},{"deviceId":1},{"deviceId":2,"blockSize":4096},{"deviceId":3,"blockSize":4096},
            {"deviceId":4},{"deviceId":5},{"deviceId":6},{"deviceId":7},
            {"deviceId":8,"blockSize":4096},{"deviceId":9,"blockSize":4096},{"deviceId":10,"blockSize":4096},
            {"deviceId":11},{"deviceId":12}],
  "arrays":[{"ref":0,"drives":[0,1]},{"ref":1,"drives":[2,3]},{"ref":2,"drives":[4,5]},{"ref":3,"drives":[6,7]},
            {"ref":4,"drives":[8,9]}],
  "logicalDrives":[{"targetId":0,"raidLevel":1,"arrays":[0]},{"targetId":1,"raidLevel":1,"arrays":[1],"sizeGiB":100},
                   {"targetId":2,"raidLevel":1,"arrays":[2,3]},{"targetId":3,"raidLevel":1,"arrays":[4],"sizeGiB":100}],
  "spares":[{"deviceId":10,"arrays":[4]}]},
 {"serialNo":"SIM00000002","sasAddress":"0x500605B000000100",
  "drives":[{"deviceId":0},{"deviceId":1}]}]})";

class ArrayRenumberingEventTest : public EventScenarioTest {
public:
    char const* topology() const override { return RENUMBERING_TOPOLOGY; }

    // Controller 0's controller object.
    vxk::dtype::InternalController* controller0() {
        std::unique_ptr<fwk::rep::RepositoryObjectList> roots(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Controller)));
        if (roots)
            for (RepositoryObject* object : *roots) {
                auto* root = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
                if (root != nullptr && root->getControllerId() == 0)
                    return root;
            }
        return nullptr;
    }

    // The repository holds controller 0 as the card has it: each array of the card's configuration
    // under the number the card gives it, found by that number; each volume of `blockSizes` (target
    // id -> the user block size of its drives) names the card's arrays of its spans, by the card's
    // numbers, and the drives and block size the repository finds by those numbers are the card's.
    void expectStoredAsTheCard(std::map<int, std::string> const& blockSizes) {
        settle();
        vxk::dtype::InternalController* root = controller0();
        ASSERT_NE(root, nullptr);
        std::vector<_QV_ARRAY> records = vxk::adap::configArraysOf(&facade(), 0);
        std::map<long long, std::string> oidOfNumber;           // the card's number -> stored array OID
        std::map<long long, std::vector<long long>> drivesOf;  // the card's number -> its drives
        std::set<std::string> arrayOids;
        for (_QV_ARRAY& record : records) {
            fwk::dtype::OID const identity = facade().getArrayOid(0, root, record);
            std::string const oid = computl::Util::makeOidBuf(identity);
            for (uint32_t k = 0; k < record.numDrives && k < QV_MAX_ARRAY_DRIVES; ++k)
                drivesOf[record.arrayRef].push_back(record.drives[k].deviceId);
            RepositoryObject* stored = fwk::rep::RepositoryQueryIntf::getInstance(identity, false);
            SCOPED_TRACE("array " + std::to_string(record.arrayRef) + " " + oid);
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(stored->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF), record.arrayRef);
            EXPECT_EQ(arraysByRef(root, record.arrayRef), std::set<std::string>{oid});
            oidOfNumber[record.arrayRef] = attr(stored, vxk::dtype::Array::KEY_ARRAY_OID);
            arrayOids.insert(oid);
        }
        std::set<std::string> storedOids;
        for (RepositoryObject* array : objectsOf(typeid(vxk::dtype::Array)))
            if (array->getTopLevelSystem() == root)
                storedOids.insert(oidText(array));
        EXPECT_EQ(storedOids, arrayOids);

        // The card is read first: no card command runs under a read hold.
        std::map<int, _QV_LD_INFO> infos;
        for (auto const& entry : blockSizes) {
            _QV_LD_INFO& info = infos[entry.first];
            std::memset(&info, 0, sizeof info);
            ASSERT_EQ(facade().getVirtualDiskInfo(0, static_cast<uint8_t>(entry.first), info), 0u) << entry.first;
        }
        fwk::rep::RepositoryReadLock lock;
        for (auto const& [target, blockSize] : blockSizes) {
            SCOPED_TRACE("volume " + std::to_string(target));
            _QV_LD_INFO const& info = infos[target];
            RepositoryObject* volume = nullptr;
            for (RepositoryObject* each : objectsOf(typeid(vxk::dtype::VirtualDisk)))
                if (each->getTopLevelSystem() == root &&
                    each->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_TARGET_ID) == target)
                    volume = each;
            ASSERT_NE(volume, nullptr);
            std::vector<long long> numbers, cardNumbers, drives, cardDrives;
            std::vector<std::string> oids, cardOids;
            for (uint32_t k = 0; k < info.ldConfig.spanDepth && k < QV_MAX_SPANS; ++k) {
                long long const number = info.ldConfig.span[k].arrayRef;
                cardNumbers.push_back(number);
                cardOids.push_back(oidOfNumber[number]);
                cardDrives.insert(cardDrives.end(), drivesOf[number].begin(), drivesOf[number].end());
            }
            fwk::dtype::CollectionAttribute* spans = volume->getCollectionAttribute(vxk::dtype::VirtualDisk::KEY_SPAN);
            ASSERT_NE(spans, nullptr);
            for (auto it = spans->iterator(); it.hasNext();) {
                fwk::dtype::TupleAttribute* span = it.nextTuple();
                ASSERT_NE(span, nullptr);
                long long const number = span->getIntValue(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_REF);
                numbers.push_back(number);
                oids.push_back(span->getStrValue(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID));
                // The drives of the arrays the repository finds under the span's number.
                fwk::dtype::IntegralValue const wanted(number);
                std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                    root, wanted, vxk::dtype::Array::KEY_ARRAY_REF, typeid(vxk::dtype::Array)));
                if (found)
                    for (RepositoryObject* array : *found)
                        if (fwk::dtype::CollectionAttribute* pds = array->getCollectionAttribute(vxk::dtype::Array::KEY_PD))
                            for (auto p = pds->iterator(); p.hasNext();)
                                if (fwk::dtype::TupleAttribute* pd = p.nextTuple())
                                    drives.push_back(pd->getIntValue(vxk::dtype::Array::KEY_PD_DEVICE_ID));
            }
            EXPECT_EQ(numbers, cardNumbers);
            EXPECT_EQ(oids, cardOids);
            EXPECT_EQ(drives, cardDrives);
            std::string user = "(none)";
            std::string emulated;
            root->getBlockSizedata(volume, user, emulated);
            EXPECT_EQ(user, blockSize);
        }
    }
};

// A tool beside the provider deletes a volume, and the controller closes the gap its arrays leave:
// the event thread gives the arrays left the card's numbers, and the volumes left on them name
// them by those numbers in their spans, so that the repository finds each volume's arrays, drives
// and block size under them. A span left with its old number named another array (or none) and
// gave the volume another array's drives and block size. Each row deletes one volume of arrays
// 0 to 4; then the controller object makes a volume on the last array and deletes a volume left,
// and everything agrees with a fresh discovery of the card.
TEST_F(ArrayRenumberingEventTest, ToolDeletionOnAGapClosingCardGivesTheVolumesLeftTheirArraysNewNumbers) {
    struct Row {
        char const* name;
        bool closesGaps;
        uint8_t deleted;                          // the target the tool deletes
        std::vector<long long> cardNumbers;       // the card's array numbers after it, in its order
        std::map<int, std::string> blockSizes;    // the volumes left: target -> block size
        int clientDeletes;                        // a volume left that the controller object deletes
    };
    std::vector<Row> const rows = {
        {"the first array's volume", true, 0, {0, 1, 2, 3}, {{1, "4096"}, {2, "512"}, {3, "4096"}}, 1},
        {"a middle array's volume", true, 1, {0, 1, 2, 3}, {{0, "512"}, {2, "512"}, {3, "4096"}}, 0},
        {"the volume over two arrays", true, 2, {0, 1, 2}, {{0, "512"}, {1, "4096"}, {3, "4096"}}, 0},
        {"the first array's volume, on a card that keeps its numbers", false, 0, {1, 2, 3, 4},
         {{1, "4096"}, {2, "512"}, {3, "4096"}}, 1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(SimEvents::get().closeArrayGaps(0, row.closesGaps ? 1 : 0), 0);
        ASSERT_EQ(SimEvents::get().toolDeletesVolume(0, row.deleted), 0);
        settle();
        std::vector<long long> numbers;
        for (_QV_ARRAY const& record : vxk::adap::configArraysOf(&facade(), 0))
            numbers.push_back(record.arrayRef);
        EXPECT_EQ(numbers, row.cardNumbers);
        ASSERT_NO_FATAL_FAILURE(expectStoredAsTheCard(row.blockSizes));

        // A volume made on the last array, under its new number, and a volume left deleted.
        vxk::dtype::InternalController* root = controller0();
        ASSERT_NE(root, nullptr);
        std::string poolOid;
        {
            fwk::rep::RepositoryReadLock lock;
            for (RepositoryObject* drive : objectsOf(typeid(vxk::dtype::PhysicalDrive)))
                if (drive->getTopLevelSystem() == root &&
                    drive->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_DEVICE_ID) == 8)
                    if (vxk::dtype::Pool* pool = vxk::dtype::Pool::getPoolForDrive(
                            drive->getValueAttributeStr(vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR), root))
                        poolOid = attr(pool, vxk::dtype::Pool::KEY_POOL_OID);
        }
        ASSERT_FALSE(poolOid.empty());
        vxk::dtype::InternalController::StorageVolumeDescriptor request{};
        request.readPolicy = 1;
        request.writePolicy = 2;
        request.volSize = 2097152;  // blocks
        request.stripeSize = 7;
        request.useStripeSizeFromPool = true;
        request.volName = "after";
        int made = -1;
        std::string jobId;
        ASSERT_EQ(root->createVolume(poolOid, request, made, jobId), 0u);
        std::map<int, std::string> left = row.blockSizes;
        left[made] = "4096";
        ASSERT_NO_FATAL_FAILURE(expectStoredAsTheCard(left));
        ASSERT_EQ(root->deleteVolume(row.clientDeletes), 0u);
        left.erase(row.clientDeletes);
        ASSERT_NO_FATAL_FAILURE(expectStoredAsTheCard(left));
        expectAgreesWithFreshDiscovery();
        TearDown();
        SetUp();
    }
}

TEST_F(EventScenarioTest, RandomSequenceWithFixedSeedAgreesWithFreshDiscovery) {
    std::mt19937 random(1919);
    std::vector<uint16_t> pulled;
    int changes = 0;  // operations that changed the card
    auto pick = [&random](std::vector<long long> const& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    for (int step = 0; step < 16; ++step) {
        int const operation = std::uniform_int_distribution<int>(0, 4)(random);
        SCOPED_TRACE("step " + std::to_string(step) + " operation " + std::to_string(operation));
        std::vector<long long> const unconfigured =
            onController0(typeid(vxk::dtype::PhysicalDrive), 0, vxk::dtype::PhysicalDrive::KEY_FW_STATE, 0);
        std::vector<long long> const online =
            onController0(typeid(vxk::dtype::PhysicalDrive), 0, vxk::dtype::PhysicalDrive::KEY_FW_STATE, 24);
        std::vector<long long> const volumes = onController0(typeid(vxk::dtype::VirtualDisk), 0);
        switch (operation) {
            case 0:
                if (!unconfigured.empty()) {
                    uint16_t const id = static_cast<uint16_t>(pick(unconfigured));
                    ASSERT_EQ(SimEvents::get().pullDrive(0, id), 0);
                    pulled.push_back(id);
                    ++changes;
                }
                break;
            case 1:
                if (!pulled.empty()) {
                    ASSERT_EQ(SimEvents::get().reinsertDrive(0, pulled.back()), 0);
                    pulled.pop_back();
                    ++changes;
                }
                break;
            case 2:
                if (unconfigured.size() >= 2) {
                    ASSERT_EQ(createVolume(static_cast<uint16_t>(unconfigured[0]), static_cast<uint16_t>(unconfigured[1])),
                              0u);
                    ++changes;
                }
                break;
            case 3:
                if (!volumes.empty()) {
                    ASSERT_EQ(dcmd(0x03090000, volumeMbox(static_cast<uint8_t>(pick(volumes)))), 0u);
                    ++changes;
                }
                break;
            case 4:
                if (!online.empty()) {
                    ASSERT_EQ(SimEvents::get().failDrive(0, static_cast<uint16_t>(pick(online))), 0);
                    ++changes;
                }
                break;
        }
        settle();
    }
    EXPECT_GE(changes, 10);
    expectAgreesWithFreshDiscovery();
}

}  // namespace
