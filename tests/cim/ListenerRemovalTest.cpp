// Destroying a listening provider while the committing thread is delivering an event to it: the
// removal of the registration waits for the delivery, so the provider is never used after it is
// freed. Ordering is shown with test hooks, not sleeps.

#include "cim/prov/IndicationProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "tests/cim/CimTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using cim::prov::ListeningProvider;

// One-shot gate.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Open = true;
        m_Cv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cv.wait(lock, [&] { return m_Open; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    bool m_Open = false;
};

class ListenerRemovalTest : public cimtest::CimRepositoryTest {};

TEST_F(ListenerRemovalTest, DestructionWaitsForADeliveryInProgress) {
    cim::prov::ProviderFacade::setIsIndicationsEnabled(true);
    Gate inCallback;
    Gate release;
    Gate destroying;
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedDuringCallback{false};

    auto* provider = new ListeningProvider<cimtest::ComponentProvider>(m_Dispatcher);
    provider->onPopulateEvent = [&] {
        inCallback.open();
        release.wait();
        // Touches the provider after the release: a freed provider would show here.
        provider->nonKeyCalls += 0;
        destroyedDuringCallback = destroyed.load();
    };

    std::thread committer([&] { createComponent("C1", 5); });
    inCallback.wait();
    std::thread destroyer([&] {
        destroying.open();
        delete provider;
        destroyed = true;
    });
    destroying.wait();
    release.open();
    committer.join();
    destroyer.join();

    EXPECT_FALSE(destroyedDuringCallback.load());
    EXPECT_EQ(m_Cimom->delivered().size(), 1u);
    // No registration is left: a later change reaches nobody and nothing fails.
    createComponent("C2", 6);
    EXPECT_EQ(m_Cimom->delivered().size(), 1u);
}

} // namespace

// Unload empties the dispatcher registry while the event thread's listeners still look dispatchers
// up by namespace: a look-up finds the dispatcher or none, and the registry is never read while it
// changes (ThreadSanitizer reports that race otherwise).
TEST_F(ListenerRemovalTest, DispatcherLookUpsMeetTheRegistryBeingEmptied) {
    cim::adap::CimObjectPath const path("", "root/race", "QVK_Component", {});
    std::atomic<bool> done{false};
    std::atomic<int> found{0};
    std::thread listener([&] {
        while (!done.load()) {
            try {
                if (cim::prov::ProviderFacade::getDispatcher(path) != nullptr)
                    found.fetch_add(1);
            } catch (...) {
                // "Dispatcher not found": the registry was emptied
            }
        }
    });
    for (int round = 0; round < 200; ++round) {
        cim::prov::ProviderFacade::registerDispatcher(std::make_unique<cimtest::TestDispatcher>("root/race"));
        cim::prov::ProviderFacade::deleteDispatchers();
    }
    cim::prov::ProviderFacade::registerDispatcher(std::make_unique<cimtest::TestDispatcher>("root/race"));
    while (found.load() == 0) {
    }
    done.store(true);
    listener.join();
    cim::prov::ProviderFacade::deleteDispatchers();
    EXPECT_GT(found.load(), 0);
}
