// The simulator library's exported entry points and control interface, and the execution of
// one firmware request: frame kind, fault injection, then the registered handler.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "cardlib/records/VkStatus.h"
#include "cardlib/records/DriveRecords.h"
#include "standins/drovlib/DrovLib.h"
#include "standins/drovlib/SimCmdState.h"
#include "standins/drovlib/SimEvents.h"
#include "standins/drovlib/SimRegistry.h"
#include "env/NoDestroy.h"

using namespace drovsim;

namespace {

constexpr uint32_t STATUS_INVALID_CTRL = 0x800A;    // the driver knows no such controller
constexpr uint32_t STATUS_NOT_ANSWERING = 0x8017;   // the driver's request failed
constexpr uint8_t SMP_FRAME_RESPONSE = 0x41;
constexpr uint8_t SMP_RESULT_UNKNOWN_FUNCTION = 0x01;

// The request's data area, and the spans its frame's entries name inside it.
struct Area {
    // Points into the caller's own request, so handlers that use a resolved span read and write
    // the caller's memory directly; nothing here is owned.
    uint8_t* base;
    uint32_t size;
    // The entry's span, or false when it does not lie inside the data area.
    bool resolve(const _QFI_SGE& sge, Span& out) const {
        // The entry carries the address in two 32-bit halves: high 1 and low 0x2000 give
        // 0x100002000.
        const uint64_t address = (uint64_t(sge.addressHigh) << 32) | sge.addressLow;
        const uint64_t start = reinterpret_cast<uintptr_t>(base);
        // An empty entry is accepted whatever address it holds, so a command without data need not
        // name a valid one.
        if (sge.length == 0) {
            out = Span{};
            return true;
        }
        // Each subtraction runs only after the test before it has ruled out a wrap, and address
        // plus length is never formed, so a huge value cannot overflow past the check. In an area
        // of 100 bytes, an entry starting at offset 60 may be 40 bytes long; 41 is refused.
        if (address < start || address - start > size || sge.length > size - (address - start)) return false;
        out = Span{base + (address - start), sge.length};
        return true;
    }
};

uint8_t direction(const _QFI_FRAME_HEADER& hdr) { return static_cast<uint8_t>((hdr.flags >> QFI_FRAME_DIR_SHIFT) & 0x03); }

// Checks the frame against the data area first and looks the opcode up second, so a bad entry
// answers invalid parameter even when the opcode is unknown too. The handler's status is returned
// unchanged.
uint8_t runDcmd(Controller& c, uint32_t ctrlId, _QFI_IOCTL* request, const Area& area) {
    auto* frame = reinterpret_cast<_QFI_DCMD_FRAME*>(request->frame);
    Span span;
    if (frame->hdr.sgeCount > 1 || (frame->hdr.sgeCount == 1 && !area.resolve(frame->sge, span)))
        return FW_INVALID_PARAMETER;
    // The frame may ask for less than its entry spans but not for more. An entry of 512 bytes with
    // a transfer length of 64 leaves the handler a span of 64.
    if (frame->hdr.dataTransferlength > span.size) return FW_INVALID_PARAMETER;
    span.size = frame->hdr.dataTransferlength;
    DcmdHandler handler = findDcmd(frame->opcode);
    if (handler == nullptr) return FW_INVALID_OPCODE;
    DcmdContext ctx{c, ctrlId, frame->opcode, request->header.commandWord2, frame->mbox, direction(frame->hdr), span,
                    span.size};
    const uint8_t status = handler(ctx);
    // Only a transfer from the device rewrites the length, whatever status the handler gave;
    // otherwise the caller's value stays. The minimum keeps a handler that counts more than it had
    // room for from reporting it: 96 returned into a span of 64 reports 64.
    if (ctx.direction & VK_DIR_FROM_DEVICE) frame->hdr.dataTransferlength = std::min(ctx.returned, span.size);
    return status;
}

// Runs a CDB against a logical drive or a physical device. The outcome has two levels: the SCSI
// status goes into the frame, while the returned firmware status only tells whether that SCSI
// status was zero.
uint8_t runScsi(Controller& c, uint32_t ctrlId, _QFI_IOCTL* request, const Area& area) {
    auto* frame = reinterpret_cast<_QFI_SCSI_FRAME*>(request->frame);
    Span span;
    if (frame->hdr.sgeCount > 1 || (frame->hdr.sgeCount == 1 && !area.resolve(frame->sge, span)))
        return FW_INVALID_PARAMETER;
    // A zero length is refused because the handler is chosen by the first CDB byte; the upper
    // bound is the array inside the frame.
    if (frame->hdr.cdbLength == 0 || frame->hdr.cdbLength > sizeof(frame->cdb)) return FW_INVALID_PARAMETER;
    // The frame's command decides what the target id means: a device id of a drive or enclosure
    // for physical I/O, a logical drive's target id otherwise. The same number can therefore exist
    // for one and not for the other.
    const bool physical = frame->hdr.cmd == QFI_CMD_PD_SCSI_IO;
    const uint8_t target = frame->hdr.targetId;
    bool exists = false;
    if (physical) {
        exists = findDrive(c, target) != nullptr;
        for (const Enclosure& e : c.enclosures) exists = exists || e.deviceId == target;  // SES device
    } else {
        for (const LogicalDrive& ld : c.lds) exists = exists || ld.targetId == target;
    }
    // Tested before the handler is looked up, so an unsupported CDB sent to an absent target
    // answers not found and not a check condition.
    if (!exists) return FW_DEVICE_NOT_FOUND;
    // Sense goes to the request's own sense area, the only place the frame may name.
    uint8_t scratch[QFI_SENSE_SIZE] = {};
    // The address in the frame is compared, never followed. With any other value the handler still
    // has a place to write its sense, but that copy is gone when this function returns.
    uint8_t* sense = frame->senseBufferAddress == reinterpret_cast<uintptr_t>(request->sense) ? request->sense : scratch;
    ScsiContext ctx{c, ctrlId, physical, target, frame->hdr.lun, frame->cdb, frame->hdr.cdbLength,
                    direction(frame->hdr), span, span.size, sense};
    ScsiHandler handler = findScsi(frame->cdb[0]);
    // A CDB without a handler ends as a device would end it, with the SCSI sense for an illegal
    // request, invalid operation code.
    const uint8_t scsiStatus = handler != nullptr ? handler(ctx) : ctx.checkCondition(0x05, 0x20, 0x00);
    frame->hdr.scsiStatus = scsiStatus;
    if (ctx.direction & VK_DIR_FROM_DEVICE) frame->hdr.dataTransferlength = std::min(ctx.returned, span.size);
    return scsiStatus == 0 ? FW_OK : FW_SCSI_DONE_WITH_ERROR;
}

uint8_t runSmp(Controller& c, uint32_t ctrlId, _QFI_IOCTL* request, const Area& area) {
    auto* frame = reinterpret_cast<_QFI_SMP_FRAME*>(request->frame);
    Span response, smpRequest;
    // Exactly two entries, in a fixed order: the response first, the request second. The request
    // needs two bytes because its function code is read from byte 1.
    if (frame->hdr.sgeCount != 2 || !area.resolve(frame->sge[0], response) ||
        !area.resolve(frame->sge[1], smpRequest) || smpRequest.size < 2) {
        return FW_INVALID_PARAMETER;
    }
    bool known = false;
    for (const Enclosure& e : c.enclosures) known = known || e.sasAddress == frame->sasAddress;
    if (!known) return FW_DEVICE_NOT_FOUND;
    SmpContext ctx{c, ctrlId, frame->sasAddress, smpRequest, response, 0};
    const uint8_t function = smpRequest.data[1];
    uint8_t status = FW_OK;
    if (SmpHandler handler = findSmp(function)) {
        status = handler(ctx);
    } else {
        // An unknown function is still a completed command: the firmware status stays FW_OK and
        // the refusal travels in the third byte of the reply. A response area of 3 bytes receives
        // the first three bytes and reports 3.
        const uint8_t reply[4] = {SMP_FRAME_RESPONSE, function, SMP_RESULT_UNKNOWN_FUNCTION, 0};
        ctx.returned = std::min<uint32_t>(sizeof(reply), response.size);
        std::memcpy(response.data, reply, ctx.returned);
    }
    frame->hdr.dataTransferlength = std::min(ctx.returned, response.size);
    return status;
}

// Passes an ATA command through to a SATA drive. Entry 0 takes the response and entry 1 the data,
// and the length reported back counts the data alone.
uint8_t runStp(Controller& c, uint32_t ctrlId, _QFI_IOCTL* request, const Area& area) {
    auto* frame = reinterpret_cast<_QFI_STP_FRAME*>(request->frame);
    Span response, data;
    if (frame->hdr.sgeCount != 2 || !area.resolve(frame->sge[0], response) || !area.resolve(frame->sge[1], data))
        return FW_INVALID_PARAMETER;
    const Drive* d = findDrive(c, frame->hdr.targetId);
    // A drive that exists but is not SATA answers the same as one that does not exist.
    if (d == nullptr || !d->sata) return FW_DEVICE_NOT_FOUND;
    StpContext ctx{c, ctrlId, frame->hdr.targetId, frame->fis, direction(frame->hdr), response, data, 0};
    // Byte 2 of a host-to-device register FIS is the ATA command, which selects the handler.
    StpHandler handler = findStp(frame->fis[2]);
    if (handler == nullptr) {
        frame->hdr.scsiStatus = 0x02;  // the device aborted the command
        frame->hdr.dataTransferlength = 0;
        return FW_SCSI_DONE_WITH_ERROR;
    }
    const uint8_t status = handler(ctx);
    frame->hdr.dataTransferlength = std::min(ctx.returned, data.size);
    return status;
}

// The caller holds the model's mutex.
void setError(const std::string& text) { Model::instance().lastError = text; }

// Keeps what the request carries before anything runs, so a test sees what the firmware received
// even when an injected fault answers it.
void record(Controller& c, uint32_t key, _QFI_IOCTL* request, uint32_t requestSize) {
    constexpr size_t RECORDED = 512;
    RecordedRequest& r = c.lastRequests[key];
    // Emptied first, so a frame kind that fills neither the mailbox nor the CDB shows none, and
    // nothing of the previous request under this key remains.
    r = RecordedRequest{};
    const auto* hdr = reinterpret_cast<const _QFI_FRAME_HEADER*>(request->frame);
    r.direction = direction(*hdr);
    r.length = hdr->dataTransferlength;
    r.target = hdr->targetId;
    if (hdr->cmd == QFI_CMD_DCMD) {
        std::memcpy(r.mbox, reinterpret_cast<const _QFI_DCMD_FRAME*>(request->frame)->mbox, sizeof r.mbox);
    } else if (hdr->cmd == QFI_CMD_LD_SCSI_IO || hdr->cmd == QFI_CMD_PD_SCSI_IO) {
        const auto* frame = reinterpret_cast<const _QFI_SCSI_FRAME*>(request->frame);
        std::memcpy(r.cdb, frame->cdb, sizeof r.cdb);
        r.cdbLength = hdr->cdbLength;
    }
    const size_t area = requestSize - QFI_DATA_OFFSET;
    // The frame's length has not been checked yet, so it is bounded by what the caller really
    // passed. A frame that asks for 4096 bytes with 100 bytes behind the header records 100 bytes,
    // while r.length still says 4096.
    const size_t n = std::min<size_t>({area, r.length, RECORDED});
    r.data.assign(qfiData(request), qfiData(request) + n);
}

// Drives pulled by DrovSimPullDrive (guarded by the model's mutex).
std::map<std::pair<uint32_t, uint16_t>, Drive>& pulledDrives() { return Model::instance().pulledDrives; }
// The request hold of DrovSimHoldRequest: kept apart from the model, whose lock must stay free
// while a request waits (the test changes the card meanwhile).
struct RequestHold {
    // waitIfHeld and releaseHold run before their callers take the model's mutex, so the two locks
    // are never held together.
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;    // guarded by mutex
    bool waiting = false;  // the armed request has arrived and waits
    // These two name the request to hold and count only while armed; the key is formed as in
    // SimSendIoctl.
    uint32_t ctrlId = 0;
    uint32_t key = 0;
};

RequestHold& requestHold() {
    static env::NoDestroy<RequestHold> hold;  // never destroyed, as the model
    return *hold;
}

// Waits while the request is the held one (DrovSimHoldRequest).
void waitIfHeld(uint32_t ctrlId, uint32_t key) {
    RequestHold& hold = requestHold();
    std::unique_lock<std::mutex> lock(hold.mutex);
    // Testing waiting as well lets a second matching request pass while the first is held, so one
    // request waits at a time.
    if (!hold.armed || hold.waiting || hold.ctrlId != ctrlId || hold.key != key) return;
    hold.waiting = true;
    // Wakes DrovSimWaitHeld, which shares this condition variable with the wait below; each waiter
    // tests its own predicate.
    hold.changed.notify_all();
    // The wait gives up the hold's mutex, so releaseHold can get in to disarm it.
    hold.changed.wait(lock, [&]() { return !hold.armed; });
    hold.waiting = false;
}

// The test's command hook (DrovSimSetCommandHook); null: none.
std::atomic<DrovCommandHook> g_commandHook{nullptr};
// False while the card is out of the machine (DrovSimSetCardPresent).
std::atomic<bool> g_cardPresent{true};

void releaseHold() {
    RequestHold& hold = requestHold();
    std::lock_guard<std::mutex> lock(hold.mutex);
    hold.armed = false;
    hold.changed.notify_all();
}
}  // namespace

extern "C" {

// Arms the hold and returns at once. The order of use is to arm, send the request from another
// thread, call DrovSimWaitHeld, change the card, then release; after a release the hold must be
// armed again to catch another request.
void DrovSimHoldRequest(uint32_t ctrlId, uint32_t key) {
    RequestHold& hold = requestHold();
    std::lock_guard<std::mutex> lock(hold.mutex);
    hold.armed = true;
    hold.ctrlId = ctrlId;
    hold.key = key;
    hold.changed.notify_all();
}

int DrovSimWaitHeld(int32_t timeoutMs) {
    RequestHold& hold = requestHold();
    std::unique_lock<std::mutex> lock(hold.mutex);
    // A negative timeout counts as zero, which just tests the present state. Both flags are
    // needed: after a release, waiting stays true until the held thread has woken, and that
    // request no longer counts as held.
    bool const held = hold.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                            [&]() { return hold.armed && hold.waiting; });
    return held ? 0 : -1;
}

void DrovSimReleaseRequest(void) { releaseHold(); }

// Null removes the hook. A request that loaded the old hook before this store may still be calling
// it after this returns.
void DrovSimSetCommandHook(DrovCommandHook hook) { g_commandHook.store(hook); }

// Applies to later requests and to one being held, as SimSendIoctl tests the flag after its wait.
// A request already past that test runs on.
void DrovSimSetCardPresent(int present) { g_cardPresent.store(present != 0); }

uint32_t SimInitLib(_VK_CTRL_LIST_T* list) {
    if (list == nullptr) return 0x800B;
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    // With the card out the list is empty and the call still succeeds. Controller ids are simply
    // the indexes 0 to n - 1.
    const size_t n = g_cardPresent.load() ? std::min<size_t>(model.controllers().size(), 64) : 0;
    list->count = static_cast<uint16_t>(n);
    // All 64 slots are written, so no id from an earlier call stays behind the count.
    for (size_t i = 0; i < 64; ++i) list->ctrlIds[i] = i < n ? static_cast<uint32_t>(i) : 0;
    return 0;
}

uint32_t SimSendIoctl(uint32_t ctrlId, _QFI_IOCTL* request, uint32_t requestSize) {
    // The size must reach the data area: this makes the frame readable and keeps the later
    // subtraction of QFI_DATA_OFFSET from wrapping. A request refused here is neither counted nor
    // recorded.
    if (request == nullptr || requestSize < QFI_DATA_OFFSET) return STATUS_NOT_ANSWERING;
    auto* hdr = reinterpret_cast<_QFI_FRAME_HEADER*>(request->frame);
    // A DCMD is known by its opcode, any other frame by its command. This one key serves the hook,
    // the hold, the counters, the recorded requests and the injected faults, so tests must form it
    // the same way.
    const uint32_t key = hdr->cmd == QFI_CMD_DCMD ? reinterpret_cast<_QFI_DCMD_FRAME*>(request->frame)->opcode
                                                  : DROV_FRAME_KEY(hdr->cmd);
    // Loaded once into a local, so a hook cleared in between cannot be called as null. It runs
    // without the model's mutex and may therefore use the test controls that take it.
    if (DrovCommandHook hook = g_commandHook.load())
        hook(ctrlId, key);
    waitIfHeld(ctrlId, key);
    // Tested after the hold, so a card taken out while the request waited answers as a missing
    // controller, and the request is not counted.
    if (!g_cardPresent.load()) return STATUS_INVALID_CTRL;
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    // A change of the controller still on its way to the disk is waited for: the request answers
    // from what the card keeps.
    Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr) return STATUS_INVALID_CTRL;
    // Counted and recorded before the silent test, so a test can still see requests that got no
    // answer.
    ++c->commandCounts[key];
    ++c->commandTotal;
    record(*c, key, request, requestSize);
    if (c->silent) return STATUS_NOT_ANSWERING;
    // The firmware's background work is where its clock has taken it before it answers (also
    // after a state file brought a fast initialisation in). What it did is kept apart from the
    // command, which answers for its own change only: work that could not be kept is taken back,
    // and moves on again with a later request.
    const uint32_t loggedBefore = c->nextEventSeq;
    // Takes the notifier's mutex while the model's is held. That is the one allowed order; the
    // notifier drops its own lock before it moves the operations on.
    if (advanceFastInits(*c)) timedWorkStarted();
    // A moved sequence number means the background work logged something, and only then is it kept
    // separately. The controller is looked up again afterwards, since keepState was given the lock
    // and the old pointer is not relied on.
    if (c->nextEventSeq != loggedBefore) {
        model.keepState(lock);
        c = model.settledController(lock, ctrlId);
        if (c == nullptr) return STATUS_INVALID_CTRL;
    }
    uint8_t status = FW_OK;
    const Area area{qfiData(request), requestSize - static_cast<uint32_t>(QFI_DATA_OFFSET)};
    // The countdown is asked first, and when it fires the keyed fault is not consulted. Either one
    // supplies the status and skips the handler, so the command itself changes nothing on the
    // card.
    if (!model.takeCountdownFault(status) && !model.takeFault(ctrlId, key, status)) {
        switch (hdr->cmd) {
            case QFI_CMD_DCMD: status = runDcmd(*c, ctrlId, request, area); break;
            case QFI_CMD_LD_SCSI_IO:
            case QFI_CMD_PD_SCSI_IO: status = runScsi(*c, ctrlId, request, area); break;
            case QFI_CMD_SMP: status = runSmp(*c, ctrlId, request, area); break;
            case QFI_CMD_STP: status = runStp(*c, ctrlId, request, area); break;
            default: status = FW_INVALID_OPCODE; break;
        }
    }
    // A change the card could not keep is not made: the command answers the card's failure.
    if (!model.saveState(std::move(lock))) status = FW_STATE_NOT_KEPT;
    // The status goes both into the frame and to the caller. The earlier returns leave cmdStatus
    // as the caller set it, because there no firmware answered.
    hdr->cmdStatus = status;
    return status;
}

uint32_t SimSetupAENHandler(DrovAenRoutine routine) {
    Model& model = Model::instance();
    {
        // The inner scope ends this lock before the notifier is told: a running routine that needs
        // the model's mutex could otherwise never finish, and the wait for it would not end.
        std::lock_guard<std::mutex> lock(model.mutex());
        model.aenRoutine = routine;
    }
    drovsim::setAenRoutine(routine);  // outside the model lock: it waits for a running call
    return 0;
}

int DrovSimLoadTopologyText(const char* json) {
    if (json == nullptr) return -1;
    std::vector<Controller> parsed;
    std::string err;
    std::string stateFile;
    // Parsed into a local before the lock is taken, so a text that fails leaves the present
    // controllers untouched and only sets the error.
    const bool ok = parseTopology(json, parsed, err, &stateFile);
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    if (!ok) {
        model.lastError = err;
        return -1;
    }
    // No write of the state before lands after the load has read the file.
    model.finishWrites(lock);
    // Cleared first: a state file the load set aside leaves its message.
    model.lastError.clear();
    model.replace(std::move(parsed), stateFile);
    return 0;
}

int DrovSimLoadTopologyFile(const char* path) {
    if (path == nullptr) return -1;
    std::ifstream in(path);
    if (!in) {
        std::lock_guard<std::mutex> lock(Model::instance().mutex());
        setError(std::string("cannot open ") + path);
        return -1;
    }
    std::stringstream text;
    text << in.rdbuf();
    return DrovSimLoadTopologyText(text.str().c_str());
}

void DrovSimReset(void) {
    // Done before the model's lock is taken, as this waits for a running call. The command hook
    // and an armed request hold are left as they are.
    drovsim::setAenRoutine(nullptr);
    g_cardPresent.store(true);
    std::vector<Controller> fresh = defaultTopology();
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    model.finishWrites(lock);
    model.replace(std::move(fresh));
    model.aenRoutine = nullptr;
    model.lastError.clear();
}

// The returned pointer stays valid until the same thread calls again, which overwrites the text;
// other threads have their own copy.
const char* DrovSimLastError(void) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    // Kept in a per-thread copy so the text outlives the lock: a plain buffer, which neither the
    // thread's end nor the process's has to free (a text is cut at its size, 4,095 characters).
    thread_local char copy[4096];
    std::snprintf(copy, sizeof copy, "%s", model.lastError.c_str());
    return copy;
}

uint32_t DrovSimControllerCount(void) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    return static_cast<uint32_t>(model.controllers().size());
}

void DrovSimInjectStatus(uint32_t ctrlId, uint32_t key, uint8_t status, int32_t times) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    model.injectFault(ctrlId, key, status, times);
}

void DrovSimFailNthCommand(uint32_t n, uint8_t status, int forGood) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    model.armCountdown(n, status, forGood != 0);
}

int DrovSimNthCommandFailed(void) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    return model.countdownHit() ? 1 : 0;
}

void DrovSimClearFaults(void) {
    // Comes before the model's lock: the request let go needs that lock to continue.
    releaseHold();
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    model.clearFaults();
    for (Controller& c : model.controllers()) c.silent = false;
}

int DrovSimFailDrive(uint32_t ctrlId, uint16_t deviceId) {
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    Drive* d = c != nullptr ? findDrive(*c, deviceId) : nullptr;
    if (d == nullptr) return -1;
    // The old drive state and the old logical drive states are taken before anything changes,
    // because the events below report them.
    uint16_t const from = d->fwState;
    std::map<uint8_t, uint8_t> before;
    for (const LogicalDrive& ld : c->lds) before[ld.targetId] = ld.state;
    d->fwState = QV_PD_STATE_FAILED;
    recomputeLdStates(*c);
    logPdEvent(*c, evt::PD_STATE_CHANGE, deviceId, CLASS_CRITICAL, "State change on PD " + std::to_string(deviceId));
    // A new event goes to the end of the log, so back() is the one just logged. It is completed
    // under the same lock, so no request can read it half filled.
    qvSetLe32(c->events.back().args, 4, from);
    // The logical drives that degraded log their state change, as the firmware does.
    for (const LogicalDrive& ld : c->lds) {
        // Only logical drives whose state really moved log an event; it carries the old state at
        // offset 4 and the new one at offset 8.
        if (before[ld.targetId] == ld.state) continue;
        logLdEvent(*c, evt::LD_STATE_CHANGE, ld.targetId, CLASS_WARNING, "State change on VD " + std::to_string(ld.targetId));
        Event& e = c->events.back();
        qvSetLe32(e.args, 4, before[ld.targetId]);
        qvSetLe32(e.args, 8, ld.state);
    }
    return model.saveState(std::move(lock)) ? 0 : -1;
}

int DrovSimPullDrive(uint32_t ctrlId, uint16_t deviceId) {
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr || findDrive(*c, deviceId) == nullptr) return -1;
    logPdEvent(*c, evt::PD_REMOVED, deviceId, CLASS_WARNING, "Removed: PD " + std::to_string(deviceId));
    // Copied before the erase ends the original. The copy is set to unconfigured good, so the
    // drive comes back that way whatever it was when pulled.
    Drive pulled = *findDrive(*c, deviceId);
    pulled.fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
    pulledDrives()[{ctrlId, deviceId}] = pulled;
    c->drives.erase(std::remove_if(c->drives.begin(), c->drives.end(),
                                   [deviceId](const Drive& d) { return d.deviceId == deviceId; }),
                    c->drives.end());
    // The slot is marked and not removed, so the other members keep their positions: pulling 5
    // from 4, 5, 6 leaves 4, NO_DEVICE, 6. The states are recomputed only after these gaps exist.
    for (Array& a : c->arrays)
        std::replace(a.drives.begin(), a.drives.end(), deviceId, NO_DEVICE);
    // A spare entry is dropped altogether, and reinserting the drive does not bring it back.
    c->spares.erase(std::remove_if(c->spares.begin(), c->spares.end(),
                                   [deviceId](const Spare& s) { return s.deviceId == deviceId; }),
                    c->spares.end());
    recomputeLdStates(*c);
    return model.saveState(std::move(lock)) ? 0 : -1;
}

int DrovSimReinsertDrive(uint32_t ctrlId, uint16_t deviceId) {
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    auto pulled = pulledDrives().find({ctrlId, deviceId});
    // Refuses a drive that was not pulled, and one whose device id is in use again, so two drives
    // never share an id through this call.
    if (c == nullptr || pulled == pulledDrives().end() || findDrive(*c, deviceId) != nullptr) return -1;
    // Returns the drive to the controller's list only; its old array slot stays NO_DEVICE, so no
    // logical drive state is recomputed.
    c->drives.push_back(pulled->second);
    pulledDrives().erase(pulled);
    logPdEvent(*c, evt::PD_INSERTED, deviceId, CLASS_INFO, "Inserted: PD " + std::to_string(deviceId));
    return model.saveState(std::move(lock)) ? 0 : -1;
}

int DrovSimLoseEnclosure(uint32_t ctrlId, uint16_t enclDeviceId) {
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr) return -1;
    auto enclosure = std::find_if(c->enclosures.begin(), c->enclosures.end(),
                                  [enclDeviceId](const Enclosure& e) { return e.deviceId == enclDeviceId; });
    if (enclosure == c->enclosures.end()) return -1;
    // An enclosure that still has drives is not lost, as they would name an enclosure that is
    // gone; pull them first.
    for (const Drive& d : c->drives)
        if (d.enclDeviceId == enclDeviceId) return -1;
    c->enclosures.erase(enclosure);
    logEvent(*c, evt::ENCL_COMMUNICATION_LOST, LOCALE_ENCL, CLASS_CRITICAL,
             "Enclosure " + std::to_string(enclDeviceId) + " communication lost");
    Event& e = c->events.back();
    e.argType = ARGS_PD;
    qvSetLe16(e.args, 0, enclDeviceId);
    return model.saveState(std::move(lock)) ? 0 : -1;
}

int DrovSimSetSilent(uint32_t ctrlId, int silent) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    // Only the flag is set, with no save. Requests then go unanswered until it is cleared here or
    // by DrovSimClearFaults.
    c->silent = silent != 0;
    return 0;
}

uint32_t DrovSimCommandCount(uint32_t ctrlId, uint32_t key) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return 0;
    // Looked up with find so that asking does not add an entry; an unknown controller and a key
    // never sent both give 0.
    auto it = c->commandCounts.find(key);
    return it == c->commandCounts.end() ? 0 : it->second;
}

uint32_t DrovSimCommandTotal(uint32_t ctrlId) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    return c == nullptr ? 0 : c->commandTotal;
}

uint32_t DrovSimStateText(char* out, uint32_t size) {
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    const std::string text = stateText(model.settledControllers(lock));
    // The full length is returned even when the text is cut. With 100 characters and a size of 11,
    // ten characters and the terminator are written and 100 is returned. A size of 0 does not
    // touch out and just asks for the length; the buffer then needs one byte more.
    if (size != 0) {
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return static_cast<uint32_t>(text.size());
}

uint64_t DrovSimStateWrites(void) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    return model.stateWrites();
}

int DrovSimLastRequest(uint32_t ctrlId, uint32_t key, DrovSimRequest* out) {
    if (out == nullptr) return -1;
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    auto it = c->lastRequests.find(key);
    if (it == c->lastRequests.end()) return -1;
    const RecordedRequest& r = it->second;
    // Cleared first, so the bytes of data behind recorded read as zero.
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->mbox, r.mbox, sizeof out->mbox);
    std::memcpy(out->cdb, r.cdb, sizeof out->cdb);
    out->cdbLength = r.cdbLength;
    out->direction = r.direction;
    out->target = r.target;
    out->length = r.length;
    // The length is what the frame asked for, while recorded is how many bytes were kept and fit
    // here; the two can differ.
    out->recorded = static_cast<uint32_t>(std::min<size_t>(r.data.size(), DROV_RECORDED_DATA));
    if (out->recorded != 0) std::memcpy(out->data, r.data.data(), out->recorded);
    return 0;
}

}  // extern "C"
