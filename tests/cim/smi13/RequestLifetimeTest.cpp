// Requests and commits on different threads over the simulated card: a method caught inside a
// card command while the object it works on is deleted and the deletion committed, and indication
// up-calls that block in the CIM server while the commits and the card's events go on.
#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/HeldQueueClock.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimomFacade.h"
#include "cim/adap/cmpi/CMPIAdapter.h"
#include "cim/prov/IndicationQueue.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/StartupGate.h"
#include "cim/prov/smi13/VantrelInternalInitialize.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/ScopeExit.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/LifetimeScope.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryJournal.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/Eventually.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QVK_TEST_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QVK_TEST_SANITIZER_HEAP 1
#endif
#endif
#ifdef QVK_TEST_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using cimtest::contains;
using cimtest::inTransaction;
using cimtest::objectsOf;
namespace bs = cim::prov::smi13::dod::blockservices;
using vxk::dtype::CheckConsistencyJobComponent;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::VirtualDisk;

constexpr uint32_t OP_LD_LOCATE_START = 0x030A0100;
constexpr uint32_t OP_PD_SET_STATE = 0x02030100;
constexpr uint32_t OP_LD_PROGRESS = 0x03080000;
constexpr uint32_t OP_LD_CC_STOP = 0x03050200;
constexpr int HOLD_WAIT_MS = 30000;
// A bound or window the code could only wait out far past the test's hang guard (an hour): a
// return before that guard is a return for another reason.
constexpr int FAR_OFF_MS = 3600 * 1000;
// The hang guard of a wait that ends at the clean-up's stall window.
constexpr std::chrono::seconds STALL_GUARD{60};

vxk::dtype::InternalController* controllerOf(fwk::dtype::RepositoryObject* object) {
    return dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
}

template <typename T>
T* storedWith(unsigned controllerId, int key, long long value) {
    for (T* object : objectsOf<T>())
        if (controllerOf(object)->getControllerId() == controllerId && object->getValueAttributeInt(key) == value)
            return object;
    return nullptr;
}

// Commits the deletion of a stored object as the event handler does: a bare object of its OID.
template <typename T>
void commitDeletion(T* stored) {
    fwk::dtype::OID const oid = stored->getOID();
    fwk::dtype::TopLevelSystem* system = stored->getTopLevelSystem();
    inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new T(oid, system));
    });
}

class RequestLifetimeTest : public cimtest::SimCardHostTest {
protected:
    void SetUp() override {
        SimCardHostTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Sas = vxk::dtype::InternalController::getControllerSasAddress(0);
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    }
    void TearDown() override {
        m_Host->holdDeliveries(false);
        m_Host->holdUpcalls(false);
        m_Host->setDeliveryCost(std::chrono::microseconds(0));
        cim::adap::cmpi::CMPIAdapter::setProcessEndWaitForTesting(0);
        cim::adap::cmpi::CMPIAdapter::setTerminatingWaitForTesting(0);
        cim::adap::cmpi::CMPIAdapter::setTerminatingStallForTesting(0);
        SimCardHostTest::TearDown();
    }
    // The process goes on past a terminating clean-up (no exit ended it): the factories on this
    // thread wait for no end, and the provider is started again.
    void startAgain() {
        cim::adap::cmpi::CMPIAdapter::setProcessEndWaitForTesting(1);
        ASSERT_EQ(0, m_Host->createMIs().rc);
    }
    // The server lets held deliveries go: every up-call left running returns.
    void letDeliveriesGo() {
        m_Host->holdDeliveries(false);
        EXPECT_TRUE(envtest::eventually([] { return cim::prov::IndicationQueue::deliveriesLeftRunning() == 0; }))
            << cim::prov::IndicationQueue::deliveriesLeftRunning() << " deliveries still running";
    }
    std::string volumePath(long long targetId) {
        return "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + m_Sas + "_" +
               std::to_string(targetId) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + m_Sas + "\"";
    }
    // Runs the method on a request thread, with the card holding the method's command `key`;
    // while it is held, `meanwhile` runs here. The method's answer.
    std::string heldMethod(const std::string& path, const std::string& method, const std::vector<std::string>& args,
                           uint32_t key, const std::function<void()>& meanwhile) {
        adaptertest::SimCard::get().holdRequest(0, key);
        std::future<cimhost::Answer> answer =
            std::async(std::launch::async, [&]() { return m_Host->invokeMethod(path, method, args); });
        EXPECT_EQ(0, adaptertest::SimCard::get().waitHeld(HOLD_WAIT_MS));
        meanwhile();
        adaptertest::SimCard::get().releaseRequest();
        cimhost::Answer const a = answer.get();
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items.empty() ? "" : a.items[0];
    }
    // The volume indications the server received from `from` on; with `drained`, once the queue
    // has delivered everything (not while a delivery is held: that wait would only time out).
    std::vector<std::string> volumeIndications(std::size_t from, bool drained = true) {
        std::vector<std::string> all = drained ? cimtest::deliveredIndications(*m_Host) : m_Host->indications();
        std::vector<std::string> result;
        for (std::size_t i = from; i < all.size(); ++i)
            if (contains(all[i], ":QVK_StorageVolume."))
                result.push_back(contains(all[i], ":QVK_InstCreation") ? "creation" : "deletion");
        return result;
    }

    // A locate request of volume 1 on a thread of its own, held on the card until
    // releaseRequest; returned once the card holds it. `answered`, when given, is set once the
    // host has the request's answer.
    std::future<cimhost::Answer> heldLocate(std::atomic<bool>* answered = nullptr) {
        adaptertest::SimCard::get().holdRequest(0, OP_LD_LOCATE_START);
        std::future<cimhost::Answer> method = std::async(std::launch::async, [this, answered]() {
            cimhost::Answer a = m_Host->invokeMethod(volumePath(1), "SetLocationIndicator", {"IndicatorOn:boolean=true"});
            if (answered != nullptr)
                answered->store(true);
            return a;
        });
        EXPECT_EQ(0, adaptertest::SimCard::get().waitHeld(HOLD_WAIT_MS));
        return method;
    }
    // The server's clean-ups (`cleanUps`, else cleanupAll not terminating) on a thread of their
    // own while a request is held: returned once the unload refuses requests, waiting for the held
    // one; `refused` gets the refusal.
    std::future<std::string> unloadWaitingForTheHeldRequest(cimhost::Answer& refused,
                                                            std::function<std::string()> cleanUps = {}) {
        if (!cleanUps)
            cleanUps = [this]() { return m_Host->cleanupAll(false); };
        std::future<std::string> unload = std::async(std::launch::async, std::move(cleanUps));
        for (int i = 0; i < HOLD_WAIT_MS / 10; ++i) {
            refused = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
            if (refused.rc != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return unload;
    }
    // Queues an indication of `className` numbered `n`, as a provider's listener does.
    static void queueIndication(const char* className, int n) {
        cim::adap::CimPropertyMap properties;
        properties.emplace("IndicationIdentifier", cim::adap::CimValue(std::to_string(n), cim::adap::STRING));
        cim::adap::CimInstance const indication(cim::adap::CimObjectPath("", "root/qvk", className, {}), properties);
        cim::prov::IndicationQueue::push(indication.getObjectPath(), indication);
    }
    // The first trace line from line `from` on that holds `part` ("" when none does).
    static std::string tracedSince(std::size_t from, const std::string& part) {
        std::vector<std::string> const lines = envtest::logLines();
        for (std::size_t i = from; i < lines.size(); ++i)
            if (contains(lines[i], part))
                return lines[i];
        return "";
    }
    // Starts a consistency check of volume 0 that runs on the card until it is stopped: every
    // progress read is refused, so its stored job keeps what was written onto it. `number`: its
    // job's number, once the card's report of its start is handled.
    void startCheckThatRunsOn(std::string& number) {
        VirtualDisk* volume = storedWith<VirtualDisk>(0, bs::vdattr::TARGET_ID, 0);
        ASSERT_NE(nullptr, volume);
        adaptertest::SimCard::get().injectStatus(0, OP_LD_PROGRESS, 3, -1);
        ASSERT_EQ(0u, controllerOf(volume)->checkConsistency(0, number, "pool-0"));
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    }
    std::string configurationService() {
        return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
               m_Sas + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
               m_Sas + "\"";
    }
    std::string firstPool() {
        return cimtest::itemWith(m_Host->enumerateInstanceNames("root/qvk:QVK_StoragePool").items,
                                 "InstanceID=\"" + m_Sas + "_Storage Pool_");
    }

    std::string m_Sas;
};

TEST_F(RequestLifetimeTest, VolumeMethodOutlivesTheDeletionOfItsVolume) {
    VirtualDisk* volume = storedWith<VirtualDisk>(0, bs::vdattr::TARGET_ID, 1);
    ASSERT_NE(nullptr, volume);
    // The card has removed the volume by the time the command reaches it; the event thread's
    // commit removes it from the repository meanwhile. The method still reads its volume after
    // the command (an ASan report otherwise) and answers the card's refusal.
    std::string const answer = heldMethod(volumePath(1), "SetLocationIndicator", {"IndicatorOn:boolean=true"},
                                          OP_LD_LOCATE_START, [&]() {
        adaptertest::SimCard::get().injectStatus(0, OP_LD_LOCATE_START, 3, 1);
        commitDeletion(volume);
    });
    EXPECT_EQ("return = 4", answer);
    EXPECT_EQ(nullptr, storedWith<VirtualDisk>(0, bs::vdattr::TARGET_ID, 1));
}

TEST_F(RequestLifetimeTest, DriveStateChangeDoesNotWriteADriveDeletedDuringItsCommand) {
    PhysicalDrive* drive = storedWith<PhysicalDrive>(0, cim::prov::smi13::dod::diskdrivelite::pdattr::REF_DEVICE_ID, 4);
    ASSERT_NE(nullptr, drive);
    std::string const path =
        cimtest::itemWith(m_Host->enumerateInstanceNames("root/qvk:QVK_DiskDrive").items, "DeviceID=\"252_4\"");
    ASSERT_NE("", path);
    // The firmware accepts the state; the drive is gone from the repository when the method
    // would read it back into the object: the method answers the failure.
    std::string const answer =
        heldMethod(path, "RequestStateChange", {"RequestedState:uint16=32768"}, OP_PD_SET_STATE,
                   [&]() { commitDeletion(drive); });
    EXPECT_EQ("return = 4", answer);
    EXPECT_EQ(nullptr, storedWith<PhysicalDrive>(0, cim::prov::smi13::dod::diskdrivelite::pdattr::REF_DEVICE_ID, 4));
}

TEST_F(RequestLifetimeTest, JobStateChangeDoesNotWriteAJobDeletedDuringItsCommand) {
    std::string number;
    ASSERT_NO_FATAL_FAILURE(startCheckThatRunsOn(number));
    fwk::dtype::OID const oid = computl::Util::makeOid("", number.c_str());
    auto* job = dynamic_cast<CheckConsistencyJobComponent*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
    ASSERT_NE(nullptr, job);
    // The card accepts the kill; the job is gone from the repository when the method would record
    // its new state in it: the method answers the failure and writes nothing. The deletion's
    // commit runs on a thread of its own: telling its listeners reads the card's clock (the job's
    // elapsed time), which waits for the held command; the job is marked deleted before that.
    std::string const path = "root/qvk:QVK_CheckConsistencyJob.InstanceID=\"" + number + "\"";
    adaptertest::SimCard::get().holdRequest(0, OP_LD_CC_STOP);
    std::future<cimhost::Answer> answer = std::async(std::launch::async, [&]() {
        return m_Host->invokeMethod(path, "RequestStateChange", {"RequestedState:uint16=5"});
    });
    ASSERT_EQ(0, adaptertest::SimCard::get().waitHeld(HOLD_WAIT_MS));
    std::future<void> deletion = std::async(std::launch::async, [&]() { commitDeletion(job); });
    {
        fwk::rep::LifetimeScope const scope;  // `job` stays readable while the commit runs
        for (int i = 0; i < HOLD_WAIT_MS / 10 && fwk::rep::LifetimeScope::resolve(oid) != nullptr; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(nullptr, fwk::rep::LifetimeScope::resolve(oid));
    }
    adaptertest::SimCard::get().releaseRequest();
    cimhost::Answer const a = answer.get();
    deletion.get();
    EXPECT_EQ(0, a.rc) << a.message;
    EXPECT_EQ("return = 4", a.items.empty() ? "" : a.items[0]);
    EXPECT_EQ(nullptr, fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
}

TEST_F(RequestLifetimeTest, BlockedIndicationUpCallDelaysNeitherCommitsNorCardEvents) {
    enableIndications();
    VirtualDisk* volume = storedWith<VirtualDisk>(0, bs::vdattr::TARGET_ID, 1);
    ASSERT_NE(nullptr, volume);
    VirtualDisk* again = cimtest::copyOf(volume);
    std::size_t const from = cimtest::deliveredIndications(*m_Host).size();
    m_Host->holdDeliveries(true);
    // The deletion's indication goes up and stays there.
    commitDeletion(volume);
    ASSERT_TRUE(m_Host->waitForHeldDelivery(HOLD_WAIT_MS));
    // The volume's creation commits all the same, and so does the card's next event.
    inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, again); });
    EXPECT_NE(nullptr, storedWith<VirtualDisk>(0, bs::vdattr::TARGET_ID, 1));
    ASSERT_EQ(0, adaptertest::SimCard::get().failDrive(0, 10));
    EXPECT_TRUE(adaptertest::settleControllerEvents(0));
    EXPECT_TRUE(volumeIndications(from, false).empty());
    // Let go, both arrive, in commit order.
    m_Host->holdDeliveries(false);
    ASSERT_TRUE(cim::prov::IndicationQueue::waitIdleForTesting(30));
    EXPECT_EQ((std::vector<std::string>{"deletion", "creation"}), volumeIndications(from));
}

TEST_F(RequestLifetimeTest, IndicationsArriveInCommitOrder) {
    enableIndications();
    std::size_t const from = cimtest::deliveredIndications(*m_Host).size();
    constexpr int ROUNDS = 6;
    std::vector<std::string> expected;
    for (int i = 0; i < ROUNDS; ++i) {
        VirtualDisk* volume = storedWith<VirtualDisk>(0, bs::vdattr::TARGET_ID, 1);
        ASSERT_NE(nullptr, volume);
        VirtualDisk* again = cimtest::copyOf(volume);
        commitDeletion(volume);
        inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, again); });
        expected.push_back("deletion");
        expected.push_back("creation");
    }
    ASSERT_TRUE(cim::prov::IndicationQueue::waitIdleForTesting(30));
    EXPECT_EQ(expected, volumeIndications(from));
}

// ---- the unload and the requests still running ----

// The unload that the server's last clean-up starts waits for a request caught inside its card
// command: while it waits, new requests are refused; once the request has answered (with its
// provider still in place), the unload goes on.
TEST_F(RequestLifetimeTest, AnUnloadWaitsForTheRequestsStillRunningAndRefusesNewOnes) {
    std::future<cimhost::Answer> method = heldLocate();
    cimhost::Answer refused;
    std::future<std::string> unload = unloadWaitingForTheHeldRequest(refused);
    EXPECT_EQ(1, refused.rc);
    EXPECT_EQ("The provider is being unloaded", refused.message);
    EXPECT_EQ(std::future_status::timeout, unload.wait_for(std::chrono::milliseconds(200)))
        << "the unload waits for the running request";
    adaptertest::SimCard::get().releaseRequest();
    cimhost::Answer const answered = method.get();
    EXPECT_EQ(0, answered.rc) << answered.message;
    EXPECT_EQ("return = 0", answered.items.empty() ? "" : answered.items[0]);
    EXPECT_EQ("0 0 0 0", unload.get());
}

// What the server's process end finds of the provider: what its exit() would run the static
// destructors under.
struct AtProcessEnd {
    bool seen = false;
    cim::prov::smi13::StartupGate::State gate = cim::prov::smi13::StartupGate::State::STARTED;
    bool adapter = true;  // a CIM server facade is still set
    bool indications = true;
    bool journal = true;  // the repository's journal is still beside its file
    bool answered = false;  // a request held before the stop has answered
    std::size_t pending = 0;  // indications still queued
    std::uint64_t discarded = 0;  // indications discarded by the stop
};

// The server stops as it does on a signal, with subscriptions active, while a writer makes and
// deletes volumes (their indications delivered by the queue's thread), a reader lists them and a
// request is held on the card: one thread's clean-ups (the unload of the last, waiting for the
// held request) and, on two more threads at once, the server's five terminating calls. A stop
// thread returns, and the server ends its process, only once the unload has ended: the provider
// side is down, no adapter is left or made anew, the repository has been folded into its file;
// requests after it are refused. Only one stop thread reaches the process's end: the other one's
// calls wait for that end (here 250 ms after the first thread's last call, far longer than the
// host's exit takes) instead of running exit() beside it. Three stops in a row, each over a fresh
// start.
TEST_F(RequestLifetimeTest, AStopFromSeveralThreadsAtOnceReturnsOnlyOnceTheUnloadHasEnded) {
    using cim::prov::smi13::StartupGate;
    cim::adap::cmpi::CMPIAdapter::setProcessEndWaitForTesting(250);
    std::string const journal = m_Sandbox->repositoryFile() + ".journal";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("stop " + std::to_string(round + 1));
        if (round > 0) {
            ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText("{}")) << adaptertest::SimCard::get().lastError();
            ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
        }
        enableIndications();
        std::string const pool = firstPool();
        ASSERT_NE("", pool);
        m_Host->forgetIndications();

        // Each stops at its first refusal: the unload has begun.
        std::atomic<bool> refused{false};
        std::future<void> writer = std::async(std::launch::async, [&]() {
            for (int n = 0; !refused.load(); ++n) {
                cimhost::Answer const made = m_Host->invokeMethod(
                    configurationService(), "CreateOrModifyElementFromStoragePool",
                    {"InPool:ref=" + pool, "ElementType:uint16=2", "Size:uint64=1073741824",
                     "ElementName=stop" + std::to_string(n)});
                if (made.rc != 0)
                    break;
                std::string const out = "out TheElement = ";
                std::string const element = cimtest::itemWith(made.items, out);
                if (element.empty())
                    continue;
                std::string const path = element.substr(out.size());
                // A volume still initialising answers 6 (in use) and is asked again, until it answers
                // otherwise or the unload refuses (however slow the machine: only a hang meets the guard).
                envtest::eventually([&] {
                    cimhost::Answer const gone =
                        m_Host->invokeMethod(configurationService(), "ReturnToStoragePool", {"TheElement:ref=" + path});
                    if (gone.rc != 0 || gone.items.empty() || gone.items[0] != "return = 6")
                        return true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return false;
                });
            }
        });
        std::future<void> reader = std::async(std::launch::async, [&]() {
            while (!refused.load() && m_Host->enumerateInstances("root/qvk:QVK_StorageVolume").rc == 0) {
            }
        });
        // The queue's thread delivers while the stop begins.
        EXPECT_TRUE(m_Host->waitForIndications(2, HOLD_WAIT_MS));

        std::future<cimhost::Answer> method = heldLocate();
        cimhost::Answer unloading;
        std::future<std::string> unload = unloadWaitingForTheHeldRequest(unloading);
        EXPECT_EQ(1, unloading.rc);
        refused.store(true);

        AtProcessEnd found;
        std::future<cimhost::Host::ServerStop> stop = std::async(std::launch::async, [&]() {
            return m_Host->stop(2, [&]() {
                found.seen = true;
                found.gate = StartupGate::state();
                found.adapter = cim::adap::CimomFacade::getCimom() != nullptr;
                found.indications = cim::prov::ProviderFacade::getIsIndicationsEnabled();
                found.journal = ::access(journal.c_str(), F_OK) == 0;
            });
        });
        EXPECT_EQ(std::future_status::timeout, stop.wait_for(std::chrono::milliseconds(200)))
            << "the stop threads wait for the unload, which waits for the held request";
        adaptertest::SimCard::get().releaseRequest();
        cimhost::Answer const answered = method.get();
        EXPECT_EQ(0, answered.rc) << answered.message;
        EXPECT_EQ("0 0 0 0", unload.get());
        cimhost::Host::ServerStop const stopped = stop.get();
        writer.get();
        reader.get();

        // Each stop thread found the provider unloaded after its first call: the rest do nothing
        // and disableIndications is refused, as every request now is.
        EXPECT_EQ((std::vector<std::string>{"0 0 0 1 0", "0 0 0 1 0"}), stopped.statuses);
        EXPECT_EQ(1, stopped.processEnds) << "both stop threads ran exit()";
        ASSERT_TRUE(found.seen);
        EXPECT_EQ(StartupGate::State::NOT_STARTED, found.gate) << "the process ends in the middle of the unload";
        EXPECT_FALSE(found.adapter) << "an adapter is left, or made anew during the unload";
        EXPECT_FALSE(found.indications);
        EXPECT_FALSE(found.journal) << "the repository is not yet folded into its file";
        cimhost::Answer const after = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
        EXPECT_EQ(1, after.rc);
        EXPECT_EQ("The provider is being unloaded", after.message);
        EXPECT_EQ(nullptr, cim::adap::CimomFacade::getCimom()) << "a request built an adapter";
    }
}

// A server that creates its MIs again while an unload still waits for a request: the factories
// start nothing until that unload has ended, then start the provider afresh, which serves again.
TEST_F(RequestLifetimeTest, FactoriesCalledDuringAnUnloadStartTheProviderOnceItHasEnded) {
    std::future<cimhost::Answer> method = heldLocate();
    cimhost::Answer refused;
    std::future<std::string> unload = unloadWaitingForTheHeldRequest(refused);
    EXPECT_EQ(1, refused.rc);
    std::future<cimhost::Answer> created = std::async(std::launch::async, [&]() { return m_Host->createMIs(); });
    EXPECT_EQ(std::future_status::timeout, created.wait_for(std::chrono::milliseconds(200)))
        << "the factories wait for the unload";
    adaptertest::SimCard::get().releaseRequest();
    EXPECT_EQ(0, method.get().rc);
    EXPECT_EQ("0 0 0 0", unload.get());
    EXPECT_EQ(0, created.get().rc);
    EXPECT_EQ(4, cim::adap::cmpi::CMPIAdapter::miCount());
    cimhost::Answer const served = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    EXPECT_EQ(0, served.rc) << served.message;
    EXPECT_FALSE(served.items.empty());
}

// A terminating clean-up unloads at once; when the server's factories start the provider again
// before the other MIs' clean-ups come, those take down nothing of the new start.
TEST_F(RequestLifetimeTest, CleanUpsAfterATerminatingUnloadLeaveTheProviderStartedSinceInPlace) {
    cimhost::Answer created;
    EXPECT_EQ("0 0 0 0", m_Host->cleanupAll(true, [&]() {
        EXPECT_EQ(0, cim::adap::cmpi::CMPIAdapter::miCount()) << "the first clean-up unloaded all four";
        created = m_Host->createMIs();
    }));
    EXPECT_EQ(0, created.rc) << created.message;
    EXPECT_EQ(4, cim::adap::cmpi::CMPIAdapter::miCount());
    cimhost::Answer const served = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    EXPECT_EQ(0, served.rc) << served.message;
    EXPECT_FALSE(served.items.empty());
    // That start's own clean-ups unload it as before.
    EXPECT_EQ("0 0 0 0", m_Host->cleanupAll(true));
    EXPECT_EQ(0, cim::adap::cmpi::CMPIAdapter::miCount());
    EXPECT_EQ(1, m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume").rc);
}

// A request that does not end within the unload's wait keeps everything loaded: the clean-up the
// server may be refused answers 50 (do not unload), and the provider goes on serving.
TEST_F(RequestLifetimeTest, AnUnloadWhoseRequestDoesNotEndInTimeUnloadsNothing) {
    cim::adap::cmpi::CMPIAdapter::setUnloadRequestWaitForTesting(1);
    std::future<cimhost::Answer> method = heldLocate();
    EXPECT_EQ("0 0 0 50", m_Host->cleanupAll(false));
    adaptertest::SimCard::get().releaseRequest();
    cim::adap::cmpi::CMPIAdapter::setUnloadRequestWaitForTesting(0);
    EXPECT_EQ(0, method.get().rc);
    cimhost::Answer const after = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    EXPECT_EQ(0, after.rc) << after.message;
    EXPECT_FALSE(after.items.empty());
}

// The server ends the process as soon as its clean-ups return, so a terminating clean-up owes the
// requests it admitted their answers and the server the indications queued before it: it refuses
// new requests at once, then returns only once a request caught inside its card command has
// answered, or once the indications queued behind an up-call the server holds have all reached
// the server, each let go here while it waits. Nothing is discarded, and the provider is unloaded.
// The stall window is set far off here: what is held makes no progress until the test lets it go,
// however long the machine takes to get there.
TEST_F(RequestLifetimeTest, ATerminatingCleanUpReturnsOnceWhatItAdmittedHasAnswered) {
    using cim::prov::IndicationQueue;
    using cim::prov::smi13::StartupGate;
    constexpr int QUEUED = 300;
    cim::adap::cmpi::CMPIAdapter::setTerminatingStallForTesting(FAR_OFF_MS);
    struct Row {
        const char* name;
        bool request;  // a request held on the card; else indications queued behind a held up-call
    } const rows[] = {{"a request held on the card", true}, {"indications queued behind a held up-call", false}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        enableIndications();
        std::atomic<bool> answered{false};
        std::future<cimhost::Answer> method;
        if (row.request) {
            method = heldLocate(&answered);
        } else {
            m_Host->forgetIndications();
            m_Host->holdDeliveries(true);
            queueIndication("QVK_InstModification", -1);
            ASSERT_TRUE(m_Host->waitForHeldDelivery(HOLD_WAIT_MS));
            for (int n = 0; n < QUEUED; ++n)
                queueIndication("QVK_InstCreation", n);
        }
        std::uint64_t const discarded = IndicationQueue::counts().discarded;
        // What the clean-up that unloads had done when it returned.
        struct {
            bool answered = false;
            std::size_t pending = 0;
            std::size_t delivered = 0;
        } atReturn;
        cimhost::Answer refused;
        std::future<std::string> unload = unloadWaitingForTheHeldRequest(refused, [&]() {
            return m_Host->cleanupAll(true, [&]() {
                atReturn.answered = answered.load();
                atReturn.pending = IndicationQueue::pendingForTesting();
                atReturn.delivered = m_Host->indications().size();
            });
        });
        EXPECT_EQ(1, refused.rc);
        EXPECT_EQ("The provider is being unloaded", refused.message);
        EXPECT_EQ(std::future_status::timeout, unload.wait_for(std::chrono::milliseconds(200)))
            << "the clean-up returned before what it owes";
        if (row.request)
            adaptertest::SimCard::get().releaseRequest();
        else
            m_Host->holdDeliveries(false);
        EXPECT_EQ("0 0 0 0", unload.get());
        if (row.request) {
            EXPECT_TRUE(atReturn.answered) << "the held request answered after the clean-up returned";
            cimhost::Answer const a = method.get();
            EXPECT_EQ(0, a.rc) << a.message;
            EXPECT_EQ("return = 0", a.items.empty() ? "" : a.items[0]);
        } else {
            EXPECT_EQ(0u, atReturn.pending);
            EXPECT_GE(atReturn.delivered, static_cast<std::size_t>(QUEUED + 1));
        }
        EXPECT_EQ(discarded, IndicationQueue::counts().discarded);
        EXPECT_EQ(StartupGate::State::NOT_STARTED, StartupGate::state()) << "the provider was not unloaded";
        // The process goes on here: the factories on this thread wait for no end.
        ASSERT_NO_FATAL_FAILURE(startAgain());
    }
}

// A terminating clean-up waits for a request caught inside a card command that does not come back
// only up to its bound: then it returns, tracing the request by kind, class and method, and
// leaves the provider side in place for it, which answers as usual once the card lets it go
// (nothing it used was freed); every new request is refused meanwhile. A factory call lets the
// provider serve again, and its clean-ups unload it as usual.
TEST_F(RequestLifetimeTest, ATerminatingUnloadLeavesARequestWaitingOnTheCardPastItsBoundItsProvider) {
    using cim::prov::smi13::StartupGate;
    constexpr int BOUND_MS = 200;
    cim::adap::cmpi::CMPIAdapter::setTerminatingWaitForTesting(BOUND_MS);
    std::future<cimhost::Answer> method = heldLocate();
    std::size_t const logged = envtest::logLines().size();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    std::future<std::string> unload = std::async(std::launch::async, [this]() { return m_Host->cleanupAll(true); });
    EXPECT_EQ(std::future_status::ready, unload.wait_for(std::chrono::milliseconds(HOLD_WAIT_MS)))
        << "the terminating unload waits past its bound for the request on the card";
    EXPECT_EQ("0 0 0 0", unload.get());
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    EXPECT_EQ(StartupGate::State::STARTED, StartupGate::state());
    std::string const traced = tracedSince(logged, "still running: ");
    EXPECT_TRUE(contains(traced, "VANTRELProviderCleanup: still running: QVK_SMIS13_DOD_ProviderInvokeMethod "
                                 "QVK_StorageVolume.SetLocationIndicator, for "))
        << traced;
    cimhost::Answer const refused = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    EXPECT_EQ(1, refused.rc);
    EXPECT_EQ("The provider is being unloaded", refused.message);
    adaptertest::SimCard::get().releaseRequest();
    cimhost::Answer const answered = method.get();
    EXPECT_EQ(0, answered.rc) << answered.message;
    EXPECT_EQ("return = 0", answered.items.empty() ? "" : answered.items[0]);

    // The process goes on here (no exit ended it): the factories on this thread wait for no end.
    ASSERT_NO_FATAL_FAILURE(startAgain());
    cimhost::Answer const served = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    EXPECT_EQ(0, served.rc) << served.message;
    EXPECT_FALSE(served.items.empty());
    EXPECT_EQ("0 0 0 0", m_Host->cleanupAll(true));
    EXPECT_EQ(StartupGate::State::NOT_STARTED, StartupGate::state());
}

// The storage adapter a process's end finds with its event thread still at work on a card command
// (the hold for the process's end is not had): otherwise the real one. When the stop lets the
// threads it held go, it notes what the repository's journal on the disk holds then.
struct JournalAtTheRelease {
    std::string path;   // the journal's
    std::string bytes;  // what it held
    bool released = false;
};
JournalAtTheRelease* g_AtTheRelease = nullptr;  // set by the test that installs the adapter

class BusyAtTheEndAdapter : public fwk::dvapi::DeviceAdapterIntf {
public:
    void startup() override { m_Real->startup(); }
    void shutdown() override { m_Real->shutdown(); }
    void shutdown(Ending ending) override { m_Real->shutdown(ending); }
    bool holdUntilIdle(std::chrono::steady_clock::time_point until) override {
        m_Real->holdUntilIdle(until);
        return false;
    }
    void releaseHold() override {
        if (g_AtTheRelease != nullptr) {
            g_AtTheRelease->bytes = envtest::readFile(g_AtTheRelease->path);
            g_AtTheRelease->released = true;
        }
        m_Real->releaseHold();
    }

private:
    std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> const m_Real = cim::prov::smi13::defaultStorageAdapterFactory()();
};

std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> makeBusyAtTheEndAdapter() {
    return std::make_unique<BusyAtTheEndAdapter>();
}

// A terminating clean-up whose hold finds a thread of the provider still at work leaves the
// provider in place, and first writes what was written in place onto stored objects (a running
// job's progress) as the next start is to find it. The threads it held stay held until that record
// is on the disk: a thread let go takes new work at once (the event thread handles what the card
// reported while it was held), which would change the objects while they are written and compete
// with the record for the file and the repository's lock, which it waits for one stall window only.
TEST_F(RequestLifetimeTest, ATerminatingCleanUpLetsTheThreadsItHeldGoOnlyOnceItsRecordIsOnTheDisk) {
    std::string number;
    ASSERT_NO_FATAL_FAILURE(startCheckThatRunsOn(number));
    fwk::dtype::OID const oid = computl::Util::makeOid("", number.c_str());
    // Everything so far in the file, the journal empty: the stop's record is the journal's first.
    fwk::rep::RepositoryManagementIntf::persist();
    {
        fwk::rep::RepositoryReadLock hold;
        auto* job = dynamic_cast<CheckConsistencyJobComponent*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
        ASSERT_NE(nullptr, job);
        job->addAttribute(CheckConsistencyJobComponent::KEY_PERCENT_COMPLETE, new fwk::dtype::IntegralValue(37));
    }
    JournalAtTheRelease atTheRelease;
    atTheRelease.path = m_Sandbox->repositoryFile() + ".journal";
    std::string cleanedUp;
    {
        g_AtTheRelease = &atTheRelease;
        cim::prov::smi13::setStorageAdapterFactory(&makeBusyAtTheEndAdapter);
        auto const restored = env::onScopeExit([]() {
            cim::prov::smi13::setStorageAdapterFactory(cim::prov::smi13::defaultStorageAdapterFactory());
            g_AtTheRelease = nullptr;
        });
        cleanedUp = m_Host->cleanupAll(true);
    }
    EXPECT_EQ("0 0 0 0", cleanedUp);
    EXPECT_EQ(cim::prov::smi13::StartupGate::State::STARTED, cim::prov::smi13::StartupGate::state())
        << "the provider was not left in place";
    ASSERT_TRUE(atTheRelease.released) << "the held threads were never let go";

    // The journal at the release: a record of the job with the progress written in place.
    fwk::rep::JournalContent const journal =
        fwk::rep::JournalContent::parse(atTheRelease.bytes.data(), atTheRelease.bytes.size());
    std::string const progressKey = std::to_string(CheckConsistencyJobComponent::KEY_PERCENT_COMPLETE);
    std::string progress;
    for (std::string const& record : journal.records) {
        std::vector<fwk::rep::JournalChange> changes;
        ASSERT_TRUE(fwk::rep::decodeJournalRecord(record, changes)) << record;
        for (fwk::rep::JournalChange const& change : changes) {
            if (change.kind != fwk::rep::JournalChange::STORE || change.oid != oid.toStr(true))
                continue;
            XMLNode const attribute =
                change.element.getChildNodeWithAttribute("Attribute", "AttributeKey", progressKey.c_str());
            char const* text = attribute.isEmpty() ? nullptr : attribute.getText(0);
            progress = text != nullptr ? text : "";
        }
    }
    EXPECT_EQ("37", progress) << "the threads were let go before the stop's record; the journal then:\n"
                              << atTheRelease.bytes;

    // The process goes on here (no exit ended it): the provider serves again and unloads.
    ASSERT_NO_FATAL_FAILURE(startAgain());
    EXPECT_EQ("0 0 0 0", m_Host->cleanupAll(true));
}

// Once a terminating clean-up has begun on one thread (a server's stop thread, which ends the
// process right after its calls), every other thread's clean-up or factory call waits for that
// end instead of returning into a second exit() beside the first; the stop thread's own later
// calls do not wait. Here the process goes on: once the wait is cut short, the held call answers
// as it would have (nothing to unload; a factory starts the provider anew).
TEST_F(RequestLifetimeTest, OnceATerminatingCleanUpHasBegunOtherThreadsCallsWaitForTheProcessEnd) {
    using cim::adap::cmpi::CMPIAdapter;
    struct Row {
        const char* name;
        std::function<std::string(cimhost::Host&)> call;
        const char* answer;
    } const rows[] = {
        {"terminating clean-ups", [](cimhost::Host& h) { return h.cleanupAll(true); }, "0 0 0 0"},
        {"clean-ups that do not terminate", [](cimhost::Host& h) { return h.cleanupAll(false); }, "0 0 0 0"},
        {"a server's stop calls", [](cimhost::Host& h) { return h.stopCalls(); }, "0 0 0 1 0"},
        {"factories (last: the provider they start stays)",
         [](cimhost::Host& h) { return std::to_string(h.createMIs().rc); }, "0"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        CMPIAdapter::setProcessEndWaitForTesting(600000);
        // This thread is the stop thread: it lives through the whole test, so no other thread
        // takes its identity.
        ASSERT_EQ("0 0 0 0", m_Host->cleanupAll(true));
        std::future<std::string> other = std::async(std::launch::async, [&]() { return row.call(*m_Host); });
        EXPECT_EQ(std::future_status::timeout, other.wait_for(std::chrono::milliseconds(200)))
            << "another thread's call returned while the process ends";
        // The stop thread's own calls answer at once; a wait in them would have outlasted the
        // other thread's.
        EXPECT_EQ("0 0 0 0", m_Host->cleanupAll(true));
        EXPECT_EQ("0 0 0 1 0", m_Host->stopCalls());
        EXPECT_EQ(std::future_status::timeout, other.wait_for(std::chrono::milliseconds(0)));
        CMPIAdapter::setProcessEndWaitForTesting(1);
        EXPECT_EQ(row.answer, other.get());
        if (&row != &rows[std::size(rows) - 1]) {
            ASSERT_EQ(0, m_Host->createMIs().rc);
        }
    }
    EXPECT_EQ(4, CMPIAdapter::miCount());
    cimhost::Answer const served = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    EXPECT_EQ(0, served.rc) << served.message;
    EXPECT_FALSE(served.items.empty());
}

// A server stopped while it starts the provider again on a request thread (after an idle unload),
// the start-up's discovery caught inside a card command: its terminating calls do not wait for
// the start-up (the card may never answer); they tell it to stop and return, refusing requests.
// Once the card lets the command go, the start-up stops at its next step (the second controller is
// not discovered) and ends as a failed start-up; here the process goes on, and the next unload
// and start serve as usual.
TEST_F(RequestLifetimeTest, AStopDuringTheStartUpStopsItWithoutWaitingForIt) {
    using cim::prov::smi13::StartupGate;
    ASSERT_EQ("0 0 0 0", m_Host->cleanupAll(false));
    adaptertest::SimCard::get().holdRequest(0, DROV_CONFIG_READ_KEY);
    std::future<cimhost::Answer> started = std::async(std::launch::async, [&]() { return m_Host->createMIs(); });
    ASSERT_EQ(0, adaptertest::SimCard::get().waitHeld(HOLD_WAIT_MS));
    ASSERT_EQ(StartupGate::State::STARTING, StartupGate::state());
    std::future<std::string> stop = std::async(std::launch::async, [&]() { return m_Host->stopCalls(); });
    ASSERT_EQ(std::future_status::ready, stop.wait_for(std::chrono::milliseconds(HOLD_WAIT_MS)))
        << "the stop waits for the start-up held on the card";
    EXPECT_EQ("0 0 0 1 0", stop.get());
    EXPECT_EQ(StartupGate::State::STARTING, StartupGate::state());
    cimhost::Answer const refused = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    EXPECT_EQ(1, refused.rc);
    EXPECT_EQ("The provider is being unloaded", refused.message);

    // The process goes on here: the factories after the first wait for no process end.
    cim::adap::cmpi::CMPIAdapter::setProcessEndWaitForTesting(1);
    adaptertest::SimCard::get().releaseRequest();
    uint32_t const second = adaptertest::SimCard::get().commandTotal(1);
    EXPECT_EQ(0, started.get().rc);
    EXPECT_EQ(StartupGate::State::FAILED, StartupGate::state()) << "the start-up did not stop";
    EXPECT_EQ(second, adaptertest::SimCard::get().commandTotal(1)) << "the second controller was discovered";
    EXPECT_EQ("0 0 0 0", m_Host->cleanupAll(true));
    EXPECT_EQ(StartupGate::State::NOT_STARTED, StartupGate::state());
    ASSERT_EQ(0, m_Host->createMIs().rc);
    cimhost::Answer const served = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    EXPECT_EQ(0, served.rc) << served.message;
    EXPECT_FALSE(served.items.empty());
}

// The stop of a server that signals its provider process again while it lives, each signal a new
// thread that makes the terminating calls and ends the process, under load: the life-cycle
// filters active, the server holding an indication up-call blocked with thousands of indications
// queued behind it, and in the first row 8 readers, 4 writers and a request waiting on the card.
// The first stop thread's clean-up waits for what it admitted and what was queued; the stop
// threads the server starts meanwhile wait for the process's end, so one thread alone ends it.
// In the first row the card and the server let go of what they hold once the stop refuses
// requests: the held request has answered and every queued indication has reached the server by
// the process's end. In the second (nothing runs) the up-call blocks past the bound: the queued
// indications are discarded and counted, the up-call is left to return by itself. Either way the
// provider side is unloaded, its repository's journal (on the disk with every commit) left beside
// the file for the next start instead of folded into it.
TEST_F(RequestLifetimeTest, AServerThatSignalsItsStopAgainEachSecondEndsTheProcessFromOneStopThread) {
    using cim::prov::IndicationQueue;
    using cim::prov::smi13::StartupGate;
    using cim::adap::cmpi::CMPIAdapter;
    constexpr int QUEUED_PER_CLASS = 1000;
    constexpr const char* LIFE_CYCLE[] = {"QVK_InstCreation", "QVK_InstDeletion", "QVK_InstModification"};
    struct Row {
        const char* name;
        bool load;  // readers, writers and a request on the card; what is held is let go
    } const rows[] = {{"under load, what is held let go during the stop", true},
                      {"nothing running, the up-call held past the bound", false}};
    std::string const journal = m_Sandbox->repositoryFile() + ".journal";
    // The later stop threads wait this long after the first one's last call: longer than the
    // host's exit takes, so that they find no process.
    CMPIAdapter::setProcessEndWaitForTesting(250);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Under load the bound is far off: the deliveries are waited for while they go on, on a
        // machine of any speed.
        CMPIAdapter::setTerminatingWaitForTesting(row.load ? FAR_OFF_MS : 300);
        enableIndications();
        std::atomic<bool> done{false};
        std::atomic<bool> answered{false};
        std::vector<std::future<void>> load;
        std::future<cimhost::Answer> method;
        m_Host->holdDeliveries(true);
        queueIndication("QVK_InstModification", -1);  // taken into the up-call, which blocks
        ASSERT_TRUE(m_Host->waitForHeldDelivery(HOLD_WAIT_MS));
        if (row.load) {
            for (int r = 0; r < 8; ++r)
                load.push_back(std::async(std::launch::async, [&]() {
                    while (!done.load())
                        m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
                }));
            for (int w = 0; w < 4; ++w)
                load.push_back(std::async(std::launch::async, [&, w]() {
                    for (int n = 0; !done.load(); ++n)
                        m_Host->invokeMethod(configurationService(), "CreateOrModifyElementFromStoragePool",
                                             {"TheElement:ref=" + volumePath(w % 2), "ElementType:uint16=2",
                                              "Size:uint64=1", "ElementName=w" + std::to_string(w) + "_" + std::to_string(n)});
                }));
            method = heldLocate(&answered);
        }
        for (int n = 0; n < QUEUED_PER_CLASS; ++n)
            for (const char* kind : LIFE_CYCLE)
                queueIndication(kind, n);
        std::uint64_t const discarded = IndicationQueue::counts().discarded;

        // Lets go of the card's request and the server's up-call once the stop refuses requests.
        std::future<void> release;
        if (row.load)
            release = std::async(std::launch::async, [&]() {
                while (m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume").rc == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                adaptertest::SimCard::get().releaseRequest();
                m_Host->holdDeliveries(false);
            });
        AtProcessEnd found;
        cimhost::Host::ServerStop const stop = m_Host->stopAsServer(std::chrono::milliseconds(500), [&]() {
            found.seen = true;
            found.gate = StartupGate::state();
            found.adapter = cim::adap::CimomFacade::getCimom() != nullptr;
            found.indications = cim::prov::ProviderFacade::getIsIndicationsEnabled();
            found.journal = ::access(journal.c_str(), F_OK) == 0;
            found.answered = answered.load();
            found.pending = IndicationQueue::pendingForTesting();
            found.discarded = IndicationQueue::counts().discarded - discarded;
        });
        ASSERT_FALSE(stop.statuses.empty());
        for (std::string const& statuses : stop.statuses)
            EXPECT_EQ("0 0 0 1 0", statuses);
        EXPECT_EQ(1, stop.processEnds) << stop.statuses.size() << " stop threads";
        EXPECT_TRUE(found.seen);
        EXPECT_EQ(0u, found.pending);
        if (row.load) {
            EXPECT_TRUE(found.answered) << "the held request answered after the process's end";
            EXPECT_EQ(0u, found.discarded);
        } else {
            EXPECT_GE(found.discarded, static_cast<std::uint64_t>(3 * QUEUED_PER_CLASS));
        }
        EXPECT_FALSE(found.indications);
        EXPECT_EQ(StartupGate::State::NOT_STARTED, found.gate);
        EXPECT_FALSE(found.adapter);
        EXPECT_TRUE(found.journal);

        done.store(true);
        if (release.valid())
            release.get();
        m_Host->holdDeliveries(false);
        if (row.load) {
            cimhost::Answer const a = method.get();
            EXPECT_EQ(0, a.rc) << a.message;
        }
        for (std::future<void>& f : load)
            f.get();
        // The process goes on here (the host's exit is recorded, not made): the factories on
        // this thread wait for no end.
        ASSERT_NO_FATAL_FAILURE(startAgain());
        CMPIAdapter::setProcessEndWaitForTesting(250);
        cimhost::Answer const served = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
        EXPECT_EQ(0, served.rc) << served.message;
    }
}

// ---- a terminating clean-up stops waiting at the first stall ----

// A server whose indication up-call never returns once it stops, stopping as it does on a signal
// that it sends again while the process lives: the terminating clean-up waits for the queued
// indications only while deliveries go on, so it returns a stall window after the last progress,
// not at its bound (an hour here, far past the test's guard): the process ends while the up-call
// still blocks, the queued indications are discarded and counted, and one stop thread alone ends
// the process.
TEST_F(RequestLifetimeTest, ATerminatingCleanUpStopsWaitingForDeliveriesAtTheirFirstStall) {
    using cim::adap::cmpi::CMPIAdapter;
    using cim::prov::IndicationQueue;
    constexpr int QUEUED = 300;
    CMPIAdapter::setTerminatingWaitForTesting(FAR_OFF_MS);
    // The later stop threads wait this long after the first one's last call: longer than the
    // host's exit takes, so that they find no process.
    CMPIAdapter::setProcessEndWaitForTesting(250);
    enableIndications();
    m_Host->holdDeliveries(true);
    queueIndication("QVK_InstModification", -1);  // taken into the up-call, which never returns
    ASSERT_TRUE(m_Host->waitForHeldDelivery(HOLD_WAIT_MS));
    for (int n = 0; n < QUEUED; ++n)
        queueIndication("QVK_InstCreation", n);
    std::uint64_t const discarded = IndicationQueue::counts().discarded;

    AtProcessEnd found;
    bool blocked = false;  // the up-call still blocked at the process's end
    auto const began = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point ended;
    std::future<cimhost::Host::ServerStop> stop = std::async(std::launch::async, [&]() {
        return m_Host->stopAsServer(std::chrono::milliseconds(100), [&]() {
            ended = std::chrono::steady_clock::now();
            found.seen = true;
            found.pending = IndicationQueue::pendingForTesting();
            found.discarded = IndicationQueue::counts().discarded - discarded;
            blocked = m_Host->waitForHeldDelivery(0);
        });
    });
    bool const returned = stop.wait_for(STALL_GUARD) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the clean-up waits for deliveries that have stalled";
    if (!returned)
        m_Host->holdDeliveries(false);  // the queue drains, and the wait ends
    cimhost::Host::ServerStop const stopped = stop.get();
    ASSERT_TRUE(found.seen);
    EXPECT_TRUE(blocked) << "the clean-up returned only once the up-call did";
    EXPECT_EQ(static_cast<std::uint64_t>(QUEUED), found.discarded);
    EXPECT_EQ(0u, found.pending);
    EXPECT_EQ(1, stopped.processEnds) << stopped.statuses.size() << " stop threads";
    for (std::string const& statuses : stopped.statuses)
        EXPECT_EQ("0 0 0 1 0", statuses);
    std::printf("a stalled delivery: %zu stop threads, %.1f ms from the first to the process's end, %llu "
                "indications discarded\n",
                stopped.statuses.size(),
                std::chrono::duration<double, std::milli>(ended - began).count(),
                static_cast<unsigned long long>(found.discarded));

    // The up-call returns once the server lets it go, into the adapter kept for it.
    letDeliveriesGo();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    cimhost::Answer const served = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    EXPECT_EQ(0, served.rc) << served.message;
}

// A server that takes indications slowly but steadily while it stops: every delivery completes
// well within the stall window of the one before, while all of them take more than two windows,
// so the clean-up waits for the whole queue: everything is delivered, nothing discarded.
TEST_F(RequestLifetimeTest, ATerminatingCleanUpWaitsForDeliveriesThatGoOnSlowly) {
    using cim::adap::cmpi::CMPIAdapter;
    using cim::prov::IndicationQueue;
    constexpr int QUEUED = 60;
    constexpr std::chrono::milliseconds COST{40};
    constexpr int STALL_MS = 1000;
    static_assert(QUEUED * COST.count() > 2 * STALL_MS, "the deliveries take more than two windows");
    CMPIAdapter::setTerminatingWaitForTesting(FAR_OFF_MS);
    CMPIAdapter::setTerminatingStallForTesting(STALL_MS);
    enableIndications();
    ASSERT_TRUE(IndicationQueue::waitIdleForTesting(30));
    IndicationQueue::Counts const before = IndicationQueue::counts();
    m_Host->setDeliveryCost(COST);
    for (int n = 0; n < QUEUED; ++n)
        queueIndication("QVK_InstCreation", n);
    struct {
        std::size_t pending = 1;
        IndicationQueue::Counts counts;
    } atReturn;
    auto const began = std::chrono::steady_clock::now();
    EXPECT_EQ("0 0 0 0", m_Host->cleanupAll(true, [&]() {
        atReturn.pending = IndicationQueue::pendingForTesting();
        atReturn.counts = IndicationQueue::counts();
    }));
    double const tookMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    m_Host->setDeliveryCost(std::chrono::microseconds(0));
    EXPECT_EQ(0u, atReturn.pending);
    EXPECT_EQ(static_cast<std::uint64_t>(QUEUED), atReturn.counts.delivered - before.delivered);
    EXPECT_EQ(before.discarded, atReturn.counts.discarded);
    std::printf("slow deliveries: %d delivered in %.1f ms, none discarded\n", QUEUED, tookMs);

    ASSERT_NO_FATAL_FAILURE(startAgain());
}

// A request whose provider makes an up-call into the server that never returns: the terminating
// clean-up waits for it only while something progresses, so it returns a stall window after its
// start (its bound an hour here, far past the test's guard) while the up-call still blocks. The
// request is traced by kind and the provider side left in place for it; once the server lets the
// up-call go, the request answers.
TEST_F(RequestLifetimeTest, ATerminatingCleanUpLeavesARequestBlockedInAnUpCallAfterTheStallWindow) {
    using cim::adap::cmpi::CMPIAdapter;
    using cim::prov::smi13::StartupGate;
    CMPIAdapter::setTerminatingWaitForTesting(FAR_OFF_MS);
    m_Host->holdUpcalls(true);
    std::future<CMPIStatus> request = std::async(std::launch::async, [&]() {
        return CMPIAdapter::serve("QVK_SMIS13_DOD_ProviderEnumInstances", m_Host->broker(), [](CMPIAdapter& a) {
            a.cimomEnumInstances(cim::adap::CimObjectPath("", "root/qvk", "QVK_StorageVolume", {}));
            return CMPIStatus{CMPI_RC_OK, nullptr};
        });
    });
    ASSERT_TRUE(m_Host->waitForHeldUpcall(HOLD_WAIT_MS));
    std::size_t const logged = envtest::logLines().size();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    std::future<std::string> unload = std::async(std::launch::async, [this]() { return m_Host->cleanupAll(true); });
    bool const returned = unload.wait_for(STALL_GUARD) == std::future_status::ready;
    bool const blocked = m_Host->waitForHeldUpcall(0);
    if (!returned)
        m_Host->holdUpcalls(false);  // the request answers, and the wait ends
    EXPECT_TRUE(returned) << "the clean-up waits for a request that makes no progress";
    EXPECT_TRUE(blocked) << "the clean-up returned only once the up-call did";
    EXPECT_EQ("0 0 0 0", unload.get());
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    EXPECT_EQ(StartupGate::State::STARTED, StartupGate::state()) << "the provider was unloaded under the request";
    std::string const count = tracedSince(logged, "requests still run after ");
    EXPECT_TRUE(contains(count, "VANTRELProviderCleanup: 1 requests still run after ")) << count;
    std::string const traced = tracedSince(logged, "still running: ");
    EXPECT_TRUE(contains(traced, "VANTRELProviderCleanup: still running: QVK_SMIS13_DOD_ProviderEnumInstances "
                                 "(no class), for "))
        << traced;
    m_Host->holdUpcalls(false);
    EXPECT_EQ(CMPI_RC_OK, request.get().rc);

    ASSERT_NO_FATAL_FAILURE(startAgain());
    cimhost::Answer const served = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    EXPECT_EQ(0, served.rc) << served.message;
}

// A request whose commit waits for room in the queue behind an up-call that never returns (the
// queue's clock held, so that the server's stall never drops what waits): the terminating
// clean-up's wait stalls, and it stops the queue (discarding what is queued) before it gives up on
// the request: that ends the request's wait for room, the request answers before the clean-up
// returns, and the provider side is unloaded.
TEST_F(RequestLifetimeTest, ATerminatingCleanUpStopsAStalledQueueSoThatARequestWaitingForRoomAnswers) {
    using cim::adap::cmpi::CMPIAdapter;
    using cim::prov::IndicationQueue;
    using cim::prov::smi13::StartupGate;
    cimtest::HeldQueueClock const clock;
    CMPIAdapter::setTerminatingWaitForTesting(FAR_OFF_MS);
    enableIndications();
    std::string const pool = firstPool();
    ASSERT_NE("", pool);
    m_Host->holdDeliveries(true);
    queueIndication("QVK_InstModification", -1);  // taken into the up-call, which never returns
    ASSERT_TRUE(m_Host->waitForHeldDelivery(HOLD_WAIT_MS));
    for (std::size_t n = 0; n < IndicationQueue::CAPACITY_PER_CLASS; ++n)
        queueIndication("QVK_InstCreation", static_cast<int>(n));
    std::atomic<bool> answered{false};
    std::future<cimhost::Answer> made = std::async(std::launch::async, [&]() {
        cimhost::Answer a = m_Host->invokeMethod(configurationService(), "CreateOrModifyElementFromStoragePool",
                                                 {"InPool:ref=" + pool, "ElementType:uint16=2",
                                                  "Size:uint64=1073741824", "ElementName=roomwait"});
        answered.store(true);
        return a;
    });
    ASSERT_TRUE(IndicationQueue::waitForRoomWaitersForTesting(1, 30)) << "no commit waits for room";
    std::uint64_t const discarded = IndicationQueue::counts().discarded;
    struct {
        bool answered = false;
        std::uint64_t discarded = 0;
    } atReturn;
    std::future<std::string> unload = std::async(std::launch::async, [&]() {
        return m_Host->cleanupAll(true, [&]() {
            atReturn.answered = answered.load();
            atReturn.discarded = IndicationQueue::counts().discarded - discarded;
        });
    });
    bool const returned = unload.wait_for(STALL_GUARD) == std::future_status::ready;
    if (!returned)
        m_Host->holdDeliveries(false);  // the queue drains, and the waits end
    EXPECT_TRUE(returned) << "the clean-up waits for deliveries that have stalled";
    EXPECT_EQ("0 0 0 0", unload.get());
    EXPECT_TRUE(atReturn.answered) << "the request that waited for room had no answer when the clean-up returned";
    EXPECT_LE(static_cast<std::uint64_t>(IndicationQueue::CAPACITY_PER_CLASS), atReturn.discarded);
    EXPECT_EQ(StartupGate::State::NOT_STARTED, StartupGate::state()) << "the provider was left for the request";
    cimhost::Answer const a = made.get();
    EXPECT_EQ(0, a.rc) << a.message;

    letDeliveriesGo();
    ASSERT_NO_FATAL_FAILURE(startAgain());
}

// Heap bytes in use by the program now.
long long heapInUse() {
#ifdef QVK_TEST_SANITIZER_HEAP
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long long>(::mallinfo2().uordblks);
#endif
}

// A burst of 200 stop threads while the process ends (this thread's terminating clean-ups claimed
// that end): each waits for the process's end in its first call, and what it holds there is its
// own thread and nothing of the provider's: no lock (the stop thread's own calls answer at once
// while they wait) and no allocation (the heap grows by what as many threads parked on a plain
// condition take, within a few bytes each). Their cost is flat however many the server sends.
// Once the wait for the end runs out (here cut short, the process goes on), every one goes on.
TEST_F(RequestLifetimeTest, ABurstOfTwoHundredStopThreadsWaitsForTheProcessEndHoldingNothingOfTheProvider) {
    using cim::adap::cmpi::CMPIAdapter;
    constexpr int THREADS = 200;
    // What a thread of the burst may hold besides what a thread parked on a plain condition holds:
    // the host's own record of the thread's call objects.
    constexpr long long SLACK_PER_THREAD = 128;
    auto guarded = [](const std::function<bool()>& reached) {
        for (int i = 0; i < HOLD_WAIT_MS / 10 && !reached(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return reached();
    };

    // The control: threads parked on a condition of their own. It runs twice, and the second run
    // counts: the first leaves the allocator's per-thread arenas made, as they are by the time the
    // stop threads come.
    std::vector<std::thread> threads;
    auto parkControl = [&threads]() -> long long {
        struct {
            std::mutex mutex;
            std::condition_variable changed;
            int parked = 0;
            bool open = false;
        } control;
        long long const base = heapInUse();
        for (int i = 0; i < THREADS; ++i)
            threads.emplace_back([&control]() {
                // A thread's first allocation sets up the allocator's cache of that thread (glibc's
                // tcache, some 600 bytes), as a stop thread's first call does: the control allocates
                // once too, through a pointer the compiler cannot see through.
                void* (*volatile allocate)(std::size_t) = std::malloc;
                std::free(allocate(16));
                std::unique_lock<std::mutex> lock(control.mutex);
                ++control.parked;
                control.changed.notify_all();
                control.changed.wait(lock, [&]() { return control.open; });
            });
        bool parked = false;
        {
            std::unique_lock<std::mutex> lock(control.mutex);
            parked = control.changed.wait_for(lock, std::chrono::milliseconds(HOLD_WAIT_MS),
                                              [&]() { return control.parked == THREADS; });
        }
        long long const bytes = heapInUse() - base;
        {
            std::lock_guard<std::mutex> lock(control.mutex);
            control.open = true;
        }
        control.changed.notify_all();
        for (std::thread& t : threads)
            t.join();
        threads.clear();
        return parked ? bytes : -1;
    };
    ASSERT_LE(0, parkControl()) << "the control's threads did not all park";
    long long const controlBytes = parkControl();
    ASSERT_LE(0, controlBytes) << "the control's threads did not all park";

    CMPIAdapter::setProcessEndWaitForTesting(FAR_OFF_MS);
    ASSERT_EQ("0 0 0 0", m_Host->cleanupAll(true));
    std::vector<std::string> statuses(THREADS);
    long long const stopBase = heapInUse();
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([this, &statuses, i]() { statuses[static_cast<std::size_t>(i)] = m_Host->stopCalls(); });
    bool const parked = guarded([]() { return CMPIAdapter::processEndWaitersForTesting() == THREADS; });
    long long const stopBytes = heapInUse() - stopBase;
    EXPECT_TRUE(parked) << CMPIAdapter::processEndWaitersForTesting() << " of " << THREADS << " wait";
    // They hold no lock: the stop thread's own calls answer while every one of them waits.
    EXPECT_EQ("0 0 0 1 0", m_Host->stopCalls());
    EXPECT_EQ(THREADS, CMPIAdapter::processEndWaitersForTesting());
    std::printf("%d stop threads waiting for the process's end: %lld heap bytes (%lld each); %d threads parked on "
                "a plain condition: %lld (%lld each)\n",
                THREADS, stopBytes, stopBytes / THREADS, THREADS, controlBytes, controlBytes / THREADS);
    EXPECT_LE(stopBytes, controlBytes + SLACK_PER_THREAD * THREADS);

    // The process goes on here: the wait runs out, and each stop thread makes its calls.
    CMPIAdapter::setProcessEndWaitForTesting(1);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, CMPIAdapter::processEndWaitersForTesting());
    for (std::string const& s : statuses)
        EXPECT_EQ("0 0 0 1 0", s);
    ASSERT_EQ(0, m_Host->createMIs().rc);
}

} // namespace
