/*
 * Describes, for each kind of job, which state changes a client may request. One provider class
 * serves all storage job kinds and is told apart by a CapabilitiesKind record, which names the job
 * type and a rule for the offered states; a second class does the same for battery learn cycles,
 * and both share the row tables. For storage jobs, snapshot copies the identity and the object
 * pointer, then readCard refreshes the job and describe works out the states from its current
 * state and controller.
 */
#include "cim/prov/smi13/dod/jobcontrol/ConcreteJobCapabilitiesProviders.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/jobcontrol/JobControlConstants.h"
#include "cim/prov/smi13/dod/jobcontrol/JobProvider.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

namespace cim::prov::smi13::dod::jobcontrol {

using vxk::dtype::StorageJobComponent;

namespace {
const char* const CONTROLLER_MESSAGE = "internalController Object is NULL";
// Forms the battery job's id as "<SAS>_BatteryLearn", the same text the battery learn job uses for
// its own key, so the two instances share an InstanceID. A change here has to be made there as
// well.
const char* const BATTERY_LEARN_WORD = "BatteryLearn";
} // namespace

// clang-format off
const CapabilitiesKind BACKGROUND_INITIALIZATION_CAPABILITIES{"BackgroundInitializationConcreteJobCapabilitiesProvider", "BackgroundInitializationConcreteJobCapabilities",
    "BackgroundInitialization", &typeid(vxk::dtype::BackgroundInitializationJobComponent),
    OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, "internalController  is NULL"};
// The type must be the job's exact class, because the snapshots compare typeid and would refuse a
// derived one. The message at the end is used only when describe has to ask for the job's
// controller.
const CapabilitiesKind BADBLOCKSCAN_CAPABILITIES{"BadBlockScanConcreteJobCapabilitiesProvider", "BadBlockScanConcreteJobCapabilities", "BadBlockScan",
    &typeid(vxk::dtype::BadBlockScanJobComponent), OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, CONTROLLER_MESSAGE};
const CapabilitiesKind CHECKCONSISTENCY_CAPABILITIES{"CheckConsistencyConcreteJobCapabilitiesProvider", "CheckConsistencyConcreteJobCapabilities", "CheckConsistency",
    &typeid(vxk::dtype::CheckConsistencyJobComponent), OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, CONTROLLER_MESSAGE};
const CapabilitiesKind FOREGROUND_INITIALIZATION_CAPABILITIES{"ForegroundInitializationConcreteJobCapabilitiesProvider", "ForegroundInitializationConcreteJobCapabilities",
    "ForegroundInitialization", &typeid(vxk::dtype::ForegroundInitializationJobComponent),
    OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, CONTROLLER_MESSAGE};
// The job word differs from the class name here: "Rebuild" is what the element name is built from.
const CapabilitiesKind PDREBUILD_CAPABILITIES{"PdRebuildConcreteJobCapabilitiesProvider", "PdRebuildConcreteJobCapabilities", "Rebuild",
    &typeid(vxk::dtype::PdRebuildJobComponent), OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, CONTROLLER_MESSAGE};
const CapabilitiesKind DISKDEFAULTDIAGNOSTIC_CAPABILITIES{"DiskDefaultDiagnosticConcreteJobCapabilitiesProvider", "DiskDefaultDiagnosticConcreteJobCapabilities",
    "DiskDefaultDiagnostic", &typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent),
    OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, CONTROLLER_MESSAGE};
// Offers termination only and does not depend on the controller, so describe does not look the
// controller up for this kind.
const CapabilitiesKind COPYBACK_CAPABILITIES{"CopybackConcreteJobCapabilitiesProvider", "CopybackConcreteJobCapabilities", "Copyback",
    &typeid(vxk::dtype::CopybackJobComponent), OfferedStates::TERMINATE_WHILE_RUNNING, CONTROLLER_MESSAGE};
// With NONE_PUT the supported states are left out of the instance altogether, which differs from
// an empty list of states.
const CapabilitiesKind LDRECONSTRUCTION_CAPABILITIES{"LdReconstructionConcreteJobCapabilitiesProvider", "LdReconstructionConcreteJobCapabilities", "Reconstruction",
    &typeid(vxk::dtype::LdReconstructionJobComponent), OfferedStates::NONE_PUT, CONTROLLER_MESSAGE};
const CapabilitiesKind SELFCHECK_CAPABILITIES{"SelfCheckConcreteJobCapabilitiesProvider", "SelfCheckConcreteJobCapabilities", "SelfCheck",
    &typeid(vxk::dtype::SelfCheckJobComponent), OfferedStates::NONE_PUT, CONTROLLER_MESSAGE};
// clang-format on

namespace {

namespace kit = cim::prov::kit;

// The whole InstanceID is the job id, with no suffix to cut; byKey compares it with the stored id
// character by character.
const kit::KeyCodec JOB_CAPABILITIES_KEY{KEY_INSTANCEID, kit::KeyForm::WHOLE, "",
                                         {"failed to form InstanceId from path", env::TRACE_ERROR, true, true,
                                          kit::AbsentKey::FAILS}};

// clang-format off
const kit::PropertyRow<JobCapabilities> JOB_CAPABILITIES_KEYS[] = {
    {KEY_INSTANCEID, cim::adap::STRING, [](const JobCapabilities& c) -> kit::Value { return c.jobId; }},
};
const kit::PropertyRow<JobCapabilities> JOB_CAPABILITIES_PROPERTIES[] = {
    {"RequestedStatesSupported",         cim::adap::UINT16,  [](const JobCapabilities& c) {
                                                                 // The flag and the list answer different questions:
                                                                 // a false flag omits the property, while a true flag
                                                                 // with an empty list puts it without any state. A
                                                                 // job that could be suspended but is not running is
                                                                 // the second case.
                                                                 return c.putOffered ? kit::Value::list(c.offered) : kit::Value(); }},
    {"DeleteOnCompletionEditSupported",  cim::adap::BOOLEAN, kit::constant("false")},
    {"TimeBeforeRemovalEditSupported",   cim::adap::BOOLEAN, kit::constant("false")},
    {"ElementName",                      cim::adap::STRING,  [](const JobCapabilities& c) -> kit::Value {
                                                                 // The conversion to std::string makes the plus a
                                                                 // concatenation; for a rebuild the result is
                                                                 // "Rebuild" followed by the common ending.
                                                                 return std::string(c.jobWord) + JOB_CAPABILITIES; }},
};
// clang-format on

} // namespace

// The provider name, class word and job type all come from the kind, while key and property rows
// are the same for every kind, so a new job kind needs only another record.
ConcreteJobCapabilitiesProvider::ConcreteJobCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher,
                                                                 const CapabilitiesKind& kind)
    : RowProvider(dispatcher, kit::ClassRows<JobCapabilities>{kind.providerName, kind.classWord, JOB_CAPABILITIES_KEY,
                                                              kit::rows(JOB_CAPABILITIES_KEYS),
                                                              kit::rows(JOB_CAPABILITIES_PROPERTIES)}),
      m_Kind(kind) {}

ConcreteJobCapabilitiesProvider::~ConcreteJobCapabilitiesProvider() = default;

kit::ObjectList ConcreteJobCapabilitiesProvider::all() {
    return heldValuesUnderTheHold([this]() { return allOfType(*m_Kind.jobType); });
}

kit::ObjectList ConcreteJobCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    // Exact: the repository's text values drop surrounding blanks, so a padded id must not match.
    kit::ObjectList list = heldValuesUnderTheHold([&]() { return jobsById(*m_Kind.jobType, key.head); });
    list->remove_if([&key](fwk::dtype::RepositoryObject* job) {
        return job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID) != key.head;
    });
    return list;
}

JobCapabilities ConcreteJobCapabilitiesProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    std::string const name = kit::stepName(m_Kind.providerName, "populateKeyAttributes");
    // The null test has to come first, since typeid of a dereferenced null pointer throws
    // std::bad_typeid. The comparison is exact, so an object of a derived job class does not pass.
    QVK_VERIFY(object != nullptr && typeid(*object) == *m_Kind.jobType, name.c_str(), " Job Component  Object is NULL");
    return JobCapabilities{object->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID), false, {}, m_Kind.jobWord};
}

JobCapabilities ConcreteJobCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    std::string const name = kit::stepName(m_Kind.providerName, "populateNonKeyAttributes");
    QVK_VERIFY(object != nullptr && typeid(*object) == *m_Kind.jobType, name.c_str(), "jobComponent Object is NULL");
    JobCapabilities caps{object->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID), false, {}, m_Kind.jobWord};
    // The pointer is kept for readCard, which refreshes this very job. Until then putOffered is
    // false, so the supported states are not yet part of the instance.
    caps.job = object;
    return caps;
}

void ConcreteJobCapabilitiesProvider::readCard(JobCapabilities& caps) {
    // The refresh comes before the lock is taken, so the repository is not held while the job is
    // being refreshed. The job id goes along with the pointer to identify the job.
    fwk::dtype::RepositoryObject* current = refreshedAfterTheHold(caps.job, caps.jobId);
    fwk::rep::RepositoryReadLock hold;
    // Keeps describe to the values already stored, now that the refresh is done and the lock is
    // held. Both guards last until the end of the method, this one being destroyed first.
    fwk::rep::Repository::StoredValuesOnly const held;
    // The whole record is replaced, not completed: describe reads the id again and does not set
    // the job pointer, which has served its purpose by now.
    caps = describe(current);
}

JobCapabilities ConcreteJobCapabilitiesProvider::describe(fwk::dtype::RepositoryObject* object) const {
    std::string const name = kit::stepName(m_Kind.providerName, "populateNonKeyAttributes");
    QVK_VERIFY(object != nullptr && typeid(*object) == *m_Kind.jobType, name.c_str(), "jobComponent Object is NULL");
    // Whether the property is put depends on the kind alone, not on the job's current state; the
    // tests below only fill the list.
    JobCapabilities caps{object->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID),
                         m_Kind.offered != OfferedStates::NONE_PUT, {}, m_Kind.jobWord};
    // State 4 is the running state, the same number the battery learn job reports for an active
    // cycle.
    bool const running = object->getValueAttributeInt(StorageJobComponent::KEY_JOB_STATE) == 4;
    if (m_Kind.offered == OfferedStates::TERMINATE_WHILE_RUNNING && running)
        caps.offered = {TERMINATE_STATE};
    // The controller is asked before the running flag is tested, so a job of this kind without a
    // controller fails the check even when idle. A running consistency check on a QV controller
    // offers SUSPEND and TERMINATE_STATE; on another controller the list stays empty.
    if (m_Kind.offered == OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV &&
        jobController(object, name.c_str(), m_Kind.controllerMessage)->isQVController() && running)
        caps.offered = {SUSPEND, TERMINATE_STATE};
    return caps;
}

// ---- battery learn ----

namespace {

const char* const BATTERY_LEARN_CAPABILITIES = "BatteryLearnConcreteJobCapabilitiesProvider";

// "<SAS>_BatteryLearn": the SAS address is the text before the first "_".
const kit::KeyCodec BATTERY_LEARN_CAPABILITIES_KEY{KEY_INSTANCEID, kit::KeyForm::BEFORE_SUFFIX, "_",
                                                   {"failed to form InstanceId from path", env::TRACE_ERROR, false,
                                                    true, kit::AbsentKey::FAILS}};

} // namespace

// No CapabilitiesKind is involved, because a battery is no storage job component; the rows are
// reused and only the key form differs.
BatteryLearnConcreteJobCapabilitiesProvider::BatteryLearnConcreteJobCapabilitiesProvider(
    cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, kit::ClassRows<JobCapabilities>{BATTERY_LEARN_CAPABILITIES,
                                                              "BatteryLearnConcreteJobCapabilities",
                                                              BATTERY_LEARN_CAPABILITIES_KEY,
                                                              kit::rows(JOB_CAPABILITIES_KEYS),
                                                              kit::rows(JOB_CAPABILITIES_PROPERTIES)}) {}

BatteryLearnConcreteJobCapabilitiesProvider::~BatteryLearnConcreteJobCapabilitiesProvider() = default;

kit::ObjectList BatteryLearnConcreteJobCapabilitiesProvider::all() {
    // Every battery object in the repository is taken, without the test for a battery reported
    // present that the battery learn job applies to its own list.
    return heldValuesUnderTheHold([]() { return allOfType(typeid(vxk::dtype::BBU)); });
}

kit::ObjectList BatteryLearnConcreteJobCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    std::string const name = kit::stepName(BATTERY_LEARN_CAPABILITIES, "getMappedObjectList");
    // Only the part before the first underscore is used, so the battery is found through its
    // controller's SAS address.
    return batteryOfSas(key.head, name.c_str(), "topLevelSystem pointer is NULL");
}

JobCapabilities BatteryLearnConcreteJobCapabilitiesProvider::keySnapshot(fwk::dtype::RepositoryObject* object,
                                                                         kit::Request&) {
    std::string const name = kit::stepName(BATTERY_LEARN_CAPABILITIES, "populateKeyAttributes");
    // A dynamic_cast is used here where the storage jobs compare typeid, so classes derived from
    // BBU are accepted as well.
    QVK_VERIFY(dynamic_cast<vxk::dtype::BBU*>(object) != nullptr, name.c_str(), "BBU object is NULL");
    vxk::dtype::InternalController* controller = jobController(object, name.c_str(), " top level system Object is NULL");
    return JobCapabilities{sasAddressOf(controller) + UNDERSCORE + BATTERY_LEARN_WORD, false, {}, BATTERY_LEARN_WORD};
}

// The property is put, as the null value: a battery's learn cycle takes no requested state here.
JobCapabilities BatteryLearnConcreteJobCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject*, kit::Request&) {
    // The object is not needed, as these values are equal for all batteries. The id can stay empty
    // because no property row reads it; the key row takes it from keySnapshot's record.
    return JobCapabilities{std::string(), true, {}, BATTERY_LEARN_WORD};
}

} // namespace cim::prov::smi13::dod::jobcontrol
