// Readers and writers at once, through the CMPI binding in the CIM host stand-in, against the
// simulated card behind the real storage adapter, for a bounded time: clients (two, or
// QVK_LOAD_WRITERS) create, read back, rename, read back and delete volumes in the two pools of
// controller 0, taking them in turn, one assigns and
// unassigns a spare of controller 1 in a loop, one runs self-checks of controller 1, and four
// enumerate and read what the others change (volumes, pools, extents, settings, drives and the
// associations between them). Afterwards:
//   - every method answered success, and a read right after it saw what it did;
//   - no enumeration or association request failed (an object deleted during a request is left
//     out of its answer), and a read of a listed object answered it or NOT_FOUND;
//   - the controller holds the volumes it started with and its pools the same free space, in the
//     repository and on the card;
//   - no spare is stuck: every drive shown as a spare is named by a Spare object and no other;
//   - every volume made and deleted was announced once by a creation and once by a deletion
//     indication, the deletion naming the volume by its name after the rename.
// The run lasts QVK_LOAD_SECONDS seconds (default 6), and longer while a writer has not yet made
// its first whole cycle (a loaded machine); its figures are printed at the end.
// QVK_LOAD_DELIVERY_MS (milliseconds, fractions allowed; default 0) makes the host take each
// indication that long, as a server that takes a few hundred a second does, so that the run shows
// what the indication queue does when commits make indications faster than the server takes them.

#include "cim/prov/IndicationQueue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/dtype/JobComponent.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/JobComponents.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/IntegratedRaidFixture.h"
#include "tests/cim/smi13/LoadFaults.h"
#include "tests/env/Eventually.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using ctrltest::contains;
using ctrltest::prop;

const std::string SAS0 = "500605B000000000";
const std::string SAS1 = "500605B000010000";

int loadSeconds() {
    char const* text = std::getenv("QVK_LOAD_SECONDS");
    int const seconds = text == nullptr ? 0 : std::atoi(text);
    return seconds > 0 ? seconds : 6;
}

// Volume writers: QVK_LOAD_WRITERS, 2 when unset or not a positive number, at most 16.
int volumeWriters() {
    char const* text = std::getenv("QVK_LOAD_WRITERS");
    int const writers = text == nullptr ? 0 : std::atoi(text);
    return writers > 0 ? std::min(writers, 16) : 2;
}

// The time the host takes per indication: QVK_LOAD_DELIVERY_MS, none when unset or not positive.
std::chrono::microseconds deliveryCost() {
    char const* text = std::getenv("QVK_LOAD_DELIVERY_MS");
    double const ms = text == nullptr ? 0.0 : std::strtod(text, nullptr);
    return std::chrono::microseconds(ms > 0.0 && ms < 10000.0 ? static_cast<long long>(ms * 1000.0) : 0);
}

long heapInUseKb() { return static_cast<long>(::mallinfo2().uordblks / 1024); }

std::string configurationService(const std::string& sas) {
    return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
           sas + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
std::string spareService(const std::string& sas) {
    return "root/qvk:QVK_SpareConfigurationService.CreationClassName=\"QVK_SpareConfigurationService\","
           "Name=\"Spare Configuration Service\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
std::string extent(const std::string& sas, const std::string& deviceId) {
    return "root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"" + deviceId +
           "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

std::string out(const cimhost::Answer& a, const std::string& name) {
    return ctrltest::integrated::outOf(a.items, name);
}

using ctrltest::integrated::local;
using loadtest::Faults;
using loadtest::returned;

class ConcurrentLoadTest : public ctrltest::ControllerProviderTest {
protected:
    std::size_t volumesOf0() {
        std::size_t n = 0;
        for (std::string const& name : names("QVK_StorageVolume").items)
            n += contains(name, "DeviceID=\"" + SAS0 + "_") ? 1 : 0;
        return n;
    }
    // The logical drives the card reports for controller `ctrlId`.
    std::size_t volumesOnTheCard(uint32_t ctrlId) {
        vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(ctrlId);
        if (facade == nullptr)
            return 0;
        _QV_CONFIG_DATA* raw = nullptr;
        uint32_t const status = facade->getConfigurationData(ctrlId, raw, true, 0);
        std::unique_ptr<uint8_t[]> owned(reinterpret_cast<uint8_t*>(raw));
        return status == 0 && raw != nullptr ? raw->ldCount : 0;
    }
    std::string remaining(const std::string& pool) {
        cimhost::Answer const a = m_Host->getInstance(pool);
        return a.rc != 0 || a.items.empty() ? "<rc " + std::to_string(a.rc) + ">" : prop(a.items[0], "RemainingManagedSpace");
    }
};

// The volume names the indications announce: ElementName of each QVK_StorageVolume source instance
// of `kind`, with the number of times each was announced.
std::map<std::string, int> announcedVolumes(const std::vector<std::string>& indications, const std::string& kind) {
    std::map<std::string, int> names;
    for (std::string const& indication : indications) {
        if (!contains(indication, ":" + kind + "\n") && !contains(indication, ":" + kind + " "))
            continue;
        std::size_t const source = indication.find("SourceInstance = instance of root/QVK:QVK_StorageVolume.");
        if (source == std::string::npos)
            continue;
        std::size_t const at = indication.find("ElementName = ", source);
        if (at == std::string::npos)
            continue;
        std::size_t const begin = at + std::string("ElementName = ").size();
        ++names[indication.substr(begin, indication.find('\n', begin) - begin)];
    }
    return names;
}

TEST_F(ConcurrentLoadTest, ReadersAndWritersAtOnceKeepEveryInvariant) {
    enableIndications();
    std::chrono::microseconds const cost = deliveryCost();
    m_Host->setDeliveryCost(cost);
    // The queue counts since the process started: this run's are the difference.
    cim::prov::IndicationQueue::Counts const queueAtStart = cim::prov::IndicationQueue::counts();
    long const heapAtStart = heapInUseKb();
    std::vector<std::string> const pools = loadtest::poolsOf(names("QVK_StoragePool"), SAS0);
    ASSERT_EQ(2u, pools.size());
    std::size_t const volumesAtStart = volumesOf0();
    std::map<std::string, std::string> freeAtStart;
    for (std::string const& pool : pools)
        freeAtStart[pool] = remaining(pool);

    std::atomic<bool> stop{false};
    std::atomic<long> requests{0};
    std::atomic<long> created{0};
    std::atomic<long> deleted{0};
    std::atomic<long> spareCycles{0};
    std::atomic<long> selfChecks{0};
    Faults faults;
    std::mutex namesMutex;
    std::set<std::string> madeNames;     // ElementName at creation
    std::set<std::string> deletedNames;  // ElementName when deleted

    auto ask = [&](auto&& request) {
        ++requests;
        return request();
    };

    // A volume's life: made, read back, renamed, read back, deleted.
    auto volumeWriter = [&](int writer, std::string pool) {
        for (int n = 0; !stop.load(); ++n) {
            std::string const name = "w" + std::to_string(writer) + "v" + std::to_string(n);
            std::string const renamed = "w" + std::to_string(writer) + "r" + std::to_string(n);
            cimhost::Answer const made = ask([&] {
                return m_Host->invokeMethod(configurationService(SAS0), "CreateOrModifyElementFromStoragePool",
                                            {"InPool:ref=" + pool, "ElementType:uint16=2",
                                             "Size:uint64=1073741824", "ElementName=" + name});
            });
            if (returned(made) != "4096") {
                faults.note("creation failed", returned(made) + " " + made.message);
                continue;
            }
            std::string const element = local(out(made, "TheElement"));
            {
                std::lock_guard<std::mutex> lock(namesMutex);
                madeNames.insert(name);
            }
            ++created;
            cimhost::Answer const seen = ask([&] { return m_Host->getInstance(element); });
            if (seen.rc != 0 || seen.items.empty() || prop(seen.items[0], "ElementName") != name)
                faults.note("stale read after creation", std::to_string(seen.rc) + " " + seen.message);
            cimhost::Answer const rename = ask([&] {
                return m_Host->invokeMethod(configurationService(SAS0), "CreateOrModifyElementFromStoragePool",
                                            {"TheElement:ref=" + element, "ElementType:uint16=2", "Size:uint64=1",
                                             "ElementName=" + renamed});
            });
            if (returned(rename) != "0")
                faults.note("rename failed", returned(rename) + " " + rename.message);
            cimhost::Answer const again = ask([&] { return m_Host->getInstance(element); });
            if (again.rc != 0 || again.items.empty() || prop(again.items[0], "ElementName") != renamed)
                faults.note("stale read after rename",
                            again.items.empty() ? again.message : prop(again.items[0], "ElementName"));
            std::string gone;
            // A volume whose initialisation still runs answers 6 (in use) and is asked again, until
            // it answers otherwise (however slow the machine: only a hang meets the guard).
            envtest::eventually([&] {
                gone = returned(ask([&] {
                    return m_Host->invokeMethod(configurationService(SAS0), "ReturnToStoragePool",
                                                {"TheElement:ref=" + element});
                }));
                if (gone == "6")
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return gone != "6";
            });
            if (gone != "0") {
                faults.note("deletion failed", gone);
                continue;
            }
            std::lock_guard<std::mutex> lock(namesMutex);
            deletedNames.insert(returned(rename) == "0" ? renamed : name);
            ++deleted;
        }
    };

    // One drive of controller 1 made a global spare and freed again.
    auto spareWriter = [&]() {
        std::string const drive = "InExtents:ref[]=" + extent(SAS1, "65535_2");
        while (!stop.load()) {
            std::string const assigned = returned(ask([&] {
                return m_Host->invokeMethod(spareService(SAS1), "AssignSpares",
                                            {drive, "InPool:ref=root/qvk:QVK_ParentStoragePool.InstanceID=\"" + SAS1 +
                                                        "_SASHDD\""});
            }));
            if (assigned != "0")
                faults.note("AssignSpares failed", assigned);
            std::string const unassigned =
                returned(ask([&] { return m_Host->invokeMethod(spareService(SAS1), "UnassignSpares", {drive}); }));
            if (unassigned != "0")
                faults.note("UnassignSpares failed", unassigned);
            ++spareCycles;
        }
    };

    // Self-checks of controller 1, each answering with its job, a few a second.
    std::string const selfCheck = "root/qvk:QVK_SelfCheckTest.CreationClassName=\"QVK_SelfCheckTest\","
                                  "Name=\"Quorvan:SelfCheckTest\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
                                  SAS1 + "\"";
    auto selfCheckWriter = [&]() {
        while (!stop.load()) {
            cimhost::Answer const ran = ask([&] { return m_Host->invokeMethod(selfCheck, "RunDiagnostic", {}); });
            if (returned(ran) != "0" || !contains(out(ran, "Job"), "QVK_SelfCheckJob"))
                faults.note("self-check failed", returned(ran) + " " + ran.message);
            else
                ++selfChecks;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    };

    // Enumerations and associations over what the writers change, and reads of what they list.
    auto reader = [&](int which) {
        char const* const classes[] = {"QVK_StorageVolume",         "QVK_StoragePool",  "QVK_ElementSettingData",
                                       "QVK_AllocatedFromStoragePool", "QVK_BasedOn",   "QVK_MemberOfCollection",
                                       "QVK_DiskExtent",            "QVK_StorageVolumeSetting", "QVK_Spared",
                                       "QVK_DiskDrive"};
        for (std::size_t n = static_cast<std::size_t>(which); !stop.load(); ++n) {
            char const* const className = classes[n % (sizeof classes / sizeof classes[0])];
            cimhost::Answer const listed =
                ask([&] { return m_Host->enumerateInstances(std::string("root/qvk:") + className); });
            if (listed.rc != 0)
                faults.note(std::string("enumeration of ") + className + " failed", listed.message);
            cimhost::Answer const related = ask([&] {
                return m_Host->associators(pools[n % pools.size()], nullptr, nullptr, nullptr, nullptr);
            });
            if (related.rc != 0)
                faults.note("associators of a pool failed", related.message);
            // One listed object read back: it answers, or it was deleted meanwhile.
            if (!listed.items.empty()) {
                std::string const path = cimtest::pathOf(listed.items[n % listed.items.size()]);
                cimhost::Answer const one = ask([&] { return m_Host->getInstance(path); });
                if (one.rc != 0 && one.rc != 6)
                    faults.note(std::string("get of a listed ") + className + " failed",
                                std::to_string(one.rc) + " " + one.message);
            }
        }
    };

    auto const started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    int const writers = volumeWriters();
    for (int w = 0; w < writers; ++w)
        threads.emplace_back(volumeWriter, w, pools[static_cast<std::size_t>(w) % pools.size()]);
    threads.emplace_back(spareWriter);
    threads.emplace_back(selfCheckWriter);
    for (int r = 0; r < 4; ++r)
        threads.emplace_back(reader, r);
    std::this_thread::sleep_for(std::chrono::seconds(loadSeconds()));
    // The run lasts at least until every kind of writer has made one whole cycle: a loaded machine
    // lengthens the run instead of leaving a writer without a cycle to check.
    EXPECT_TRUE(envtest::eventually([&] {
        return created.load() > 0 && deleted.load() > 0 && spareCycles.load() > 0 && selfChecks.load() > 0;
    })) << "a writer made no cycle";
    stop.store(true);
    for (std::thread& t : threads)
        t.join();
    double const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // What the server took while the writers ran, and what still waited for it when they ended.
    std::uint64_t const deliveredInTheRun =
        cim::prov::IndicationQueue::counts().delivered - queueAtStart.delivered;
    std::size_t const waitingAtTheEnd = cim::prov::IndicationQueue::pendingForTesting();
    // The server takes at once again, so that the rest of the test does not wait on it.
    m_Host->setDeliveryCost(std::chrono::microseconds(0));

    // Everything the card reported has been handled and every indication delivered.
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    ASSERT_TRUE(adaptertest::settleControllerEvents(1));
    std::vector<std::string> delivered = cimtest::deliveredIndications(*m_Host);

    EXPECT_EQ(0u, faults.total()) << faults.report();
    EXPECT_GT(created.load(), 0);
    EXPECT_GT(spareCycles.load(), 0);
    EXPECT_GT(selfChecks.load(), 0);
    EXPECT_EQ(volumesAtStart, volumesOf0());
    EXPECT_EQ(volumesAtStart, volumesOnTheCard(0)) << "the card holds what the repository shows";
    for (std::string const& pool : pools)
        EXPECT_EQ(freeAtStart[pool], remaining(pool)) << pool;

    // No stuck spare: the drives marked as spares are those the Spare objects name.
    {
        fwk::rep::RepositoryReadLock hold;
        std::set<std::string> marked;
        std::set<std::string> listed;
        std::unique_ptr<fwk::rep::RepositoryObjectList> drives(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
        // The controller-line controllers: the drives of the integrated-RAID family show their
        // spares otherwise.
        auto lineSystem = [](fwk::dtype::RepositoryObject* object) {
            auto* root = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
            return root != nullptr && root->isQVController();
        };
        for (fwk::dtype::RepositoryObject* drive : *drives)
            if (lineSystem(drive) && drive->getValueAttributeInt(vxk::dtype::pdattr::SPARE) != 0)
                marked.insert(drive->getTopLevelSystem()->getOID().toStr(false) + "/" +
                              std::to_string(drive->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_DEVICE_ID)));
        std::unique_ptr<fwk::rep::RepositoryObjectList> spares(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Spare)));
        for (fwk::dtype::RepositoryObject* spare : *spares)
            if (lineSystem(spare))
                listed.insert(spare->getTopLevelSystem()->getOID().toStr(false) + "/" +
                          std::to_string(spare->getValueAttributeInt(vxk::dtype::Spare::KEY_DEVICE_ID)));
        EXPECT_EQ(marked, listed);
    }
    cimhost::Answer const drive = m_Host->getInstance(extent(SAS1, "65535_2"));
    ASSERT_EQ(0, drive.rc) << drive.message;
    EXPECT_EQ("<absent>", prop(drive.items.at(0), "SpareRedundancySet_InstanceID")) << "the drive ends unassigned";

    // Every volume made was announced once, and every one deleted once, by its name of then.
    std::map<std::string, int> const creations = announcedVolumes(delivered, "QVK_InstCreation");
    std::map<std::string, int> const deletions = announcedVolumes(delivered, "QVK_InstDeletion");
    std::size_t creationFaults = 0;
    std::size_t deletionFaults = 0;
    for (std::string const& name : madeNames)
        creationFaults += creations.count(name) == 0 || creations.at(name) != 1 ? 1 : 0;
    for (std::string const& name : deletedNames)
        deletionFaults += deletions.count(name) == 0 || deletions.at(name) != 1 ? 1 : 0;
    EXPECT_EQ(0u, creationFaults) << madeNames.size() << " made, " << creations.size() << " announced";
    EXPECT_EQ(0u, deletionFaults) << deletedNames.size() << " deleted, " << deletions.size() << " announced";

    cim::prov::IndicationQueue::Counts queue = cim::prov::IndicationQueue::counts();
    queue.queued -= queueAtStart.queued;
    queue.delivered -= queueAtStart.delivered;
    queue.dropped -= queueAtStart.dropped;
    queue.unwanted -= queueAtStart.unwanted;
    queue.roomWaits -= queueAtStart.roomWaits;
    // The heap in use of the provider at the end: without the texts the recording server and the
    // test kept of every indication.
    std::size_t const received = delivered.size();
    std::size_t jobsHeld = 0;
    {
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> systems(fwk::rep::RepositoryQueryIntf::getAllTopLevelSystems());
        for (fwk::dtype::RepositoryObject* system : *systems)
            if (auto* root = dynamic_cast<fwk::dtype::TopLevelSystem*>(system))
                jobsHeld += std::unique_ptr<fwk::rep::RepositoryObjectList>(fwk::rep::RepositoryQueryIntf::getJobs(root))->size();
    }
    std::vector<std::string>().swap(delivered);
    m_Host->forgetIndications();
    std::printf("load: %.1f s, %d volume writers, %ld requests, %zu faults, %ld volumes made and %ld deleted "
                "(%.1f volume cycles a second), %ld spare cycles, %ld self-checks; the server takes %.2f ms an "
                "indication;\n"
                "      indications: %llu delivered while the writers ran (%.0f a second), %zu waiting when they "
                "ended;\n"
                "      %llu queued, %llu delivered, %zu received (%zu volume creations, %zu volume "
                "deletions), %llu dropped, %llu not asked for, longest wait %llu ms; %llu waits for room (longest "
                "%llu ms);\n"
                "      heap in use %ld kB at the start, %ld kB at the end (%zu jobs held)\n",
                seconds, writers, requests.load(), faults.total(), created.load(), deleted.load(),
                static_cast<double>(deleted.load()) / seconds, spareCycles.load(), selfChecks.load(),
                static_cast<double>(cost.count()) / 1000.0, static_cast<unsigned long long>(deliveredInTheRun),
                static_cast<double>(deliveredInTheRun) / seconds, waitingAtTheEnd,
                static_cast<unsigned long long>(queue.queued),
                static_cast<unsigned long long>(queue.delivered), received, creations.size(), deletions.size(),
                static_cast<unsigned long long>(queue.dropped), static_cast<unsigned long long>(queue.unwanted),
                static_cast<unsigned long long>(queue.longestWaitMs), static_cast<unsigned long long>(queue.roomWaits),
                static_cast<unsigned long long>(queue.longestRoomWaitMs), heapAtStart, heapInUseKb(), jobsHeld);
}

// The controller object of controller `ctrlId`.
vxk::dtype::InternalController* controllerObject(uint32_t ctrlId) {
    fwk::rep::RepositoryReadLock hold;
    std::unique_ptr<fwk::rep::RepositoryObjectList> systems(fwk::rep::RepositoryQueryIntf::getAllTopLevelSystems());
    for (fwk::dtype::RepositoryObject* system : *systems) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(system);
        if (controller != nullptr && controller->getControllerId() == ctrlId)
            return controller;
    }
    return nullptr;
}

// The source instance paths of the indications of `kind` about class `className`, with the number
// of times each came.
std::map<std::string, int> sourcesOf(const std::vector<std::string>& indications, const std::string& kind,
                                     const std::string& className) {
    std::map<std::string, int> sources;
    std::string const head = "SourceInstance = instance of root/QVK:" + className + ".";
    for (std::string const& indication : indications) {
        if (!contains(indication, "root/QVK:" + kind))
            continue;
        std::size_t const at = indication.find(head);
        if (at != std::string::npos)
            ++sources[indication.substr(at, indication.find('\n', at) - at)];
    }
    return sources;
}

// 1,000 jobs created and 1,000 deleted while the server holds up its first delivery (as a server
// busy with another process does), with 1,000 changes between them that no filter asks for: every
// creation and every deletion reaches the recording broker through the CMPI binding once, in
// commit order, and no change does.
TEST_F(ConcurrentLoadTest, TwoThousandCreationsAndDeletionsReachTheServerOnceEach) {
    for (const char* kind : {"QVK_InstCreation", "QVK_InstDeletion"})
        ASSERT_EQ(0, m_Host->activateFilter(std::string("root/qvk:") + kind).rc);
    ASSERT_EQ(0, m_Host->enableIndications().rc);
    vxk::dtype::InternalController* controller = controllerObject(0);
    ASSERT_NE(nullptr, controller);
    constexpr int JOBS = 1000;
    constexpr int PER_COMMIT = 100;
    std::vector<fwk::dtype::OID> oids;
    std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
    m_Host->holdDeliveries(true);
    for (int first = 0; first < JOBS; first += PER_COMMIT) {
        fwk::dvapi::UpdateTransaction transaction;
        for (int i = first; i < first + PER_COMMIT; ++i) {
            unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
            fwk::dtype::OID const oid = computl::Util::makeOid("", ("LoadJob" + std::to_string(number)).c_str());
            oids.push_back(oid);
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(
                transaction.id(), new vxk::dtype::CheckConsistencyJobComponent(oid, static_cast<unsigned>(number), 0,
                                                                               controller, "pool"));
        }
        transaction.end();
    }
    ASSERT_TRUE(m_Host->waitForHeldDelivery(30000));
    for (int first = 0; first < JOBS; first += PER_COMMIT) {
        fwk::dvapi::UpdateTransaction transaction;
        for (int i = first; i < first + PER_COMMIT; ++i) {
            auto change = std::make_unique<vxk::dtype::CheckConsistencyJobComponent>(oids[i], controller);
            change->updateJobComponent(4, 50);
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change.release());
        }
        transaction.end();
    }
    for (int first = 0; first < JOBS; first += PER_COMMIT) {
        fwk::dvapi::UpdateTransaction transaction;
        for (int i = first; i < first + PER_COMMIT; ++i)
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
                transaction.id(), new vxk::dtype::CheckConsistencyJobComponent(oids[i], controller));
        transaction.end();
    }
    m_Host->holdDeliveries(false);
    std::vector<std::string> const all = cimtest::deliveredIndications(*m_Host);
    std::vector<std::string> const delivered(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());

    std::map<std::string, int> const created = sourcesOf(delivered, "QVK_InstCreation", "QVK_CheckConsistencyJob");
    std::map<std::string, int> const deleted = sourcesOf(delivered, "QVK_InstDeletion", "QVK_CheckConsistencyJob");
    EXPECT_EQ(static_cast<std::size_t>(JOBS), created.size());
    EXPECT_EQ(static_cast<std::size_t>(JOBS), deleted.size());
    for (auto const& entry : created)
        EXPECT_EQ(1, entry.second) << entry.first;
    for (auto const& entry : deleted)
        EXPECT_EQ(1, entry.second) << entry.first;
    EXPECT_TRUE(sourcesOf(delivered, "QVK_InstModification", "QVK_CheckConsistencyJob").empty());
    // Commit order: every creation before every deletion.
    std::size_t lastCreation = 0;
    std::size_t firstDeletion = delivered.size();
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        if (contains(delivered[i], "root/QVK:QVK_InstCreation"))
            lastCreation = i;
        if (contains(delivered[i], "root/QVK:QVK_InstDeletion") && firstDeletion == delivered.size())
            firstDeletion = i;
    }
    EXPECT_LT(lastCreation, firstDeletion);
}

} // namespace
