// A CIM server's signal handler beside the provider's threads. A server runs its handlers (its stop
// signal's starts a thread) on whichever thread a signal sent to the process lands on; landing on
// a thread of the provider, the card library or the simulated card, which may be inside malloc or
// hold a lock, it can wait for that thread for ever. So every thread they start keeps the
// process's asynchronous signals blocked, and the server's threads take them all.
//
// A forked child runs the provider in the CIM host stand-in over the simulated card, as a server's
// provider process does: its main thread installs a SIGUSR1 handler that counts where it runs; a
// thread of the test (SIGUSR1 blocked) creates and deletes volumes (card commands, events, jobs,
// indications: the provider's threads at work) and sends a burst of SIGUSR1 to the process after
// each call. Every signal must be handled on the main thread, the only one of the test that takes
// them. The child reports "handled <n> elsewhere <k> indications <i>" through a pipe.

#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/InternalController.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int VOLUME_CALLS = 24;
constexpr int SIGNALS_PER_CALL = 100;
constexpr std::chrono::seconds CHILD_BOUND{120};

// Written before the handler is installed, read by it.
pthread_t g_MainThread;
std::atomic<int> g_Handled{0};
std::atomic<int> g_Elsewhere{0};

// Async-signal-safe: atomics and pthread_self only.
void recordHandler(int) {
    g_Handled.fetch_add(1);
    if (::pthread_equal(::pthread_self(), g_MainThread) == 0)
        g_Elsewhere.fetch_add(1);
}

void blockSigusr1() {
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

[[noreturn]] void childMain(int report) {
    std::string line;
    try {
        // Never destroyed: the provider's threads use them until the process is gone.
        new adaptertest::AdapterSandbox();
        auto* host = new cimhost::Host(cimtest::linkedProvider());
        g_MainThread = ::pthread_self();
        struct sigaction action {};
        action.sa_handler = &recordHandler;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGUSR1, &action, nullptr);

        if (host->createMIs().rc != 0)
            throw std::runtime_error("start-up failed");
        for (const char* kind : {"QVK_InstCreation", "QVK_InstDeletion", "QVK_InstModification"})
            if (host->activateFilter(std::string("root/qvk:") + kind).rc != 0)
                throw std::runtime_error(std::string("no filter for ") + kind);
        if (host->enableIndications().rc != 0)
            throw std::runtime_error("indications not enabled");
        std::string const sas = vxk::dtype::InternalController::getControllerSasAddress(0);
        std::string const service =
            "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
            sas + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas +
            "\"";
        std::string const volume = "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" +
                                   sas + "_0\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";

        std::atomic<bool> done{false};
        std::thread worker([&]() {
            blockSigusr1();
            for (int n = 0; n < VOLUME_CALLS; ++n) {
                host->invokeMethod(service, "CreateOrModifyElementFromStoragePool",
                                   {"TheElement:ref=" + volume, "ElementType:uint16=2", "Size:uint64=1",
                                    "ElementName=signalled_" + std::to_string(n)});
                for (int s = 0; s < SIGNALS_PER_CALL; ++s)
                    ::kill(::getpid(), SIGUSR1);
            }
            done.store(true);
        });
        // The main thread waits as a server's main thread does, taking the signals meanwhile.
        while (!done.load())
            ::poll(nullptr, 0, 5);
        worker.join();
        host->waitForIndications(1, 60000);  // a guard within the child's bound: the indication comes far sooner
        blockSigusr1();
        line = "handled " + std::to_string(g_Handled.load()) + " elsewhere " + std::to_string(g_Elsewhere.load()) +
               " indications " + std::to_string(host->indications().size()) + "\n";
    } catch (std::exception const& e) {
        line = std::string("fail ") + e.what() + "\n";
    }
    ssize_t const n = ::write(report, line.data(), line.size());
    (void)n;
    ::_exit(0);
}

TEST(ServerSignal, EverySignalIsHandledOnTheServersThreadsNeverOnTheProvidersOrTheCardsOwn) {
    envtest::resetAll();
    int report[2];
    ASSERT_EQ(0, ::pipe(report));
    std::fflush(nullptr);
    pid_t const pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(report[0]);
        childMain(report[1]);
    }
    ::close(report[1]);
    std::string text;
    auto const deadline = std::chrono::steady_clock::now() + CHILD_BOUND;
    for (;;) {
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd fd{report[0], POLLIN, 0};
        if (left <= 0 || (::poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR)) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << "the child did not end within its bound";
            break;
        }
        char buffer[256];
        ssize_t const n = ::read(report[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    std::istringstream words(text);
    std::string handledWord, elsewhereWord, indicationsWord;
    int handled = -1, elsewhere = -1, indications = -1;
    words >> handledWord >> handled >> elsewhereWord >> elsewhere >> indicationsWord >> indications;
    ASSERT_EQ("handled", handledWord) << text;
    std::printf("signals handled %d, on threads the test did not start %d; indications delivered %d\n", handled,
                elsewhere, indications);
    EXPECT_GT(handled, 0) << text;
    EXPECT_EQ(0, elsewhere) << "signals handled on threads the test did not start: " << text;
    // The card's events reached the server: the provider's event and indication threads ran.
    EXPECT_GT(indications, 0) << text;
}

} // namespace
