#include "vxk/adap/VexkitAdapter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "env/CatchConvention.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexKitFacades.h"
#include "vxk/dtype/InternalController.h"
#include "fwk/dvapi/ClientChange.h"
#include "fwk/rep/KeepRules.h"
#include "vxk/dtype/CommandParameters.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/JobComponents.h"

namespace vxk::adap {

VexkitAdapter::FacadeMap& VexkitAdapter::m_vexkitClassMap = *new FacadeMap();
env::Mutex& VexkitAdapter::m_Mutex = *new env::Mutex{env::LockRank::STORAGE_ADAPTER};
AENHandler* VexkitAdapter::m_AENHandler = nullptr;

namespace {

constexpr char const GET_FACADE[] = "VexkitAdapter::getFacadeInstance";

// Facades that tests put in front of the filed ones, by family key; guarded by the adapter mutex.
std::map<uint32_t, VexKitFacade*>& testFacades() {
    static auto* facades = new std::map<uint32_t, VexKitFacade*>();
    return *facades;
}

// Controller information read into a heap record (2 KiB is too much for some request stacks).
bool readMaxLds(VexKitFacade* facade, uint32_t controllerId, uint8_t& maxLds) {
    auto info = std::make_unique<_QV_CTRL_INFO>();
    if (facade->getControllerInfo(controllerId, *info) != 0)
        return false;
    maxLds = info->maxLDs;
    return true;
}

// The longest a client's change whose record failed waits, before it answers, for the event thread
// to take in what the controllers it changed reported since (fwk::dvapi::ClientChange): far
// more than the handling of a few reports takes, and the answer comes then all the same.
constexpr int CATCH_UP_SECONDS = 10;

// fwk::dvapi::ClientChange's catch-up: waits until the event thread has handled every event each
// controller logged so far. A controller whose log cannot be read (or has no facade) is not waited
// for; its reports are handled when they come.
void catchUpWithCardReports(std::vector<uint32_t> const& ctrlIds) {
    AENHandler* handler = VexkitAdapter::getAENHandler();
    if (handler == nullptr)
        return;
    for (uint32_t const ctrlId : ctrlIds) {
        env::catchAndTrace("VexkitAdapter::catchUpWithCardReports", [&]() {
            VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
            _QV_EVT_LOG_INFO info;
            std::memset(&info, 0, sizeof info);
            if (facade == nullptr || facade->getEventSequenceInfo(ctrlId, info) != 0)
                return;
            if (!handler->waitForSequence(ctrlId, info.newestSeqNum, CATCH_UP_SECONDS))
                env::Trace::traceErrorFormat("%s - the reports of controller %u were not handled within %d s",
                                             "VexkitAdapter::catchUpWithCardReports", static_cast<unsigned>(ctrlId),
                                             CATCH_UP_SECONDS);
        });
    }
}

// Volume creation spins a pool's drives up through the controller's own drive power command.
uint32_t spinUpForCreation(dtype::InternalController& controller, std::list<int> const& deviceIds) {
    return controller.spinUpDrives(deviceIds, 0);
}

}  // namespace

std::vector<VexkitAdapter::ClosedLibrary>& VexkitAdapter::unloadLater() {
    static auto* const libraries = new std::vector<ClosedLibrary>();
    return *libraries;
}

void VexkitAdapter::unloadClosedLibraries() {
    std::vector<ClosedLibrary>& closed = unloadLater();
    for (ClosedLibrary const& library : closed) {
        auto const grace = std::chrono::milliseconds(VexKitFacade::LIBRARY_GRACE_MS);
        auto const left = library.closedAt + grace - std::chrono::steady_clock::now();
        if (left > std::chrono::steady_clock::duration::zero())
            env::System::sleep(static_cast<unsigned long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
        env::System::unLoadLibrary(library.handle);
    }
    closed.clear();
}

// The texts of one family look-up.
struct FamilyTexts {
    char const* logger;        // function logger name
    char const* word;          // "IR2", "IT", ...
    char const* creating;      // trace before creating
    char const* logText;       // system-log text when creation fails
    char const* countText;     // count trace, or null
    char const* insertText;
    char const* emptyText;
    bool emptyAtError;
};

VexKitFacade* VexkitAdapter::firstUnder(uint32_t key) {
    auto found = m_vexkitClassMap.find(key);  // multimap: the first inserted of equal keys
    return found == m_vexkitClassMap.end() ? nullptr : found->second;
}

VexKitFacade* VexkitAdapter::listingFacade(uint32_t key, uint32_t controllerId) {
    for (auto const& entry : m_vexkitClassMap) {
        if ((entry.first & FAMILY_MASK) != key)
            continue;
        _VK_CTRL_LIST_T const& list = entry.second->getControllerList();
        uint32_t const count = std::min<uint32_t>(list.count, sizeof list.ctrlIds / sizeof list.ctrlIds[0]);
        for (uint32_t i = 0; i < count; ++i)
            if (list.ctrlIds[i] == controllerId)
                return entry.second;
    }
    return nullptr;
}

VexKitFacade* VexkitAdapter::fileIfServing(VexKitFacade* facade, uint32_t key, char const* context,
                                           char const* insertText, char const* emptyText, bool emptyAtError) {
    if (facade->getControllerCount() != 0) {
        m_vexkitClassMap.emplace(key, facade);
        env::Trace::traceDebugFormat(insertText, context);
        return facade;
    }
    if (emptyAtError)
        env::Trace::traceErrorFormat(emptyText, context);
    else
        env::Trace::traceDebugFormat(emptyText, context);
    // Its constructor has already closed and unloaded the library (or left it to the pair's
    // integrated-RAID facade): releasing it sends nothing more.
    delete facade;
    return nullptr;
}

template <class Facade>
VexKitFacade* VexkitAdapter::findOrCreate(uint32_t controllerId, uint32_t familyKey, FamilyTexts const& texts) {
    env::FunctionLogger fl(texts.logger);
    env::Lock lock(&m_Mutex);
    std::string const finding = std::string("%s - Finding instances of ") + texts.word + " in m_vexkitClassMap ";
    std::string const notFoundText = std::string("%s - Not Found instances of ") + texts.word + " in m_vexkitClassMap ";
    for (auto const& entry : m_vexkitClassMap) {
        env::Trace::traceDebugFormat(finding.c_str(), fl.name());
        if ((entry.first & FAMILY_MASK) == familyKey && dynamic_cast<Facade*>(entry.second) != nullptr)
            return entry.second;
        env::Trace::traceDebugFormat(notFoundText.c_str(), fl.name());
    }
    if ((controllerId & FAMILY_MASK) != familyKey) {
        env::Trace::traceDebugFormat("%s - didnt update vexkitClassMap", fl.name());
        return nullptr;
    }
    env::Trace::traceDebugFormat(texts.creating, fl.name());
    VexKitFacade* facade = Facade::getInstance();
    if (facade == nullptr) {
        env::System::logEvent(texts.logText, "ADAPTER", env::TRACE_INFO);
        return nullptr;
    }
    if (texts.countText != nullptr)
        env::Trace::traceDebugFormat(texts.countText, fl.name(), facade->getControllerCount());
    return fileIfServing(facade, familyKey, fl.name(), texts.insertText, texts.emptyText, texts.emptyAtError);
}

VexKitFacade* VexkitAdapter::getFacadeInstanceIR2(uint32_t controllerId) {
    static FamilyTexts const texts{"VexkitAdapter::getFacadeInstanceIR2", "IR2", "%s - getFacadeInstance for vexkitir2 ",
                                   "Failed to load IR2 library", "%s - Number of IR2 ctrls found : - %d",
                                   "%s - inserting IR2 instance into vexkitClassMap",
                                   "%s - controllerList for vexkitir2 is empty", false};
    return findOrCreate<VexKitFacadeIR2>(controllerId, FAMILY_IR2, texts);
}

VexKitFacade* VexkitAdapter::getFacadeInstanceIT(uint32_t controllerId) {
    static FamilyTexts const texts{"VexkitAdapter::getFacadeInstanceIT", "IT", "%s - getFacadeInstance for vexkitit ",
                                   "Failed to load IR2 library  for IT Ctrl", nullptr,
                                   "%s - inserting IT instance into vexkitClassMap",
                                   "%s - controllerList for vexkitit is empty", false};
    return findOrCreate<VexKitFacadeIT>(controllerId, FAMILY_IR2, texts);
}

VexKitFacade* VexkitAdapter::getFacadeInstanceIT1(uint32_t controllerId) {
    static FamilyTexts const texts{"VexkitAdapter::getFacadeInstanceIT1", "IT1", "%s - getFacadeInstance for vexkitit1 ",
                                   "Failed to load IR1 library  for IT1 Ctrl", nullptr,
                                   "%s - inserting IT1 instance into vexkitClassMap",
                                   "%s - controllerList for vexkitit is empty", false};
    return findOrCreate<VexKitFacadeIT1>(controllerId, FAMILY_IR, texts);
}

VexKitFacade* VexkitAdapter::getFacadeInstanceIR3(uint32_t controllerId) {
    static FamilyTexts const texts{"VexkitAdapter::getFacadeInstanceIR3", "IR3", "%s - getFacadeInstance for vexkitir3 ",
                                   "Failed to load IR3 library", "%s - Number of IR3 ctrls found : - %d",
                                   "%s - inserting IR3 instance into vexkitClassMap",
                                   "%s - controllerList for vexkitir3 is empty", true};
    return findOrCreate<VexKitFacadeIR3>(controllerId, FAMILY_IR3, texts);
}

VexKitFacade* VexkitAdapter::getFacadeInstanceIT3(uint32_t controllerId) {
    static FamilyTexts const texts{"VexkitAdapter::getFacadeInstanceIT3", "IT3", "%s - getFacadeInstance for vexkitit ",
                                   "Failed to load IR3 library  for IT3 Ctrl", nullptr,
                                   "%s - inserting IT3 instance into vexkitClassMap",
                                   "%s - controllerList for vexkitit3 is empty", false};
    return findOrCreate<VexKitFacadeIT3>(controllerId, FAMILY_IR3, texts);
}

uint32_t VexkitAdapter::findSubCtrlType(uint32_t controllerId, VexKitFacade* facade) {
    env::FunctionLogger fl("VexkitAdapter::findSubCtrlType");
    uint8_t maxLds = 0;
    if (facade == nullptr || !readMaxLds(facade, controllerId, maxLds)) {
        env::Trace::traceErrorFormat("%s - getting controller info -- failed", fl.name());
        return 0;
    }
    return maxLds != 0 ? 1 : 2;
}

VexKitFacade* VexkitAdapter::getFacadeInstance(uint32_t controllerId) {
    uint32_t const key = controllerId & FAMILY_MASK;
    if (key == FAMILY_IR2)
        return facadeOfSubType(controllerId);
    env::Lock lock(&m_Mutex);
    auto test = testFacades().find(key);
    if (test != testFacades().end())
        return test->second;

    if (VexKitFacade* filed = firstUnder(key))
        return filed;

    if (key == FAMILY_QV || key == FAMILY_IR) {
        bool const qv = key == FAMILY_QV;
        VexKitFacade* facade = qv ? VexKitFacadeQV::getInstance() : VexKitFacadeIR::getInstance();
        if (facade == nullptr) {
            env::System::logEvent(qv ? "Failed to load QV library" : "Failed to load IR library", "ADAPTER",
                                  env::TRACE_INFO);
            return nullptr;
        }
        return fileIfServing(facade, key, GET_FACADE,
                             qv ? "%s - inserting QV instance into vexkitClassMap"
                                : "%s - inserting IR instance into vexkitClassMap",
                             qv ? "%s - controllerList for vexkit is empty" : "%s - controllerList for vexkitir is empty",
                             false);
    }
    env::Trace::traceDebugFormat("%s - didnt update vexkitClassMap", GET_FACADE);
    return nullptr;
}

VexKitFacade* VexkitAdapter::facadeOfSubType(uint32_t controllerId) {
    VexKitFacade* first = nullptr;
    {
        env::Lock lock(&m_Mutex);
        auto test = testFacades().find(FAMILY_IR2);
        if (test != testFacades().end())
            return test->second;
        first = firstUnder(FAMILY_IR2);
        if (first == nullptr)
            return nullptr;
        // A filed facade accepted its controllers by this very sub-type when it was made: the one
        // that lists the controller answers without a card command, which a caller may not send
        // (it may hold a repository read hold).
        if (VexKitFacade* lister = listingFacade(FAMILY_IR2, controllerId))
            return lister;
    }
    // The controller's sub-type is a card command: asked with the map's mutex released (a facade,
    // once filed, lives until the adapter shuts down).
    uint32_t const subType = findSubCtrlType(controllerId, first);
    if (subType == 0)
        return first;
    env::Lock lock(&m_Mutex);
    bool const ir2 = subType == 1;
    if (ir2) {
        env::Trace::traceDebugFormat("%s - getFacadeInstance for vexkitir2 ", GET_FACADE);
    } else {
        env::Trace::traceErrorFormat("%s - getFacadeInstance for vexkitit ", GET_FACADE);
        env::Trace::traceDebugFormat("%s - Inside case 2, size of m_vexkitClassMap is %d", GET_FACADE,
                                     static_cast<int>(m_vexkitClassMap.size()));
    }
    char const* word = ir2 ? "IR2" : "IT";
    std::string const finding = std::string("%s - Finding instances of ") + word + " in m_vexkitClassMap ";
    std::string const matching = std::string("%s - Matching with ") + word + " ";
    std::string const notFoundText = std::string("%s - Not Found instances of ") + word + " in m_vexkitClassMap ";
    for (auto const& entry : m_vexkitClassMap) {
        env::Trace::traceDebugFormat(finding.c_str(), GET_FACADE);
        if ((entry.first & FAMILY_MASK) == FAMILY_IR2) {
            env::Trace::traceDebugFormat(matching.c_str(), GET_FACADE);
            bool const match = ir2 ? dynamic_cast<VexKitFacadeIR2*>(entry.second) != nullptr
                                   : dynamic_cast<VexKitFacadeIT*>(entry.second) != nullptr;
            if (match)
                return entry.second;
        }
        env::Trace::traceDebugFormat(notFoundText.c_str(), GET_FACADE);
    }
    return ir2 ? nullptr : first;
}

void VexkitAdapter::registerFacade(uint8_t family, VexKitFacade* facade) {
    env::Lock lock(&m_Mutex);
    uint32_t const key = static_cast<uint32_t>(family) << 24;
    if (facade == nullptr)
        testFacades().erase(key);
    else
        testFacades()[key] = facade;
}

AENHandler* VexkitAdapter::getAENHandler() { return m_AENHandler; }

void VexkitAdapter::endIfStartupStopped(char const* where) {
    if (startupStopped())
        throw QVK_EXCEPTION(where, 1, "Start-up stopped: the process ends");
}

void VexkitAdapter::initializeRepository(VexKitFacade* facade) {
    env::FunctionLogger fl("VexkitAdapter::initializeRepository");
    facade->initializeRepository();
}

void VexkitAdapter::startup() {
    env::FunctionLogger fl("VexkitAdapter::startup");
    {
        env::Lock lock(&m_Mutex);
        unloadClosedLibraries();
    }
    std::vector<std::string> names;
    {
        std::istringstream words(env::LIBRARY_NAMES);
        std::string word;
        while (words >> word)
            names.push_back(word);
    }
    size_t failures = 0;
    dtype::InternalController::setSpinUpHook(&spinUpForCreation);
    // Drive actions that start a rebuild or a clear record their job through the job classes.
    vxk::dtype::installJobFactories();
    // What clients can make the provider keep stays within its bounds per controller.
    for (fwk::rep::KeepRule const* rule : {&dtype::StorageJobComponent::KEEP_RULE, &dtype::GeneratedStorageSetting::KEEP_RULE,
                                           &dtype::CommandParameters::KEEP_RULE})
        fwk::rep::registerKeepRule(*rule);
    // The handler comes first: every facade constructor registers its controllers with it.
    m_AENHandler = new AENHandler();
    fwk::dvapi::ClientChange::setCardCatchUp(&catchUpWithCardReports);
    for (std::string const& name : names) {
        endIfStartupStopped(fl.name());
        if (name == VexKitFacadeQV::VEXKIT) {
            VexKitFacade* facade = getFacadeInstance(FAMILY_QV);
            if (facade != nullptr)
                initializeRepository(facade);
            else
                ++failures;
        } else if (name == VexKitFacadeIR2::VEXKITIR2) {
            VexKitFacade* ir2 = getFacadeInstanceIR2(FAMILY_IR2);
            if (ir2 != nullptr)
                initializeRepository(ir2);
            endIfStartupStopped(fl.name());
            VexKitFacade* it = getFacadeInstanceIT(FAMILY_IR2);
            if (it != nullptr)
                initializeRepository(it);
            if (ir2 == nullptr && it == nullptr)
                ++failures;
        } else {
            env::Trace::traceDebugFormat("%s - Manager didnt find any specific library", fl.name());
        }
    }
    if (failures == names.size())
        env::Trace::traceDebugFormat("%s - Failed to load all the libraries", fl.name());
    endIfStartupStopped(fl.name());
    env::Trace::traceDebugFormat("%s - Manager initialized successfully", fl.name());
    VexKitFacade::cleanupInvalidPersistedPool();
    VexKitFacade::syncJobObjects();
}

bool VexkitAdapter::holdUntilIdle(std::chrono::steady_clock::time_point until) {
    return m_AENHandler == nullptr || m_AENHandler->holdEvents(until);
}

void VexkitAdapter::releaseHold() {
    if (m_AENHandler != nullptr)
        m_AENHandler->releaseEvents();
}

void VexkitAdapter::shutdown() { shutdown(Ending::PROCESS_CONTINUES); }

void VexkitAdapter::shutdown(Ending ending) {
    env::FunctionLogger fl("VexkitAdapter::shutdown");
    bool const processEnds = ending == Ending::PROCESS_ENDS;
    // The handler goes first, so that no event is worked on while the facades go.
    if (processEnds && m_AENHandler != nullptr)
        m_AENHandler->dropQueuedEvents();
    fwk::dvapi::ClientChange::setCardCatchUp(nullptr);
    delete m_AENHandler;
    m_AENHandler = nullptr;
    // Every library is closed first and then given one grace for its threads together, so that
    // the unload waits once, not once per library; then the facades unload their libraries. A
    // look-up meanwhile waits for the map's mutex: it never finds a facade being deleted.
    env::Lock lock(&m_Mutex);
    unloadClosedLibraries();
    // A library that two facades share (a family pair, one command entry) is ended once, by the
    // last of them, after both have cancelled their registrations.
    std::map<ProcessLibCommandFunc, VexKitFacade*> lastOpen;
    for (auto& entry : m_vexkitClassMap)
        if (entry.second != nullptr && entry.second->hasOpenLibrary())
            lastOpen[entry.second->getProcessLibCommandFunc()] = entry.second;
    std::map<ProcessLibCommandFunc, bool> cancelled;
    for (auto& entry : m_vexkitClassMap) {
        if (entry.second == nullptr || !entry.second->hasOpenLibrary())
            continue;
        bool& all = cancelled.emplace(entry.second->getProcessLibCommandFunc(), true).first->second;
        all = entry.second->closeLibrary(false) && all;
    }
    // A library left running for the process's end: its facades forget it without unloading it.
    std::set<ProcessLibCommandFunc> leftRunning;
    bool closed = false;
    for (auto& entry : m_vexkitClassMap) {
        auto const last = entry.second != nullptr ? lastOpen.find(entry.second->getProcessLibCommandFunc())
                                                  : lastOpen.end();
        if (last == lastOpen.end() || last->second != entry.second)
            continue;
        if (processEnds && !cancelled[last->first]) {
            env::Trace::traceErrorFormat("%s - %s still delivers an event; its end is left to the process's end",
                                         fl.name(), entry.second->vexKitLibraryName().c_str());
            leftRunning.insert(last->first);
            continue;
        }
        entry.second->exitLib();
        closed = true;
    }
    if (closed && !processEnds) {
        env::Trace::traceDebugFormat("%s - waiting %llu ms once for the closed libraries' threads", fl.name(),
                                     VexKitFacade::LIBRARY_GRACE_MS);
        env::System::sleep(VexKitFacade::LIBRARY_GRACE_MS);
    }
    // When the process ends right after, nothing waits for the ended libraries' threads: they are
    // unloaded by the next start-up or shutdown, should the process go on after all.
    std::chrono::steady_clock::time_point const closedAt = std::chrono::steady_clock::now();
    for (auto& entry : m_vexkitClassMap) {
        if (entry.second != nullptr) {
            bool const running = leftRunning.count(entry.second->getProcessLibCommandFunc()) != 0;
            if (running || processEnds) {
                void* const handle = entry.second->leaveLibraryLoaded();
                if (!running && handle != nullptr)
                    unloadLater().push_back({handle, closedAt});
            }
        }
        delete entry.second;
    }
    m_vexkitClassMap.clear();
    env::Trace::traceDebugFormat("%s - Map -deleted", fl.name());
}

}  // namespace vxk::adap
