// Volume creations from many clients at once, through the CMPI binding in the CIM host stand-in,
// against the simulated card behind the real storage adapter: each client makes a 1 GiB volume in
// one of controller 0's two pools (the clients taken in turn over them) and gives it back, over and
// over, so that it keeps at most one volume. The pools have the space and the room for every
// client's volume at once, so a creation that is refused is wrongly refused: another client's
// creation or deletion changed the pool's free extents between the moment this one chose where to
// place its volume and the card's answer.
//
// The run lasts QVK_CREATION_SECONDS seconds (default 3) with QVK_CREATION_CLIENTS clients
// (default 16, at most 16); it prints the creations a second and their median and slowest times
// for a run by hand, and asserts outcomes only.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/IntegratedRaidFixture.h"
#include "tests/cim/smi13/LoadFaults.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ctrltest::contains;
using ctrltest::prop;

const std::string SAS0 = "500605B000000000";
constexpr unsigned long long VOLUME_BYTES = 1ULL << 30;
// Volumes one array of the card holds (its maxLdsPerArray).
constexpr std::size_t VOLUMES_PER_ARRAY = 16;

int fromEnvironment(const char* name, int fallback, int most) {
    char const* text = std::getenv(name);
    int const value = text == nullptr ? 0 : std::atoi(text);
    return value > 0 ? std::min(value, most) : fallback;
}

std::string configurationService() {
    return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
           SAS0 + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + SAS0 +
           "\"";
}

using ctrltest::integrated::local;
using loadtest::Faults;
using loadtest::returned;

class VolumeCreationConcurrencyTest : public ctrltest::ControllerProviderTest {
protected:
    std::size_t volumesIn(const std::string& pool) {
        cimhost::Answer const a =
            m_Host->associatorNames(pool, "QVK_AllocatedFromStoragePool", "QVK_StorageVolume", nullptr, nullptr);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items.size();
    }
    unsigned long long remaining(const std::string& pool) {
        cimhost::Answer const a = m_Host->getInstance(pool);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.rc != 0 || a.items.empty() ? 0 : std::strtoull(prop(a.items[0], "RemainingManagedSpace").c_str(), nullptr, 10);
    }
};

TEST_F(VolumeCreationConcurrencyTest, NoCreationIsRefusedWhileThePoolHasTheSpaceAndTheRoom) {
    int const clients = fromEnvironment("QVK_CREATION_CLIENTS", 16, 16);
    int const seconds = fromEnvironment("QVK_CREATION_SECONDS", 3, 24 * 3600);
    std::vector<std::string> const pools = loadtest::poolsOf(names("QVK_StoragePool"), SAS0);
    ASSERT_EQ(2u, pools.size());
    // Each pool has the room and the space for all its clients' volumes at once.
    std::map<std::string, std::size_t> volumesAtStart;
    for (std::size_t p = 0; p < pools.size(); ++p) {
        std::size_t const its = static_cast<std::size_t>(clients) / pools.size() + (p < clients % pools.size() ? 1 : 0);
        volumesAtStart[pools[p]] = volumesIn(pools[p]);
        ASSERT_LT(volumesAtStart[pools[p]] + its, VOLUMES_PER_ARRAY) << pools[p];
        ASSERT_GE(remaining(pools[p]), (its + 1) * VOLUME_BYTES) << pools[p];
    }

    std::atomic<bool> stop{false};
    std::atomic<long> creations{0};
    std::atomic<long> deletions{0};
    std::atomic<long> busy{0};  // deletions answered 6 (in use) and asked again
    Faults faults;
    std::mutex timesMutex;
    std::vector<double> creationMs;

    auto client = [&](int which, std::string const& pool) {
        std::vector<double> mine;
        for (int n = 0; !stop.load(); ++n) {
            auto const asked = std::chrono::steady_clock::now();
            cimhost::Answer const made =
                m_Host->invokeMethod(configurationService(), "CreateOrModifyElementFromStoragePool",
                                     {"InPool:ref=" + pool, "ElementType:uint16=2",
                                      "Size:uint64=" + std::to_string(VOLUME_BYTES),
                                      "ElementName=c" + std::to_string(which) + "v" + std::to_string(n)});
            mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
            ++creations;
            if (returned(made) != "4096") {
                faults.note("creation refused", returned(made) + " " + made.message);
                continue;
            }
            std::string const element = local(ctrltest::integrated::outOf(made.items, "TheElement"));
            // A volume whose initialisation still runs answers 6 (in use) and is asked again.
            std::string gone;
            for (int attempt = 0; attempt < 200 && gone != "0"; ++attempt) {
                gone = returned(m_Host->invokeMethod(configurationService(), "ReturnToStoragePool",
                                                     {"TheElement:ref=" + element}));
                if (gone == "6") {
                    ++busy;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            if (gone != "0") {
                // The client would keep a second volume with its next creation: it stops.
                faults.note("deletion failed", gone);
                break;
            }
            ++deletions;
        }
        std::lock_guard<std::mutex> lock(timesMutex);
        creationMs.insert(creationMs.end(), mine.begin(), mine.end());
    };

    auto const started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back(client, c, pools[static_cast<std::size_t>(c) % pools.size()]);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop.store(true);
    for (std::thread& t : threads)
        t.join();
    double const took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::sort(creationMs.begin(), creationMs.end());
    std::size_t const refused = faults.count("creation refused");
    std::printf("creations: %d clients, %.1f s, %ld creations (%.1f a second), %zu refused, %ld deletions "
                "(%ld answers 6 asked again); "
                "a creation's time: median %.2f ms, slowest %.2f ms\n",
                clients, took, creations.load(), static_cast<double>(creations.load()) / took, refused,
                deletions.load(), busy.load(), creationMs.empty() ? 0.0 : creationMs[creationMs.size() / 2],
                creationMs.empty() ? 0.0 : creationMs.back());

    EXPECT_EQ(0u, refused) << faults.report();
    EXPECT_EQ(0u, faults.count("deletion failed")) << faults.report();
    EXPECT_GT(deletions.load(), 0);
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    for (std::string const& pool : pools)
        EXPECT_EQ(volumesAtStart[pool], volumesIn(pool)) << "every volume made was given back: " << pool;
}

}  // namespace
