/*
 * Runs the adapter against a simulated card inside a directory tree of its own, and counts the
 * commands that a test causes. Constructing a sandbox prepares libraries, configuration and
 * working directory, then, unless the provider is to do so, the repository and event distributor;
 * startup() comes after that, and the destructor takes things down in reverse. The working
 * directory, the card and the repository belong to the whole process, so two sandboxes must not be
 * alive together. The counting classes keep shared totals but count only on threads that switched
 * counting on.
 */
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <stdexcept>

#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/CardFunnel.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Pool.h"

namespace adaptertest {

bool settleControllerEvents(uint32_t ctrlId, int seconds) {
    vxk::adap::AENHandler* handler = vxk::adap::VexkitAdapter::getAENHandler();
    vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(ctrlId);
    if (handler == nullptr || facade == nullptr)
        return false;
    _QV_EVT_LOG_INFO info;
    std::memset(&info, 0, sizeof info);
    if (facade->getEventSequenceInfo(ctrlId, info) != 0)
        return false;
    // The target is the newest number the card reported just now, so events logged later are not
    // waited for. False can therefore mean an expired wait, a missing handler or facade, or an
    // unreadable log.
    return handler->waitForSequence(ctrlId, info.newestSeqNum, seconds);
}

SimCard& SimCard::get() {
    // The initialiser runs once per process and the library is never unloaded, so the pointers
    // stay valid. If it throws, the next call tries again.
    static SimCard card = [] {
        // Loaded by path first: the card library's dlopen("libdrovlib.so") then finds this copy.
        void* h = dlopen(QVK_DROVLIB_PATH, RTLD_NOW | RTLD_GLOBAL);
        if (h == nullptr)
            throw std::runtime_error(std::string("cannot load the simulated card: ") + dlerror());
        // Resolves the entry points up front, so a missing one fails here with its name instead of
        // later as a call through null.
        auto sym = [h](char const* name) {
            void* p = dlsym(h, name);
            if (p == nullptr)
                throw std::runtime_error(std::string("simulated card lacks ") + name);
            return p;
        };
        SimCard c;
        // The pointer type is taken from the member's declaration. Nothing checks it against the
        // exported function, so the two have to be changed together.
        c.loadTopologyText = reinterpret_cast<decltype(c.loadTopologyText)>(sym("DrovSimLoadTopologyText"));
        c.reset = reinterpret_cast<decltype(c.reset)>(sym("DrovSimReset"));
        c.lastError = reinterpret_cast<decltype(c.lastError)>(sym("DrovSimLastError"));
        c.injectStatus = reinterpret_cast<decltype(c.injectStatus)>(sym("DrovSimInjectStatus"));
        c.clearFaults = reinterpret_cast<decltype(c.clearFaults)>(sym("DrovSimClearFaults"));
        c.commandCount = reinterpret_cast<decltype(c.commandCount)>(sym("DrovSimCommandCount"));
        c.commandTotal = reinterpret_cast<decltype(c.commandTotal)>(sym("DrovSimCommandTotal"));
        c.lastRequest = reinterpret_cast<decltype(c.lastRequest)>(sym("DrovSimLastRequest"));
        c.failDrive = reinterpret_cast<decltype(c.failDrive)>(sym("DrovSimFailDrive"));
        c.logEvent = reinterpret_cast<decltype(c.logEvent)>(sym("DrovSimLogEvent"));
        c.setNextEventSeq = reinterpret_cast<decltype(c.setNextEventSeq)>(sym("DrovSimSetNextEventSeq"));
        c.setBootEventSeq = reinterpret_cast<decltype(c.setBootEventSeq)>(sym("DrovSimSetBootEventSeq"));
        c.holdRequest = reinterpret_cast<decltype(c.holdRequest)>(sym("DrovSimHoldRequest"));
        c.waitHeld = reinterpret_cast<decltype(c.waitHeld)>(sym("DrovSimWaitHeld"));
        c.releaseRequest = reinterpret_cast<decltype(c.releaseRequest)>(sym("DrovSimReleaseRequest"));
        c.setCommandHook = reinterpret_cast<decltype(c.setCommandHook)>(sym("DrovSimSetCommandHook"));
        c.stateFileDiskFull = reinterpret_cast<decltype(c.stateFileDiskFull)>(sym("DrovSimStateFileDiskFull"));
        return c;
    }();
    return card;
}

AdapterSandbox::AdapterSandbox(Libraries libraries, std::string const& dataDir, Making making) {
    // Numbers the directories adapter1, adapter2 and so on, so sandboxes made one after another in
    // a process do not share files.
    static std::atomic<int> counter{0};
    namespace fs = std::filesystem;
    m_FirstDir = fs::current_path().string();
    m_Root = envtest::sandboxDir() + "/adapter" + std::to_string(++counter);
    // A directory passed in is used as it stands, so whatever was persisted there is available to
    // this sandbox.
    m_DataDir = dataDir.empty() ? m_Root + "/data" : dataDir;
    std::string const libDir = m_Root + "/lib";
    std::string const workDir = m_Root + "/work";
    fs::create_directories(m_DataDir);
    fs::create_directories(libDir);
    fs::create_directories(workDir);
    // With NONE the library directory stays empty, yet the configuration still points to it. The
    // second library is linked only for BOTH.
    if (libraries != NONE)
        fs::create_symlink(QVK_VELTOLIB_PATH, libDir + "/libveltolib.so");
    if (libraries == BOTH)
        fs::create_symlink(QVK_VELTOLIBTJ_PATH, libDir + "/libveltolibtj.so");
    // The card library reads vexkitconf.ini from its working directory.
    envtest::writeFile(workDir + "/vexkitconf.ini", "SIMULATION=1 DEBUGLEVEL=0\nDEBUGDIR=" + workDir + "\n");
    fs::current_path(workDir);
    envtest::startWithConfig("DATA_DIR=" + m_DataDir + "\nLIBRARY_DIR=" + libDir + "\n");
    // The provider's restore factory (not a test one) re-creates the persisted objects.
    std::unique_ptr<fwk::dtype::RepositoryObject> probe(
        fwk::dvapi::DeviceAdapterIntf::getObjectInstance(typeid(vxk::dtype::Pool).name()));
    if (!probe)
        throw std::runtime_error("the provider's restore factory is not linked");
    // Returns before the reset and the two createInstance calls: the card keeps its present state,
    // and the provider finds neither repository nor distributor.
    if (making == NOTHING_BEFORE_THE_PROVIDER) {
        SimCard::get();  // loaded, so that the card library finds it by name
        return;
    }
    SimCard::get().reset();
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
}

AdapterSandbox::~AdapterSandbox() {
    // The adapter stops while the repository and distributor still exist. The first working
    // directory comes back last, and the sandbox's files are left in place.
    shutdown();
    fwk::rep::EventDistributor::cleanup();
    fwk::rep::Repository::cleanup();
    std::filesystem::current_path(m_FirstDir);
}

void AdapterSandbox::startup() {
    // A temporary is enough because the adapter's running state outlives the object; shutdown()
    // likewise works on a new one. The flag is set only after startup returns, so a startup that
    // throws is not followed by a shutdown.
    vxk::adap::VexkitAdapter().startup();
    m_Started = true;
}

void AdapterSandbox::shutdown() {
    if (!m_Started)
        return;
    vxk::adap::VexkitAdapter().shutdown();
    m_Started = false;
}

void AdapterSandbox::restartRepository() {
    // Leaves the adapter stopped, so a test that needs it has to call startup() again.
    dropRepository();
    createRepository();
}

void AdapterSandbox::dropRepository() {
    shutdown();
    fwk::rep::EventDistributor::cleanup();
    fwk::rep::Repository::cleanup();
}

void AdapterSandbox::createRepository() {
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
}

namespace {
// The flag is per thread while the total is shared, so commands sent by a background thread are
// left out of a test's count.
thread_local bool t_CountingCommands = false;
std::atomic<int> g_CountedCommands{0};
}  // namespace

CountedCommands::CountedCommands() {
    // Starting a counter resets the shared total, and ending one stops counting on its thread, so
    // counters must not be nested.
    g_CountedCommands = 0;
    t_CountingCommands = true;
}

CountedCommands::~CountedCommands() { t_CountingCommands = false; }

int CountedCommands::sent() const { return g_CountedCommands.load(); }

void countCardCommand(uint32_t, uint32_t) {
    if (t_CountingCommands)
        ++g_CountedCommands;
}

void countStandInCommand(uint8_t, uint8_t) {
    // Feeds the same total as countCardCommand, so sent() covers both sources together.
    if (t_CountingCommands)
        ++g_CountedCommands;
}

namespace {
thread_local bool t_CountingChanges = false;
std::mutex g_ChangesMutex;
std::string g_Changes;  // guarded by g_ChangesMutex
std::atomic<int> g_ChangeCount{0};

void countChange(const _VK_LIB_CMD_PARAM_T& packet) {
    // Packets that only read are dropped here, so both the count and the text cover changing
    // commands alone.
    if (!t_CountingChanges || vxk::adap::CardFunnel::onlyReads(packet))
        return;
    ++g_ChangeCount;
    std::lock_guard<std::mutex> const lock(g_ChangesMutex);
    // Lists type and command in decimal, in order of arrival: types 3 and 5 with commands 1 and 2
    // read "3/1, 5/2".
    g_Changes += (g_Changes.empty() ? "" : ", ") + std::to_string(packet.cmdType) + "/" + std::to_string(packet.cmd);
}
}  // namespace

CountedChanges::CountedChanges() {
    {
        std::lock_guard<std::mutex> const lock(g_ChangesMutex);
        g_Changes.clear();
    }
    g_ChangeCount = 0;
    t_CountingChanges = true;
    // Installed last, when the old results are cleared and the flag is set, so the first packet
    // observed already counts towards this object.
    vxk::adap::CardFunnel::setObserverForTesting(&countChange);
}

CountedChanges::~CountedChanges() {
    // Clears the observer instead of restoring an earlier one, so only one CountedChanges may be
    // alive at a time.
    vxk::adap::CardFunnel::setObserverForTesting(nullptr);
    t_CountingChanges = false;
}

int CountedChanges::sent() const { return g_ChangeCount.load(); }

std::string CountedChanges::commands() const {
    std::lock_guard<std::mutex> const lock(g_ChangesMutex);
    // The copy is made while the lock is held, so the caller gets a text that later commands do
    // not alter.
    return g_Changes;
}

}  // namespace adaptertest
