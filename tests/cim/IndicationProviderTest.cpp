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
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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
    ASSERT_TRUE(cim::prov::IndicationQueue::waitIdleForTesting(30));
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
