// The jobs of the diagnostics that run to their end inside the request that asked for them: the
// controller self check and the drive's default diagnostic. They never poll the firmware; their
// refresh only checks that the controller or drive is still there. Stopping, suspending and
// resuming them falls to the family's refusing base forms.

#include "vxk/dtype/JobComponents.h"

#include <string>

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/ComponentUtil.h"

namespace vxk::dtype {

namespace {

}  // namespace

// Values are matched to the JobTraits fields by position, so two swapped ids of the same type
// would compile unnoticed. numAttributes is defined further down, yet its value is ready here
// because a sizeof expression is set before any run-time initialization; computing it at run time
// would lose that.
JobTraits const SelfCheckJobComponent::TRAITS{
    "SelfCheckJobComponent", SelfCheckJobComponent::attributeNames, SelfCheckJobComponent::numAttributes,
    jobattr::ERROR_CODE, jobattr::selfcheck::IN_PARAM, jobattr::selfcheck::OUT_PARAM,
    jobattr::selfcheck::RETURN_CODE, jobattr::selfcheck::METHOD_NAME, jobattr::selfcheck::LAST_STATE_CHANGE,
    jobattr::NO_KEY,
    JobElement::CONTROLLER, false, false, false, false, false, "Dynamic cast failed on InternalController"};
// Takes the same five false flags as the self check but names a drive as the affected element. The
// test duration and creation stamp ids are not among the traits, so the constructor adds those two
// attributes itself.
JobTraits const DiskDefaultDiagnosticJobComponent::TRAITS{
    "DiskDefaultDiagnosticJobComponent",
    DiskDefaultDiagnosticJobComponent::attributeNames, DiskDefaultDiagnosticJobComponent::numAttributes,
    jobattr::ERROR_CODE, jobattr::diskdiag::IN_PARAM, jobattr::diskdiag::OUT_PARAM,
    jobattr::diskdiag::RETURN_CODE, jobattr::diskdiag::METHOD_NAME, jobattr::diskdiag::LAST_STATE_CHANGE,
    jobattr::NO_KEY,
    JobElement::DRIVE, false, false, false, false, false, "Dynamic cast fail"};

// The first seven rows use ids shared with the drive diagnostic; the others come from this job's
// own namespace, so take an id such as that of testDuration from the matching class.
AttributeNameEntry const SelfCheckJobComponent::attributeNames[] = {
    {jobattr::JOB_ID, "jobId"}, {jobattr::START_TIME, "startTime"}, {jobattr::COMPLETION_TIME, "completionTime"},
    {jobattr::PERCENT_COMPLETE, "percentComplete"}, {jobattr::AFFECTED_ELEMENT, "affectedElement"},
    {jobattr::JOB_STATE, "jobState"}, {jobattr::ERROR_CODE, "errorCode"},
    {jobattr::selfcheck::TEST_DURATION, "testDuration"}, {jobattr::selfcheck::SEQ_NUM, "seqNum"},
    {jobattr::selfcheck::IN_PARAM, "inParam"}, {jobattr::selfcheck::OUT_PARAM, "outParam"},
    {jobattr::selfcheck::RETURN_CODE, "methodReturnCode"}, {jobattr::selfcheck::METHOD_NAME, "methodName"},
    {jobattr::selfcheck::LAST_STATE_CHANGE, "timeoflaststatechange"},
};
// Follows the table by itself, 14 rows at present, but has to stay where the array's full size is
// visible.
int const SelfCheckJobComponent::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

SelfCheckJobComponent::SelfCheckJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short controllerId,
                                             fwk::dtype::TopLevelSystem* system, std::string testDuration)
    : JobClass(oid, system) {
    // The controller id becomes plain decimal text without padding, so 7 is passed as "7".
    fill(std::to_string(controllerId), jobNumber, true);
    // An empty collection goes in at once, so the attribute exists before updateJobSeqNum supplies
    // the real numbers.
    addAttribute(KEY_SEQ_NUM, new fwk::dtype::CollectionAttribute());
    addAttribute(KEY_TEST_DURATION, computl::Util::makeStringValue(testDuration.c_str()));
}

// Null is ignored and leaves the present collection in place, while an empty collection is added
// like any other. The pointer itself is passed on, with no copy made here.
void SelfCheckJobComponent::updateJobSeqNum(fwk::dtype::CollectionAttribute* sequenceNumbers) {
    if (sequenceNumbers != nullptr) addAttribute(KEY_SEQ_NUM, sequenceNumbers);
}

// Differs from the self check's table in two rows: there is no seqNum, and creationtimestamp is
// added, which again makes 14.
AttributeNameEntry const DiskDefaultDiagnosticJobComponent::attributeNames[] = {
    {jobattr::JOB_ID, "jobId"}, {jobattr::START_TIME, "startTime"}, {jobattr::COMPLETION_TIME, "completionTime"},
    {jobattr::PERCENT_COMPLETE, "percentComplete"}, {jobattr::AFFECTED_ELEMENT, "affectedElement"},
    {jobattr::JOB_STATE, "jobState"}, {jobattr::ERROR_CODE, "errorCode"},
    {jobattr::diskdiag::TEST_DURATION, "testDuration"}, {jobattr::diskdiag::IN_PARAM, "inParam"},
    {jobattr::diskdiag::OUT_PARAM, "outParam"}, {jobattr::diskdiag::RETURN_CODE, "methodReturnCode"},
    {jobattr::diskdiag::METHOD_NAME, "methodName"}, {jobattr::diskdiag::LAST_STATE_CHANGE, "timeoflaststatechange"},
    {jobattr::diskdiag::CREATION_TIMESTAMP, "creationtimestamp"},
};
int const DiskDefaultDiagnosticJobComponent::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

DiskDefaultDiagnosticJobComponent::DiskDefaultDiagnosticJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                                     unsigned short deviceId,
                                                                     fwk::dtype::TopLevelSystem* system,
                                                                     std::string testDuration)
    : JobClass(oid, system) {
    // Has to run first, because the creation stamp below is read back from the start time
    // attribute, and looking up an attribute not yet added fails.
    fill(std::to_string(deviceId), jobNumber, true);
    // The creation stamp is the same clock reading as the start.
    setInt(KEY_CREATION_TIMESTAMP, getValueAttributeInt(KEY_START_TIME));
    // The text is passed as a C string, so it ends at the first zero character.
    addAttribute(KEY_TEST_DURATION, computl::Util::makeStringValue(testDuration.c_str()));
}

}  // namespace vxk::dtype
