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

JobTraits const SelfCheckJobComponent::TRAITS{"SelfCheckJobComponent",
                                              SelfCheckJobComponent::attributeNames,
                                              SelfCheckJobComponent::numAttributes,
                                              6, 9, 10, 11, 12, 13, -1,
                                              JobElement::CONTROLLER,
                                              false, false, false, false, false,
                                              "Dynamic cast failed on InternalController"};
JobTraits const DiskDefaultDiagnosticJobComponent::TRAITS{"DiskDefaultDiagnosticJobComponent",
                                                          DiskDefaultDiagnosticJobComponent::attributeNames,
                                                          DiskDefaultDiagnosticJobComponent::numAttributes,
                                                          6, 8, 9, 10, 11, 12, -1,
                                                          JobElement::DRIVE,
                                                          false, false, false, false, false,
                                                          "Dynamic cast fail"};

std::string const SelfCheckJobComponent::SELF_CHECK_JOB = "SelfCheckJob";
AttributeNameEntry const SelfCheckJobComponent::attributeNames[] = {
    {0, "jobId"},        {1, "startTime"},    {2, "completionTime"},   {3, "percentComplete"},
    {4, "affectedElement"}, {5, "jobState"},  {6, "errorCode"},        {KEY_TEST_DURATION, "testDuration"},
    {KEY_SEQ_NUM, "seqNum"}, {9, "inParam"},  {10, "outParam"},        {11, "methodReturnCode"},
    {12, "methodName"},  {13, "timeoflaststatechange"},
};
int const SelfCheckJobComponent::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

SelfCheckJobComponent::SelfCheckJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short controllerId,
                                             fwk::dtype::TopLevelSystem* system, std::string testDuration)
    : JobClass(oid, system) {
    fill(std::to_string(controllerId), jobNumber, true);
    addAttribute(KEY_SEQ_NUM, new fwk::dtype::CollectionAttribute());
    addAttribute(KEY_TEST_DURATION, computl::Util::makeStringValue(testDuration.c_str()));
}

void SelfCheckJobComponent::updateJobSeqNum(fwk::dtype::CollectionAttribute* sequenceNumbers) {
    if (sequenceNumbers != nullptr) addAttribute(KEY_SEQ_NUM, sequenceNumbers);
}

std::string const DiskDefaultDiagnosticJobComponent::DISK_DEF_DIAG_JOB = "DiskDiagnosticJob";
AttributeNameEntry const DiskDefaultDiagnosticJobComponent::attributeNames[] = {
    {0, "jobId"},        {1, "startTime"},    {2, "completionTime"},   {3, "percentComplete"},
    {4, "affectedElement"}, {5, "jobState"},  {6, "errorCode"},        {KEY_TEST_DURATION, "testDuration"},
    {8, "inParam"},      {9, "outParam"},     {10, "methodReturnCode"}, {11, "methodName"},
    {12, "timeoflaststatechange"},            {KEY_CREATION_TIMESTAMP, "creationtimestamp"},
};
int const DiskDefaultDiagnosticJobComponent::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

DiskDefaultDiagnosticJobComponent::DiskDefaultDiagnosticJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                                     unsigned short deviceId,
                                                                     fwk::dtype::TopLevelSystem* system,
                                                                     std::string testDuration)
    : JobClass(oid, system) {
    fill(std::to_string(deviceId), jobNumber, true);
    // The creation stamp is the same clock reading as the start.
    setInt(KEY_CREATION_TIMESTAMP, getValueAttributeInt(KEY_START_TIME));
    addAttribute(KEY_TEST_DURATION, computl::Util::makeStringValue(testDuration.c_str()));
}

}  // namespace vxk::dtype
