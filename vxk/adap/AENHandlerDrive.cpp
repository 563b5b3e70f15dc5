// Physical-drive events: the frame every drive event goes through, the drive, slot and spare
// objects that insertion and the spare events build, the drive job events, and drive removal and
// state change.

#include <cstring>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "cardlib/records/VkStatus.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/AENHandlerSupport.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Backplane.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/EnclosureSlots.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/ControllerAttributes.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_INVALID_CMD;
using __QVK_VELTOLIB__::VK_ERR_INVALID_CTRL;

// The frame calls this for insertions and removals only, before it looks the drive up, so the
// ports are refreshed even when the repository does not know the drive.
void refreshControllerPorts(vxk::dtype::Controller* controller, uint32_t ctrlId, std::string const& description,
                            char const* context, char const* failure);
// Reached from the broken-path event when the argument names an enclosure; the number passed as
// the device id is then the enclosure's own.
void rediscoverEnclosure(VexKitFacade* facade, vxk::dtype::Controller* controller, uint32_t ctrlId, uint16_t deviceId);

using namespace aen;
using vxk::dtype::Controller;
using vxk::dtype::PhysicalDrive;

namespace {

// Drive attributes the events read and write.
constexpr int D_SEQ_NUM = vxk::dtype::pdattr::SEQ_NUM;
constexpr int D_PRED_FAIL = vxk::dtype::pdattr::PRED_FAIL_COUNT;
constexpr int D_IN_VD = vxk::dtype::pdattr::IN_VD;
constexpr int D_GLOBAL_SPARE = vxk::dtype::pdattr::GLOBAL_SPARE;
constexpr int D_SPARE = vxk::dtype::pdattr::SPARE;
constexpr int D_ENCL_INDEX = vxk::dtype::pdattr::ENCL_INDEX;
constexpr int D_SLOT = vxk::dtype::pdattr::SLOT_NUMBER;
constexpr int D_CONNECTOR = vxk::dtype::pdattr::CONNECTOR;
constexpr int D_BAD_BLOCK_FULL = vxk::dtype::pdattr::BAD_BLOCK_FULL;
constexpr int D_ENCL_POSITION = vxk::dtype::pdattr::ENCL_POSITION;
constexpr int D_EVENT_STRING = vxk::dtype::pdattr::EVENT_STRING;
constexpr int D_PRODUCT_VERSION = vxk::dtype::pdattr::INQUIRY_PRODUCT_VERSION;
constexpr int D_OFFLINE_POOL = vxk::dtype::pdattr::OFFLINE_POOL_ID;
constexpr int D_FDE_CAPABLE = vxk::dtype::pdattr::FDE_CAPABLE;
constexpr int D_FDE_ENABLED = vxk::dtype::pdattr::FDE_ENABLED;
constexpr int D_SECURED = vxk::dtype::pdattr::SECURED;
constexpr int D_LOCKED = vxk::dtype::pdattr::LOCKED;
constexpr int D_FOREIGN_LOCK = vxk::dtype::pdattr::FOREIGN_LOCK;
constexpr int D_EMERGENCY_SPARE = vxk::dtype::pdattr::EMERGENCY_SPARE;
constexpr int D_COMMISSIONED_SPARE = vxk::dtype::pdattr::COMMISSIONED_SPARE;
constexpr int D_POWER_STATE = vxk::dtype::pdattr::POWER_STATE;
// Decides which key tells drives in equal slots apart when the frame searches by slot: enclosure
// position plus connector when set, enclosure index when not.
constexpr int C_ENCL_ENUMERATION = vxk::dtype::ctrlattr::OPS_SUPPORT_ENCL_ENUMERATION;

// Progress bits of a drive (first byte of its progress record).
constexpr uint8_t PD_BIT_REBUILD = 0x01;
// The bits are independent, so one byte can report several jobs: 0x14 means that a clear and an
// erase both run. The frame tests one bit per job kind and hands the result to the job step as its
// running flag.
constexpr uint8_t PD_BIT_CLEAR = 0x04;
constexpr uint8_t PD_BIT_COPYBACK = 0x08;
constexpr uint8_t PD_BIT_ERASE = 0x10;

// The drive jobs a row touches. A copyback job is named by the first drive of the pair (its
// destination, the first argument), which other reports than the pair's do not decode as the
// event's drive.
enum class DriveJob : uint8_t { NONE, CLEAR, REBUILD, COPYBACK, COPYBACK_OF_FIRST, ERASE };

// What a drive event does once its job step is taken.
enum class DriveThen : uint8_t {
    RECORD_EVENT_TEXT,           // the drive's event text set and delivered
    REFRESH_VOLUME,              // the drive's volume re-read, then the drive's new state
    FINISH_ON_DRIVE,             // the drive's spares gone, its new state, its volume re-read
    // Runs with no stored drive and no change copy, so it must not use the helpers that write
    // through the copy.
    INSERTED,
    PATROL_READ_PROGRESS,
    READ_PREDICTIVE_FAILURES,
    REBUILD_PROGRESS,
    // Has the stored drive but no change copy, since the drive ends up deleted rather than
    // modified.
    REMOVED,
    STATE_CHANGE,
    SPARE_CHANGE,
    BAD_BLOCK_TABLE,
    COPYBACK_START,
    COPYBACK_DONE,
    COPYBACK_STOPPED,
    READ_FIRMWARE_VERSION,
    READ_SECURITY,
    READ_SECURITY_AND_LOCKS,
    READ_POWER_STATE,
    READ_EMERGENCY_SPARE,
};

// A drive event: what it does to the drive's job, then to the drive. Codes without a row record
// the event text.
struct DriveRow {
    // Must be unique across the table; the assertion below it stops the build otherwise.
    uint32_t code;
    DriveJob job;
    // Read only when the job is not NONE; rows without a job carry NO_JOB to fill the field.
    JobStep step;
    DriveThen then;
};

// The frame takes the job step first and the drive's action second. A successful clear, for
// example, completes the clear job and then runs FINISH_ON_DRIVE. Rows with DriveJob::NONE may
// still touch a job: rebuild progress, copyback start, done and stop, and the state change handle
// theirs inside the action, because they need more than one step on one job.
constexpr DriveRow DRIVE_ROWS[] = {
    {QV_EVT_PD_CLEAR_ABORTED, DriveJob::CLEAR, movesTo(JOB_KILLED), DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_CLEAR_FAILED, DriveJob::CLEAR, movesTo(JOB_KILLED), DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_CLEAR_PROGRESS, DriveJob::CLEAR, STARTS_WHEN_RUNNING, DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_CLEAR_STARTED, DriveJob::CLEAR, STARTS_WHEN_RUNNING, DriveThen::REFRESH_VOLUME},
    {QV_EVT_PD_CLEAR_SUCCESSFUL, DriveJob::CLEAR, COMPLETES, DriveThen::FINISH_ON_DRIVE},

    {QV_EVT_PD_RBLD_ABORT_BY_USER, DriveJob::REBUILD, movesTo(JOB_KILLED), DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_RBLD_DONE_PD, DriveJob::REBUILD, COMPLETES, DriveThen::FINISH_ON_DRIVE},
    {QV_EVT_PD_RBLD_FAILED_BAD_SOURCE, DriveJob::REBUILD, movesTo(JOB_KILLED).withError(JOB_ERROR_BAD_SOURCE),
     DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_RBLD_FAILED_BAD_TARGET, DriveJob::REBUILD, movesTo(JOB_KILLED).withError(JOB_ERROR_BAD_TARGET),
     DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_RBLD_STOP_BY_OWNERSHIP_LOSS, DriveJob::REBUILD,
     movesTo(JOB_KILLED).withError(JOB_ERROR_OWNERSHIP_LOSS), DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_REBUILD_MEDIUM_ERROR, DriveJob::REBUILD, movesTo(JOB_KILLED).withError(JOB_ERROR_MEDIUM),
     DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_RBLD_PROGRESS, DriveJob::NONE, NO_JOB, DriveThen::REBUILD_PROGRESS},
    {QV_EVT_PD_RBLD_RESUME, DriveJob::NONE, NO_JOB, DriveThen::REBUILD_PROGRESS},
    {QV_EVT_PD_RBLD_SUSPENDED, DriveJob::REBUILD, movesTo(JOB_SUSPENDED), DriveThen::RECORD_EVENT_TEXT},

    {QV_EVT_PD_COPYBACK_START, DriveJob::NONE, NO_JOB, DriveThen::COPYBACK_START},
    {QV_EVT_PD_COPYBACK_AUTO, DriveJob::NONE, NO_JOB, DriveThen::COPYBACK_START},
    {QV_EVT_PD_COPYBACK_ABORT, DriveJob::COPYBACK_OF_FIRST, movesTo(JOB_EXCEPTION), DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_COPYBACK_FAILED, DriveJob::COPYBACK_OF_FIRST, movesTo(JOB_EXCEPTION), DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_COPYBACK_DONE, DriveJob::NONE, NO_JOB, DriveThen::COPYBACK_DONE},
    {QV_EVT_PD_COPYBACK_PROGRESS, DriveJob::COPYBACK, movesWhenRunningTo(JOB_RUNNING), DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_COPYBACK_RESUME, DriveJob::COPYBACK_OF_FIRST, movesTo(JOB_RUNNING), DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_COPYBACK_ABORT_BY_USER, DriveJob::NONE, NO_JOB, DriveThen::COPYBACK_STOPPED},
    {QV_EVT_PD_COPYBACK_SUSPENDED, DriveJob::COPYBACK, movesTo(JOB_SUSPENDED), DriveThen::RECORD_EVENT_TEXT},

    {QV_EVT_PD_ERASE_ABORTED, DriveJob::ERASE, movesTo(JOB_KILLED), DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_ERASE_FAILED, DriveJob::ERASE, movesTo(JOB_KILLED), DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_ERASE_PROGRESS, DriveJob::ERASE, STARTS_WHEN_RUNNING, DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_ERASE_STARTED, DriveJob::ERASE, STARTS_WHEN_RUNNING, DriveThen::RECORD_EVENT_TEXT},
    {QV_EVT_PD_ERASE_SUCCESSFUL, DriveJob::ERASE, COMPLETES, DriveThen::RECORD_EVENT_TEXT},

    {QV_EVT_PD_INSERTED, DriveJob::NONE, NO_JOB, DriveThen::INSERTED},
    {QV_EVT_PD_REMOVED, DriveJob::NONE, NO_JOB, DriveThen::REMOVED},
    {QV_EVT_PD_STATE_CHANGE, DriveJob::NONE, NO_JOB, DriveThen::STATE_CHANGE},
    {QV_EVT_PD_PR_PROGRESS, DriveJob::NONE, NO_JOB, DriveThen::PATROL_READ_PROGRESS},
    {QV_EVT_PD_PREDICTIVE_THRESHOLD_EXCEEDED, DriveJob::NONE, NO_JOB, DriveThen::READ_PREDICTIVE_FAILURES},
    {QV_EVT_PD_SPARE_DEDICATED_CREATED, DriveJob::NONE, NO_JOB, DriveThen::SPARE_CHANGE},
    {QV_EVT_PD_SPARE_DEDICATED_DISABLED, DriveJob::NONE, NO_JOB, DriveThen::SPARE_CHANGE},
    {QV_EVT_PD_SPARE_GLOBAL_CREATED, DriveJob::NONE, NO_JOB, DriveThen::SPARE_CHANGE},
    {QV_EVT_PD_SPARE_GLOBAL_DISABLED, DriveJob::NONE, NO_JOB, DriveThen::SPARE_CHANGE},
    {QV_EVT_PD_BBM_LOG_FULL, DriveJob::NONE, NO_JOB, DriveThen::BAD_BLOCK_TABLE},
    {QV_EVT_PD_BBM_LOG_100_PERCENT_FULL, DriveJob::NONE, NO_JOB, DriveThen::BAD_BLOCK_TABLE},
    {QV_EVT_PD_FW_DOWNLOAD_COMPLETE, DriveJob::NONE, NO_JOB, DriveThen::READ_FIRMWARE_VERSION},
    {QV_EVT_PD_SECURED, DriveJob::NONE, NO_JOB, DriveThen::READ_SECURITY},
    {QV_EVT_PD_UNSECURED, DriveJob::NONE, NO_JOB, DriveThen::READ_SECURITY},
    {QV_EVT_PD_REPROVISIONED, DriveJob::NONE, NO_JOB, DriveThen::READ_SECURITY_AND_LOCKS},
    {QV_EVT_PD_POWER_STATE_CHANGE, DriveJob::NONE, NO_JOB, DriveThen::READ_POWER_STATE},
    {QV_EVT_PD_EMERGENCY_SPARE_COMMISSIONED, DriveJob::NONE, NO_JOB, DriveThen::READ_EMERGENCY_SPARE},
};
// Two rows for one code would contradict each other and the lookup returns a single row, so a
// duplicate is rejected at build time.
static_assert(oneRowPerCode(DRIVE_ROWS), "one row per event code");

// Where each accepted argument type keeps the drive's fields (argument offsets; -1: not given).
struct ArgRow {
    uint8_t type;
    // The device and first offsets point at 16-bit words, the state offset at a 32-bit word and
    // the others at single bytes. In each row the position shares its offset with the enclosure
    // index, and the connector shares the slot's offset where a slot is given.
    int device, enclIndex, slot, position, connector, state, first;
};
// Type 32 describes a pair of drives: the first drive's id is at 0, the event's drive at 4, its
// enclosure index at 6, its slot at 7 and its new state at 8. It is the only row that fills the
// first drive's id. Type 29 has a connector but no slot, and types 34 and 35 name the device
// without a location.
constexpr ArgRow ARG_ROWS[] = {
    {1, 0, 2, 3, 2, 3, -1, -1},   {10, 0, 2, 3, 2, 3, 8, -1},   {11, 0, 2, 3, 2, 3, -1, -1},
    {12, 8, 10, 11, 10, 11, -1, -1}, {13, 8, 10, 11, 10, 11, -1, -1}, {14, 0, 2, 3, 2, 3, -1, -1},
    {15, 0, 2, 3, 2, 3, 8, -1},   {22, 0, 2, 3, 2, 3, 8, -1},   {29, 0, 4, -1, 4, 5, -1, -1},
    {32, 4, 6, 7, 6, 7, 8, 0},    {34, 0, -1, -1, -1, -1, -1, -1}, {35, 0, -1, -1, -1, -1, 8, -1}};

// One layout for all argument types, so the frame needs no knowledge of them after decoding. A
// field its type does not give is 0, which cannot be told from a real 0.
struct DriveArgs {
    uint16_t deviceId = 0;
    uint8_t enclIndex = 0, slot = 0, position = 0, connector = 0;
    uint32_t newState = 0;
    // Filled for type 32 only. The copyback rows that go by the first drive read the word at
    // offset 0 directly instead, which works for other types too.
    uint16_t firstDeviceId = 0;
};

// Returns false and leaves the output untouched when no row has the event's argument type; the
// frame then gives up before it has changed anything.
bool decode(EventView const& v, DriveArgs& out) {
    for (ArgRow const& row : ARG_ROWS) {
        if (row.type != v.argType())
            continue;
        // The sign is tested before the cast: -1 turned into size_t would be a huge offset rather
        // than a missing field.
        auto u8 = [&v](int off) { return off < 0 ? uint8_t(0) : v.a8(static_cast<size_t>(off)); };
        out.deviceId = v.a16(static_cast<size_t>(row.device));
        out.enclIndex = u8(row.enclIndex);
        out.slot = u8(row.slot);
        out.position = u8(row.position);
        out.connector = u8(row.connector);
        out.newState = row.state < 0 ? 0 : v.a32(static_cast<size_t>(row.state));
        out.firstDeviceId = row.first < 0 ? 0 : v.a16(static_cast<size_t>(row.first));
        return true;
    }
    return false;
}

// Gives the text form of an id for comparing with attributes and keys that are stored as strings.
std::string decimal(unsigned value) { return env::System::unsignedLongLongToString(value); }

// The device id a Spare object names.
long long spareDevice(fwk::dtype::RepositoryObject* spare) {
    // The attribute holds the id as text, so it is converted here to be compared as a number: a
    // textual difference such as a leading zero does not matter.
    return static_cast<long long>(env::System::stringToUnsignedInt(
        spare->getValueAttributeIntStr(vxk::dtype::Spare::KEY_DEVICE_ID)));
}

// The drive's Spare objects of this controller: a spare of another controller with the same
// device id is another drive.
std::vector<fwk::dtype::RepositoryObject*> sparesOfDrive(fwk::dtype::TopLevelSystem* system, uint16_t deviceId,
                                                         char const* context, char const* message) {
    // The matches are gathered before anything is done to them, so callers can delete them without
    // disturbing the list walked here. No match gives an empty vector.
    std::vector<fwk::dtype::RepositoryObject*> found;
    List spares = allOf(typeid(vxk::dtype::Spare));
    if (!spares)
        return found;
    for (fwk::dtype::RepositoryObject* object : *spares) {
        // A null message turns the type check off; drive removal calls it that way, the other
        // callers pass the text to report.
        if (message != nullptr)
            QVK_VERIFY(dynamic_cast<vxk::dtype::Spare*>(object) != nullptr, context, message);
        if (object->getTopLevelSystem() == system && spareDevice(object) == deviceId)
            found.push_back(object);
    }
    return found;
}

}  // namespace

namespace {

// The outcome of refreshing the drive's volume.
enum VolumeOutcome { NO_LIST, NO_VOLUME, REFRESHED };

// The jobs of a drive that went name no drive from then on, as a look at them or a start leaves
// them (a job's refresh finds its drive gone: it names none, and one still at work is killed), so
// that what a client sees does not hang on whether anyone looked while the drive was out. Reads
// the card for a job still at work; no read hold or transaction may be held.
void refreshJobsOfGoneDrive(fwk::dtype::TopLevelSystem* tls, uint16_t deviceId) {
    // The wrapper takes over the list the query returns, so it is released on each way out.
    List jobs = fwk::rep::ownedList(fwk::rep::RepositoryQueryIntf::getJobs(tls));
    if (!jobs)
        return;
    std::string const key = vxk::dtype::StorageJobComponent::driveKey(deviceId);
    // Filled completely before the first refresh, because a refresh can change jobs and the list
    // being walked should not depend on that.
    std::vector<vxk::dtype::StorageJobComponent*> named;
    for (fwk::dtype::RepositoryObject* object : *jobs)
        if (auto* job = dynamic_cast<vxk::dtype::StorageJobComponent*>(object))
            if (job->elementKey() == key)
                named.push_back(job);
    for (vxk::dtype::StorageJobComponent* job : named)
        job->refresh();
}

}  // namespace

// ---- the frame ----

int AENHandler::processPhysicalDeviceEvent(_VK_EVENT_DETAIL_T const& event) {
    // Returns 0 when the event was handled and 1 when it could not be applied, for example for an
    // unknown controller or drive; insertion and spare changes pass on the status of their own
    // helper. The order is fixed: decode, refresh the ports, find the drive, prepare the change
    // copy, read the running jobs, take the job step, then act on the drive. Each stage uses what
    // the earlier ones left in args, drive, copy and bits.
    env::FunctionLogger fl("AENHandler::processPhysicalDeviceEvent");
    EventView const v(event);
    Controller* controller = findController(v.ctrlId());
    if (controller == nullptr)
        return 1;
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    if (tls == nullptr) {
        env::Trace::traceDebugFormat("%s - TLS not found.", fl.name());
        return 1;
    }
    uint32_t const ctrlId = v.ctrlId();
    uint32_t const code = v.code();
    DriveArgs args;
    // Comes before the first step with an effect, so an event with an unknown layout is logged and
    // leaves repository and ports as they were.
    if (!decode(v, args)) {
        env::Trace::traceDebugFormat("case default QV_EVT_ARGS_PD_PATHINFO %d detail.evtDetail.argType %u", 34,
                                     static_cast<unsigned>(v.argType()));
        env::Trace::traceError("AENHandler::ProcessPhysicalDeviceEvent...Unknown argType " +
                                   std::to_string(v.argType()) + "for eventCode " + std::to_string(code) +
                                   " and PD locale",
                               "", "INTERNAL");
        return 1;
    }
    env::Trace::traceDebugFormat("%s - PD Event info deviceId: %u enclIndex : %d, slotNumber %d", fl.name(),
                                 args.deviceId, args.enclIndex, args.slot);
    std::string const description = v.description();
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (facade == nullptr)
        return 1;

    // The event can name an enclosure instead of a drive, shown by the leading word being equal to
    // the byte at offset 2: a word of 32 with a byte of 32 stands for enclosure 32. The event does
    // not stop here; the drive lookup below still runs, and as the code has no row, a drive found
    // there gets just the event text.
    if (code == QV_EVT_PD_SAS_REDUNDANT_PATH_BROKEN && v.a16(0) == v.a8(2)) {
        env::Trace::traceDebugFormat("Event for enclosure path broken");
        uint16_t const enclId = v.a8(2);
        rediscoverEnclosure(facade, controller, ctrlId, enclId);
    }
    if (code == QV_EVT_PD_INSERTED || code == QV_EVT_PD_REMOVED)
        refreshControllerPorts(controller, ctrlId, description, fl.name(),
                               "AENHandler::processPhysicalDeviceEvent()- Data discovery failed for Controller");

    // May be null for an insertion, which does not use it. Other events insist on it below,
    // because it decides how the drive is looked up.
    auto* system = dynamic_cast<vxk::dtype::InternalController*>(tls);
    PhysicalDrive* drive = nullptr;
    // An inserted drive is not expected in the repository yet, so a failed lookup must not end
    // that event; its action creates the object.
    if (code != QV_EVT_PD_INSERTED) {
        QVK_VERIFY(system != nullptr, fl.name(), "Top Level System NULL");
        // On these controllers the event's device id identifies the drive directly. On the others
        // the id is not relied on and the drive is found by its location.
        if (system->isQVController()) {
            List found = byAttr(tls, args.deviceId, PhysicalDrive::KEY_DEVICE_ID, typeid(PhysicalDrive));
            if (empty(found))
                return 1;
            drive = dynamic_cast<PhysicalDrive*>(found->front());
        } else {
            // A slot number repeats across enclosures, so this gives candidates only. With slot 3
            // occupied in enclosures 1 and 2 both drives are returned, and the loop picks the one
            // whose location agrees with the event.
            List found = byAttr(tls, args.slot, D_SLOT, typeid(PhysicalDrive));
            if (empty(found))
                return 1;
            bool const enumeration = intOr(controller, C_ENCL_ENUMERATION, 0) != 0;
            for (fwk::dtype::RepositoryObject* object : *found) {
                auto* candidate = dynamic_cast<PhysicalDrive*>(object);
                QVK_VERIFY(candidate != nullptr, fl.name(), "Physical Drive object is NULL");
                // The fallback of -1 lies outside the range of the byte from the event, so a drive
                // that lacks the attribute cannot match by accident.
                bool const match = enumeration ? intOr(candidate, D_ENCL_POSITION, -1) == args.position &&
                                                     intOr(candidate, D_CONNECTOR, -1) == args.connector
                                               : intOr(candidate, D_ENCL_INDEX, -1) == args.enclIndex;
                if (match) {
                    drive = candidate;
                    break;
                }
            }
            if (drive == nullptr)
                return 1;
            // Everything after this, the card calls, the job keys and the spare search, goes by
            // device id, so the id of the drive found replaces the event's. The event's value
            // stays only if the drive has none stored.
            args.deviceId = static_cast<uint16_t>(intOr(drive, PhysicalDrive::KEY_DEVICE_ID, args.deviceId));
        }
        if (drive == nullptr)
            return 1;
    }
    // Changes are collected on a separate object and handed over, not written into the stored
    // drive. It stays null for insertion and removal, so their actions must not call ending or
    // setState, which write through it.
    std::unique_ptr<PhysicalDrive> copy;
    if (code != QV_EVT_PD_INSERTED && code != QV_EVT_PD_REMOVED)
        copy = delta<PhysicalDrive>(drive);

    _QV_PD_PROGRESS progress;
    // The result of the status call is not tested, so the record starts as zeros: if the call
    // fills nothing in, no job counts as running.
    std::memset(&progress, 0, sizeof progress);
    facade->getPDJobStatus(ctrlId, args.deviceId, progress);
    uint8_t const bits = progress.data[0];

    // Usual last step of an action: adds the event text to whatever the action has set on the copy
    // and delivers both as one modification. It gives the copy away, so nothing may be set on it
    // afterwards and it can run once per copy.
    auto ending = [&]() {
        setStr(copy.get(), D_EVENT_STRING, description);
        modifyRepositoryObject(copy.release());
        return 0;
    };
    // Delivers the new state at once, along with anything already set on the copy.
    auto setState = [&]() {
        setInt(copy.get(), PhysicalDrive::KEY_FW_STATE, args.newState);
        modifyRepositoryObject(copy.release());
        // The old copy was given away in the line before, so a new one is made for steps that
        // still want to set something.
        copy = delta<PhysicalDrive>(drive);
    };
    // Works on the id in args, so it must run after the slot lookup has had its chance to replace
    // that id.
    auto removeSpares = [&](char const* message) {
        for (fwk::dtype::RepositoryObject* spare : sparesOfDrive(tls, args.deviceId, fl.name(), message))
            deleteRepositoryObject(spare);
    };
    // Refreshes the first volume the controller reports on the device (this controller's).
    auto refreshVolumeOf = [&](uint16_t deviceId, char const* message) {
        // The three outcomes are treated differently by the callers. NO_LIST, where the card gave
        // no volume list, still ends the event with 0, while NO_VOLUME, where the repository has
        // no volume of this controller for the reported target, ends it with 1.
        _VK_LD_OF_PD_T lds;
        std::memset(&lds, 0, sizeof lds);
        if (facade->getLDofPD(ctrlId, deviceId, lds) != 0)
            return NO_LIST;
        // Only the first target is followed, even for a drive that carries several volumes. The
        // volume count is not consulted here.
        uint8_t const target = lds.targetIds[0];
        List found = byAttr(target, vxk::dtype::VirtualDisk::KEY_TARGET_ID, typeid(vxk::dtype::VirtualDisk));
        env::Trace::traceDebugFormat("%s - ld found %d", fl.name(), target);
        if (empty(found))
            return NO_VOLUME;
        for (fwk::dtype::RepositoryObject* object : *found) {
            auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
            QVK_VERIFY(volume != nullptr, fl.name(), message);
            // Target ids are numbered per controller, so target 0 can exist on each of them;
            // without this comparison another controller's volume could be refreshed with this
            // one's data.
            if (volume->getTopLevelSystem() == tls) {
                refreshVirtualDiskData(ctrlId, controller, target, delta<vxk::dtype::VirtualDisk>(volume).release());
                return REFRESHED;
            }
        }
        return NO_VOLUME;
    };
    // Clear jobs are looked up by this name as well as by the device: device 12 on controller 0
    // gives DiskExtent_0_12. The other drive jobs pass an empty key.
    std::string const clearKey = "DiskExtent_" + decimal(ctrlId) + "_" + decimal(args.deviceId);
    int const device = args.deviceId;
    using Clear = vxk::dtype::ForegroundInitializationJobComponent;
    using Rebuild = vxk::dtype::PdRebuildJobComponent;
    using Copyback = vxk::dtype::CopybackJobComponent;
    using Erase = vxk::dtype::PdSecureEraseJobComponent;

    // A code missing from the table is not an error: the drive just receives the event text.
    DriveRow const* action = rowOf(DRIVE_ROWS, code);
    if (action == nullptr)
        return ending();
    JobStep const& step = action->step;
    // Runs before the drive's own action, so by the time the drive and volume are refreshed the
    // job already has its new state.
    switch (action->job) {
        case DriveJob::NONE:
            break;
        case DriveJob::CLEAR:
            // The running flag comes from the progress byte read above, which tells what the card
            // does now rather than what it did when the event was raised. Rows with
            // STARTS_WHEN_RUNNING depend on it.
            takeJobStep<Clear>(step, facade, v, device, clearKey, (bits & PD_BIT_CLEAR) != 0, args.deviceId, tls,
                               std::string("DiskExtent"));
            break;
        case DriveJob::REBUILD:
            moveActiveJob<Rebuild>(step, facade, v, device, "");
            break;
        case DriveJob::COPYBACK:
            moveActiveJob<Copyback>(step, facade, v, device, "", (bits & PD_BIT_COPYBACK) != 0);
            break;
        case DriveJob::COPYBACK_OF_FIRST:
            // Goes by the word at offset 0 instead of the decoded device. For a report of the pair
            // type those differ: the first drive is at 0 and the event's drive at 4, and the job
            // is filed under the first.
            moveActiveJob<Copyback>(step, facade, v, v.a16(0), "");
            break;
        case DriveJob::ERASE:
            takeJobStep<Erase>(step, facade, v, device, "", (bits & PD_BIT_ERASE) != 0, args.deviceId, tls);
            break;
    }

    switch (action->then) {
        case DriveThen::RECORD_EVENT_TEXT:
            return ending();
        case DriveThen::REFRESH_VOLUME: {
            // The drive's new state is written only after a volume was refreshed. When the card
            // gives no volume list the event ends with 0 and the drive keeps its stored state.
            VolumeOutcome const outcome = refreshVolumeOf(args.deviceId, "repLd is empty");
            if (outcome == NO_VOLUME)
                return 1;
            if (outcome == REFRESHED)
                setState();
            return 0;
        }
        case DriveThen::FINISH_ON_DRIVE:
            // The spares, the drive and the volume follow the finished clear or rebuild whether
            // or not a job object recorded it.
            removeSpares("spareObj is empty");
            // Unlike the volume refresh case above, the state is written before the volume is
            // looked at, so a drive without a volume still gets it.
            setState();
            return refreshVolumeOf(args.deviceId, "repLd is empty") == NO_VOLUME ? 1 : 0;
        case DriveThen::INSERTED:
            // The slot lists are taken from the card, not from the stored drives, so they can be
            // updated before the drive object exists.
            updateDriveSlotData(ctrlId, controller, args.deviceId, args.enclIndex);
            return static_cast<int>(createPhysicalDiskData(ctrlId, controller, args.deviceId));
        case DriveThen::PATROL_READ_PROGRESS:
            // Recorded with the controller's system and no drive id: the patrol read belongs to
            // the controller, while the event text below still goes to the drive.
            recordPatrolReadForReport(facade, ctrlId, v.timeStamp(), tls);
            return ending();
        case DriveThen::READ_PREDICTIVE_FAILURES: {
            auto info = std::make_unique<_QV_PD_INFO>();
            // A failed read leaves the stored count alone, and the event text is delivered either
            // way.
            if (facade->getPhysicalDeviceInfo(ctrlId, args.deviceId, *info) == 0)
                setInt(copy.get(), D_PRED_FAIL, info->predFailCount);
            return ending();
        }
        case DriveThen::REBUILD_PROGRESS: {
            fwk::dtype::RepositoryObject* job = activeJob<Rebuild>(facade, ctrlId, device, "");
            if (job != nullptr) {
                long long const state = intOr(job, JOB_KEY_STATE, 0);
                env::Trace::traceDebugFormat("%s - Job state: %u", fl.name(), static_cast<unsigned>(state));
                // Progress or a resume proves that the rebuild is under way, so a job still shown
                // as new, starting or suspended is moved to running. In any other state it is left
                // unchanged, and the event ends without touching drive or volume.
                if (state == JOB_NEW || state == JOB_STARTING || state == JOB_SUSPENDED) {
                    // Built on the job's own OID, so the modification lands on the existing job
                    // and does not make a second one.
                    auto update = std::make_unique<Rebuild>(job->getOID(), tls);
                    recordJobState(update.get(), JOB_RUNNING, PERCENT_KEPT);
                    modifyRepositoryObject(update.release());
                }
                return 0;
            }
            // No job is known and the card reports no rebuild, so the report is out of date.
            // Creating a job now would leave one running with nothing behind it.
            if ((bits & PD_BIT_REBUILD) == 0)
                return 0;
            // Covers a rebuild whose start was not recorded: the job is made from this report and
            // goes straight to running. The event's time stamp is passed along with it.
            recordJobForReport<Rebuild>(facade, ctrlId, device, "", v.timeStamp(), [&] {
                std::unique_ptr<Rebuild> created = newJob<Rebuild>(args.deviceId, tls);
                recordJobState(created.get(), JOB_RUNNING, PERCENT_KEPT);
                return created;
            });
            VolumeOutcome const outcome = refreshVolumeOf(args.deviceId, "repLd is empty");
            if (outcome == NO_VOLUME)
                return 1;
            if (outcome == REFRESHED)
                modifyRepositoryObject(copy.release());
            return 0;
        }
        case DriveThen::REMOVED: {
            // The drive is already out of the card's list when this reads it, so rewriting the
            // whole slot list is enough to drop it.
            updateDriveSlotData(ctrlId, controller, args.deviceId, args.enclIndex);
            removeSpares(nullptr);
            // Taken as a copy of the text, because pools refer to drives by descriptor and the
            // comparisons below must not depend on the drive object, which is deleted on both ways
            // out.
            std::string const descriptor = strOr(drive, PhysicalDrive::KEY_DRIVE_DESCRIPTOR);
            vxk::dtype::Pool* pool = vxk::dtype::Pool::getPoolForDrive(descriptor, tls);
            if (pool != nullptr) {
                fwk::dtype::CollectionAttribute* refs = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_ARRAY_REF);
                // Splits removal in two. A pool without arrays has no volumes to care for and is
                // removed outright; any other case goes through the pools one by one.
                if (refs == nullptr || refs->numElements() == 0) {
                    // A pool without arrays that lists the pulled drive goes with it: no volume
                    // can be made in it while the drive is gone, and a start removes every pool
                    // one of whose drives it does not find, so keeping it would list a pool that
                    // the provider no longer has once it starts again.
                    VexKitFacade::removeArraylessPoolsSharing({descriptor}, tls, fwk::dtype::OID(), fl.name());
                    deleteRepositoryObject(drive);
                    // Must follow the deletion: the job's refresh looks for its drive, and would
                    // still find it if the two were swapped.
                    refreshJobsOfGoneDrive(tls, args.deviceId);
                    return 0;
                }
            }
            // The controller's pools that list the drive lose it, gathered into one transaction
            // (one commit however many pools held it); a pool left without drives goes with its
            // arrays. Pools that do not list the drive (of this controller or another, and
            // spanned pools, which list no drives of their own) are left as they are: rewriting
            // them changed nothing but made every removal commit, journal and announce every pool.
            List pools = allOf(tls, typeid(vxk::dtype::Pool));
            // Emptied pools are kept apart from the gathered changes, since they are deleted later
            // and a modification of them would be wasted.
            Gathered changes;
            std::vector<vxk::dtype::Pool*> emptied;
            if (pools) {
                for (fwk::dtype::RepositoryObject* object : *pools) {
                    auto* each = dynamic_cast<vxk::dtype::Pool*>(object);
                    if (each == nullptr || each->getAttribute(vxk::dtype::Pool::KEY_DRIVES) == nullptr)
                        continue;
                    fwk::dtype::CollectionAttribute* drives =
                        each->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
                    if (drives == nullptr)
                        continue;
                    // The drive list is replaced as a whole by one without the pulled drive. With
                    // drives A, B and C and B pulled, held becomes true and the new list is A, C.
                    // If held stays false the list is dropped and the pool is not written.
                    auto kept = std::make_unique<fwk::dtype::CollectionAttribute>();
                    bool held = false;
                    for (auto it = drives->iterator(); it.hasNext();) {
                        fwk::dtype::ValueAttribute* value = it.nextValue();
                        if (value == nullptr)
                            continue;
                        std::string const text = value->getStrValue(false);
                        if (text == descriptor)
                            held = true;
                        else
                            kept->addElement(new fwk::dtype::StringValue(text.c_str()));
                    }
                    if (!held)
                        continue;
                    // The pulled drive was the pool's last. The pool is not written with an empty
                    // list but set aside, because its arrays and volumes have to be dealt with
                    // before it goes.
                    if (kept->numElements() == 0) {
                        emptied.push_back(each);
                        continue;
                    }
                    std::unique_ptr<vxk::dtype::Pool> copyPool = delta<vxk::dtype::Pool>(each);
                    copyPool->addAttribute(vxk::dtype::Pool::KEY_DRIVES, kept.release());
                    changes.modify(copyPool.release());
                }
            }
            // The pools that keep some drives are settled first, so the deletions and volume
            // refreshes below already see them without the pulled drive.
            changes.deliver();
            // The volumes on the arrays of an emptied pool: the controller keeps an array whose
            // only drive was pulled (the drive is missing in it) and the volume on it, offline.
            std::vector<std::pair<vxk::dtype::VirtualDisk*, long long>> stranded;
            for (vxk::dtype::Pool* each : emptied) {
                fwk::dtype::CollectionAttribute* refs = each->getCollectionAttribute(vxk::dtype::Pool::KEY_ARRAY_REF);
                QVK_VERIFY(refs != nullptr, fl.name(), "getCollectionAttribute failed");
                // Copied as text first: the arrays are deleted further down and the pool after
                // them, and neither may be walked by then.
                std::vector<std::string> arrayOids;
                for (auto it = refs->iterator(); it.hasNext();)
                    if (fwk::dtype::ValueAttribute* value = it.nextValue())
                        arrayOids.push_back(value->getStrValue(false));
                if (List volumes = allOf(tls, typeid(vxk::dtype::VirtualDisk)))
                    for (fwk::dtype::RepositoryObject* object : *volumes) {
                        auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
                        fwk::dtype::CollectionAttribute* spans =
                            volume == nullptr ? nullptr : volume->getCollectionAttribute(vxk::dtype::VirtualDisk::KEY_SPAN);
                        if (spans == nullptr || spans->numElements() == 0)
                            continue;
                        // A volume is assigned to an array by its first span only. Volumes without
                        // spans, or whose first span names no array, are passed over.
                        fwk::dtype::TupleAttribute* first = spans->iterator().nextTuple();
                        if (first == nullptr || first->getValueAttribute(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID) == nullptr)
                            continue;
                        std::string const named = first->getStrValue(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID);
                        // The target id is stored together with the volume here, before any array
                        // or pool is deleted, so the later refresh does not have to derive it
                        // again.
                        if (std::find(arrayOids.begin(), arrayOids.end(), named) != arrayOids.end())
                            stranded.emplace_back(volume, intOr(volume, vxk::dtype::VirtualDisk::KEY_TARGET_ID, 0));
                    }
                for (std::string const& oidText : arrayOids) {
                    List arrays = byAttr(oidText, vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array));
                    // The pool's reference must lead to a stored array; a reference to nothing
                    // counts as a broken repository and is raised instead of skipped.
                    QVK_VERIFY(!empty(arrays) && arrays->front() != nullptr, fl.name(), "Array Object is NULL");
                    deleteRepositoryObject(arrays->front());
                }
                // The block further down reads the pool found at the start. When that pool is the
                // one deleted here, the pointer would be left dangling, so it is cleared and the
                // block is skipped.
                if (each == pool)
                    pool = nullptr;
                deleteRepositoryObject(each);
            }
            // Only deleted arrays leave gaps in the numbering, so the configuration is not read
            // from the card when no pool was emptied.
            if (!emptied.empty())
                renumberArrays(facade, ctrlId, tls, configArraysOf(facade, ctrlId), fl.name());
            // A volume the controller still has is read again: its arrays and pool are built
            // anew from the configuration, as a start-up discovery builds them, so that it stays
            // listed (offline) and follows the card when the drive comes back. One the controller
            // no longer reports is left to its deletion event.
            for (auto const& [volume, target] : stranded)
                refreshVirtualDiskData(ctrlId, controller, static_cast<unsigned char>(target),
                                       delta<vxk::dtype::VirtualDisk>(volume).release());
            // The volumes of the pool that held the drive are re-read (the drive's descriptor has
            // left every pool by now, so the pool is the one found before).
            if (pool != nullptr) {
                fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
                // A pool with remaining drives still carries its arrays, now degraded or offline,
                // so the volumes on them need a new look at the card.
                if (drives != nullptr && drives->numElements() > 0) {
                    fwk::dtype::CollectionAttribute* refs = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_ARRAY_REF);
                    QVK_VERIFY(refs != nullptr, fl.name(), "getCollectionAttribute failed");
                    List volumes = allOf(typeid(vxk::dtype::VirtualDisk));
                    std::vector<std::pair<vxk::dtype::VirtualDisk*, long long>> targets;
                    for (auto it = refs->iterator(); it.hasNext();) {
                        fwk::dtype::ValueAttribute* value = it.nextValue();
                        if (value == nullptr || !volumes)
                            continue;
                        for (fwk::dtype::RepositoryObject* object : *volumes) {
                            auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
                            QVK_VERIFY(volume != nullptr, fl.name(), "VD Object is NULL");
                            env::Trace::traceDebugFormat("%s: Got the CollectionAttribute", fl.name());
                            fwk::dtype::CollectionAttribute* spans =
                                volume->getCollectionAttribute(vxk::dtype::VirtualDisk::KEY_SPAN);
                            if (spans == nullptr || spans->numElements() == 0)
                                continue;
                            fwk::dtype::TupleAttribute* first = spans->iterator().nextTuple();
                            if (first == nullptr || first->getValueAttribute(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID) == nullptr ||
                                first->getStrValue(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID) != value->getStrValue(false))
                                continue;
                            // A volume is entered once for each array reference that equals its
                            // first span's array, and volumes elsewhere are left out.
                            targets.emplace_back(volume, intOr(volume, vxk::dtype::VirtualDisk::KEY_TARGET_ID, 0));
                        }
                    }
                    // Gathered first: a refresh may replace the array the next volume names.
                    for (auto const& target : targets) {
                        env::Trace::traceDebugFormat("%s: Targetid %d", fl.name(), static_cast<int>(target.second));
                        refreshVirtualDiskData(ctrlId, controller, static_cast<unsigned char>(target.second),
                                               delta<vxk::dtype::VirtualDisk>(target.first).release());
                    }
                }
            }
            // Comes after the pools and volumes have been updated, so no stored pool of this
            // controller still lists the drive when its object disappears.
            deleteRepositoryObject(drive);
            refreshJobsOfGoneDrive(tls, args.deviceId);
            return 0;
        }
        case DriveThen::STATE_CHANGE: {
            env::Trace::traceDebugFormat("%s -  QV_EVT_PD_STATE_CHANGE", fl.name());
            auto info = std::make_unique<_QV_PD_INFO>();
            // Read before anything is set on the copy, so a failed read ends the event with the
            // drive unchanged, event text included.
            if (facade->getPhysicalDeviceInfo(ctrlId, args.deviceId, *info) != 0) {
                env::Trace::traceErrorFormat("%s - getPhysicalDeviceInfo Fail", fl.name());
                return 1;
            }
            env::Trace::traceErrorFormat("%s - Updating PD object with DeviceID %d", fl.name(), args.deviceId);
            setInt(copy.get(), D_SEQ_NUM, info->seqNum);
            setInt(copy.get(), PhysicalDrive::KEY_REF, qvLe32(info.get(), 0));
            // The state stored is the one the card reports now. The state carried by the event is
            // used only further down, to choose what happens to the pool reference and the rebuild
            // job, so the two may differ when the event is handled late.
            setInt(copy.get(), PhysicalDrive::KEY_FW_STATE, info->fwState);
            setInt(copy.get(), D_COMMISSIONED_SPARE, (info->piBits >> 7) & 1);
            // One byte holds five flags, lowest bit first. A value of 0x07 gives capable, enabled
            // and secured as 1, and locked and foreign lock as 0.
            uint8_t const security = info->securityBits;
            setInt(copy.get(), D_FDE_CAPABLE, security & 1);
            setInt(copy.get(), D_FDE_ENABLED, (security >> 1) & 1);
            setInt(copy.get(), D_SECURED, (security >> 2) & 1);
            setInt(copy.get(), D_LOCKED, (security >> 3) & 1);
            setInt(copy.get(), D_FOREIGN_LOCK, (security >> 4) & 1);
            // The flag is bit 1 of the word: 2 or 3 gives 1, while 0 or 1 gives 0.
            setInt(copy.get(), D_IN_VD, (info->ddfState >> 1) & 1);
            // Stays empty unless the new state is one of the three tested below and a pool lists
            // the drive. It is written in either case, so a pool remembered from an earlier state
            // does not linger.
            std::string offlinePool;
            if (args.newState == 1 || args.newState == 16 || args.newState == 17) {
                vxk::dtype::Pool* pool =
                    vxk::dtype::Pool::getPoolForDrive(strOr(drive, PhysicalDrive::KEY_DRIVE_DESCRIPTOR), tls);
                if (pool != nullptr)
                    offlinePool = strOr(pool, vxk::dtype::Pool::KEY_POOL_OID);
            }
            setStr(copy.get(), D_OFFLINE_POOL, offlinePool);
            // In any state but these two, a rebuild still shown as active on the drive is ended.
            // If no rebuild job names the drive at all, the event finishes here with the fields
            // set so far.
            if (args.newState != 20 && args.newState != 24) {
                List jobs = byAttr(decimal(args.deviceId), JOB_KEY_AFFECTED, typeid(Rebuild));
                if (empty(jobs))
                    return ending();
                for (fwk::dtype::RepositoryObject* job : *jobs) {
                    QVK_VERIFY(dynamic_cast<Rebuild*>(job) != nullptr, fl.name(), "job Object is NULL");
                    long long const state = intOr(job, JOB_KEY_STATE, 0);
                    // The lookup goes by device id alone, which other controllers use too, so the
                    // owner is checked as well. Finished, killed and suspended jobs are left as
                    // they are.
                    if (job->getTopLevelSystem() == tls && (state == JOB_RUNNING || state == JOB_NEW)) {
                        auto update = std::make_unique<Rebuild>(job->getOID(), tls);
                        recordJobState(update.get(), JOB_KILLED, PERCENT_KEPT);
                        facade->createOrModifyRepositoryObject(update.release(), true);
                        // One job is enough: the loop stops at the first active rebuild of this
                        // controller.
                        break;
                    }
                }
            }
            // The controller's foreign drives (the flag is one bit) are re-read; found through the
            // attribute index rather than by reading every drive's flag.
            List drives = system == nullptr ? List() : byAttr(tls, 1, PhysicalDrive::KEY_IS_FOREIGN, typeid(PhysicalDrive));
            if (drives)
                for (fwk::dtype::RepositoryObject* object : *drives) {
                    QVK_VERIFY(object != nullptr, fl.name(), "drive Object is NULL");
                    // The flag is read again from the object itself, since the loop changes drives
                    // as it goes and the list was made before that.
                    if (intOr(object, PhysicalDrive::KEY_IS_FOREIGN, 0) != 0)
                        system->getPdInfoAndUpdateObject(object, nullptr);
                }
            _VK_LD_OF_PD_T lds;
            std::memset(&lds, 0, sizeof lds);
            // The count is tested too, because the first target of a zeroed list is 0, which would
            // look like a real volume.
            if (facade->getLDofPD(ctrlId, args.deviceId, lds) == 0 && lds.count > 0) {
                uint8_t const target = lds.targetIds[0];
                List found = byAttr(target, vxk::dtype::VirtualDisk::KEY_TARGET_ID, typeid(vxk::dtype::VirtualDisk));
                env::Trace::traceDebugFormat("%s - ld found %d", fl.name(), target);
                bool matched = false;
                if (found)
                    for (fwk::dtype::RepositoryObject* object : *found) {
                        auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
                        QVK_VERIFY(volume != nullptr, fl.name(), "repLd Object is NULL");
                        if (volume->getTopLevelSystem() != tls)
                            continue;
                        env::Trace::traceDebugFormat("%s - Updating VD Object", fl.name());
                        refreshVirtualDiskData(ctrlId, controller, target,
                                               delta<vxk::dtype::VirtualDisk>(volume).release());
                        // The first volume of this controller ends the search. If volumes with the
                        // target exist but belong to other controllers, that is just logged and
                        // the drive's own changes are still delivered.
                        matched = true;
                        break;
                    }
                if (!empty(found) && !matched)
                    env::Trace::traceErrorFormat("%s - TopLevelSystem for LD and CTRL are different", fl.name());
            }
            return ending();
        }
        case DriveThen::SPARE_CHANGE:
            // The event tells that the drive's spare state changed at some time; it may be handled
            // after a later command changed it again (an unassign right after the assign), so the
            // drive and its Spare object take what the card says now, whatever the event's code.
            return static_cast<int>(refreshSpareData(ctrlId, controller, drive, args.deviceId));
        case DriveThen::BAD_BLOCK_TABLE: {
            // Once the table is recorded as full, further events add nothing but their text, and
            // the card is not asked again.
            if (intOr(drive, D_BAD_BLOCK_FULL, 0) != 0)
                return ending();
            auto info = std::make_unique<_QV_PD_INFO>();
            if (facade->getPhysicalDeviceInfo(ctrlId, v.a16(0), *info) != 0)
                return ending();
            // On this path the flag is delivered alone; the event text is recorded only on the two
            // early ways out above.
            setInt(copy.get(), D_BAD_BLOCK_FULL, info->badBlockTableFull);
            modifyRepositoryObject(copy.release());
            return 0;
        }
        case DriveThen::COPYBACK_START: {
            // A copyback job is named by the first drive of the pair (its destination), so the
            // start, abort, resume and done events all find the same job.
            int const first = v.a16(0);
            // The pair's first drive, at offset 0, is the key the job is recorded under, while the
            // word at offset 4 becomes the new job's first argument. Swapping them would file the
            // job under the other drive, where the abort, resume and done events would not find
            // it.
            recordJobForReport<Copyback>(facade, ctrlId, first, "", v.timeStamp(), [&] {
                return newJob<Copyback>(v.a16(4), static_cast<unsigned short>(first), tls);
            });
            return ending();
        }
        case DriveThen::COPYBACK_DONE: {
            env::Trace::traceDebugFormat(" copy back done");
            // The job is found through the first drive, whereas the spares, the state and the
            // first volume refresh below concern the event's own drive.
            updateActiveJob<Copyback>(facade, ctrlId, args.firstDeviceId, "", JOB_COMPLETED, PERCENT_DONE);
            removeSpares("spareObj Object is NULL");
            setState();
            if (refreshVolumeOf(args.deviceId, "repLd is empty") == NO_VOLUME)
                return 1;
            _VK_LD_OF_PD_T lds;
            std::memset(&lds, 0, sizeof lds);
            // Second half of the work: the volumes on the first drive of the pair. A failed read
            // is accepted with 0, as the job, the spares and the state have already been recorded.
            if (facade->getLDofPD(ctrlId, args.firstDeviceId, lds) != 0)
                return 0;
            // The count comes from the card, so it is limited to the size of the array before it
            // is used as a loop bound. The sizeof equals the number of entries because each id is
            // a single byte.
            uint32_t const count = lds.count < sizeof lds.targetIds ? lds.count : sizeof lds.targetIds;
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t const target = lds.targetIds[i];
                List found = byAttr(target, vxk::dtype::VirtualDisk::KEY_TARGET_ID, typeid(vxk::dtype::VirtualDisk));
                // A target the repository does not know ends the event with 1; volumes refreshed
                // in earlier rounds stay refreshed.
                if (empty(found))
                    return 1;
                env::Trace::traceDebugFormat("%s - ld found %d", fl.name(), target);
                for (fwk::dtype::RepositoryObject* object : *found) {
                    auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
                    QVK_VERIFY(volume != nullptr, fl.name(), "repLd is empty");
                    if (volume->getTopLevelSystem() == tls)
                        refreshVirtualDiskData(ctrlId, controller, target,
                                               delta<vxk::dtype::VirtualDisk>(volume).release());
                }
            }
            return 0;
        }
        case DriveThen::COPYBACK_STOPPED: {
            // With this new state the jobs are left alone and only the event text is recorded.
            // Otherwise the first running or new copyback of this controller, filed under the
            // pair's first drive, is killed.
            if (args.newState != 24) {
                List jobs = byAttr(decimal(v.a16(0)), JOB_KEY_AFFECTED, typeid(Copyback));
                if (jobs)
                    for (fwk::dtype::RepositoryObject* job : *jobs) {
                        QVK_VERIFY(dynamic_cast<Copyback*>(job) != nullptr, fl.name(), "job Object is NULL");
                        long long const state = intOr(job, JOB_KEY_STATE, 0);
                        if (job->getTopLevelSystem() == tls && (state == JOB_RUNNING || state == JOB_NEW)) {
                            auto update = std::make_unique<Copyback>(job->getOID(), tls);
                            recordJobState(update.get(), JOB_KILLED, PERCENT_KEPT);
                            facade->createOrModifyRepositoryObject(update.release(), true);
                            break;
                        }
                    }
            }
            return ending();
        }
        case DriveThen::READ_FIRMWARE_VERSION: {
            env::Trace::traceDebugFormat("%s -  QV_EVT_PD_FW_DOWNLOAD_COMPLETE ", fl.name());
            auto info = std::make_unique<_QV_PD_INFO>();
            if (facade->getPhysicalDeviceInfo(ctrlId, args.deviceId, *info) != 0)
                return 1;
            // Bytes 32 to 35 of standard SCSI inquiry data hold the product revision, four
            // characters padded with blanks and without a terminator. The length is therefore
            // bounded to 4 and the padding trimmed: the bytes "A10 " are stored as "A10".
            char const* revision = reinterpret_cast<char const*>(info->inquiryData) + 32;
            std::string text(revision, strnlen(revision, 4));
            env::System::rTrim(text);
            setStr(copy.get(), D_PRODUCT_VERSION, text);
            return ending();
        }
        case DriveThen::READ_SECURITY:
        case DriveThen::READ_SECURITY_AND_LOCKS: {
            auto info = std::make_unique<_QV_PD_INFO>();
            if (facade->getPhysicalDeviceInfo(ctrlId, v.a16(0), *info) != 0)
                return ending();
            uint8_t const security = info->securityBits;
            // The secured flag is bit 2. A byte of 0x1C has bits 2, 3 and 4 set, so a
            // reprovisioning event stores secured, locked and foreign lock as 1, while a secured
            // or unsecured event stores just the first and leaves the lock fields alone.
            setInt(copy.get(), D_SECURED, (security >> 2) & 1);
            if (action->then == DriveThen::READ_SECURITY_AND_LOCKS) {
                setInt(copy.get(), D_FOREIGN_LOCK, (security >> 4) & 1);
                setInt(copy.get(), D_LOCKED, (security >> 3) & 1);
            }
            // The flags are delivered without the event text; that is recorded only when the
            // drive's data could not be read.
            modifyRepositoryObject(copy.release());
            return 0;
        }
        case DriveThen::READ_POWER_STATE: {
            env::Trace::traceDebugFormat("%s -  QV_EVT_PD_POWER_STATE_CHANGE ", fl.name());
            auto info = std::make_unique<_QV_PD_INFO>();
            // A failed read ends the event with 1 and records nothing, not even the event text,
            // unlike the emergency spare case below.
            if (facade->getPhysicalDeviceInfo(ctrlId, args.deviceId, *info) != 0)
                return 1;
            setInt(copy.get(), D_POWER_STATE, info->powerState);
            return ending();
        }
        case DriveThen::READ_EMERGENCY_SPARE: {
            auto info = std::make_unique<_QV_PD_INFO>();
            // The mark is changed only on a successful read, and the event text is recorded
            // regardless.
            if (facade->getPhysicalDeviceInfo(ctrlId, args.deviceId, *info) == 0)
                setInt(copy.get(), D_EMERGENCY_SPARE, info->capabilityBits & 1);
            return ending();
        }
    }
    // Each case above returns, so this is reached only by a value that has no case; it is then
    // treated like a code without a row.
    return ending();
}

// ---- drive, slot and spare objects ----

unsigned AENHandler::createPhysicalDiskData(uint32_t ctrlId, Controller* controller, uint16_t deviceId) {
    // Safe to call for a drive that is already known. Returns 0 when the object exists, was handed
    // to the builder or is not wanted, and the card's status when the drive's data could not be
    // read.
    env::FunctionLogger fl("AENHandler::createPhysicalDiskData");
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    // Device ids repeat between controllers, so all drives with the id are looked at and only one
    // under the same system counts as already present.
    List found = byAttr(deviceId, PhysicalDrive::KEY_DEVICE_ID, typeid(PhysicalDrive));
    if (found)
        for (fwk::dtype::RepositoryObject* object : *found) {
            QVK_VERIFY(dynamic_cast<fwk::dtype::Component*>(object) != nullptr, fl.name(), "pdComp object is null");
            if (object->getTopLevelSystem() == tls) {
                env::Trace::traceInfoFormat("Virtualdisk %d already exists in repository.", deviceId);
                return 0;
            }
        }
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (facade == nullptr)
        return VK_ERR_INVALID_CTRL;
    auto info = std::make_unique<_QV_PD_INFO>();
    uint32_t const status = facade->getPhysicalDeviceInfo(ctrlId, deviceId, *info);
    if (status != 0)
        return status;
    // Device type 0 is a direct-access disk in SCSI terms. Other devices, such as an enclosure
    // processor, get no drive object, and that is not an error.
    if (info->scsiDevType != 0)
        return 0;
    // The drive is built by the discovery's own builder, so that name, descriptor, rotational
    // speed and OID are those a start-up discovery gives the same drive.
    facade->updateRepositoryPhysicalDevice(ctrlId, *info, tls);
    return 0;
}

void AENHandler::updateDriveSlotData(uint32_t ctrlId, Controller* controller, uint16_t, uint32_t enclIndex) {
    // Rebuilds the lists as a whole from the card, which is why insertion and removal share it and
    // the device id parameter goes unused. Does nothing when neither an enclosure nor a backplane
    // of this controller has the index.
    env::FunctionLogger fl("AENHandler::updateDriveSlotData");
    using vxk::dtype::Backplane;
    using vxk::dtype::Enclosure;
    // The enclosure or backplane of this controller that the event names: another controller's of
    // the same device id holds other drives. Only its identity is kept across the list read.
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    // Hands out a copy of the OID rather than a pointer, so the result stays valid after the list
    // is gone. An empty optional means that nothing matched.
    auto named = [&](std::type_info const& type, int key, char const* message) {
        if (List all = allOf(tls, type))
            for (fwk::dtype::RepositoryObject* object : *all) {
                QVK_VERIFY(object != nullptr, fl.name(), message);
                if (intOr(object, key, -1) == enclIndex)
                    return std::optional<fwk::dtype::OID>(object->getOID());
            }
        return std::optional<fwk::dtype::OID>();
    };
    std::optional<fwk::dtype::OID> const enclosure =
        named(typeid(Enclosure), Enclosure::KEY_DEVICE_ID, "Enclosure Object is NULL");
    std::optional<fwk::dtype::OID> const backplane =
        named(typeid(Backplane), Backplane::KEY_DEVICE_ID, "Backplane Object is NULL");
    env::Trace::traceDebugFormat("%s - getting enclosure list", fl.name());
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (facade == nullptr || (!enclosure && !backplane))
        return;
    // The slot lists are those a start reads from the entry, whatever its drive count says (an
    // enclosure whose last drive was pulled has no slot left), and reach the stored object as a
    // modification: request threads read it meanwhile.
    auto apply = [&](unsigned pdCount, auto const& entry) {
        env::Trace::traceDebugFormat("%s - PD Count - %u ", fl.name(), pdCount);
        // If both an enclosure and a backplane carry the id, the enclosure takes the update and
        // the backplane is left as it is. The call that follows relies on at least one of them
        // being present, which the early return above ensures.
        if (enclosure) {
            auto update = std::make_unique<Enclosure>(*enclosure, tls);
            vxk::dtype::addSlotLists(*update, Enclosure::KEY_DEVICE_IDS, Enclosure::KEY_SLOT_NUMBERS, entry);
            modifyRepositoryObject(update.release());
        } else {
            auto update = std::make_unique<Backplane>(*backplane, tls);
            vxk::dtype::addSlotLists(*update, Backplane::KEY_DEVICE_IDS, Backplane::KEY_SLOT_NUMBERS, entry);
            modifyRepositoryObject(update.release());
        }
    };
    // The two list formats need different calls and different walkers, but both end in apply, so
    // the stored lists are built the same way.
    if (intOr(controller, C_EXT_ENCL, 0) != 0) {
        _QV_ENCL_LIST_EXT* raw = nullptr;
        facade->getEnclosureListExt(ctrlId, raw);
        // Takes over the buffer the facade allocated, before the check, and frees it with
        // std::free to match a malloc-style allocation; delete would be wrong here.
        std::unique_ptr<_QV_ENCL_LIST_EXT, void (*)(void*)> list(raw, std::free);
        // The call's result is not looked at, so a null buffer is what reveals a failure. It has
        // to be caught here because listSize is read through the pointer next.
        QVK_VERIFY(list != nullptr, fl.name(), "memory allocation for enclList is failed");
        // The slot map of an extended entry lies inside that entry: positions past its end are
        // not read.
        qvWalkEnclListExt(reinterpret_cast<uint8_t const*>(list.get()), list->listSize,
                          [&](uint32_t, uint8_t const* entry, uint32_t size) {
                              vxk::dtype::EnclInfoExtCopy copy;
                              // An entry that cannot be copied within its stated size is skipped,
                              // and the short-circuit keeps its device id from being read.
                              if (!copy.assign(entry, size) || copy.info().enclDeviceId != enclIndex)
                                  return;
                              apply(copy.info().pdCount, copy);
                          });
        return;
    }
    auto list = std::make_unique<_QV_ENCL_LIST>();
    // Zeroed because the result of the call is not tested: the walker then sees zeros rather than
    // leftover memory if nothing was filled in.
    std::memset(list.get(), 0, sizeof *list);
    facade->getEnclosureList(ctrlId, *list);
    qvWalkEnclList(*list, [&](uint32_t, _QV_ENCL_INFO const& entry) {
        if (entry.enclDeviceId == enclIndex)
            apply(entry.pdCount, entry);
    });
}

unsigned AENHandler::refreshSpareData(uint32_t ctrlId, Controller* controller, PhysicalDrive* drive,
                                      uint16_t deviceId) {
    // Brings the drive and its Spare objects in line with the card in one pass. Both card reads
    // come first and the repository is changed only after both have succeeded, so a failure leaves
    // drive and spares as they were and still matching each other. Returns 0 or the status of the
    // read that failed.
    env::FunctionLogger fl("AENHandler::refreshSpareData");
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (facade == nullptr)
        return VK_ERR_INVALID_CTRL;
    auto info = std::make_unique<_QV_PD_INFO>();
    uint32_t const status = facade->getPhysicalDeviceInfo(ctrlId, deviceId, *info);
    if (status != 0) {
        // The drive is gone from the card: the event of its removal brings the repository in step.
        env::Trace::traceErrorFormat("%s - drive %u of controller %u not read: the spare event is dropped",
                                     fl.name(), static_cast<unsigned>(deviceId), ctrlId);
        return status;
    }
    _QV_CONFIG_DATA* raw = nullptr;
    uint32_t const read = facade->getConfigurationData(ctrlId, raw, true, 0);
    // Takes ownership before the result is tested, so a buffer returned along with an error status
    // is released too. The array form makes the release a delete[] on bytes.
    std::unique_ptr<uint8_t[]> owned(reinterpret_cast<uint8_t*>(raw));
    if (read != 0 || raw == nullptr) {
        env::Trace::traceErrorFormat("%s - configuration of controller %u not read: the spare event is dropped",
                                     fl.name(), ctrlId);
        // A call that reports success but gives no data must not look like success to the caller,
        // so status 0 is replaced by an error code here.
        return read != 0 ? read : VK_ERR_INVALID_CMD;
    }
    std::unique_ptr<_QV_SPARE> record;
    // The view is given the size of the configuration along with the pointer, which lets it answer
    // null for a record that does not fit.
    dtype::ctrl::ConfigView const view(raw, configurationBytes(*raw));
    // Ends at the first record for the drive, at the end of the list, or at a record the view
    // cannot give. No match leaves record null, which below means that the drive is not a spare.
    for (uint32_t k = 0; k < view.spareCount() && view.spare(k) != nullptr && record == nullptr; ++k) {
        // The record is copied out of the configuration buffer and so does not depend on it any
        // longer.
        if (view.spare(k)->deviceId == deviceId)
            record = std::make_unique<_QV_SPARE>(*view.spare(k));
    }
    // The drive as the card reports it; its spare marks follow the card's spare list, which the
    // Spare objects (and so every spare the CIM side lists) are made from: a drive never shows as
    // a spare that no Spare object names, nor the other way round.
    std::unique_ptr<PhysicalDrive> fresh(
        new PhysicalDrive(drive->getOID(), tls, *info, strOr(drive, PhysicalDrive::KEY_DRIVE_DESCRIPTOR)));
    setInt(fresh.get(), D_SPARE, record != nullptr ? 1 : 0);
    // Bit 0 of the spare type marks a dedicated spare. Type 0 gives spare 1 and global 1, type 1
    // gives spare 1 and global 0, and a drive without a record gets 0 for both, overriding what
    // its own data set.
    setInt(fresh.get(), D_GLOBAL_SPARE, record != nullptr && (record->spareType & 1) == 0 ? 1 : 0);
    // Gathered before any change is delivered, so the deletions and the update below work from one
    // fixed list.
    std::vector<fwk::dtype::RepositoryObject*> held = sparesOfDrive(tls, deviceId, fl.name(), "spr Object is NULL");
    if (record == nullptr) {
        // The card lists no spare for the drive, so all its Spare objects go, duplicates included.
        for (fwk::dtype::RepositoryObject* spare : held)
            deleteRepositoryObject(spare);
        modifyRepositoryObject(fresh.release());
        return 0;
    }
    modifyRepositoryObject(fresh.release());
    // The drive has become a spare since the repository last saw it. The object is created by the
    // facade from the card's record, and there is nothing to merge with.
    if (held.empty()) {
        facade->updateRepositorySpare(ctrlId, record.get(), tls);
        return 0;
    }
    // The Spare object the drive has takes the card's record; a second one (made under another
    // OID) goes.
    auto update = std::make_unique<vxk::dtype::Spare>(held.front()->getOID(), tls, record.get());
    modifyRepositoryObject(update.release());
    // Starts at 1 because the first object was just updated; with a single Spare object the loop
    // does nothing.
    for (size_t i = 1; i < held.size(); ++i)
        deleteRepositoryObject(held[i]);
    return 0;
}

}  // namespace vxk::adap
