// The whole start-up and unload over the real storage adapter and the simulated card: the
// repository fills with the card's controllers, the event handler runs while started and is gone
// after unload, and the sequence runs twice in one process; a card library that cannot be loaded
// does not stop the start-up (the adapter counts it and goes on).

#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/StartupGate.h"
#include "fwk/job/BackgroundJobMonitor.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

using cim::prov::smi13::StartupGate;

std::size_t controllerCount() {
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Controller)));
    return list ? list->size() : 0;
}

TEST(SimCardStartupTest, StartsAndUnloadsTwiceOverTheSimulatedCard) {
    adaptertest::AdapterSandbox sandbox;
    std::size_t first = 0;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        StartupGate::start();
        ASSERT_EQ(StartupGate::state(), StartupGate::State::STARTED);
        EXPECT_NE(vxk::adap::VexkitAdapter::getAENHandler(), nullptr);
        EXPECT_NE(fwk::job::BackgroundJobMonitor::m_instance, nullptr);
        std::size_t const controllers = controllerCount();
        EXPECT_GT(controllers, 0u);
        if (round == 1)
            first = controllers;
        EXPECT_EQ(controllers, first);  // the second start restores and rediscovers the same
        cim::adap::CimObjectPath interop;
        interop.setNameSpace("root/pg_interop");
        EXPECT_NE(cim::prov::ProviderFacade::getDispatcher(interop), nullptr);

        StartupGate::stop();
        EXPECT_EQ(StartupGate::state(), StartupGate::State::NOT_STARTED);
        EXPECT_EQ(vxk::adap::VexkitAdapter::getAENHandler(), nullptr);
        EXPECT_EQ(fwk::job::BackgroundJobMonitor::m_instance, nullptr);
    }
}

TEST(SimCardStartupTest, MissingLibrariesDoNotStopTheStartup) {
    adaptertest::AdapterSandbox sandbox(adaptertest::AdapterSandbox::NONE);
    StartupGate::start();
    EXPECT_EQ(StartupGate::state(), StartupGate::State::STARTED);
    EXPECT_EQ(controllerCount(), 0u);
    StartupGate::stop();
}

} // namespace
