#include "fwk/dtype/JobComponent.h"

#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/MonitoredBackgroundIntf.h"
#include "fwk/dtype/ValueAttribute.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <limits>

namespace fwk::dtype {

// ---- MonitoredBackgroundIntf ----

void MonitoredBackgroundIntf::expireDueToTimeMet() {
    env::Trace::traceError("MonitoredBackgroundIntf::expireDueToTimeMet:  "
                           "Virtual function called directly, method must be overridden",
                           "", env::INTERNAL);
    throw QVK_EXCEPTION("MonitoredBackgroundIntf::expireDueToTimeMet", 1,
                        "Virtual function called directly, method must be overridden");
}

// ---- JobComponent ----

std::atomic<unsigned long long> JobComponent::m_JobCounter(0);

JobComponent::JobComponent() : Component(), MonitoredBackgroundIntf() {}

JobComponent::JobComponent(OID oid, TopLevelSystem* system)
    : Component(oid, true, system), MonitoredBackgroundIntf() {}

bool JobComponent::isVolatile() { return false; }

void JobComponent::updateJobComponent(long long, int) {}

unsigned int JobComponent::cancelJob(JOB_STATE_ENUM) { return 1; }

unsigned int JobComponent::suspendResumeJob(std::string) {
    env::FunctionLogger fl("JobComponent::suspendResumeJob()");
    env::Trace::traceErrorFormat("%s: Object not found.", fl.name());
    throw QVK_EXCEPTION(fl.name(), 2, "Object not found: ", "JobComponent");
}

unsigned int JobComponent::getJobStatus(int&, float&) { return 0; }

void JobComponent::setErrorCode(int code) {
    env::FunctionLogger fl("JobComponent::setErrorCode");
    addAttribute(JOB_ERROR_CODE_KEY, new IntegralValue(code));
}

std::string JobComponent::elementKey() {
    auto* element = dynamic_cast<ValueAttribute*>(getAttribute(JOB_AFFECTED_ELEMENT_KEY));
    return element != nullptr && element->getKind() == ValueAttribute::KIND_STRING ? element->getStrValue(false)
                                                                                   : std::string();
}

std::string JobComponent::activeElementKey() {
    auto* state = dynamic_cast<ValueAttribute*>(getAttribute(JOB_STATE_KEY));
    if (state == nullptr || state->getKind() != ValueAttribute::KIND_INTEGER ||
        state->getIntValue() >= JOB_STATE_COMPLETED)
        return std::string();
    return elementKey();
}

namespace {

// The integer under `key`, when the job holds one.
bool jobInteger(RepositoryObject& job, int key, long long& value) {
    auto* held = dynamic_cast<ValueAttribute*>(job.getAttribute(key));
    if (held == nullptr || held->getKind() != ValueAttribute::KIND_INTEGER)
        return false;
    value = held->getIntValue();
    return true;
}

} // namespace

bool JobComponent::isFinished() {
    long long state = 0;
    return jobInteger(*this, JOB_STATE_KEY, state) && state >= JOB_STATE_COMPLETED;
}

bool JobComponent::startTime(long long& start) { return jobInteger(*this, JOB_START_TIME_KEY, start); }

void JobComponent::raiseJobCounter(unsigned long long number) {
    if (number == std::numeric_limits<unsigned long long>::max())
        return;  // number + 1 would wrap the counter back to 0
    unsigned long long const wanted = number + 1;
    unsigned long long current = m_JobCounter.load();
    while (current < wanted && !m_JobCounter.compare_exchange_weak(current, wanted)) {
    }
}

void JobComponent::updateJobCounter(int jobNumber) {
    if (jobNumber < 0)
        return;
    raiseJobCounter(static_cast<unsigned long long>(jobNumber));
}

unsigned int JobComponent::CalculateRemTime(float percent, unsigned int elapsed, int pointInTime) {
    // The whole percent: the fraction cut off, as the firmware's progress is shown.
    unsigned int const whole = static_cast<unsigned int>(static_cast<int>(percent));
    if (pointInTime != 0)
        return (100u - whole) * elapsed;
    if (percent <= 0.0f)
        return 0;
    float const estimate = static_cast<float>(elapsed) / percent * static_cast<float>(100u - whole);
    return static_cast<unsigned int>(static_cast<long long>(estimate));
}

void JobComponent::setJobCounterForTest(unsigned long long value) { m_JobCounter.store(value); }

} // namespace fwk::dtype
