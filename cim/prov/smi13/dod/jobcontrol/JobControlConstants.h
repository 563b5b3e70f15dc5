/*
 * Spells the CIM property names once as inline constexpr arrays, so that code that puts a property
 * and code that matches one by name share the same text, and each array is a single object however
 * many sources include it. Changing a text changes what clients see, whereas renaming a constant
 * does not.
 */
#ifndef CIM_PROV_SMI13_DOD_JOBCONTROL_JOBCONTROLCONSTANTS_H
#define CIM_PROV_SMI13_DOD_JOBCONTROL_JOBCONTROLCONSTANTS_H

// Property names of the concrete-job, method-result and job-capabilities classes.

namespace cim::prov::smi13::dod::jobcontrol {

// Also the key name in DIAGNOSTIC_JOB_KEY (JobKindProviders.cpp), so the path of a diagnostic job
// is read under this text.
inline constexpr char KEY_INSTANCEID[] = "InstanceID";
inline constexpr char PROPERTY_NAME[] = "Name";
inline constexpr char PROPERTY_JOBSTATE[] = "JobState";
inline constexpr char PROPERTY_TIME_OF_LAST_STATE_CHANGE[] = "TimeOfLastStateChange";
inline constexpr char PROPERTY_DELETE_ON_COMPLETION[] = "DeleteOnCompletion";
inline constexpr char PROPERTY_ERROR_CODE[] = "ErrorCode";
inline constexpr char PROPERTY_PERCENT_COMPLETE[] = "PercentComplete";
inline constexpr char PROPERTY_TIME_BEFORE_REMOVAL[] = "TimeBeforeRemoval";
inline constexpr char PROPERTY_START_TIME[] = "StartTime";
inline constexpr char PROPERTY_ELAPSED_TIME[] = "ElapsedTime";
inline constexpr char PROPERTY_CARD_NAME[] = "CardName";
inline constexpr char PROPERTY_TEST_DURATION[] = "TestDuration";
inline constexpr char PROPERTY_POOL_OID[] = "PoolOID";
inline constexpr char PROPERTY_ELEMENT_NAME[] = "ElementName";
inline constexpr char OTHER_ELEMENT_REFERENCE[] = "OtherElementReference";
// JobKindProvider::relatedBy looks jobs up by this property alone and compares it in lower case,
// so "affectedcomponent" matches too.
inline constexpr char AFFECTEDCOMPONENT[] = "AffectedComponent";
inline constexpr char NUMBER_OF_PATROLREAD_ITERATIONS[] = "PatrolReadIterations";
inline constexpr char PROPERTY_TIME_LEFT[] = "TimeLeft";
inline constexpr char PROPERTY_LOCAL_OR_UTC_TIME[] = "LocalOrUtcTime";
inline constexpr char PROPERTY_TIME_SUBMITTED[] = "TimeSubmitted";
inline constexpr char PROPERTY_STATUS_DESCRIPTIONS[] = "StatusDescriptions";
inline constexpr char PROPERTY_PRE_CALL_INDICATION[] = "PreCallIndication";
inline constexpr char PROPERTY_POST_CALL_INDICATION[] = "PostCallIndication";

// A job keeps its instance for one day after it ended.
inline constexpr unsigned long long ONE_DAY_MILLIS = 86400000ULL;

} // namespace cim::prov::smi13::dod::jobcontrol

#endif // CIM_PROV_SMI13_DOD_JOBCONTROL_JOBCONTROLCONSTANTS_H
