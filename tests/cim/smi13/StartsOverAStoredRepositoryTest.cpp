// What a client was told outlives a start that cannot read the card, and a provider started again
// in its own process. Forked children run the provider in the CIM host stand-in over one data
// directory and one simulated card (its state file), as a server's provider processes do one
// after another: the first makes a volume and runs three self-checks; a later one starts while the
// card is out of the machine, while every card command fails, or while one controller's
// configuration cannot be read; the one after it starts with the card as it was. Neither start may
// lose a stored pool (nor give it another path), a job or a method result: the one that cannot
// read keeps them as stored, and the one that reads the card finds them as the first left them.
//
// The second test runs the order in which a server's agent meets a provider it keeps in its
// process: the terminating unload while requests run, a factory call that starts the provider
// again in the same process, requests, the process's end, then a start in the next process. The
// agent holds the card library loaded across the unload (the library is then started again
// within one load, as in an agent whose provider module was unloaded and loaded again).
//
// What is compared: every pool's path as a client lists it, each stored job's class, id and
// affected element, the call it records, and each method result whole, none of which moves with
// the card's clock; and each job's state, which a start that does not read the card keeps, while
// the volume's initialisation may end on the card between two starts that read it.

#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/smi13/ForkedChild.h"
#include "tests/cim/smi13/RecordedCalls.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/Pool.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using cimtest::ChildRun;
using cimtest::describe;
using recordedcalls::linesOf;
using recordedcalls::Paths;

// The firmware opcode of the configuration read.
constexpr uint32_t OP_CFG_READ = 0x04010000;
// The firmware status the failing commands answer.
constexpr uint8_t FAILED_STATUS = 0x03;

// Controller 0 with two arrays, each a pool of its own with one volume: the volume made is made in
// the first one's free space.
const char* const CONTROLLERS = R"([{
  "enclosures": [{"deviceId": 252, "slots": 8}],
  "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 1},
             {"deviceId": 2, "enclosure": 252, "slot": 2}, {"deviceId": 3, "enclosure": 252, "slot": 3},
             {"deviceId": 4, "enclosure": 252, "slot": 4}],
  "arrays": [{"ref": 0, "drives": [0, 1]}, {"ref": 1, "drives": [2, 3]}],
  "logicalDrives": [{"targetId": 0, "raidLevel": 1, "arrays": [0], "sizeGiB": 100},
                    {"targetId": 1, "raidLevel": 1, "arrays": [1], "sizeGiB": 100}]}])";

const char* const RESULT_CLASSES[] = {"QVK_SelfCheckMethodResult", "QVK_LdInitializationMethodResult"};

template <typename Fn>
Fn cardControl(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_DEFAULT, name));
}

// ---------------------------------------------------------------- the children (no GoogleTest)

class Child : public recordedcalls::ProviderChild {
public:
    using ProviderChild::ProviderChild;

    // The first run: a volume and three self-checks, listed; then the server's stop.
    [[noreturn]] void makeAndStop() {
        thenStop("the first run failed: ", [this] {
            start();
            makeVolumeAndSelfChecks();
            list("");
        });
    }

    // A start over the card as `cardReady` shapes it, its stored objects listed; then the stop.
    [[noreturn]] void startAndStop(void (*cardReady)()) {
        thenStop("the start failed: ", [this, cardReady] {
            start(cardReady);
            list("");
        });
    }

    // The agent's order in one process (see the top); reports the listings before the unload
    // ("") and after the provider's second start and its requests ("again ").
    [[noreturn]] void startAgainInTheSameProcess() {
        thenStop("the run failed: ", [this] {
            start();
            makeVolumeAndSelfChecks();
            list("");
            // The agent keeps the card library loaded across the provider's unload.
            if (::dlopen("libveltolib.so", RTLD_NOW | RTLD_NOLOAD) == nullptr)
                fail("the card library is not loaded");
            std::atomic<bool> done{false};
            std::vector<std::thread> clients;
            for (const char* className : {"QVK_StoragePool", "QVK_SelfCheckMethodResult"})
                clients.emplace_back([&done, className]() {
                    while (!done.load())
                        host().enumerateInstanceNames(std::string("root/qvk:") + className);
                });
            // The terminating unload under the requests, as the agent makes it for the server.
            host().cleanupAll(true);
            // A request's factory call starts the provider again in this process.
            if (cimtest::createMIsAfterTheirJobMonitorPass(host()).rc != 0)
                fail("the second start-up failed");
            done.store(true);
            for (std::thread& client : clients)
                client.join();
            Paths const paths{vxk::dtype::InternalController::getControllerSasAddress(0)};
            if (paths.sas.empty())
                fail("the second start found no controller 0");
            runSelfCheck(paths);
            list("again ");
        });
    }

private:
    // Runs `body`, a failure reported after `what`; then the server's stop.
    template <typename Body>
    [[noreturn]] void thenStop(const char* what, Body body) {
        try {
            body();
        } catch (std::exception const& e) {
            fail(std::string(what) + e.what());
        }
        stop();
    }

    void makeVolumeAndSelfChecks() {
        Paths const paths{vxk::dtype::InternalController::getControllerSasAddress(0)};
        std::string const pool = recordedcalls::poolIdOfVolume(paths.sas, 0, host());
        cimhost::Answer const made = host().invokeMethod(
            paths.configuration(), "CreateOrModifyElementFromStoragePool",
            {"InPool:ref=root/qvk:QVK_StoragePool.InstanceID=\"" + pool + "\"", "ElementType:uint16=2",
             "Size:uint64=1073741824", "ElementName=kept"});
        if (made.rc != 0 || made.items.empty() || made.items.front() != "return = 4096")
            fail("the volume was not made: " + made.message);
        for (int i = 0; i < 3; ++i)
            runSelfCheck(paths);
        if (!adaptertest::settleControllerEvents(0))
            fail("the controller's events were not handled");
    }

    void runSelfCheck(const Paths& paths) {
        cimhost::Answer const ran = host().invokeMethod(paths.selfCheck(), "RunDiagnostic", {});
        if (ran.rc != 0 || ran.items.empty() || ran.items.front() != "return = 0")
            fail("the self-check did not run: " + ran.message);
        say("ran " + recordedcalls::jobIdOf(ran));
    }

    // "<head>pool <path>" for every pool a client lists, "<head>stored pool <oid>" for every pool
    // the repository holds, "<head>job <class> <id> <element>", "<head>state <id> <state>" and the
    // "<head>record ..." of every stored job that records its call, "<head>result <instance>" for every method result,
    // then "<head>listed". A start that reads no card lists no pool and no result of it.
    void list(const std::string& head) {
        cimhost::Answer const pools = host().enumerateInstanceNames("root/qvk:QVK_StoragePool");
        if (pools.rc != 0)
            fail("the pools are not listed: " + pools.message);
        for (std::string const& item : pools.items)
            say(head + "pool " + item);
        {
            fwk::rep::RepositoryReadLock hold;
            std::unique_ptr<fwk::rep::RepositoryObjectList> stored(
                fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Pool)));
            if (stored)
                for (fwk::dtype::RepositoryObject* pool : *stored)
                    say(head + "stored pool " + pool->getOID().toStr(false));
            recordedcalls::forEachStoredJob([&](vxk::dtype::StorageJobComponent& job) {
                using Job = vxk::dtype::StorageJobComponent;
                std::string const id = job.getValueAttributeStr(Job::KEY_JOB_ID);
                say(head + "job " + job.traits().className + " " + id + " " +
                    job.getValueAttributeStr(Job::KEY_AFFECTED_ELEMENT));
                say(head + "state " + id + " " + std::to_string(job.getValueAttributeInt(Job::KEY_JOB_STATE)));
            });
        }
        for (recordedcalls::StoredCall const& call : recordedcalls::storedCalls())
            say(head + recordedcalls::oneLine(call.line));
        for (const char* className : RESULT_CLASSES) {
            cimhost::Answer const all = host().enumerateInstances(std::string("root/qvk:") + className);
            if (all.rc != 0)
                fail(std::string(className) + " not listed: " + all.message);
            for (std::string const& item : all.items)
                say(head + "result " + recordedcalls::oneLine(item));
        }
        say(head + "listed");
    }
};

// ---------------------------------------------------------------- the parent

// The card a start meets (in the child, where the simulated card is loaded).
void cardOut() {
    if (auto const present = cardControl<void (*)(int)>("DrovSimSetCardPresent"))
        present(0);
    else
        std::abort();
}
void everyCommandFails() {
    if (auto const failNth = cardControl<void (*)(uint32_t, uint8_t, int)>("DrovSimFailNthCommand"))
        failNth(1, FAILED_STATUS, 1);
    else
        std::abort();
}
void configurationUnread() { adaptertest::SimCard::get().injectStatus(0, OP_CFG_READ, FAILED_STATUS, -1); }

// The lines of `report` that begin with `head` and then `kind`, without `head`, sorted.
std::vector<std::string> linesAfter(const std::string& report, const std::string& head, const std::string& kind) {
    std::vector<std::string> lines;
    for (std::string const& line : linesOf(report, head + kind))
        lines.push_back(line.substr(head.size()));
    return lines;
}

ChildRun runChild(const recordedcalls::RunPlace& place, const std::function<void(Child&)>& body) {
    ChildRun const run = place.run([&](int report) {
        Child child(place, report);
        body(child);
    });
    EXPECT_TRUE(cimtest::endedCleanly(run)) << describe(run);
    EXPECT_NE(std::string::npos, run.report.find("listed\n")) << describe(run);
    return run;
}

// A start that cannot read (the card out, every command failing, one controller's configuration
// unread) over a stored repository keeps every stored pool, job and recorded call as stored; the
// start after it, with the card, lists every pool at its path, every job, recorded call and method
// result as the run that made them.
TEST(StartsOverAStoredRepository, AStartThatCannotReadTheCardKeepsWhatIsStoredForTheNextOne) {
    recordedcalls::RunPlace const place("qvk-unread-start", CONTROLLERS);
    ChildRun const first = runChild(place, [](Child& child) { child.makeAndStop(); });
    ASSERT_EQ(3u, linesOf(first.report, "ran ").size()) << describe(first);
    std::vector<std::string> const pools = linesOf(first.report, "pool ");
    std::vector<std::string> const stored = linesOf(first.report, "stored pool ");
    std::vector<std::string> const jobs = linesOf(first.report, "job ");
    std::vector<std::string> const records = linesOf(first.report, "record ");
    std::vector<std::string> const results = linesOf(first.report, "result ");
    // The two pools of controller 0 and a job for each call: a run that made nothing compares nothing.
    ASSERT_LE(2u, stored.size()) << describe(first);
    ASSERT_EQ(4u, jobs.size()) << describe(first);
    ASSERT_EQ(4u, results.size()) << describe(first);

    struct Row {
        const char* name;
        void (*cardReady)();
    } const rows[] = {
        {"the card is out of the machine", &cardOut},
        {"every card command fails", &everyCommandFails},
        {"controller 0's configuration cannot be read", &configurationUnread},
    };
    // The jobs' states as the last start that read the card left them: the volume's initialisation
    // may end on the card between two starts that read it (its clock runs), never in a start that
    // does not.
    std::vector<std::string> states = linesOf(first.report, "state ");
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ChildRun const unread = runChild(place, [&](Child& child) { child.startAndStop(row.cardReady); });
        EXPECT_EQ(stored, linesOf(unread.report, "stored pool ")) << "the stored pools";
        EXPECT_EQ(jobs, linesOf(unread.report, "job ")) << "the stored jobs and their elements";
        EXPECT_EQ(states, linesOf(unread.report, "state ")) << "the stored jobs' states";
        EXPECT_EQ(records, linesOf(unread.report, "record ")) << "the calls the jobs record";

        ChildRun const read = runChild(place, [](Child& child) { child.startAndStop(nullptr); });
        EXPECT_EQ(pools, linesOf(read.report, "pool ")) << "the pools and their paths";
        EXPECT_EQ(stored, linesOf(read.report, "stored pool "));
        EXPECT_EQ(jobs, linesOf(read.report, "job "));
        EXPECT_EQ(records, linesOf(read.report, "record "));
        EXPECT_EQ(results, linesOf(read.report, "result ")) << "the method results a client was answered";
        states = linesOf(read.report, "state ");
        EXPECT_EQ(jobs.size(), states.size());
    }
}

// The agent's order in one process: the provider started again after its terminating unload
// starts on the card library started again and lists every pool as before; a self-check run then
// is kept with the others; and the start in the next process lists what the second start did.
TEST(StartsOverAStoredRepository, AProviderStartedAgainInItsProcessFindsTheCardAndLosesNothing) {
    recordedcalls::RunPlace const place("qvk-start-again", CONTROLLERS);
    ChildRun const agent = runChild(place, [](Child& child) { child.startAgainInTheSameProcess(); });
    ASSERT_NE(std::string::npos, agent.report.find("again listed\n")) << describe(agent);
    ASSERT_EQ(4u, linesOf(agent.report, "ran ").size()) << describe(agent);
    for (const char* kind : {"pool ", "stored pool "}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(linesOf(agent.report, kind), linesAfter(agent.report, "again ", kind))
            << "the second start in the process lists every pool at its path";
    }
    EXPECT_EQ(5u, linesOf(agent.report, "again job ").size()) << describe(agent);
    EXPECT_EQ(5u, linesOf(agent.report, "again result ").size()) << describe(agent);

    ChildRun const next = runChild(place, [](Child& child) { child.startAndStop(nullptr); });
    for (const char* kind : {"pool ", "stored pool ", "job ", "record ", "result "}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(linesAfter(agent.report, "again ", kind), linesOf(next.report, kind));
    }
}

} // namespace
