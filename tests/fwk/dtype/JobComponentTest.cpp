// Job components: job numbering over the repository's jobs, the base class's defaults and
// failures, the expiry interface, and finding a restored object's system.

#include "FakeRepository.h"
#include "TestSupport.h"

#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "env/QelaException.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

using namespace fwk::dtype;
using dtypetest::FakeRepository;
using dtypetest::TraceCapture;

namespace {

OID oidOf(std::string const& text) { return OID(text.data(), static_cast<int>(text.size())); }

class JobCounterTest : public ::testing::Test {
protected:
    JobCounterTest() : controller(oidOf("ctl")) {
        JobComponent::setJobCounterForTest(0);
        repository.addSystem(&controller);
    }
    ~JobCounterTest() override { JobComponent::setJobCounterForTest(0); }

    JobComponent* job(long long number) {
        jobs.emplace_back(new JobComponent(oidOf("job" + std::to_string(jobs.size())), &controller));
        jobs.back()->addAttribute(JOB_ID_KEY, new IntegralValue(number));
        repository.addJob(&controller, jobs.back().get());
        return jobs.back().get();
    }

    FakeRepository repository;
    TopLevelSystem controller;
    std::vector<std::unique_ptr<JobComponent>> jobs;
};

TEST_F(JobCounterTest, EmptyRepositoryCountsFromZero) {
    EXPECT_EQ(0u, JobComponent::getJobCounter());
    EXPECT_EQ(1u, JobComponent::getJobCounter());
    EXPECT_EQ(2u, JobComponent::getJobCounter());
}

TEST_F(JobCounterTest, NumbersStayAboveHeldJobs) {
    job(4);
    job(9);
    EXPECT_EQ(10u, JobComponent::getJobCounter());
    EXPECT_EQ(11u, JobComponent::getJobCounter());

    JobComponent::setJobCounterForTest(20);
    EXPECT_EQ(20u, JobComponent::getJobCounter());
    EXPECT_EQ(3, repository.jobQueries.load());  // one jobs query per call
}

TEST_F(JobCounterTest, JobsOfEverySystemCount) {
    TopLevelSystem second(oidOf("ctl2"));
    repository.addSystem(&second);
    JobComponent other(oidOf("other"), &second);
    other.addAttribute(JOB_ID_KEY, new IntegralValue(30));
    repository.addJob(&second, &other);
    job(4);
    EXPECT_EQ(31u, JobComponent::getJobCounter());
}

TEST_F(JobCounterTest, NonDigitNumberCountsAsZero) {
    JobComponent* odd = job(0);
    odd->addAttribute(JOB_ID_KEY, new StringValue("12a"));
    EXPECT_EQ(1u, JobComponent::getJobCounter());
}

TEST_F(JobCounterTest, JobWithoutNumberHandsOutNothing) {
    TraceCapture trace(env::TRACE_ERROR);
    JobComponent::setJobCounterForTest(5);
    JobComponent* broken = job(0);
    broken->addAttribute(JOB_ID_KEY, nullptr);  // present but null: not scalar
    try {
        JobComponent::getJobCounter();
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("ValueAttribute lookup FAILED", e.getErrorString());
    }
    jobs.clear();
    FakeRepository empty;  // a repository without jobs
    EXPECT_EQ(5u, JobComponent::getJobCounter());
}

TEST_F(JobCounterTest, UpdateJobCounterIsAnAtomicMaximum) {
    JobComponent::updateJobCounter(7);
    JobComponent::updateJobCounter(3);
    EXPECT_EQ(8u, JobComponent::getJobCounter());
    // A negative number must not wrap the counter back to a low value.
    JobComponent::updateJobCounter(-1);
    EXPECT_EQ(9u, JobComponent::getJobCounter());
    JobComponent::updateJobCounter(9);
    EXPECT_EQ(10u, JobComponent::getJobCounter());
}

TEST(JobComponentTest, BaseDefaults) {
    TopLevelSystem controller(oidOf("ctl"));
    JobComponent job(oidOf("j"), &controller);
    job.addAttribute(5, new IntegralValue(4));
    EXPECT_EQ(&controller, job.getTopLevelSystem());
    EXPECT_TRUE(job.getComponentFlag());
    EXPECT_FALSE(job.isVolatile());
    EXPECT_FALSE(job.persist());
    EXPECT_FALSE(job.isExpired());
    EXPECT_EQ(0u, job.getExpirationTime());

    EXPECT_EQ(1u, job.cancelJob(fwk::dtype::JobStates::JOB_STATE_KILLED));
    EXPECT_EQ(4, job.getValueAttributeInt(5));
    job.updateJobComponent(7, 100);
    EXPECT_EQ(4, job.getValueAttributeInt(5));

    int state = -3;
    float progress = -2.5f;
    EXPECT_EQ(0u, job.getJobStatus(state, progress));
    EXPECT_EQ(-3, state);
    EXPECT_EQ(-2.5f, progress);

    job.setErrorCode(17);
    ASSERT_NE(nullptr, job.getAttribute(JOB_ERROR_CODE_KEY));
    EXPECT_EQ(typeid(IntegralValue), dtypetest::dynamicType(job.getAttribute(JOB_ERROR_CODE_KEY)));
    EXPECT_EQ(17, job.getValueAttributeInt(JOB_ERROR_CODE_KEY));

    JobComponent restored;
    EXPECT_EQ(nullptr, restored.getTopLevelSystem());
    EXPECT_FALSE(restored.getComponentFlag());

    EXPECT_EQ(86400000ULL, TIME_BEFORE_REMOVAL);
    EXPECT_EQ(4, fwk::dtype::JobStates::JOB_STATE_RUNNING);
    EXPECT_EQ(5, fwk::dtype::JobStates::JOB_STATE_SUSPENDED);
    EXPECT_EQ(7, fwk::dtype::JobStates::JOB_STATE_COMPLETED);
    EXPECT_EQ(8, fwk::dtype::JobStates::JOB_STATE_TERMINATED);
    EXPECT_EQ(9, fwk::dtype::JobStates::JOB_STATE_KILLED);
    EXPECT_EQ(11, fwk::dtype::JobStates::JOB_STATE_NO_ACTIVITY);
}

TEST(JobComponentTest, SuspendResumeNotSupported) {
    TraceCapture trace(env::TRACE_ERROR);
    JobComponent job(oidOf("j"), nullptr);
    try {
        job.suspendResumeJob("suspend");
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ(2, e.getErrorCode());
        EXPECT_EQ("Object not found: ", e.getErrorString());
        EXPECT_EQ("JobComponent", e.getExtra());
        EXPECT_EQ("JobComponent::suspendResumeJob()", e.getContext());
    }
    EXPECT_EQ(1, trace.count("JobComponent::suspendResumeJob(): Object not found."));
}

TEST(JobComponentTest, ExpiryInterface) {
    TraceCapture trace(env::TRACE_OFF);  // a text call at ERROR is written whatever the global level
    JobComponent job;
    job.setExpirationTime(123);
    EXPECT_EQ(123u, job.getExpirationTime());
    try {
        job.expireDueToTimeMet();
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("Virtual function called directly, method must be overridden", e.getErrorString());
        EXPECT_EQ("MonitoredBackgroundIntf::expireDueToTimeMet", e.getContext());
    }
    EXPECT_EQ(1, trace.count("(INTERNAL) - MonitoredBackgroundIntf::expireDueToTimeMet:  Virtual function "
                             "called directly, method must be overridden"));
}

TEST(RestoredSystemTest, SetTlsFindsStoredTopLevelSystem) {
    FakeRepository repository;
    TopLevelSystem controller(oidOf("ctl"));
    Component notASystem(oidOf("cmp"), true, nullptr);
    repository.addObject(&controller);
    repository.addObject(&notASystem);

    JobComponent restored;
    restored.setTLS(oidOf("missing"));
    EXPECT_EQ(nullptr, restored.getTopLevelSystem());
    restored.setTLS(oidOf("cmp"));
    EXPECT_EQ(nullptr, restored.getTopLevelSystem());
    restored.setTLS(oidOf("ctl"));
    EXPECT_EQ(&controller, restored.getTopLevelSystem());

    TopLevelSystem other(oidOf("ctl2"));
    repository.addObject(&other);
    restored.setTLS(oidOf("ctl2"));  // a system once set stays
    EXPECT_EQ(&controller, restored.getTopLevelSystem());
}

} // namespace
