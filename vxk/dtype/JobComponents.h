#ifndef VXK_DTYPE_JOBCOMPONENTS_H
#define VXK_DTYPE_JOBCOMPONENTS_H

// The job objects of the storage layer: one class per kind of long-running controller operation
// (rebuild, copyback, patrol read, fast / full / background initialisation and drive clear,
// consistency check, reconstruction, pool expansion, volume and drive secure erase, controller
// self check, drive diagnostic). A job belongs to its controller's InternalController, carries
// identity, state, progress, remaining time, times, error code and the CIM method call that
// started it as repository attributes, refreshes itself from the controller's firmware, and
// expires one day after it started once it has reached a terminal state (7 or above).
//
// The classes differ in small ways (attribute keys, which progress record and bit they read,
// which controller operation stops or suspends them, trace levels): StorageJobComponent does the
// family's work once, driven by each class's JobTraits row; a class only overrides the
// operations that differ. Everything about a job lives in its attribute map, so a job read back
// from repository.xml behaves as the one written.
//
// Bounded memory: refresh() writes the stored job's progress in place while readers may hold its
// attributes. It writes an attribute only when the value changes and ends by freeing what earlier
// refreshes retired and no reader can hold any more (RepositoryObject::reclaimRetiredAttributes),
// so a job that refreshes for hours keeps what the readers of the last pass may still hold, not
// a history. refresh() takes no repository lock and is called with none held, since it reads the
// card: its callers (the job monitor's pass, refreshing look-ups, the job providers) call it after
// their read hold, inside a reader section (fwk::dtype::AttributeGrace) that keeps the job from
// being freed meanwhile, and it only queries, which take the map mutex. What ends a job (its
// state, completion time, percent and vanished element) is never written in place: it is a
// commit (commitChange), journalled like any other, so that after a kill the job shows what it
// showed before. The recorded call is written in place and put on the disk by the method that
// answers with the job, before it answers (fwk::rep::RepositoryManagementIntf::persistNow); the
// progress, written in place too, reaches the disk with the job's next commit or fold, and at a
// server's stop in one last journal record (RepositoryObject::takeWrittenInPlace) when the
// repository is free for it then; a start reads it from the card again.
//
// Bounded: a controller keeps at most MAX_FINISHED_JOBS jobs of all kinds together, running ones
// included (KEEP_RULE, applied to every job creation, fwk/rep/KeepRules.h), so that it holds at
// most that many finished jobs also once the running ones have finished. When a new job is
// recorded, in the same transaction, the finished jobs that have expired go first (their own time
// to live: TIME_BEFORE_REMOVAL after their start, on the controller's clock as the new job's start
// reads it), then, while the controller would hold more than the bound, the finished one recorded
// longest ago. A running job never goes while its element is there: it is what the controller runs
// on it (one job of a kind on an element); a stored job still shown running whose element is gone
// (nothing but a refresh, which would kill it, ends it any more) goes as a finished one does. What
// a job carries goes with it: its method result and, for the diagnostic jobs, its completion and
// service records and its results log. The job monitor's hourly pass still removes what expires
// between new jobs.
//
// Secrets: updateMethodParamInfo records "name=value" texts; a security key, key identifier or
// pass phrase among them is recorded with its name and a masked value, and the handed text is
// wiped, so repository.xml never carries it.
//
// Threads: safe for concurrent use as fwk::dtype::RepositoryObject: each attribute write takes
// the object's own mutex; the several writes of one operation are not atomic as a group.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "fwk/dtype/JobComponent.h"
#include "fwk/rep/KeepRules.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace fwk::dtype {
class CollectionAttribute;
class ValueAttribute;
}  // namespace fwk::dtype

namespace vxk::dtype {

// Where the firmware reports one operation's progress: the record, the active bit of byte 0 and
// the offset of its {u16 progress (65535 = 100 %), u16 elapsed seconds} pair.
struct ProgressSource {
    enum Record { LD, PD } record;
    uint8_t activeBit;
    uint8_t pairOffset;
};

// What a class's refresh does besides the common steps.
enum class JobElement { DRIVE, VOLUME, CONTROLLER, FOREGROUND };

// The name table the secure erase, foreground initialisation, reconstruction and pool expansion
// jobs share: the common rows with the remaining time after the progress.
inline constexpr AttributeNameEntry REMAINING_TIME_FIRST_NAMES[] = {
    {jobattr::JOB_ID, "jobId"},           {jobattr::START_TIME, "startTime"},
    {jobattr::COMPLETION_TIME, "completionTime"}, {jobattr::PERCENT_COMPLETE, "percentComplete"},
    {jobattr::REMAINING_TIME, "RemainingTime"}, {jobattr::AFFECTED_ELEMENT, "affectedElement"},
    {jobattr::JOB_STATE, "jobState"},     {jobattr::ERROR_CODE, "errorCode"},
    {jobattr::IN_PARAM, "inParam"},       {jobattr::OUT_PARAM, "outParam"},
    {jobattr::RETURN_CODE, "methodReturnCode"}, {jobattr::METHOD_NAME, "methodName"},
    {jobattr::LAST_STATE_CHANGE, "timeoflaststatechange"},
};
inline constexpr int REMAINING_TIME_FIRST_ROWS =
    sizeof(REMAINING_TIME_FIRST_NAMES) / sizeof(REMAINING_TIME_FIRST_NAMES[0]);

// One job class's layout and rules, written once per class as a constant row.
struct JobTraits {
    char const* className;                 // trace context prefix, "PdRebuildJobComponent"
    AttributeNameEntry const* table;       // the class's {id, name} rows
    int rows;
    int errorCodeKey;                      // the attribute ids of vxk/dtype/JobAttributes.h
    int inParamKey, outParamKey, returnCodeKey, methodNameKey;  // NO_KEY: no method record
    int lastStateChangeKey;
    int remainingTimeKey;                  // NO_KEY when the class has none
    JobElement element;                    // what the affected element names
    bool elementTracesAtError;             // "AffectedElement is NULL!" at ERROR instead of DEBUG
    bool vanishStampsCompletion;           // a vanished element stamps completionTime, not the state change
    bool notStartedTrace;                  // rebuild: states below 4 only trace "Job is not started"
    bool pollsProgress;                    // state 4 asks the firmware; false: element check only
    bool suspendKeepsCompletion;           // patrol read: state 5 gives no completion time
    char const* refreshCastMessage;        // "Dynamic cast fail" or "Dynamic cast failed"
};

class StorageJobComponent : public fwk::dtype::JobComponent {
public:
    // Keys every class shares.
    static constexpr int KEY_JOB_ID = jobattr::JOB_ID;
    static constexpr int KEY_START_TIME = jobattr::START_TIME;
    static constexpr int KEY_COMPLETION_TIME = jobattr::COMPLETION_TIME;
    static constexpr int KEY_PERCENT_COMPLETE = jobattr::PERCENT_COMPLETE;
    static constexpr int KEY_AFFECTED_ELEMENT = jobattr::AFFECTED_ELEMENT;
    static constexpr int KEY_JOB_STATE = jobattr::JOB_STATE;
    static constexpr int KEY_VOLUME_IDENTITY = jobattr::VOLUME_IDENTITY;
    // Job states (the CIM JobState numbers); 7 and above are terminal.
    static constexpr long long STATE_RUNNING = 4;
    static constexpr long long STATE_SUSPENDED = 5;
    static constexpr long long STATE_COMPLETED = 7;
    static constexpr long long STATE_KILLED = 9;
    static constexpr long long STATE_NO_ACTIVITY = 11;
    // The value a secret method parameter is recorded with.
    static char const* const MASKED_VALUE;
    // The most finished jobs one controller keeps (see the top), and the rule that keeps it so.
    static constexpr std::size_t MAX_FINISHED_JOBS = 256;
    static fwk::rep::KeepRule const KEEP_RULE;

    StorageJobComponent(StorageJobComponent const&) = delete;
    StorageJobComponent& operator=(StorageJobComponent const&) = delete;

    // Persistent (every attribute) and volatile: a refreshing look-up refreshes it first.
    bool persist() override { return true; }
    std::vector<int> getPersistedAttributeKeys() override { return std::vector<int>(); }
    bool isVolatile() override { return true; }
    // True when the state is 7 or above and at least 86400 s of firmware time have passed since
    // startTime (the difference taken unsigned, so a clock that went back expires it at once);
    // false when the controller's clock cannot be read.
    // A system that is not an InternalController fails "InternalController is NULL" (code 1).
    bool isExpired() override;
    // The class table's name of the key; null when no row has it.
    char const* getAttributeName(int key) override;
    // The attribute under the first row named `name` (case-sensitive); null when none.
    fwk::dtype::Attribute* getAttributeByName(char const* name) override;

    // Family refresh: job counter, affected element still there (on a controller read from the
    // card: InternalController::readFromCard), progress while running, completion time once
    // stopped. Returns this job. Failures of the checks throw
    // env::QelaException code 1; a failed firmware read only traces.
    fwk::dtype::RepositoryObject* refresh() override;

    // jobState = state; time of the last state change = now; percentComplete = percent when it
    // is 0 or more; completionTime = now unless the state is running (or, for the patrol read,
    // suspended).
    void updateJobComponent(long long state, int percent) override;
    // Records the method call that started the job; takes over both collections (either may be
    // null: an empty one is recorded). Secret parameters are masked (see the header comment).
    // A class without a method record frees the collections and records nothing. Written in place
    // on the stored job (its callers hold a read hold): the caller has it put on the disk once its
    // hold has ended (RepositoryManagementIntf::persistNow), as the method's boundary does.
    void updateMethodParamInfo(std::string methodName, fwk::dtype::CollectionAttribute* inParams,
                               fwk::dtype::CollectionAttribute* outParams, std::string returnCode);
    // errorCode (the class's key) = code.
    void setErrorCode(int code);

    // A bare change that moves this job to `state` at firmware time `seconds`, as
    // updateJobComponent does at the clock's time: jobState, the time of the last state change,
    // percentComplete when `percent` is 0 or more, and completionTime unless the state keeps the
    // job open. Reads no card; the caller delivers it as a modification of this job.
    std::unique_ptr<StorageJobComponent> stateChangeAt(long long state, int percent, uint32_t seconds);
    // A bare change that kills this job (state 9) at firmware time `seconds` as stateChangeAt
    // does, for a deletion of volumes that ends it in the transaction that removes them: a job on
    // a volume also has its affected element emptied to the form a refresh gives a vanished one,
    // so that it names no volume made later on the same target id; a job on a drive or the
    // controller keeps its element. Reads no card; the caller delivers it as a modification.
    std::unique_ptr<StorageJobComponent> killedWithVolumesAt(uint32_t seconds);
    // The same for any end, in `state` with `percent` (-1: unchanged) at firmware time `seconds`:
    // for a job whose volume went, the end a start learns from the card's log.
    std::unique_ptr<StorageJobComponent> endedWithVolumeAt(long long state, int percent, uint32_t seconds);
    // A bare change that only empties the affected element of this job on a volume, to the form a
    // refresh gives a vanished one, for a finished job whose volume a transaction deletes: its
    // state and times stay. Null for a job on a drive or the controller. Reads no card; the caller
    // delivers it as a modification.
    std::unique_ptr<StorageJobComponent> volumeVanished();
    // Whether the element this job works on (the volume, drive or controller its affected element
    // names) is stored in the job's system, by the values the repository holds (no refresh, no
    // card read); false for an element already gone (the empty number). A foreground job whose
    // element is of neither kind counts as having one.
    bool elementStored();
    // The identity of the volume this job was made for (KEY_VOLUME_IDENTITY), and the target id it
    // names; "" for a job on a drive or the controller, and for one stored before jobs kept it.
    // The target id is read from the identity, so it stays known once the job names no volume.
    std::string volumeIdentity();
    static int identityTarget(std::string const& identity);
    // Records `identity` as that of the volume the job works on, for a job made before its volume
    // is stored (a new volume's initialisation). On a job not yet handed to the repository.
    void setVolumeIdentity(std::string const& identity);
    // The kind and number of the element its affected element names ("" when it names none: an
    // element gone, or a foreground job's of neither kind): the jobs on a volume, whatever their
    // class, share volumeKey(its target id), at work (activeElementKey) or finished.
    std::string elementKey() override;
    static std::string volumeKey(int targetId);
    // The target id whose volumeKey `key` is, or -1 when it is the key of no volume (a drive's,
    // the controller's, "").
    static int volumeTargetOf(std::string const& key);
    // The same for the jobs at work on drive `deviceId` (a rebuild, a copyback, a drive clear).
    static std::string driveKey(int deviceId);
    // Every key under which a job at work whose affected element is `element` may be filed,
    // whatever its class: its activeElementKey is one of them. The element's number, read from
    // the whole text and from the text after its last "_", as a volume's, a drive's and a
    // controller's, and the text itself (the key of a job outside this family). None for "".
    static std::vector<std::string> activeKeysFor(std::string const& element);
    // The job's operation as the card reports it through the class's progress query: `state` 4
    // while it runs, 11 once it does not, -1 when the class has no progress report (a fast
    // initialisation, which reports itself by events only; a diagnostic). The status of the read:
    // 0 once read, else the card's status with `state` -1.
    uint32_t stateOnCard(int& state);

    // Whether a method parameter of this name holds a secret (a security key, key identifier or
    // pass phrase), whose value is never recorded or shown in the clear.
    static bool isSecretParameterName(std::string const& name);
    // The integer of the affected element's digits: the whole text, or for the drive clear /
    // full initialisation and the volume erase's progress the text after the last "_".
    static int elementNumber(std::string const& element, bool afterLastUnderscore);
    // percent of a progress word (65535 = 100 %), in single precision as the firmware's tools do.
    static float percentOf(uint16_t word);

    JobTraits const& traits() const { return *m_Traits; }

protected:
    // Empty job for the restore factory; (oid, system): the bare change carrier.
    explicit StorageJobComponent(JobTraits const& traits);
    StorageJobComponent(JobTraits const& traits, fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);

    // The family's filling constructor body: affected element, state 4, progress 0, completion 0,
    // remaining 0, job id, error 0; then the system check ("Dynamic cast failed on
    // InternalController"), startTime and the state-change time from the firmware clock
    // (`oneClockRead`: one reading for both, else one each); then the empty method record.
    void fill(std::string const& element, unsigned int jobNumber, bool oneClockRead);

    // "<class name>::<operation>", the trace context of an operation.
    std::string contextFor(char const* operation) const;
    // The owning controller; a system of another kind fails `message` (code 1) in `context`.
    InternalController& controller(char const* context, char const* message);
    // The controller's firmware seconds (a failed read gives 0, as the family always had it).
    static uint32_t firmwareNow(InternalController& controller);
    std::string affectedElement();
    long long jobState();

    // Writes only when the value differs: a refresh that changes nothing retires nothing.
    bool holds(int key, std::function<bool(fwk::dtype::ValueAttribute const&)> const& equal);
    void setInt(int key, long long value);
    void setText(int key, std::string const& text);

    // The outcome of a stop / suspend / resume the controller answered: on 0 one clock reading
    // becomes completionTime and the state-change time, and jobState = state. Returns status, or
    // 1 when the repository no longer holds this job (deleted while the command ran): nothing is
    // written then.
    uint32_t recordAccepted(uint32_t status, long long state, char const* context, char const* castMessage);

    // Reads the progress of `source` for the element `id`: on 0 with the bit set state 4, the
    // percent and (when `remaining` is not null) the remaining seconds; with the bit clear state
    // 11 and the outputs untouched. A failed read is traced ("%s -  getLDJobStatus Failed!" /
    // "getPDJobStatus") and returned, the outputs untouched. The controller lookup fails
    // "Controller List is NULL" / "Controller Object is NULL" (code 1).
    uint32_t queryProgress(char const* context, ProgressSource const& source, int id, int& state, float& percent,
                           unsigned int* remaining);
    // supportPointInTimeProgress (246) of the Controller object of this job's controller.
    static long long pointInTimeOf(InternalController& controller, char const* context);

    // What the state-4 step of refresh read of the job's progress, written in place: the percent
    // and, with `remainingKey` >= 0, the remaining seconds, both only while the stored job still
    // shows running. The card was read with no lock held, and the event thread may have committed
    // the job's end meanwhile (its state, 100 %): a value read before that end never lands over
    // it. The check and the writes run under one repository read hold, which no commit applies
    // through; the caller holds no repository lock (a refresh never does).
    void writeRunningProgress(long long percent, int remainingKey, long long remaining);
    // The state-4 step of refresh: the class's progress query, then percentComplete and the
    // remaining time when it still runs; "Job is not running" otherwise. Classes override it
    // where their step differs.
    virtual void pollRunning(InternalController& controller, char const* context);
    // The secure erases' state-4 step: progress and remaining time written whatever state the
    // query reports (0 % and 0 s once the erase has stopped, until the events end the job).
    void pollIgnoringReportedState(char const* context);
    // The class's three-output query used by pollRunning; base: 0 without writing.
    virtual uint32_t progressQuery(int& state, float& percent, unsigned int& remaining);
    // Whether pollRunning writes the remaining time for this job (the drive clear does not).
    virtual bool writesRemainingTime() { return m_Traits->remainingTimeKey >= 0; }
    // For the foreground job: the element's kind decides the lookup; null type: no change.
    virtual std::type_info const* elementType(std::string const& element);
    // The affected element a vanished element leaves behind ("" or the foreground kind + "_").
    virtual std::string vanishedElement(std::string const& element);
    // A stop or suspend of a job whose element has vanished addresses nothing: 1, no command.
    bool elementGone(char const* context);
    // Whether the repository holds the element `element` names, of `type`, in the job's system.
    bool holdsElement(std::string const& element, std::type_info const& type);

    // A bare change carrier of this job's class, OID and system.
    std::unique_ptr<StorageJobComponent> changeCarrier();
    // Commits `change` to this job like any other commit (fwk::rep::DeferredChanges): at once when
    // this thread can, else by the next flush. It is dropped when, by then, the stored job's state
    // is no longer `fromState` (or, with `unstampedOnly`, it has a completion time): a change is
    // what this job's state of then called for, never one an event or another commit overtook.
    // The job's own attributes change only through the commit: what readers see is what the
    // journal holds.
    void commitChange(std::unique_ptr<StorageJobComponent> change, long long fromState, bool unstampedOnly = false);

private:
    JobTraits const* m_Traits;
};

// The frame every job class shares: the class's traits (TRAITS, defined beside the class), the
// default constructor a job restored from repository.xml is made with, the bare constructor of a
// change carrier (OID and system) and the deep copy the repository hands to change listeners as
// the previous version, which keeps the class. A class takes the constructors with
// `using JobClass::JobClass;`, defaults or deletes its own default constructor (a job that is
// never restored has none) and adds its creating constructor.
template <class Job>
class JobClass : public StorageJobComponent {
public:
    JobClass(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system)
        : StorageJobComponent(Job::TRAITS, oid, system) {}
    fwk::dtype::Component* returnDeepCopy(fwk::dtype::OID oid, bool, fwk::dtype::TopLevelSystem* system) override {
        return new Job(oid, system);
    }

protected:
    JobClass() : StorageJobComponent(Job::TRAITS) {}
};

// ---- drive jobs ----

class PdRebuildJobComponent : public JobClass<PdRebuildJobComponent> {
public:
    static constexpr char PD_REBUILD_JOB[] = "PdRebuildJob";
    static JobTraits const TRAITS;
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;
    PdRebuildJobComponent() = default;
    using JobClass::JobClass;
    PdRebuildJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short deviceId,
                          fwk::dtype::TopLevelSystem* system);
    // Stops the rebuild (drive action 4); on 0 the given state.
    unsigned int cancelJob(InternalController::JOB_STATE_ENUM state) override;
    // "3" suspends (state 5), "32770" resumes (state 4).
    unsigned int suspendResumeJob(std::string request) override;
    unsigned int getJobStatus(int& state, float& percent) override;
    unsigned int getJobStatus(int& state, float& percent, unsigned int& remainingSeconds);

protected:
    uint32_t progressQuery(int& state, float& percent, unsigned int& remaining) override;
};

class CopybackJobComponent : public JobClass<CopybackJobComponent> {
public:
    static constexpr int KEY_METHOD_NAME = jobattr::copyback::METHOD_NAME;
    static constexpr int KEY_SOURCE_DRIVE = jobattr::copyback::SOURCE_DRIVE;
    static constexpr int KEY_DEST_DRIVE = jobattr::copyback::DEST_DRIVE;
    static constexpr char COPY_BACK_JOB[] = "CopybackJobComponent";
    static JobTraits const TRAITS;
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;
    CopybackJobComponent() = default;
    using JobClass::JobClass;
    CopybackJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short sourceDeviceId,
                         unsigned short destDeviceId, fwk::dtype::TopLevelSystem* system);
    // Aborts the copyback by the destination drive's reference; 1 when that drive is gone.
    unsigned int cancelJob(InternalController::JOB_STATE_ENUM state) override;
    unsigned int suspendResumeJob(std::string request) override;
    using JobComponent::getJobStatus;  // the base answer: 0, nothing written
    unsigned int getJobStatus(int& state, float& percent, unsigned int& remainingSeconds);

protected:
    uint32_t progressQuery(int& state, float& percent, unsigned int& remaining) override;
};

class BadBlockScanJobComponent : public JobClass<BadBlockScanJobComponent> {
public:
    static constexpr char BAD_BLOCK_SCAN_JOB[] = "BadBlockScanJob";
    static JobTraits const TRAITS;
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;
    BadBlockScanJobComponent() = default;
    using JobClass::JobClass;
    BadBlockScanJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short controllerId,
                             fwk::dtype::TopLevelSystem* system);
    // Stops, suspends or resumes the controller's patrol read. The card's commands name no run,
    // so a job whose patrol read has ended (a terminal state) sends none, which would act on the
    // patrol read running under another job: it answers 1 and changes nothing.
    unsigned int cancelJob(InternalController::JOB_STATE_ENUM state) override;
    unsigned int suspendResumeJob(std::string request) override;
    // State 4 while the controller's patrol read is active, else 11; percent untouched.
    unsigned int getJobStatus(int& state, float& percent) override;

protected:
    // The first online drive that answers gives progress and remaining time.
    void pollRunning(InternalController& controller, char const* context) override;

private:
    // Whether this job's patrol read has ended (traced in `context`): it has nothing on the card.
    bool ended(char const* context);
};

class PdSecureEraseJobComponent : public JobClass<PdSecureEraseJobComponent> {
public:
    static constexpr char PD_SECUREERASE_JOB[] = "PdSecureEraseJob";
    static JobTraits const TRAITS;
    // No default constructor: secure-erase jobs are not restored from repository.xml.
    PdSecureEraseJobComponent() = delete;
    using JobClass::JobClass;
    PdSecureEraseJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short deviceId,
                              fwk::dtype::TopLevelSystem* system);
    // secureEraseStopPD of the controller.
    unsigned int cancelJob(InternalController::JOB_STATE_ENUM state) override;
    unsigned int getJobStatus(int& state, float& percent, unsigned int& remainingSeconds);
    using JobComponent::getJobStatus;

protected:
    uint32_t progressQuery(int& state, float& percent, unsigned int& remaining) override;
    void pollRunning(InternalController& controller, char const* context) override;
};

// ---- volume jobs ----

class LdInitializationJobComponent : public JobClass<LdInitializationJobComponent> {
public:
    static constexpr char LD_INIT_JOB[] = "LdInitializationJob";
    static JobTraits const TRAITS;
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;
    LdInitializationJobComponent() = default;
    using JobClass::JobClass;
    LdInitializationJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short targetId,
                                 fwk::dtype::TopLevelSystem* system);
    // abortVolumeInitialization of the target.
    unsigned int cancelJob(InternalController::JOB_STATE_ENUM state) override;

protected:
    // A fast initialisation reports no progress: a refresh only checks that the volume is still
    // there; the card's events end the job (its success, its failure), as do a stop, a deletion
    // of the volume or of the configuration.
    void pollRunning(InternalController& controller, char const* context) override;
};

class ForegroundInitializationJobComponent : public JobClass<ForegroundInitializationJobComponent> {
public:
    static constexpr char FOREGROUND_INIT[] = "ForegroundInitializationJobComponent";
    static char const* const KIND_VOLUME;  // "StorageVolume"
    static char const* const KIND_DRIVE;   // "DiskExtent"
    static JobTraits const TRAITS;
    ForegroundInitializationJobComponent() = default;
    using JobClass::JobClass;
    // `kind` "StorageVolume" (also when empty) or "DiskExtent".
    ForegroundInitializationJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short deviceId,
                                         fwk::dtype::TopLevelSystem* system, std::string kind);
    // A volume: abortVolumeInitialization; a drive: drive action 8; other: 65540.
    unsigned int cancelJob(InternalController::JOB_STATE_ENUM state) override;
    unsigned int getJobStatus(int& state, float& percent) override;
    unsigned int getJobStatus(int& state, float& percent, unsigned int& remainingSeconds);
    void updateJobComponent(long long state, int percent) override;

protected:
    uint32_t progressQuery(int& state, float& percent, unsigned int& remaining) override;
    bool writesRemainingTime() override;
    std::type_info const* elementType(std::string const& element) override;
    std::string vanishedElement(std::string const& element) override;

private:
    uint32_t query(int& state, float& percent, unsigned int* remaining, char const* context);
};

class BackgroundInitializationJobComponent : public JobClass<BackgroundInitializationJobComponent> {
public:
    static constexpr char BACKGROUND_INIT[] = "BackgroundInitializationJobComponent";
    static JobTraits const TRAITS;
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;
    BackgroundInitializationJobComponent() = default;
    using JobClass::JobClass;
    BackgroundInitializationJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short targetId,
                                         fwk::dtype::TopLevelSystem* system);
    // abortBackgroundInitialization by the volume's reference; 1 when no such volume.
    unsigned int cancelJob(InternalController::JOB_STATE_ENUM state) override;
    // "3" state 5, "32770" state 4, any other accepted text 8.
    unsigned int suspendResumeJob(std::string request) override;
    using JobComponent::getJobStatus;
    unsigned int getJobStatus(int& state, float& percent, unsigned int& remainingSeconds);

protected:
    uint32_t progressQuery(int& state, float& percent, unsigned int& remaining) override;
};

class CheckConsistencyJobComponent : public JobClass<CheckConsistencyJobComponent> {
public:
    static constexpr int KEY_POOL_OID = jobattr::cc::POOL_OID;
    static constexpr int KEY_LAST_STATE_CHANGE = jobattr::cc::LAST_STATE_CHANGE;
    static constexpr char CHECK_CONSISTENCY_JOB[] = "CheckConsistencyJob";
    static JobTraits const TRAITS;
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;
    CheckConsistencyJobComponent() = default;
    using JobClass::JobClass;
    CheckConsistencyJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short targetId,
                                 fwk::dtype::TopLevelSystem* system, std::string poolOid);
    unsigned int cancelJob(InternalController::JOB_STATE_ENUM state) override;
    // "3" state 5, "32770" state 4, any other accepted text 8.
    unsigned int suspendResumeJob(std::string request) override;
    unsigned int getJobStatus(int& state, float& percent) override;
    unsigned int getJobStatus(int& state, float& percent, unsigned int& remainingSeconds);

protected:
    uint32_t progressQuery(int& state, float& percent, unsigned int& remaining) override;
};

// Reconstruction and pool expansion read the same progress of the same volume; they differ in
// what the query leaves when nothing runs (the reconstruction zeroes the remaining time).
class LdReconstructionJobComponent : public JobClass<LdReconstructionJobComponent> {
public:
    static constexpr char LD_RECONSTRUCTION_JOB[] = "LdReconstructionJob";
    static JobTraits const TRAITS;
    LdReconstructionJobComponent() = default;
    using JobClass::JobClass;
    LdReconstructionJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short targetId,
                                 fwk::dtype::TopLevelSystem* system);
    using JobComponent::getJobStatus;
    unsigned int getJobStatus(int& state, float& percent, unsigned int& remainingSeconds);

protected:
    uint32_t progressQuery(int& state, float& percent, unsigned int& remaining) override;
};

class LdPoolExpansionJobComponent : public JobClass<LdPoolExpansionJobComponent> {
public:
    static constexpr char LD_POOLEXPAN_JOB[] = "LdPoolExpansionJob";
    static JobTraits const TRAITS;
    LdPoolExpansionJobComponent() = default;
    using JobClass::JobClass;
    LdPoolExpansionJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short targetId,
                                fwk::dtype::TopLevelSystem* system);
    using JobComponent::getJobStatus;
    unsigned int getJobStatus(int& state, float& percent, unsigned int& remainingSeconds);

protected:
    uint32_t progressQuery(int& state, float& percent, unsigned int& remaining) override;
};

class LdSecureEraseJobComponent : public JobClass<LdSecureEraseJobComponent> {
public:
    static constexpr char LD_SECURE_JOB[] = "LdSecureEraseJobComponent";
    static JobTraits const TRAITS;
    // No default constructor: secure-erase jobs are not restored from repository.xml.
    LdSecureEraseJobComponent() = delete;
    using JobClass::JobClass;
    LdSecureEraseJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short targetId,
                              fwk::dtype::TopLevelSystem* system);
    // secureEraseStopLD of the controller.
    unsigned int cancelJob(InternalController::JOB_STATE_ENUM state) override;
    using JobComponent::getJobStatus;
    unsigned int getJobStatus(int& state, float& percent, unsigned int& remainingSeconds);

protected:
    uint32_t progressQuery(int& state, float& percent, unsigned int& remaining) override;
    void pollRunning(InternalController& controller, char const* context) override;
};

// ---- diagnostic jobs: the test runs to its end inside the request; refresh only checks the
// element ----

class SelfCheckJobComponent : public JobClass<SelfCheckJobComponent> {
public:
    static constexpr int KEY_TEST_DURATION = jobattr::selfcheck::TEST_DURATION;
    static constexpr int KEY_SEQ_NUM = jobattr::selfcheck::SEQ_NUM;
    static constexpr char SELF_CHECK_JOB[] = "SelfCheckJob";
    static JobTraits const TRAITS;
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;
    SelfCheckJobComponent() = default;
    using JobClass::JobClass;
    SelfCheckJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short controllerId,
                          fwk::dtype::TopLevelSystem* system, std::string testDuration);
    // The sequence numbers of the result events; null is ignored; takes it over.
    void updateJobSeqNum(fwk::dtype::CollectionAttribute* sequenceNumbers);
};

class DiskDefaultDiagnosticJobComponent : public JobClass<DiskDefaultDiagnosticJobComponent> {
public:
    static constexpr int KEY_TEST_DURATION = jobattr::diskdiag::TEST_DURATION;
    static constexpr int KEY_CREATION_TIMESTAMP = jobattr::diskdiag::CREATION_TIMESTAMP;
    static constexpr char DISK_DEF_DIAG_JOB[] = "DiskDiagnosticJob";
    static JobTraits const TRAITS;
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;
    DiskDefaultDiagnosticJobComponent() = default;
    using JobClass::JobClass;
    DiskDefaultDiagnosticJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short deviceId,
                                      fwk::dtype::TopLevelSystem* system, std::string testDuration);
};

// The job classes whose running jobs a cleared configuration may end, in the order they are
// gathered, and whether the job works on a drive's place in an array (a rebuild, a copyback),
// which ends with the array; the others work on a volume (and end with it), on an unconfigured
// drive or on the controller. The other classes (secure erases, pool expansion, self check, drive
// diagnostics) are left as they are by a clear.
struct ClearedJobClass {
    std::type_info const* type;
    bool arrayWork;
};
inline ClearedJobClass const CLEARED_JOB_CLASSES[] = {
    {&typeid(BackgroundInitializationJobComponent), false},
    {&typeid(BadBlockScanJobComponent), false},
    {&typeid(CheckConsistencyJobComponent), false},
    {&typeid(CopybackJobComponent), true},
    {&typeid(ForegroundInitializationJobComponent), false},
    {&typeid(LdInitializationJobComponent), false},
    {&typeid(LdReconstructionJobComponent), false},
    {&typeid(PdRebuildJobComponent), true},
};

// The maker of the jobs that drive actions start (a rebuild, a drive clear), for
// InternalController::setDriveJobFactory; the caller owns the job.
fwk::dtype::JobComponent* makeDriveActionJob(InternalController::DriveJobKind kind, fwk::dtype::OID oid,
                                             uint32_t number, uint16_t deviceId, fwk::dtype::TopLevelSystem* system);
// The maker of the job a volume operation starts (the new volume's fast initialisation), for
// InternalController::setVolumeJobFactory; the caller owns the job.
fwk::dtype::JobComponent* makeVolumeOperationJob(InternalController::VolumeJobKind kind, fwk::dtype::OID oid,
                                                 uint32_t number, uint16_t targetId, fwk::dtype::TopLevelSystem* system);
// Registers the job makers with the controller object and the facades (once at start-up;
// idempotent). The facades' maker builds the job of each operation they start (consistency
// check, self check, patrol read, full and fast initialisation, drive diagnostic).
void installJobFactories();

}  // namespace vxk::dtype

#endif  // VXK_DTYPE_JOBCOMPONENTS_H
