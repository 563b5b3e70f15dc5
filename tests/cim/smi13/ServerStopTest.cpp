// A CIM server's stop as it ends a real process. A forked child runs the provider in the CIM host
// stand-in over the simulated card, as the server's provider process does, and then does what
// that server does on its stop signal: stop threads, each making the five terminating calls
// (Host::stopCalls) and then exit(0), a real exit with its exit handlers and static destructors.
// The parent expects exit status 0 and no sanitizer report on the child's output, kills a child
// that does not end within a bound (a failure, never a hang of the test), and measures the time
// from the first stop thread's start to the process's end.
//
// Variants: under load (8 readers and 4 writers with the life-cycle subscriptions, an indication
// up-call held blocked in the server with thousands of indications queued behind it, a request
// held on the card, the card's own threads), stopped by one stop thread, by a burst of 20 within
// 2 ms, and by stop signals: bursts of SIGUSR1 while the provider's threads work, then the stop
// signal as a server takes it, its handler starting a stop thread (pthread_create, which
// allocates) on whichever thread the signal lands on; the same load whose indication up-call
// blocks for ever (a server that takes no indication once it stops), stopped by a burst of 20;
// idle (the subscriptions active, nothing running), stopped by one stop thread; and a burst 0.1
// to 0.5 s into the provider's start-up (a new start after an idle unload) over a card whose
// every command takes a while. Under load the card lets go of its command, and the server of its
// up-call (but in the blocked variant), once the provider refuses requests (its clean-up has
// begun): the provider owes every request it admitted its answer, and the server every indication
// queued, before the process ends. With the up-call blocked for ever the clean-up stops waiting at
// the stall of the deliveries: every request still answers, the queued indications are discarded.
// Under load the clean-up's bound (5 s) is set to an hour: what is asserted then holds on a machine
// of any speed (the deliveries are waited for while they go on), and a process whose up-call
// blocks for ever that ends before the hang guard ended at the stall.
//
// What is asserted is the outcome: exit status 0, one exit, no sanitizer report, every request
// started before the stop answered, nothing discarded where the server takes indications. Time
// is only a hang guard (a child not ended STOP_BOUND after its first stop thread is killed, far
// past what a loaded machine takes); the durations are printed.
//
// Runs per variant: QVK_STOP_TEST_RUNS (default 2, what CI runs; by hand, 100). Per variant the
// times from the first stop thread to the process's end, and the indications delivered and
// discarded per run, are printed (min/median/max).
//
// The child reports to the parent through a pipe only, never through GoogleTest: "stop <ns>"
// (CLOCK_MONOTONIC) as its first stop thread starts, "queued <n>" (indications waiting then) or
// "startup <0|1>" (whether the provider's start-up still ran then), "signals <handled> <elsewhere>"
// (stop signals: how many the handler took, and how many of those on a thread other than the
// main one, the only thread of the test that takes them), from each stop thread that calls exit()
// (only one may: a second one runs the exit handlers beside the first) first "answered <n> <m>"
// (of the n requests started before the first stop thread, m had their answers then),
// "delivered <n>" (indications the queue handed to the server) and "discarded <n>" (indications
// left undelivered at the stop), then "exit", and "fail <why>" when it cannot set its scene up
// (exit status 3 follows).

#include "cim/adap/CimInstance.h"
#include "cim/adap/cmpi/CMPIAdapter.h"
#include "cim/prov/IndicationQueue.h"
#include "cim/prov/smi13/StartupGate.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/smi13/ForkedChild.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/InternalController.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using cim::prov::IndicationQueue;
using cim::prov::smi13::StartupGate;

// The firmware opcode of the locate command the held request waits in.
constexpr uint32_t OP_LD_LOCATE_START = 0x030A0100;
constexpr const char* LIFE_CYCLE[] = {"QVK_InstCreation", "QVK_InstDeletion", "QVK_InstModification"};
// Indications queued per life-cycle class behind the held up-call.
constexpr int QUEUED_PER_CLASS = 1000;
constexpr int READERS = 8;
constexpr int WRITERS = 4;
constexpr int BURST_THREADS = 20;
// The burst's threads start this far apart: 20 within 2 ms.
constexpr std::chrono::microseconds BURST_STEP{100};
// Each firmware command of the start-up variant's card takes this long (a real card's commands
// take milliseconds), so that the start-up (about 150 commands) runs for over a second.
constexpr std::chrono::microseconds SLOW_COMMAND{8000};
// How long the card still holds its command once the provider's clean-up has begun: a slow
// command, well within the clean-up's stall window (250 ms) on a loaded machine.
constexpr std::chrono::milliseconds HELD_AFTER_STOP{30};
// The load runs this long before the stop.
constexpr std::chrono::milliseconds LOAD_TIME{150};
// Hang guards on a child: its whole run, and its end once its first stop thread started (a loaded
// 2-core machine under a sanitizer takes up to about 7 s for the latter, draining 3,000 indications).
constexpr std::chrono::seconds CHILD_BOUND{180};
constexpr std::chrono::seconds STOP_BOUND{60};
// A bound the clean-up could only wait out far past STOP_BOUND (an hour).
constexpr int FAR_OFF_MS = 3600 * 1000;
// How long the child waits for the card or its up-call to get where it is put.
constexpr int SCENE_WAIT_MS = 30000;

// Stop signals: bursts of this many SIGUSR1, this far apart, before the stop signal's burst.
constexpr int SIGNAL_BURSTS = 20;
constexpr int SIGNALS_PER_BURST = 50;
constexpr std::chrono::milliseconds SIGNAL_BURST_GAP{5};

enum class Variant { ONE_STOP_THREAD, BURST, SIGNALLED, BLOCKED_DELIVERY, IDLE, DURING_STARTUP };

// ThreadSanitizer reports the allocation of a thread started inside a handler (and runs handlers
// only where the thread is outside its calls, so the deadlock cannot happen there): under it the
// handler hands the start to a thread waiting on a semaphore.
#if defined(__SANITIZE_THREAD__)
constexpr bool UNDER_TSAN = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool UNDER_TSAN = true;
#else
constexpr bool UNDER_TSAN = false;
#endif
#else
constexpr bool UNDER_TSAN = false;
#endif

using cimtest::ChildRun;
using cimtest::describe;
using cimtest::monotonicNs;
using cimtest::reported;

// ---------------------------------------------------------------- the child (no GoogleTest)

// What the child makes for the rest of its life, never destroyed: the provider's threads use it
// until the process is gone. Held here, so that the leak check at its exit finds it reachable.
adaptertest::AdapterSandbox* g_ChildSandbox = nullptr;
cimhost::Host* g_ChildHost = nullptr;

// The stop signals' handler state, set before the handler is installed.
pthread_t g_SignalMain;
int g_SignalReport = -1;
sem_t g_StopStarts;                          // under ThreadSanitizer: stop threads to start
std::atomic<bool> g_StopSignalled{false};    // the signals from now on are stop signals
std::atomic<int> g_SignalsHandled{0};
std::atomic<int> g_SignalsElsewhere{0};      // handled on a thread other than the main one
std::atomic<int> g_StopThreadsStarted{0};
std::atomic<bool> g_StopSaid{false};

void setSigusr1(int how) {
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGUSR1);
    ::pthread_sigmask(how, &set, nullptr);
}

// The requests of the child's load, numbered in the order they start; per thread that makes them,
// the number of the one it waits for the answer of (-1: none).
std::atomic<int64_t> g_NextRequest{0};
constexpr int LOAD_THREADS = READERS + WRITERS + 1;  // and the request held on the card
std::atomic<int64_t> g_Waiting[LOAD_THREADS];
// The first request number the first stop thread did not see started.
std::atomic<int64_t> g_FirstAfterStop{0};

// Makes one request of the load thread `slot`, counted.
template <typename Request>
void counted(int slot, Request&& request) {
    g_Waiting[slot].store(g_NextRequest.fetch_add(1));
    request();
    g_Waiting[slot].store(-1);
}

// "<n> <m>": of the n requests started before the first stop thread, the m that have answered.
std::string answeredBeforeStop() {
    int64_t const before = g_FirstAfterStop.load();
    int64_t unanswered = 0;
    for (std::atomic<int64_t> const& waiting : g_Waiting) {
        int64_t const number = waiting.load();
        if (number >= 0 && number < before)
            ++unanswered;
    }
    return std::to_string(before) + " " + std::to_string(before - unanswered);
}

class Child {
public:
    Child(Variant variant, int delayMs, int reportFd) : m_Variant(variant), m_DelayMs(delayMs), m_Report(reportFd) {}

    [[noreturn]] void run() {
        try {
            g_ChildSandbox = new adaptertest::AdapterSandbox();
            g_ChildHost = m_Host = new cimhost::Host(cimtest::linkedProvider());
            for (std::atomic<int64_t>& waiting : g_Waiting)
                waiting.store(-1);
            if (m_Variant == Variant::DURING_STARTUP)
                stopDuringStartup();
            else if (m_Variant == Variant::IDLE)
                stopIdle();
            else
                stopUnderLoad();
        } catch (std::exception const& e) {
            fail(std::string("the scene cannot be set: ") + e.what());
        }
        // The stop threads end the process; this thread only waits for that.
        for (;;)
            ::pause();
    }

private:
    // One line to the parent, in one write (lines of several threads never interleave).
    static void say(int report, const std::string& line) { cimtest::say(report, line); }
    void say(const std::string& line) { say(m_Report, line); }
    // What a stop thread that calls exit() reports first.
    static void sayOutcome(int report) {
        IndicationQueue::Counts const counts = IndicationQueue::counts();
        say(report, "answered " + answeredBeforeStop());
        say(report, "delivered " + std::to_string(counts.delivered));
        say(report, "discarded " + std::to_string(counts.discarded));
        say(report, "exit");
    }
    [[noreturn]] void fail(const std::string& why) {
        say("fail " + why);
        ::_exit(3);
    }

    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    // Starts `count` stop threads, each BURST_STEP after the one before: each makes the server's
    // terminating calls and then ends the process. Reports the first one's start.
    void stopThreads(int count) {
        // Never destroyed: the threads wait on it while the process ends.
        static Gate* const gate = new Gate();
        cimhost::Host* host = m_Host;
        int const report = m_Report;
        for (int i = 0; i < count; ++i)
            std::thread([host, report, i]() {
                {
                    std::unique_lock<std::mutex> lock(gate->mutex);
                    gate->opened.wait(lock, [&]() { return gate->open; });
                }
                std::this_thread::sleep_for(BURST_STEP * i);
                host->stopCalls();
                sayOutcome(report);
                std::exit(0);
            }).detach();
        g_FirstAfterStop.store(g_NextRequest.load());
        say("stop " + std::to_string(monotonicNs()));
        {
            std::lock_guard<std::mutex> lock(gate->mutex);
            gate->open = true;
        }
        gate->opened.notify_all();
    }

    // The server unloaded the idle provider and loads it again for a request: its request thread's
    // factories start it up over a slow card, and the stop signals come m_DelayMs into that
    // start-up, their clean-ups made through the MIs the server kept.
    void stopDuringStartup() {
        if (m_Host->createMIs().rc != 0)
            fail("the first start-up failed");
        if (m_Host->cleanupAll(false) != "0 0 0 0")
            fail("the idle unload failed");
        adaptertest::SimCard::get().setCommandHook([](uint32_t, uint32_t) { std::this_thread::sleep_for(SLOW_COMMAND); });
        cimhost::Host* host = m_Host;
        std::thread([host]() { host->createMIs(); }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(m_DelayMs));
        say(std::string("startup ") + (StartupGate::state() == StartupGate::State::STARTING ? "1" : "0"));
        stopThreads(BURST_THREADS);
    }

    // A CIM server's stop signal handler: counts where it runs and, once the signals are
    // stop signals, starts a stop thread for each (at most BURST_THREADS) from inside the handler.
    static void stopSignalHandler(int) {
        g_SignalsHandled.fetch_add(1);
        if (::pthread_equal(::pthread_self(), g_SignalMain) == 0)
            g_SignalsElsewhere.fetch_add(1);
        if (!g_StopSignalled.load() || g_StopThreadsStarted.fetch_add(1) >= BURST_THREADS)
            return;
        if (UNDER_TSAN)
            ::sem_post(&g_StopStarts);
        else
            startSignalledStop();
    }
    static void startSignalledStop() {
        pthread_attr_t attributes;
        ::pthread_attr_init(&attributes);
        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        ::pthread_create(&thread, &attributes, &signalledStop, nullptr);
        ::pthread_attr_destroy(&attributes);
    }
    static void* signalledStop(void*) {
        if (!g_StopSaid.exchange(true)) {
            g_FirstAfterStop.store(g_NextRequest.load());
            say(g_SignalReport, "stop " + std::to_string(monotonicNs()));
        }
        g_ChildHost->stopCalls();
        say(g_SignalReport,
            "signals " + std::to_string(g_SignalsHandled.load()) + " " + std::to_string(g_SignalsElsewhere.load()));
        sayOutcome(g_SignalReport);
        std::exit(0);
    }
    // Bursts of SIGUSR1 to the process while the provider's threads work, then the stop signals.
    // The test's own threads keep SIGUSR1 blocked (the caller blocked it before starting them): the
    // main thread, waiting as a server's main thread does, is the only one of the test to take it.
    void stopBySignals() {
        g_SignalMain = ::pthread_self();
        g_SignalReport = m_Report;
        if (UNDER_TSAN) {
            ::sem_init(&g_StopStarts, 0, 0);
            std::thread([]() {
                for (;;)
                    if (::sem_wait(&g_StopStarts) == 0)
                        startSignalledStop();
            }).detach();
        }
        struct sigaction action {};
        action.sa_handler = &stopSignalHandler;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGUSR1, &action, nullptr);
        std::thread([]() {
            for (int b = 0; b < SIGNAL_BURSTS; ++b) {
                for (int n = 0; n < SIGNALS_PER_BURST; ++n)
                    ::kill(::getpid(), SIGUSR1);
                std::this_thread::sleep_for(SIGNAL_BURST_GAP);
            }
            g_StopSignalled.store(true);
            for (int n = 0; n < BURST_THREADS; ++n) {
                ::kill(::getpid(), SIGUSR1);
                std::this_thread::sleep_for(BURST_STEP);
            }
        }).detach();
        setSigusr1(SIG_UNBLOCK);
    }

    // The provider started with the life-cycle subscriptions active.
    void startSubscribed() {
        cimhost::Answer const created = m_Host->createMIs();
        if (created.rc != 0)
            fail("start-up: " + created.message);
        for (const char* kind : LIFE_CYCLE)
            if (m_Host->activateFilter(std::string("root/qvk:") + kind).rc != 0)
                fail(std::string("no filter for ") + kind);
        if (m_Host->enableIndications().rc != 0)
            fail("indications not enabled");
    }

    void stopIdle() {
        startSubscribed();
        stopThreads(1);
    }

    void stopUnderLoad() {
        startSubscribed();
        // The clean-up's bound is set far past the stop's hang guard: a slow machine's deliveries
        // are waited for as long as they go on, and with the up-call blocked for ever only the
        // stall window can end the process before the guard. Where the server takes what is
        // queued, the stall window is set as far off: a loaded machine that leaves the card's or
        // the delivery's thread unscheduled for a quarter of a second is no stall of the server.
        cim::adap::cmpi::CMPIAdapter::setTerminatingWaitForTesting(FAR_OFF_MS);
        if (m_Variant != Variant::BLOCKED_DELIVERY)
            cim::adap::cmpi::CMPIAdapter::setTerminatingStallForTesting(FAR_OFF_MS);
        std::string const sas = vxk::dtype::InternalController::getControllerSasAddress(0);
        auto volume = [&](int targetId) {
            return "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + sas + "_" +
                   std::to_string(targetId) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas +
                   "\"";
        };
        std::string const service =
            "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
            sas + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas +
            "\"";

        // The server holds the first indication in its up-call; everything after it queues.
        m_Host->holdDeliveries(true);
        push("QVK_InstModification", -1);
        if (!m_Host->waitForHeldDelivery(SCENE_WAIT_MS))
            fail("no indication up-call reached the server");
        if (m_Variant == Variant::SIGNALLED)
            setSigusr1(SIG_BLOCK);
        cimhost::Host* host = m_Host;
        for (int r = 0; r < READERS; ++r)
            std::thread([host, r]() {
                for (;;)
                    counted(r, [&]() { host->enumerateInstanceNames("root/qvk:QVK_StorageVolume"); });
            }).detach();
        for (int w = 0; w < WRITERS; ++w)
            std::thread([host, service, target = volume(w % 2), w]() {
                for (int n = 0;; ++n)
                    counted(READERS + w, [&]() {
                        host->invokeMethod(service, "CreateOrModifyElementFromStoragePool",
                                           {"TheElement:ref=" + target, "ElementType:uint16=2", "Size:uint64=1",
                                            "ElementName=w" + std::to_string(w) + "_" + std::to_string(n)});
                    });
            }).detach();
        adaptertest::SimCard::get().holdRequest(0, OP_LD_LOCATE_START);
        std::thread([host, located = volume(1)]() {
            counted(READERS + WRITERS, [&]() {
                host->invokeMethod(located, "SetLocationIndicator", {"IndicatorOn:boolean=true"});
            });
        }).detach();
        if (adaptertest::SimCard::get().waitHeld(SCENE_WAIT_MS) != 0)
            fail("the card holds no request");
        // Once the provider refuses requests (its clean-up has begun and waits for what it
        // admitted), the card answers the held command a while later, as a slow one does, and the
        // server takes the held indication (but where it never does).
        bool const takes = m_Variant != Variant::BLOCKED_DELIVERY;
        std::thread([host, takes]() {
            while (host->enumerateInstanceNames("root/qvk:QVK_StorageVolume").rc == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(HELD_AFTER_STOP);
            adaptertest::SimCard::get().releaseRequest();
            if (takes)
                host->holdDeliveries(false);
        }).detach();
        for (int n = 0; n < QUEUED_PER_CLASS; ++n)
            for (const char* kind : LIFE_CYCLE)
                push(kind, n);
        std::this_thread::sleep_for(LOAD_TIME);
        std::size_t const queued = IndicationQueue::pendingForTesting();
        if (queued < static_cast<std::size_t>(3 * QUEUED_PER_CLASS))
            fail("only " + std::to_string(queued) + " indications queued");
        say("queued " + std::to_string(queued));
        if (m_Variant == Variant::SIGNALLED)
            stopBySignals();
        else
            stopThreads(m_Variant == Variant::ONE_STOP_THREAD ? 1 : BURST_THREADS);
    }

    static void push(const char* className, int n) {
        cim::adap::CimPropertyMap properties;
        properties.emplace("IndicationIdentifier", cim::adap::CimValue(std::to_string(n), cim::adap::STRING));
        cim::adap::CimInstance const indication(cim::adap::CimObjectPath("", "root/qvk", className, {}), properties);
        IndicationQueue::push(indication.getObjectPath(), indication);
    }

    Variant m_Variant;
    int m_DelayMs;
    int m_Report;
    cimhost::Host* m_Host = nullptr;
};

// ---------------------------------------------------------------- the parent

ChildRun runChild(Variant variant, int delayMs) {
    // Each child starts from an empty sandbox (a killed one leaves its files behind).
    envtest::resetAll();
    return cimtest::runForked([&](int report) { Child(variant, delayMs, report).run(); }, CHILD_BOUND, STOP_BOUND);
}

// The runs per variant: QVK_STOP_TEST_RUNS, else 2.
int runsPerVariant() {
    const char* value = std::getenv("QVK_STOP_TEST_RUNS");
    int const runs = value != nullptr ? std::atoi(value) : 0;
    return runs > 0 ? runs : 2;
}

// "min <a>, median <b>, max <c>" of `values` (sorted here), each written by `text`.
template <typename T, typename Text>
std::string spread(std::vector<T> values, Text text) {
    if (values.empty())
        return "none";
    std::sort(values.begin(), values.end());
    return "min " + text(values.front()) + ", median " + text(values[values.size() / 2]) + ", max " +
           text(values.back());
}

std::string msText(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

std::string countText(unsigned long long n) { return std::to_string(n); }

void runVariant(Variant variant, const char* name) {
    int const runs = runsPerVariant();
    std::vector<double> times;
    std::vector<unsigned long long> deliveredPerRun;
    std::vector<unsigned long long> discardedPerRun;
    long long unanswered = 0;
    for (int i = 0; i < runs; ++i) {
        SCOPED_TRACE(std::string(name) + ", run " + std::to_string(i + 1) + " of " + std::to_string(runs));
        // Spread evenly over 0.1 to 0.5 s into the start-up, run by run.
        int const delayMs = runs > 1 ? 100 + 400 * i / (runs - 1) : 300;
        ChildRun const run = runChild(variant, delayMs);
        std::string const why = describe(run);
        EXPECT_FALSE(run.killed) << why;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << why;
        EXPECT_EQ(std::string::npos, run.output.find("Sanitizer")) << why;
        EXPECT_EQ(std::string::npos, run.output.find("runtime error")) << why;
        ASSERT_NE(-1, run.stopNs) << why;
        std::size_t exits = 0;
        for (std::string::size_type at = run.report.find("exit\n"); at != std::string::npos;
             at = run.report.find("exit\n", at + 1))
            ++exits;
        EXPECT_EQ(1u, exits) << "stop threads that called exit()\n" << why;
        if (variant == Variant::SIGNALLED) {
            std::istringstream signals(reported(run.report, "signals"));
            int handled = 0;
            int elsewhere = -1;
            signals >> handled >> elsewhere;
            EXPECT_GT(handled, 0) << why;
            EXPECT_EQ(0, elsewhere) << "stop signals handled on threads the test did not start\n" << why;
        }
        if (variant == Variant::DURING_STARTUP) {
            EXPECT_EQ("1", reported(run.report, "startup")) << "the start-up was over " << delayMs << " ms into it\n"
                                                            << why;
        } else {
            long long started = -1;
            long long answered = -1;
            std::istringstream(reported(run.report, "answered")) >> started >> answered;
            EXPECT_EQ(started, answered) << "requests started before the stop that had no answer at the exit\n"
                                         << why;
            if (variant != Variant::IDLE) {
                EXPECT_LT(0, started) << why;
            }
            unanswered += started - answered;
        }
        std::string const left = reported(run.report, "discarded");
        std::string const delivered = reported(run.report, "delivered");
        ASSERT_FALSE(left.empty()) << why;
        ASSERT_FALSE(delivered.empty()) << why;
        if (variant == Variant::BLOCKED_DELIVERY) {
            // Everything queued behind the blocked up-call is left: discarded, and counted.
            std::string const queued = reported(run.report, "queued");
            EXPECT_LE(std::stoull(queued), std::stoull(left)) << "indications queued and discarded\n" << why;
        } else {
            EXPECT_EQ("0", left) << "indications discarded at the stop\n" << why;
        }
        discardedPerRun.push_back(std::stoull(left));
        deliveredPerRun.push_back(std::stoull(delivered));
        times.push_back(static_cast<double>(run.endNs - run.stopNs) / 1e6);
    }
    std::printf("%s, %zu runs: from the first stop thread to the process's end %s; indications delivered per run "
                "%s, discarded per run %s; requests unanswered at the exit %lld\n",
                name, times.size(), spread(times, msText).c_str(), spread(deliveredPerRun, countText).c_str(),
                spread(discardedPerRun, countText).c_str(), unanswered);
}

TEST(ServerStop, UnderLoadOneStopThreadEndsTheProcess) { runVariant(Variant::ONE_STOP_THREAD, "one stop thread"); }

TEST(ServerStop, UnderLoadABurstOfTwentyStopThreadsEndsTheProcessOnce) {
    runVariant(Variant::BURST, "a burst of 20 stop threads");
}

TEST(ServerStop, UnderLoadStopSignalsOnTheServersThreadEndTheProcessOnce) {
    runVariant(Variant::SIGNALLED, "stop signals");
}

TEST(ServerStop, UnderLoadWithTheDeliveryBlockedForEverABurstEndsTheProcessOnce) {
    runVariant(Variant::BLOCKED_DELIVERY, "the delivery blocked for ever, a burst of 20 stop threads");
}

TEST(ServerStop, IdleOneStopThreadEndsTheProcess) { runVariant(Variant::IDLE, "idle, one stop thread"); }

TEST(ServerStop, ABurstDuringTheStartUpEndsTheProcessOnce) {
    runVariant(Variant::DURING_STARTUP, "a burst during the start-up");
}

} // namespace
