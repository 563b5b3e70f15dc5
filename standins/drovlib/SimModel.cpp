#include "standins/drovlib/SimModel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "cardlib/records/DriveRecords.h"
#include "env/NoDestroy.h"
#include "standins/drovlib/DrovLib.h"
#include "standins/drovlib/SimCmdState.h"
#include "standins/statefile/StateFile.h"

namespace drovsim {

namespace {

// Seconds from the Unix epoch to 2000-01-01 00:00:00, where firmware time starts.
constexpr int64_t FIRMWARE_EPOCH = 946684800;

// The errnos with which reads of the state file and its setting aside fail (DrovSimFailStateFile);
// 0: they work.
std::atomic<int> g_stateReadError{0};
std::atomic<int> g_stateMoveError{0};

void copyText(char* dst, size_t size, const std::string& text) {
    std::memset(dst, 0, size);
    std::memcpy(dst, text.data(), std::min(size, text.size()));
}

_QV_CTRL_PROP defaultProps() {
    _QV_CTRL_PROP p{};
    p.seqNum = 1;
    p.predFailPollInterval = 300;
    p.intThrottleCount = 16;
    p.intThrottleTimeUs = 50;
    p.rebuildRate = 30;
    p.patrolReadRate = 30;
    p.bgiRate = 30;
    p.ccRate = 30;
    p.reconRate = 30;
    p.cacheFlushInterval = 4;
    p.spinupDriveCount = 2;
    p.spinupDelay = 12;
    p.alarmEnable = 1;
    p.eccBucketSize = 15;
    p.eccBucketLeakRate = 1440;
    p.exposeEnclosureDevices = 1;
    p.maintainFailHistory = 1;
    p.spinDownTime = 30;
    return p;
}

}  // namespace

Model& Model::instance() {
    // Made on first use, whichever file's static initialiser comes first, and never destroyed: a
    // request the server admitted, or the notifier's thread, may still work on it while the
    // process ends. The library stays loaded once loaded (it is linked so), so an unload by the
    // card library leaves the model for its next load instead of a copy behind every time.
    static env::NoDestroy<Model> model;
    return *model;
}

std::vector<Controller>& Model::controllers() {
    m_writer.touchAll();
    return loaded();
}

std::vector<Controller>& Model::loaded() {
    if (!m_loaded) {
        std::vector<Controller> loaded;
        std::string stateFile;
        const char* path = std::getenv("DROVLIB_TOPOLOGY");
        bool ok = false;
        if (path != nullptr && path[0] != '\0') {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            ok = in.good() || in.eof() ? parseTopology(text.str(), loaded, lastError, &stateFile) : false;
            if (!ok && lastError.empty()) lastError = std::string("cannot read ") + path;
        }
        if (ok) {
            replace(std::move(loaded), stateFile);
        } else {
            replace(defaultTopology());
        }
    }
    return m_controllers;
}

void Model::replace(std::vector<Controller> controllers, std::string stateFile) {
    for (Controller& c : controllers) {
        if (c.props.seqNum == 0) c.props = defaultProps();
        if (c.dlc) c.props.propFlags3 |= 0x80;  // the controller supports DLC
    }
    // What a start makes before it reads the file, for a failed write to take its changes back to.
    m_topology = controllers;
    for (Controller& c : m_topology)
        if (c.cmdState) c.cmdState = std::make_shared<CmdState>(*c.cmdState);
    m_durable.reset();
    pulledDrives.clear();
    m_savedState.clear();
    if (!stateFile.empty()) {
        // Only a regular file is read: anything else in its place (a FIFO would hold the start for
        // ever), or a file that cannot be read, is set aside with a message in lastError, and the
        // topology starts afresh. What cannot even be moved is never written over.
        const standin::StateFileRead read =
            standin::readStateFile(stateFile, "libdrovlib",
                                   {g_stateReadError.load(std::memory_order_relaxed),
                                    g_stateMoveError.load(std::memory_order_relaxed)});
        if (read.outcome == standin::StateFileRead::READ) {
            std::string err;
            // A state of another topology (or a damaged file) is left behind: the topology starts
            // afresh and overwrites it with its first change.
            if (applyState(read.text, controllers, pulledDrives, err)) {
                m_savedState = read.text;
                m_durable = std::make_shared<const std::string>(read.text);
            }
        } else if (!read.message.empty()) {
            lastError = read.message;
        }
        if (read.outcome == standin::StateFileRead::LEFT_IN_PLACE) stateFile.clear();
    }
    for (Controller& c : controllers) {
        recomputeLdStates(c);
        // Made now, not by the first command that looks at it: a read never changes the state.
        cmdState(c);
    }
    m_controllers = std::move(controllers);
    m_writer.clear();
    m_writer.changed(m_controllers);  // what the first command changes is told from this state
    m_pending.assign(m_controllers.size(), nullptr);
    m_stateFile = std::move(stateFile);
    clearFaults();
    m_loaded = true;
}

bool Model::saveState(std::unique_lock<std::mutex> lock) { return keepState(lock); }

bool Model::keepState(std::unique_lock<std::mutex>& lock) {
    if (m_stateFile.empty() || !m_writer.changed(m_controllers)) return true;
    const std::vector<size_t> changed = m_writer.moved();
    const std::string& text = m_writer.text(m_controllers);
    m_writer.written();
    if (!m_savedState.empty() && text == m_savedState) {  // the file holds it since the load
        m_savedState.clear();
        return true;
    }
    m_savedState.clear();
    const std::shared_ptr<Write> write = hand(text, changed);
    awaitWrite(lock, write);
    return changed.empty() || write->written;
}

void Model::finishWrites(std::unique_lock<std::mutex>& lock) {
    // A state handed over while this waits is waited for too: no write of the old controllers may
    // land after the caller has read the file.
    while (m_writing || m_handed.text) {
        if (m_writing)
            m_writeEnded.wait(lock);
        else
            writeHanded(lock);
    }
}

Controller* Model::settledController(std::unique_lock<std::mutex>& lock, uint32_t ctrlId) {
    loaded();
    while (writePending(ctrlId)) {
        const std::shared_ptr<Write> write = m_pending[ctrlId];
        awaitWrite(lock, write);
    }
    return controller(ctrlId);
}

std::vector<Controller>& Model::settledControllers(std::unique_lock<std::mutex>& lock) {
    loaded();
    finishWrites(lock);
    return controllers();
}

std::shared_ptr<Model::Write> Model::hand(const std::string& text, const std::vector<size_t>& changed) {
    // A copy: the writer's text is made afresh by the next change, while this one is written.
    m_handed = HandedState{std::make_shared<const std::string>(text), m_stateFile};
    if (!m_nextWrite) m_nextWrite = std::make_shared<Write>();
    for (size_t index : changed) {
        std::vector<size_t>& carried = m_nextWrite->controllers;
        if (std::find(carried.begin(), carried.end(), index) == carried.end()) carried.push_back(index);
        if (index < m_pending.size()) m_pending[index] = m_nextWrite;
    }
    return m_nextWrite;
}

void Model::awaitWrite(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Write>& write) {
    while (!write->done) {
        if (m_writing)
            m_writeEnded.wait(lock);
        else if (m_handed.text)
            writeHanded(lock);
        else
            break;  // not reached: a write not ended is running or handed over
    }
}

namespace {

// Releases a held lock for its life, and takes it again at its end (an exception included).
class Unlocked {
public:
    explicit Unlocked(std::unique_lock<std::mutex>& lock) : m_lock(lock) { m_lock.unlock(); }
    ~Unlocked() { m_lock.lock(); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

private:
    std::unique_lock<std::mutex>& m_lock;
};

}  // namespace

void Model::writeHanded(std::unique_lock<std::mutex>& lock) {
    // No write runs, and the newest state handed over waits in m_handed: this thread writes it,
    // for every command whose change it carries.
    const HandedState state = std::move(m_handed);
    m_handed = HandedState{};
    const std::shared_ptr<Write> write = std::move(m_nextWrite);
    m_nextWrite = nullptr;
    m_writing = true;
    bool written = false;
    // Whatever the write comes to, an exception included (it throws only for memory), it ends for
    // its waiters, with the lock held again: a request to one of its controllers goes on then.
    struct EndOfWrite {
        Model& model;
        Write& write;
        const bool& written;
        ~EndOfWrite() {
            write.done = true;
            write.written = written;
            for (size_t index : write.controllers)
                if (index < model.m_pending.size() && model.m_pending[index].get() == &write)
                    model.m_pending[index] = nullptr;
            model.m_writing = false;
            model.m_writeEnded.notify_all();
        }
    } const end{*this, *write, written};
    bool replaced = false;
    std::string error;
    {
        Unlocked unlocked(lock);
        // Written beside and renamed over the old file, never through a link
        // (standin::writeStateFile).
        written = standin::writeStateFile(state.path, *state.text, error, &replaced);
    }
    if (written) {
        ++m_stateWrites;
        m_durable = state.text;
        return;
    }
    lastError = error;
    takeBack(lock, *write, replaced, state.path);
}

void Model::takeBack(std::unique_lock<std::mutex>& lock, const Write& write, bool replaced, const std::string& path) {
    for (size_t index : write.controllers) {
        std::string err;
        // The text is one this library wrote or applied: it is a state of these controllers.
        if (restoreController(m_durable.get(), m_topology, m_controllers, index, pulledDrives, err))
            m_writer.touch(index);
        else
            lastError += "; " + err;
    }
    // Their digests as they are now, so that the next command's changes are told from them; the
    // file may not hold what the digests say, so the next call writes, whatever it changes.
    m_writer.changed(m_controllers);
    m_writer.unwritten();
    if (m_handed.text) {
        // A state handed over since holds the changes taken back: it is made afresh from the
        // controllers as they are now, with the changes it was handed for.
        m_writer.changed(m_controllers);
        m_handed.text = std::make_shared<const std::string>(m_writer.text(m_controllers));
        m_writer.written();
    } else if (replaced) {
        // The file holds the state taken back, and only its directory's flush failed: the state as
        // it is now goes in its place at once, before any command can answer from it.
        m_writer.changed(m_controllers);
        const std::shared_ptr<const std::string> text = std::make_shared<const std::string>(m_writer.text(m_controllers));
        m_writer.written();
        bool rewritten = false;
        std::string ignored;
        {
            Unlocked unlocked(lock);
            rewritten = standin::writeStateFile(path, *text, ignored);
        }
        if (rewritten) {
            ++m_stateWrites;
            m_durable = text;
        } else {
            m_writer.unwritten();
        }
    }
}

Controller* Model::controller(uint32_t ctrlId) {
    std::vector<Controller>& all = loaded();
    if (ctrlId >= all.size()) return nullptr;
    m_writer.touch(ctrlId);
    return &all[ctrlId];
}

bool Model::takeFault(uint32_t ctrlId, uint32_t key, uint8_t& status) {
    auto it = m_faults.find({ctrlId, key});
    if (it == m_faults.end()) return false;
    status = it->second.status;
    if (it->second.times > 0 && --it->second.times == 0) m_faults.erase(it);
    return true;
}

bool Model::takeCountdownFault(uint8_t& status) {
    if (m_countdown.hit && m_countdown.forGood) {
        status = m_countdown.status;
        return true;
    }
    if (m_countdown.left == 0 || --m_countdown.left != 0) return false;
    m_countdown.hit = true;
    status = m_countdown.status;
    return true;
}

void Model::injectFault(uint32_t ctrlId, uint32_t key, uint8_t status, int32_t times) {
    if (times == 0) {
        m_faults.erase({ctrlId, key});
        return;
    }
    m_faults[{ctrlId, key}] = Fault{status, times};
}

Drive* findDrive(Controller& c, uint16_t deviceId) {
    // Topologies mostly list drives in device-id order from 0: try that place first, so a large
    // topology does not make every drive command a walk over all drives.
    if (deviceId < c.drives.size() && c.drives[deviceId].deviceId == deviceId) return &c.drives[deviceId];
    for (Drive& d : c.drives)
        if (d.deviceId == deviceId) return &d;
    return nullptr;
}

const Array* findArray(const Controller& c, uint16_t ref) {
    for (const Array& a : c.arrays)
        if (a.ref == ref) return &a;
    return nullptr;
}

void recomputeLdStates(Controller& c) {
    for (LogicalDrive& ld : c.lds) {
        uint32_t worstLost = 0;  // most drives lost in one span
        for (uint16_t ref : ld.arrays) {
            const Array* a = findArray(c, ref);
            if (a == nullptr) continue;
            uint32_t lost = 0;
            for (uint16_t id : a->drives) {
                const Drive* d = id == NO_DEVICE ? nullptr : findDrive(c, id);
                // A drive in copyback holds the data of its place while it is copied onto it.
                if (d == nullptr || (d->fwState != QV_PD_STATE_ONLINE && d->fwState != QV_PD_STATE_COPYBACK)) ++lost;
            }
            worstLost = std::max(worstLost, lost);
        }
        uint32_t tolerated = ld.raidLevel == 0 ? 0 : ld.raidLevel == 6 ? 2 : 1;
        if (worstLost == 0) {
            ld.state = QV_LD_STATE_OPTIMAL;
        } else if (worstLost > tolerated) {
            ld.state = QV_LD_STATE_OFFLINE;
        } else if (ld.raidLevel == 6 && worstLost == 1) {
            ld.state = QV_LD_STATE_PARTIALLY_DEGRADED;
        } else {
            ld.state = QV_LD_STATE_DEGRADED;
        }
    }
}

uint32_t firmwareNow() { return static_cast<uint32_t>(std::time(nullptr) - FIRMWARE_EPOCH); }

uint32_t firmwareTimeOf(const Controller& c) {
    return c.firmwareClock >= 0 ? static_cast<uint32_t>(c.firmwareClock) : firmwareNow();
}

Controller configurationCopy(Controller& c) {
    std::deque<Event> log;
    log.swap(c.events);  // set aside, not copied
    try {
        Controller copy = c;
        c.events.swap(log);
        return copy;
    } catch (...) {
        c.events.swap(log);
        throw;
    }
}

void commitConfiguration(Controller& c, Controller&& work) {
    work.events.swap(c.events);
    c = std::move(work);
}

void buildCtrlInfo(const Controller& c, _QV_CTRL_INFO& info) {
    std::memset(&info, 0, sizeof(info));
    info.pciVendorId = c.pciVendorId;
    info.pciDevId = c.pciDevId;
    info.pciSubVendorId = c.pciSubVendorId;
    info.pciSubDevId = c.pciSubDevId;
    info.hostInterface = 0x02;    // PCI Express
    if (c.protectionInfo) info.adapterOperations5 |= 0x01;
    info.deviceInterface = 0x1C;  // SATA 1.5 and 3 Gb/s, SAS 6 Gb/s
    info.devicePortCount = DEVICE_PORTS;
    for (uint32_t i = 0; i < DEVICE_PORTS; ++i) info.devicePortAddr[i] = devicePortAddress(c, i);
    info.imageComponentCount = 2;
    copyText(info.imageComponent[0].name, sizeof(info.imageComponent[0].name), "APP");
    copyText(info.imageComponent[0].version, sizeof(info.imageComponent[0].version), c.firmwareVersion);
    copyText(info.imageComponent[0].buildDate, sizeof(info.imageComponent[0].buildDate), c.firmwareBuildDate);
    copyText(info.imageComponent[0].buildTime, sizeof(info.imageComponent[0].buildTime), c.firmwareBuildTime);
    copyText(info.imageComponent[1].name, sizeof(info.imageComponent[1].name), "BIOS");
    copyText(info.imageComponent[1].version, sizeof(info.imageComponent[1].version), c.biosVersion);
    copyText(info.imageComponent[1].buildDate, sizeof(info.imageComponent[1].buildDate), c.biosBuildDate);
    copyText(info.imageComponent[1].buildTime, sizeof(info.imageComponent[1].buildTime), c.biosBuildTime);
    if (c.imagePending) {
        info.pendingImageComponentCount = 1;
        copyText(info.pendingImageComponent[0].name, sizeof(info.pendingImageComponent[0].name), "APP");
        copyText(info.pendingImageComponent[0].version, sizeof(info.pendingImageComponent[0].version), "pending");
    }
    info.maxArms = 32;
    info.maxSpans = 8;
    info.maxArrays = 128;
    info.maxLDs = c.maxLDs;
    copyText(info.productName, sizeof(info.productName), c.productName);
    copyText(info.serialNo, sizeof(info.serialNo), c.serialNo);
    info.hwPresent = static_cast<uint8_t>((c.hasBattery ? QV_HW_PRESENT_BATTERY : 0) | (c.alarmHardware ? 0x02 : 0) |
                                          0x04 | 0x10 | 0x20);
    info.currentFwTime = firmwareTimeOf(c);
    info.maxConcurrentCmds = 1008;
    info.maxSgeCount = 80;
    info.maxRequestSize = 1024;
    uint16_t degraded = 0, offline = 0;
    for (const LogicalDrive& ld : c.lds) {
        if (ld.state == QV_LD_STATE_OFFLINE) ++offline;
        else if (ld.state != QV_LD_STATE_OPTIMAL) ++degraded;
    }
    info.ldPresentCount = static_cast<uint16_t>(c.lds.size());
    info.ldDegradedCount = degraded;
    info.ldOfflineCount = offline;
    uint16_t failed = 0;
    for (const Drive& d : c.drives)
        if (d.fwState == QV_PD_STATE_FAILED) ++failed;
    info.pdPresentCount = static_cast<uint16_t>(c.drives.size() + c.enclosures.size());
    info.pdDiskPresentCount = static_cast<uint16_t>(c.drives.size());
    info.pdDiskFailedCount = failed;
    info.nvramSize = 32;
    info.memorySize = c.memorySizeMiB;
    info.flashSize = 16;
    info.raidLevels = 0xF7;  // 0, 1, 5, 6, 10, 50, 60
    info.adapterOperations = static_cast<uint8_t>(c.alarmControl ? 0xFF : 0xDF);  // bit 5: alarm control
    info.adapterOperations2 = 0x7F;
    info.adapterOperations3 = 0x78;
    if (c.multipath) info.adapterOperations4 = 0x01;
    info.ldOperations = 0x3F;
    if (c.writeAtomicity) info.ldOperations3 |= 0x40;
    if (c.ssdCache) info.hwPresent2 |= 0x10;
    info.stripeSizeMin = 3;
    info.stripeSizeMax = 11;
    info.pdOperations = 0x3F;
    info.pdMixSupport = 0x07;
    info.apiVersion = 3;
    info.properties = c.props;
    copyText(info.packageVersion, sizeof(info.packageVersion), c.packageVersion);
    const uint16_t limits[8] = {0x0201, 0x0022, 0x0203, 0, 0x0203, 0x0104, 0x1006, 0x1006};
    std::memcpy(info.raidLevelDriveLimits, limits, sizeof(limits));
    info.maxPds = 256;
    info.driveLimits2[0] = 85;
    info.driveLimits2[1] = 85;
    info.ddfSize = 512;
    info.maxLdsPerArray = 16;
    info.temperatureROC = 55;
    info.temperatureCtrl = 40;
    info.adapterOperations9 = c.extLdSupport ? QV_ADAPTER_OPS9_EXT_LD : 0;
    info.adapterOperations5 = c.piSupport ? 0x01 : 0;  // bit 0: protection information
    info.adapterOperations7 = c.emulatedDrives ? 0x02 : 0;  // bit 1: emulated drives
    info.maxHANodes = c.haNodes;
    info.adapterOperations9 = static_cast<uint8_t>(info.adapterOperations9 | (c.personalityChange & 0x03));
    if (c.security) info.adapterOperations4 |= 0x04;
    if (c.controllerEncryption) info.ldOperations2 |= 0x01;
}

}  // namespace drovsim

void DrovSimFailStateFile(int readError, int moveError) {
    drovsim::g_stateReadError.store(readError, std::memory_order_relaxed);
    drovsim::g_stateMoveError.store(moveError, std::memory_order_relaxed);
}

void DrovSimStateFileHook(int (*hook)(int step, const char* name)) { standin::setStateFileHookForTest(hook); }

void DrovSimStateFileDiskFull(uint32_t fromWrite) { standin::setStateFileDiskFullForTest(fromWrite); }
