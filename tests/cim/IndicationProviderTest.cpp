// Lifecycle indications from committed repository changes, and the alert indication base.

#include "cim/adap/CimException.h"
#include "cim/prov/AlertIndicationProvider.h"
#include "cim/prov/IndicationProvider.h"
#include "cim/prov/IndicationQueue.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "tests/cim/CimTestSupport.h"
#include "tests/cim/HeldQueueClock.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/Eventually.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <chrono>
#include <future>
#include <vector>

namespace {

using cim::adap::CimException;
using cim::adap::CimInstance;
using cim::prov::ListeningProvider;
using cim::prov::ProviderFacade;
using cimtest::ComponentProvider;

std::string listenerCount() {
    std::string const dump = fwk::rep::EventDistributor::toStr("summary_only");
    std::string const label = "RepositoryEventLlisteners: size = ";
    std::string::size_type const pos = dump.find(label);
    return pos == std::string::npos ? "?" : dump.substr(pos + label.size(), dump.find('\n', pos) - pos - label.size());
}

class IndicationProviderTest : public cimtest::CimRepositoryTest {
protected:
    void SetUp() override {
        CimRepositoryTest::SetUp();
        m_Provider = static_cast<ComponentProvider*>(m_Dispatcher->add(
            std::make_unique<ListeningProvider<ComponentProvider>>(m_Dispatcher), {"component"}));
        m_Dispatcher->finish();
    }
    ComponentProvider* m_Provider = nullptr;
};

TEST_F(IndicationProviderTest, CreationIndicationCarriesTheNewInstance) {
    ProviderFacade::setIsIndicationsEnabled(true);
    createComponent("C1", 5);
    auto const delivered = m_Cimom->delivered();
    ASSERT_EQ(delivered.size(), 1u);
    std::string const host = env::System::getHostName();
    EXPECT_EQ(delivered[0].path, "//" + host + "/root/qvk:" + env::VENDOR_STRING + "_InstCreation");
    CimInstance const& indication = *delivered[0].indication;
    EXPECT_EQ(indication.getPropertyCount(), 3u);
    EXPECT_EQ(indication.getProperty("IndicationIdentifier").getValue(), "C1_LifecycleIndication_2");
    EXPECT_EQ(indication.getProperty("IndicationTime").getType(), cim::adap::DATETIME);
    EXPECT_EQ(indication.getProperty("IndicationTime").getValue().size(), 25u);
    CimInstance* source = indication.getProperty("SourceInstance").getEmbeddedInstance();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getClassName(), "QVK_Component");
    EXPECT_EQ(source->getKey("DeviceID").getValue(), "C1");
    EXPECT_EQ(source->getProperty("Value").getValue(), "5");
}

TEST_F(IndicationProviderTest, DisabledIndicationsDeliverNothingButCreationsSpendANumber) {
    createComponent("C1", 5);
    modifyComponent("C1", 6);
    deleteComponent("C1");
    EXPECT_TRUE(m_Cimom->delivered().empty());
    ProviderFacade::setIsIndicationsEnabled(true);
    createComponent("C2", 1);
    auto const delivered = m_Cimom->delivered();
    ASSERT_EQ(delivered.size(), 1u);
    // One number spent by the disabled creation, then two by this creation.
    EXPECT_EQ(delivered[0].indication->getProperty("IndicationIdentifier").getValue(),
              "C2_LifecycleIndication_3");
}

TEST_F(IndicationProviderTest, NothingIsDescribedWhileIndicationsAreOff) {
    // Describing an object costs the commit that tells the listeners (a provider may read more than
    // the repository): off, no event reaches the provider's populate hooks.
    createComponent("C1", 5);
    modifyComponent("C1", 6);
    deleteComponent("C1");
    EXPECT_TRUE(m_Provider->oldObjectsSeen.empty());
    EXPECT_EQ(0, m_Provider->nonKeyCalls.load());
    ProviderFacade::setIsIndicationsEnabled(true);
    createComponent("C2", 1);
    modifyComponent("C2", 2);
    EXPECT_EQ(2u, m_Provider->oldObjectsSeen.size());  // the creation's and the change's current instance
    EXPECT_EQ(2, m_Provider->nonKeyCalls.load());
    EXPECT_EQ(2u, m_Cimom->delivered().size());
}

TEST_F(IndicationProviderTest, DeletionAndModificationIndications) {
    createComponent("C1", 5);
    ProviderFacade::setIsIndicationsEnabled(true);
    modifyComponent("C1", 5);  // same text form: nothing delivered
    EXPECT_TRUE(m_Cimom->delivered().empty());

    modifyComponent("C1", 6);
    auto delivered = m_Cimom->delivered();
    ASSERT_EQ(delivered.size(), 1u);
    CimInstance const& change = *delivered[0].indication;
    EXPECT_EQ(change.getClassName(), env::VENDOR_STRING + "_InstModification");
    EXPECT_EQ(change.getProperty("IndicationIdentifier").getValue(), "C1_LifecycleIndication_2");
    CimInstance* previous = change.getProperty("PreviousInstance").getEmbeddedInstance();
    CimInstance* current = change.getProperty("SourceInstance").getEmbeddedInstance();
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(previous->getProperty("Value").getValue(), "5");
    EXPECT_EQ(current->getProperty("Value").getValue(), "6");
    // Keys are completed into the previous instance as STRING texts.
    EXPECT_EQ(previous->getProperty("DeviceID").getValue(), "C1");
    EXPECT_EQ(current->getProperty("Value").getType(), cim::adap::UINT32);

    // getOldObject answers the previous version only during the change.
    ASSERT_FALSE(m_Provider->oldObjectsSeen.empty());
    EXPECT_NE(m_Provider->oldObjectsSeen.back(), nullptr);
    EXPECT_EQ(m_Provider->getOldObject(reptest::oidOf("C1")), nullptr);

    deleteComponent("C1");
    delivered = m_Cimom->delivered();
    ASSERT_EQ(delivered.size(), 2u);
    CimInstance const& gone = *delivered[1].indication;
    EXPECT_EQ(gone.getClassName(), env::VENDOR_STRING + "_InstDeletion");
    EXPECT_EQ(gone.getProperty("SourceInstance").getEmbeddedInstance()->getProperty("Value").getValue(), "6");
    EXPECT_TRUE(gone.getProperty("PreviousInstance").isNul());
    EXPECT_EQ(m_Provider->oldObjectsSeen.back(), nullptr);  // not a change event
}

TEST_F(IndicationProviderTest, FailuresOfTheThreeEventKinds) {
    ProviderFacade::setIsIndicationsEnabled(true);
    // An object the provider does not describe: nothing, no failure.
    EXPECT_NO_THROW(m_Provider->processCreationEvent(reptest::oidOf("S")));
    // An object the repository does not hold.
    try {
        m_Provider->processCreationEvent(reptest::oidOf("MISSING"));
        FAIL() << "no failure for a missing object";
    } catch (CimException& e) {
        EXPECT_EQ(e.getErrorCode(), 1);
        EXPECT_EQ(e.getErrorString(), "Caught QELA Exception");
    }
    EXPECT_THROW(m_Provider->processDeletionEvent(reptest::oidOf("MISSING")), CimException);
    reptest::TestComponent ghost(reptest::oidOf("MISSING"), m_System);
    EXPECT_NO_THROW(m_Provider->processChangeEvent(&ghost));  // traced only
    try {
        m_Provider->processChangeEvent(nullptr);
        FAIL() << "no failure for a null object";
    } catch (CimException&) {
        FAIL() << "a null object must not be converted";
    } catch (env::QelaException& e) {
        EXPECT_EQ(e.getErrorString(), "Null object pointer given.");
    }
    EXPECT_EQ(m_Provider->getOldObject(reptest::oidOf("MISSING")), nullptr);

    std::string id = "x";
    m_Provider->deliverLifecycleIndication(id, nullptr, nullptr);
    EXPECT_TRUE(m_Cimom->delivered().empty());

    // A failing delivery does not fail the commit, and the next delivery works.
    m_Cimom->failDelivery = true;
    EXPECT_NO_THROW(createComponent("C1", 1));
    // The failure happens on the delivery thread: it must have seen the failing server first.
    ASSERT_TRUE(cim::prov::IndicationQueue::waitIdleForTesting(static_cast<int>(envtest::HANG_GUARD.count())));
    m_Cimom->failDelivery = false;
    createComponent("C2", 1);
    EXPECT_EQ(m_Cimom->delivered().size(), 1u);

    // Without an installed server the delivery fails the same way.
    cim::adap::CimomFacade::setCimom(nullptr);
    EXPECT_THROW(m_Provider->processCreationEvent(reptest::oidOf("C2")), CimException);
}

TEST_F(IndicationProviderTest, TheEmbeddedInstancesOutliveTheEventAndTheProvider) {
    ProviderFacade::setIsIndicationsEnabled(true);
    createComponent("C1", 5);
    modifyComponent("C1", 7);
    auto const delivered = m_Cimom->delivered();
    ProviderFacade::deleteDispatchers();  // providers gone, listener removed
    EXPECT_EQ(listenerCount(), "0");
    ASSERT_EQ(delivered.size(), 2u);
    // Reading the values again (a second conversion) finds live instances.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(delivered[1].indication->getProperty("PreviousInstance").getEmbeddedInstance()
                      ->getProperty("Value").getValue(), "5");
}

// An alert provider: records informational events.
class TestAlertProvider : public cim::prov::AlertIndicationProvider {
public:
    explicit TestAlertProvider(ProviderFacade* d) : AlertIndicationProvider(d) {}
    std::string getCreationClassName() override { return "QVK_AlertIndication"; }
    void processInformationalEvent(fwk::dtype::OID oid, fwk::dtype::RepositoryObject*) override {
        seen.push_back(oid.toStr(false));
    }
    std::vector<std::string> seen;
};

TEST_F(IndicationProviderTest, AlertProviderListensToEveryTypeAndIgnoresLifecycleEvents) {
    EXPECT_EQ(listenerCount(), "1");
    auto alert = std::make_unique<ListeningProvider<TestAlertProvider>>(m_Dispatcher);
    EXPECT_EQ(listenerCount(), "2");
    ProviderFacade::setIsIndicationsEnabled(true);

    createComponent("C1", 5);
    {
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverInformationalEvent(
            transaction.id(), new reptest::EventRecord(reptest::oidOf("EV1")));
        transaction.end();
    }
    EXPECT_EQ(alert->seen, std::vector<std::string>{"EV1"});
    EXPECT_EQ(m_Cimom->delivered().size(), 1u);  // the component provider's creation only

    fwk::rep::RepositoryEventListener* listenerSide = alert.get();
    cim::prov::Provider* providerSide = alert.get();
    EXPECT_EQ(listenerSide->getListenerName(), "AlertIndicationProvider");
    EXPECT_EQ(providerSide->enumerateInstances(cim::adap::CimObjectPath("QVK_AlertIndication"))->size(), 0u);

    alert.reset();
    EXPECT_EQ(listenerCount(), "1");
}

TEST_F(IndicationProviderTest, ARegistrationRepeatedByTheProviderItselfCountsOnce) {
    EXPECT_EQ(listenerCount(), "1");
    m_Provider->registerAsListener();  // as a constructor that registers on its own would
    EXPECT_EQ(listenerCount(), "1");
    ProviderFacade::setIsIndicationsEnabled(true);
    createComponent("C1", 5);
    EXPECT_EQ(m_Cimom->delivered().size(), 1u);
}

} // namespace

namespace {

// ---- the indication queue: which classes it takes, and its bound per class ----

cim::adap::CimInstance indicationOf(const std::string& className, int n) {
    cim::adap::CimObjectPath const path("", "root/qvk", className, {});
    cim::adap::CimPropertyMap properties;
    properties.emplace("IndicationIdentifier", cim::adap::CimValue(std::to_string(n), cim::adap::STRING));
    return cim::adap::CimInstance(path, properties);
}

void pushOf(const std::string& className, int n) {
    cim::adap::CimInstance const indication = indicationOf(className, n);
    cim::prov::IndicationQueue::push(indication.getObjectPath(), indication);
}

// The filters the server activates decide which classes are queued: a class's own word under any
// schema's prefix, the lifecycle classes under "InstIndication", every class under "Indication"
// and "ProcessIndication"; with the check off (a binding whose server tells no filters) all are.
TEST(IndicationQueueTest, OnlyClassesAnActiveFilterSelectsAreQueued) {
    using cim::prov::IndicationQueue;
    struct Row {
        const char* name;
        std::vector<const char*> filters;  // active filter classes; {"-"}: the check off
        std::vector<const char*> wanted;
        std::vector<const char*> unwanted;
    } const rows[] = {
        {"the check off", {"-"}, {"QVK_InstCreation", "QVK_AlertIndication"}, {}},
        {"no filter", {}, {}, {"QVK_InstCreation", "QVK_AlertIndication"}},
        {"the class itself, in another case", {"qvk_instcreation"}, {"QVK_InstCreation"},
         {"QVK_InstDeletion", "QVK_AlertIndication"}},
        {"the class word under the standard prefix", {"CIM_InstDeletion"}, {"QVK_InstDeletion"},
         {"QVK_InstCreation"}},
        {"the lifecycle parent", {"CIM_InstIndication"},
         {"QVK_InstCreation", "QVK_InstDeletion", "QVK_InstModification"}, {"QVK_AlertIndication"}},
        {"alerts", {"CIM_AlertIndication"}, {"QVK_AlertIndication"}, {"QVK_InstModification"}},
        {"every indication", {"CIM_Indication"}, {"QVK_InstCreation", "QVK_AlertIndication"}, {}},
        {"every process indication", {"CIM_ProcessIndication"}, {"QVK_InstModification", "QVK_AlertIndication"},
         {}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        bool const off = !row.filters.empty() && std::string(row.filters[0]) == "-";
        IndicationQueue::checkFilters(!off);
        if (!off)
            for (const char* filter : row.filters)
                IndicationQueue::filterActivated(filter);
        for (const char* className : row.wanted)
            EXPECT_TRUE(IndicationQueue::wanted(className)) << className;
        for (const char* className : row.unwanted)
            EXPECT_FALSE(IndicationQueue::wanted(className)) << className;
        // The deactivation of each filter leaves none (an unmatched one is ignored).
        if (!off) {
            IndicationQueue::filterDeactivated("QVK_NoSuchFilter");
            for (const char* filter : row.filters)
                IndicationQueue::filterDeactivated(filter);
            for (const char* className : row.wanted)
                EXPECT_FALSE(IndicationQueue::wanted(className)) << className << " after deactivation";
        }
    }
    IndicationQueue::checkFilters(false);
}

// A class past its bound loses indications only when the server takes nothing for seconds, and
// then only its own oldest: the indications of the other classes, and every one of a class within
// its bound, are all delivered; the drops are counted. The queue's clock is held, so that the
// stall comes when the test moves it and not before.
TEST_F(IndicationProviderTest, AStalledServerDropsTheOldestOfAClassPastItsBoundOnly) {
    using cim::prov::IndicationQueue;
    cimtest::HeldQueueClock clock;
    ProviderFacade::setIsIndicationsEnabled(true);
    IndicationQueue::checkFilters(true);
    IndicationQueue::filterActivated("CIM_InstIndication");
    IndicationQueue::Counts const before = IndicationQueue::counts();
    int const over = 40;
    int const flood = static_cast<int>(IndicationQueue::CAPACITY_PER_CLASS) + over;
    m_Cimom->holdDeliveries(true);
    pushOf("QVK_InstModification", -1);  // taken by the delivery thread, which then waits
    ASSERT_TRUE(envtest::eventually([] { return IndicationQueue::pendingForTesting() == 0; }));
    // Queued outside a commit: the flooding thread waits for room where it says so.
    std::future<void> flooder = std::async(std::launch::async, [&]() {
        for (int i = 0; i < flood; ++i) {
            pushOf("QVK_InstModification", i);
            if (i % 4 == 0)
                pushOf("QVK_InstCreation", i);
        }
        IndicationQueue::awaitRoom();
    });
    EXPECT_TRUE(IndicationQueue::waitForRoomWaitersForTesting(1, 30));
    clock.advance(IndicationQueue::STALL_SECONDS * 1000 - 1);
    env::System::sleep(250);  // a few of the waiter's looks at the clock
    EXPECT_EQ(1, IndicationQueue::roomWaitersForTesting()) << "a server slower than a stall still takes";
    EXPECT_EQ(before.dropped, IndicationQueue::counts().dropped);
    clock.advance(1);
    EXPECT_EQ(std::future_status::ready, flooder.wait_for(envtest::HANG_GUARD)) << "the stall ends no wait";
    m_Cimom->holdDeliveries(false);  // a waiter the stall did not release is released by the server
    flooder.get();
    pushOf("QVK_AlertIndication", 0);  // no filter selects it: not queued
    std::vector<cimtest::Delivered> const delivered = m_Cimom->delivered();
    IndicationQueue::Counts const after = IndicationQueue::counts();
    IndicationQueue::checkFilters(false);

    std::vector<int> creations;
    std::vector<int> modifications;
    for (cimtest::Delivered const& d : delivered) {
        int const n = std::stoi(d.indication->getProperty("IndicationIdentifier").getValue());
        (d.indication->getClassName() == "QVK_InstCreation" ? creations : modifications).push_back(n);
    }
    EXPECT_EQ(static_cast<std::size_t>((flood + 3) / 4), creations.size());
    // The one in the held up-call, then the newest of the flood that the bound keeps, in order.
    ASSERT_EQ(IndicationQueue::CAPACITY_PER_CLASS + 1, modifications.size());
    EXPECT_EQ(-1, modifications.front());
    EXPECT_EQ(over, modifications[1]);
    EXPECT_EQ(flood - 1, modifications.back());
    EXPECT_EQ(static_cast<std::uint64_t>(over), after.dropped - before.dropped);
    EXPECT_EQ(1u, after.unwanted - before.unwanted);
    EXPECT_EQ(delivered.size(), after.delivered - before.delivered);
}

} // namespace
