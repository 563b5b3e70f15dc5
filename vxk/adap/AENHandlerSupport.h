#ifndef VXK_ADAP_AENHANDLERSUPPORT_H
#define VXK_ADAP_AENHANDLERSUPPORT_H

// Shared pieces of the event-class handlers (internal to the AENHandler files): a bounded view of
// the event record, repository look-ups that own their lists, deltas (bare objects carrying only
// the attributes that change), gathered modifications, and the job steps.
//
// Threads: used on the event thread only.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/EventCodes.h"
#include "env/Lock.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobStates.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/ObjectLists.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

namespace vxk {
namespace dtype {
class Controller;
class InternalController;
}  // namespace dtype
namespace adap::aen {

// Event record fields by their byte offsets in the 268-byte record. Argument reads are bounded
// by the 96-byte argument area: a field that would reach past it reads as 0.
class EventView {
public:
    static constexpr size_t ARGS_AT = 44;  // record offset of the argument area
    static constexpr size_t ARGS_SIZE = 96;

    explicit EventView(_VK_EVENT_DETAIL_T const& event) : m_Event(event) {}
    _VK_EVENT_DETAIL_T const& record() const { return m_Event; }
    uint32_t ctrlId() const { return m_Event.ctrlId; }
    uint32_t code() const { return m_Event.evtDetail.code; }
    uint32_t seqNum() const { return m_Event.evtDetail.seqNum; }
    // When the controller made the report, in its firmware time.
    uint32_t timeStamp() const { return m_Event.evtDetail.timeStamp; }
    uint16_t locale() const { return static_cast<uint16_t>(m_Event.evtDetail.classLocale & 0xFFFF); }
    int8_t eventClass() const { return static_cast<int8_t>((m_Event.evtDetail.classLocale >> 24) & 0xFF); }
    uint8_t argType() const { return m_Event.evtDetail.argType; }
    // The description up to its first zero byte, at most 128 bytes.
    std::string description() const {
        char const* text = m_Event.evtDetail.description;
        return std::string(text, strnlen(text, sizeof m_Event.evtDetail.description));
    }
    // Argument reads at an offset counted from the start of the argument area.
    uint8_t a8(size_t off) const { return fits(off, 1) ? args()[off] : 0; }
    uint16_t a16(size_t off) const { return fits(off, 2) ? qvLe16(args(), off) : 0; }
    uint32_t a32(size_t off) const { return fits(off, 4) ? qvLe32(args(), off) : 0; }
    uint64_t a64(size_t off) const { return fits(off, 8) ? qvLe64(args(), off) : 0; }
    // The text from an argument offset to its first zero byte, never past the argument area.
    std::string aText(size_t off) const {
        if (off >= ARGS_SIZE)
            return std::string();
        char const* text = reinterpret_cast<char const*>(args()) + off;
        return std::string(text, strnlen(text, ARGS_SIZE - off));
    }
    uint8_t const* args() const { return m_Event.evtDetail.args; }

private:
    static bool fits(size_t off, size_t width) { return off + width <= ARGS_SIZE; }
    _VK_EVENT_DETAIL_T const& m_Event;
};

// A query answer as it comes: null for "none".
using List = fwk::rep::ObjectList;

inline List byAttr(long long value, int key, std::type_info const& type) {
    fwk::dtype::IntegralValue v(value);
    return List(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(v, key, type));
}
inline List byAttr(std::string const& value, int key, std::type_info const& type) {
    fwk::dtype::StringValue v(value.c_str());
    return List(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(v, key, type));
}
inline List byAttr(fwk::dtype::TopLevelSystem* system, long long value, int key, std::type_info const& type) {
    fwk::dtype::IntegralValue v(value);
    return List(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(system, v, key, type));
}
inline List byAttr(fwk::dtype::TopLevelSystem* system, std::string const& value, int key, std::type_info const& type) {
    fwk::dtype::StringValue v(value.c_str());
    return List(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(system, v, key, type));
}
inline List allOf(std::type_info const& type) {
    return List(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
}
inline List allOf(fwk::dtype::TopLevelSystem* system, std::type_info const& type) {
    return List(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, type));
}
inline bool empty(List const& list) { return !list || list->empty(); }

// Whether the card's logical drive (its configuration record, or the information record that
// begins with it) spans the arrays, by reference and in order, that the stored volume's spans name.
bool sameArrays(fwk::dtype::RepositoryObject* volume, _QV_LD_CONFIG const& ld);
inline bool sameArrays(fwk::dtype::RepositoryObject* volume, _QV_LD_INFO const& info) {
    return sameArrays(volume, info.ldConfig);
}
// The controller's configuration as the facade reads it: the buffer, owned by `owner`; null (with
// `owner` holding what the read left, if anything) when there is no facade or the read fails.
using ConfigBuffer = std::unique_ptr<uint8_t[]>;
_QV_CONFIG_DATA* readConfig(VexKitFacade* facade, unsigned ctrlId, ConfigBuffer& owner);
// The card's logical drives as a configuration record lists them, by target id.
using HeldVolumes = std::map<long long, _QV_LD_CONFIG>;
HeldVolumes configVolumes(_QV_CONFIG_DATA const* config);
// Whether the stored volume `volume` is gone from the card whose logical drives `held` lists: none
// on its target id, or one on other arrays (a volume made since on that target).
bool goneFromCard(HeldVolumes const& held, fwk::dtype::RepositoryObject* volume);

// An attribute read that answers `otherwise` when the attribute is absent or of another kind.
long long intOr(fwk::dtype::RepositoryObject* object, int key, long long otherwise);
std::string strOr(fwk::dtype::RepositoryObject* object, int key);
using fwk::dtype::textsOf;

// The controller object whose controllerId is `ctrlId`, or null (no object, or a first object
// that is not a Controller).
vxk::dtype::Controller* findController(uint32_t ctrlId);

// A bare object of the stored object's class, OID and system: the delta of a modification.
template <class T>
std::unique_ptr<T> delta(fwk::dtype::RepositoryObject* stored) {
    return std::make_unique<T>(stored->getOID(), stored->getTopLevelSystem());
}

inline void setInt(fwk::dtype::RepositoryObject* object, int key, long long value) {
    object->addAttribute(key, new fwk::dtype::IntegralValue(value));
}
inline void setStr(fwk::dtype::RepositoryObject* object, int key, std::string const& text) {
    object->addAttribute(key, new fwk::dtype::StringValue(text.c_str()));
}

// Deliveries gathered into one update transaction (creations, modifications, deletions, in the
// order added). deliver() commits them; objects not delivered are freed by the destructor.
class Gathered {
public:
    Gathered() = default;
    ~Gathered();
    Gathered(Gathered const&) = delete;
    Gathered& operator=(Gathered const&) = delete;
    void modify(fwk::dtype::RepositoryObject* object) { m_Events.push_back({object, MODIFY}); }
    void remove(fwk::dtype::RepositoryObject* object) { m_Events.push_back({object, DELETE}); }
    bool empty() const { return m_Events.empty(); }
    void deliver();

private:
    enum Kind { MODIFY, DELETE };
    struct Event {
        fwk::dtype::RepositoryObject* object;
        Kind kind;
    };
    std::vector<Event> m_Events;
};

// ---- job steps ----

// Attributes several handlers share.
constexpr int C_EXT_ENCL = vxk::dtype::ctrlattr::SUPPORT_EXT_ENCL_DRV_COUNT;
constexpr int VD_PINNED = vxk::dtype::vdattr::PINNED_CACHE;

// Job attribute keys the handlers read and write.
constexpr int JOB_KEY_ID = vxk::dtype::StorageJobComponent::KEY_JOB_ID;
constexpr int JOB_KEY_PERCENT = vxk::dtype::StorageJobComponent::KEY_PERCENT_COMPLETE;
constexpr int JOB_KEY_AFFECTED = vxk::dtype::StorageJobComponent::KEY_AFFECTED_ELEMENT;
constexpr int JOB_KEY_STATE = vxk::dtype::StorageJobComponent::KEY_JOB_STATE;

// Job states an event gives a job (CIM JobState numbers).
constexpr int JOB_NEW = fwk::dtype::JobStates::JOB_STATE_NEW;
constexpr int JOB_STARTING = fwk::dtype::JobStates::JOB_STATE_STARTING;
constexpr int JOB_RUNNING = fwk::dtype::JobStates::JOB_STATE_RUNNING;
constexpr int JOB_SUSPENDED = fwk::dtype::JobStates::JOB_STATE_SUSPENDED;
constexpr int JOB_COMPLETED = fwk::dtype::JobStates::JOB_STATE_COMPLETED;
constexpr int JOB_TERMINATED = fwk::dtype::JobStates::JOB_STATE_TERMINATED;
constexpr int JOB_KILLED = fwk::dtype::JobStates::JOB_STATE_KILLED;
constexpr int JOB_EXCEPTION = fwk::dtype::JobStates::JOB_STATE_EXCEPTION;

// The progress a state change leaves as it is, and the one a completed job shows.
constexpr int PERCENT_KEPT = -1;
constexpr int PERCENT_DONE = 100;

// The error code an event gives a job that failed (NO_JOB_ERROR: none is set).
enum JobError : int {
    NO_JOB_ERROR = -1,
    JOB_ERROR_BAD_SOURCE = 1,
    JOB_ERROR_BAD_TARGET = 2,
    JOB_ERROR_MEDIUM = 3,
    JOB_ERROR_OWNERSHIP_LOSS = 5,
};

// What an event does to the job of its element, as a row says it: nothing, start one when the
// element's progress record shows the operation running (and no job stands for the report), or
// move the active job to a state, with its progress and an error code (always, or only while the
// progress record shows the operation running).
struct JobStep {
    enum Kind : uint8_t { NONE, START, MOVE, MOVE_WHEN_RUNNING };
    Kind kind;
    int state;
    int percent;
    JobError error;

    constexpr JobStep withError(JobError code) const { return {kind, state, percent, code}; }
};
constexpr JobStep NO_JOB{JobStep::NONE, 0, PERCENT_KEPT, NO_JOB_ERROR};
constexpr JobStep STARTS_WHEN_RUNNING{JobStep::START, 0, PERCENT_KEPT, NO_JOB_ERROR};
constexpr JobStep COMPLETES{JobStep::MOVE, JOB_COMPLETED, PERCENT_DONE, NO_JOB_ERROR};
constexpr JobStep movesTo(int state) { return {JobStep::MOVE, state, PERCENT_KEPT, NO_JOB_ERROR}; }
constexpr JobStep movesWhenRunningTo(int state) {
    return {JobStep::MOVE_WHEN_RUNNING, state, PERCENT_KEPT, NO_JOB_ERROR};
}

// The job's state change on a job object (a bare change carrier of the stored job's class, or the
// stored job itself when the change is made in place): its updateJobComponent, which records the
// state, the time of the change and, when not negative, the percent.
void recordJobState(fwk::dtype::RepositoryObject* job, long long state, int percent);

// A new job of class J, numbered by the job counter, made with the class's creating constructor
// from the number and `args` (the device and system, and what else the class takes); the caller
// delivers it as a creation.
template <class J, class... Args>
std::unique_ptr<J> newJob(Args&&... args) {
    unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
    return std::make_unique<J>(computl::Util::makeOid(static_cast<char const*>(nullptr), std::to_string(number).c_str()),
                               static_cast<unsigned int>(number), std::forward<Args>(args)...);
}

// The active job of class J (states 2 to 5) of the controller, found by the facade.
template <class J>
fwk::dtype::RepositoryObject* activeJob(VexKitFacade* facade, uint32_t ctrlId, int device, std::string const& element) {
    return facade == nullptr ? nullptr : facade->getJob(static_cast<int>(ctrlId), device, typeid(J), element);
}

// Finds the active job of class J and, when there is one, delivers its update (state, percent,
// and the error code when not negative) as a modification through the facade. Returns whether a
// job was found.
template <class J>
bool updateActiveJob(VexKitFacade* facade, uint32_t ctrlId, int device, std::string const& element, long long state,
                     int percent, int errorCode = -1) {
    fwk::dtype::RepositoryObject* job = activeJob<J>(facade, ctrlId, device, element);
    if (job == nullptr)
        return false;
    auto update = std::make_unique<J>(job->getOID(), job->getTopLevelSystem());
    recordJobState(update.get(), state, percent);
    if (errorCode >= 0)
        update->setErrorCode(errorCode);
    facade->createOrModifyRepositoryObject(update.release(), true);
    return true;
}

// Whether the controller reports a running patrol read. A status that cannot be read (the
// facades of the other families have no such query and throw "Object not found") counts as
// none running.
bool patrolReadRunning(VexKitFacade* facade, uint32_t ctrlId);

// Whether a stored job of class J of the controller on the element stands for the controller's
// report, made at firmware time `reportTime`, that a job of that class started: an active job, or
// one that started at or after that time. The method that starts a job records it once the card
// accepted the command, and a short job (a fast initialisation) may be over before the report is
// handled; the controller runs one job of a class on an element at a time, so a job recorded at or
// after the report's time is the reported one. Called under VexKitFacade::jobRecordMutex.
template <class J>
bool jobStandsForReport(VexKitFacade* facade, uint32_t ctrlId, int device, std::string const& element,
                        uint32_t reportTime) QVK_REQUIRES(VexKitFacade::jobRecordMutex()) {
    return activeJob<J>(facade, ctrlId, device, element) != nullptr ||
           facade->getJobStartedSince(static_cast<int>(ctrlId), device, typeid(J), element, reportTime) != nullptr;
}

// For the controller's report, made at firmware time `reportTime`, that a job of class J started:
// unless a stored job stands for it, records the job `make` builds (a std::unique_ptr<J>; null
// when the job is not to be recorded after all). Returns whether a job was recorded. Holds
// VexKitFacade::jobRecordMutex, so that a method recording the job it started is not between its
// command and its record.
template <class J, class Make>
bool recordJobForReport(VexKitFacade* facade, uint32_t ctrlId, int device, std::string const& element,
                        uint32_t reportTime, Make&& make) {
    if (facade == nullptr)
        return false;
    env::Lock records(&VexKitFacade::jobRecordMutex());
    if (jobStandsForReport<J>(facade, ctrlId, device, element, reportTime))
        return false;
    std::unique_ptr<J> job = make();
    if (!job)
        return false;
    facade->createOrModifyRepositoryObject(job.release(), false);
    return true;
}

// For the controller's report, made at firmware time `reportTime`, that a patrol read started:
// unless a stored job stands for the report, records a patrol-read job when the controller shows
// a patrol read running.
void recordPatrolReadForReport(VexKitFacade* facade, uint32_t ctrlId, uint32_t reportTime,
                               fwk::dtype::TopLevelSystem* system);

// recordJobForReport for the report `report` with a job of class J made by newJob with `args`.
template <class J, class... Args>
bool startJobUnlessRecorded(VexKitFacade* facade, EventView const& report, int device, std::string const& element,
                            Args&&... args) {
    return recordJobForReport<J>(facade, report.ctrlId(), device, element, report.timeStamp(),
                                 [&] { return newJob<J>(std::forward<Args>(args)...); });
}

// A row's move for a job of class J on the element: the active job takes the step's state,
// progress and error code (a move when running: only when `running`). Other steps do nothing
// here.
template <class J>
void moveActiveJob(JobStep const& step, VexKitFacade* facade, EventView const& report, int device,
                   std::string const& element, bool running = true) {
    if (step.kind == JobStep::MOVE || (step.kind == JobStep::MOVE_WHEN_RUNNING && running))
        updateActiveJob<J>(facade, report.ctrlId(), device, element, step.state, step.percent, step.error);
}

// A row's job step for a job of class J on the element: a move as moveActiveJob; a start, when
// `running` (the progress record shows the operation), records a job made by newJob with `args`
// unless one stands for the report.
template <class J, class... Args>
void takeJobStep(JobStep const& step, VexKitFacade* facade, EventView const& report, int device,
                 std::string const& element, bool running, Args&&... args) {
    moveActiveJob<J>(step, facade, report, device, element, running);
    if (step.kind == JobStep::START && running)
        startJobUnlessRecorded<J>(facade, report, device, element, std::forward<Args>(args)...);
}

// Whether every row of a table of rows with a `code` field has a code of its own (a second row
// of a code would never be read).
template <class Row, size_t N>
constexpr bool oneRowPerCode(Row const (&rows)[N]) {
    for (size_t i = 0; i < N; ++i)
        for (size_t k = i + 1; k < N; ++k)
            if (rows[i].code == rows[k].code)
                return false;
    return true;
}

// The row of `code` in a table of rows with a `code` field, or null.
template <class Row, size_t N>
Row const* rowOf(Row const (&rows)[N], uint32_t code) {
    for (Row const& row : rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

}  // namespace adap::aen

namespace adap {

// Gives each Array object of `system` that `records` (the controller's configuration) holds under
// its identity the reference the configuration gives it, and each volume of `system` on such an
// array its spans naming the array by that reference, delivered as modifications in one
// transaction (none when no number changed) by the controller object's own renumbering
// (vxk::dtype::pools::ArrayNumbers::deliver); arrays the configuration does not hold are left as
// they are. `context` names the caller in traces and assertions. Opens its own transaction: never
// called while one is open. Throws env::QelaException when an array object is of another kind.
void renumberArrays(VexKitFacade* facade, unsigned ctrlId, fwk::dtype::TopLevelSystem* system,
                    std::vector<_QV_ARRAY> const& records, char const* context);
// The array records of the controller's configuration as it reads now; none when it is unreadable.
std::vector<_QV_ARRAY> configArraysOf(VexKitFacade* facade, unsigned ctrlId);

}  // namespace adap
}  // namespace vxk

#endif  // VXK_ADAP_AENHANDLERSUPPORT_H
