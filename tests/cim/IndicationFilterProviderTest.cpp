// The indication filter provider: its 59 filter instances and the subscription counters.

#include "cim/adap/CimException.h"
#include "cim/prov/IndicationFilterProvider.h"
#include "env/Constants.h"
#include "tests/cim/CimTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using cim::adap::CimObjectPath;
using cim::adap::CimValue;
using cim::prov::IndicationFilterProvider;

// Gives each test its own provider on the fixture's dispatcher. The subscription counters are
// reset through a static call and do not belong to one provider, so they are cleared before and
// after each test to keep subscriptions from leaking into the next.
class IndicationFilterProviderTest : public cimtest::CimRepositoryTest {
protected:
    void SetUp() override {
        // The base has to run first, because it sets up the dispatcher that is handed to the
        // provider below.
        CimRepositoryTest::SetUp();
        IndicationFilterProvider::resetCountersForTesting();
        m_Provider = std::make_unique<IndicationFilterProvider>(m_Dispatcher);
    }
    void TearDown() override {
        IndicationFilterProvider::resetCountersForTesting();
        CimRepositoryTest::TearDown();
    }
    // Looks a filter up by its exact name and returns its query text. An unknown name gives an
    // empty query and no failure of its own, so a misspelt name shows only in the caller's check.
    std::string queryOf(const std::string& name) {
        // As a client sends it: the vendor's word in place of the placeholder.
        for (auto const& spec : cim::prov::indFltrSpecs()) {
            if (spec.name != name)
                continue;
            // Works on a copy, so the shared table keeps its placeholder; a query without one is
            // returned as it stands.
            std::string query = spec.query;
            std::string::size_type const pos = query.find("<OEM>");
            if (pos != std::string::npos)
                query.replace(pos, 5, env::VENDOR_STRING);
            return query;
        }
        return "";
    }
    // The indication class travels in the object path and the filter in the query text. The result
    // is 1 when the text is that of a known filter and 0 when it is not.
    int activate(const std::string& filterName, const std::string& indicationClass) {
        return m_Provider->activateFilter(CimObjectPath("", "root/qvk", indicationClass, {}),
                                          queryOf(filterName));
    }
    std::unique_ptr<IndicationFilterProvider> m_Provider;
};

TEST_F(IndicationFilterProviderTest, EnumeratesTheFiltersInTableOrder) {
    auto instances = m_Provider->enumerateInstances(CimObjectPath("QVK_IndicationFilter"));
    // Has to be fatal: the code below dereferences the first element and the one before the end,
    // which an empty list does not have.
    ASSERT_EQ(instances->size(), 59u);
    auto const& first = **instances->begin();
    EXPECT_EQ(first.getClassName(), env::OEM + "_IndicationFilter");
    EXPECT_EQ(first.getNameSpace(), "root/qvk");
    EXPECT_EQ(first.getPropertyCount(), 7u);
    EXPECT_EQ(first.getKey("Name").getValue(), "JobCompletedSuccessfully");
    EXPECT_EQ(first.getProperty("QueryLanguage").getValue(), "DMTF:CQL");
    EXPECT_EQ(first.getProperty("SourceNamespace").getValue(), env::EXTERNAL_NAMESPACE);
    // Checking the first and the last entry ties the enumeration to the order of the table.
    auto const& last = **(instances->end() - 1);
    EXPECT_EQ(last.getProperty("Query").getValue(), "SELECT * from " + env::VENDOR_STRING + "_AlertIndication");

    // This and the next comparison check the table's texts and not the provider's answers. Both
    // queries compare the previous with the current instance, so they select only modifications in
    // which the state differs.
    EXPECT_EQ(queryOf("SynchronizationRelationshipChange"),
              "SELECT * FROM CIM_InstModification WHERE SourceInstance ISA CIM_StorageSynchronized "
              "AND PreviousInstance ISA CIM_StorageSynchronized AND "
              "SourceInstance.CIM_StorageSynchronized::SystemElement = "
              "PreviousInstance.CIM_StorageSynchronized::SystemElement AND "
              "SourceInstance.CIM_StorageSynchronized::SyncedElement = "
              "PreviousInstance.CIM_StorageSynchronized::SyncedElement AND "
              "SourceInstance.CIM_StorageSynchronized::SyncState <> "
              "PreviousInstance.CIM_StorageSynchronized::SyncState");
    EXPECT_EQ(queryOf("JobStatusChange"),
              "SELECT * FROM CIM_InstModification WHERE SourceInstance ISA CIM_ConcreteJob AND "
              "PreviousInstance ISA CIM_ConcreteJob AND SourceInstance.CIM_ConcreteJob::JobState <> "
              "PreviousInstance.CIM_ConcreteJob::JobState");
    EXPECT_EQ(m_Provider->instanceNames(CimObjectPath("QVK_IndicationFilter"))->size(), 59u);
}

TEST_F(IndicationFilterProviderTest, GetInstanceMatchesTheNameExactly) {
    // Only the Name key decides; the made-up SystemName does not prevent the match.
    auto found = m_Provider->getInstance(
        CimObjectPath("QVK_IndicationFilter.Name=\"NewDrive\",SystemName=\"whatever\""));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getProperty("Query").getValue(),
              "SELECT * FROM CIM_InstCreation WHERE SourceInstance ISA CIM_DiskDrive");
    // A name in another letter case or an empty one is an ordinary miss and gives null. A path
    // without the Name key is an error and throws.
    EXPECT_EQ(m_Provider->getInstance(CimObjectPath("QVK_IndicationFilter.Name=\"newdrive\"")), nullptr);
    EXPECT_EQ(m_Provider->getInstance(CimObjectPath("QVK_IndicationFilter.Name=\"\"")), nullptr);
    EXPECT_THROW(m_Provider->getInstance(CimObjectPath("QVK_IndicationFilter.Other=\"x\"")),
                 cim::adap::CimException);
}

TEST_F(IndicationFilterProviderTest, SubscriptionsDecideWhetherIndicationsAreGenerated) {
    // Holds only because SetUp cleared the counters; no subscription means no indication.
    EXPECT_EQ(m_Provider->isIndicationToBeGenerated("QVK_DiskDrive", 3), 0);
    EXPECT_EQ(activate("AllEvents", "QVK_AlertIndication"), 1);
    // One alert filter switches on kinds 3, 4 and 5 for the classes it covers, but not kinds 0 and
    // 2. Kinds outside the range, such as 6 and -1, and unknown classes answer 0 instead of
    // failing.
    struct Case {
        const char* word;
        int kind;
        int expected;
    } const afterAllEvents[] = {
        {"QVK_DiskDrive", 3, 1}, {"QVK_DiskDrive", 4, 1}, {"QVK_DiskDrive", 5, 1},
        {"QVK_DiskDrive", 0, 0}, {"QVK_DiskDrive", 2, 0}, {"QVK_AlertIndication", 3, 1},
        {"QVK_StorageProcessorSystem", 5, 1}, {"QVK_StorageSystem", 3, 0},
        {"QVK_DiskDrive", 6, 0}, {"QVK_DiskDrive", -1, 0}, {"QVK_Unknown", 3, 0},
    };
    for (auto const& c : afterAllEvents) {
        SCOPED_TRACE(std::string(c.word) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(m_Provider->isIndicationToBeGenerated(c.word, c.kind), c.expected);
    }

    EXPECT_EQ(activate("JobStatusChange", "QVK_InstModification"), 1);
    EXPECT_EQ(m_Provider->isIndicationToBeGenerated("QVK_VolumeFormatJob", 2), 1);
    // Subscriptions add up within a test, so this has to be asked before JobStarted is activated,
    // which switches on kind 0 for jobs.
    EXPECT_EQ(m_Provider->isIndicationToBeGenerated("QVK_VolumeFormatJob", 0), 0);
    EXPECT_EQ(activate("JobStarted", "QVK_InstCreation"), 1);
    EXPECT_EQ(m_Provider->isIndicationToBeGenerated("QVK_RepairParityJob", 0), 1);

    // Twice on, once off: still subscribed; a second off ends it.
    EXPECT_EQ(activate("NewVolume", "QVK_InstCreation"), 1);
    // The filter is counted, not flagged: two activations make 2, the first deactivation leaves 1
    // and still answers 1, and the second reaches 0.
    EXPECT_EQ(activate("NewVolume", "QVK_InstCreation"), 1);
    CimObjectPath const creation("", "root/qvk", "QVK_InstCreation", {});
    EXPECT_EQ(m_Provider->deActivateFilter(creation, queryOf("NewVolume")), 1);
    EXPECT_EQ(m_Provider->isIndicationToBeGenerated("QVK_StorageVolume", 0), 1);
    EXPECT_EQ(m_Provider->deActivateFilter(creation, queryOf("NewVolume")), 1);
    EXPECT_EQ(m_Provider->isIndicationToBeGenerated("QVK_StorageVolume", 0), 0);
}

TEST_F(IndicationFilterProviderTest, FilterTextsMatchIgnoringCaseOnly) {
    std::string const query = queryOf("JobStarted");
    std::string lower = query;
    // The cast to unsigned char is required, as tolower is undefined for negative character
    // values.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    CimObjectPath const creation("", "root/qvk", "QVK_InstCreation", {});
    // A lower-cased job filter still counts as a job filter.
    EXPECT_EQ(m_Provider->activateFilter(creation, lower), 1);
    EXPECT_EQ(m_Provider->isIndicationToBeGenerated("QVK_VolumeCopyJob", 0), 1);
    // Apart from letter case the text must match exactly: one trailing blank is enough to be
    // rejected with 0, and so is a text with a doubled blank.
    EXPECT_EQ(m_Provider->activateFilter(creation, query + " "), 0);
    EXPECT_EQ(m_Provider->activateFilter(creation, "SELECT  * FROM CIM_InstCreation"), 0);
}

TEST_F(IndicationFilterProviderTest, TheSingletonIsCreatedOnce) {
    IndicationFilterProvider* first = IndicationFilterProvider::Instance(m_Dispatcher);
    // Passing null shows that the argument counts only for the call that creates the object: the
    // second call returns the same pointer, and the dispatcher stays the one given first.
    EXPECT_EQ(IndicationFilterProvider::Instance(nullptr), first);
    EXPECT_EQ(first->getDispatcher(), m_Dispatcher);
    EXPECT_EQ(first->getCreationClassName(), env::VENDOR_STRING + "_IndicationFilter");
}

} // namespace
