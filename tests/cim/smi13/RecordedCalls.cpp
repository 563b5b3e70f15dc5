/*
 * Builds object paths, picks values out of answers and stored jobs, and runs a provider in a
 * forked child process. A RunPlace makes a temporary directory and the card topology, and its
 * run() forks the child. In the child, a ProviderChild built from that place brings up the
 * sandbox, the card and the host, then reports lines through the `report` number it was given. The
 * parent side can filter such report text with linesOf(). The sandbox and the host are
 * process-wide pointers set by start(), so start() must come before host() and stop().
 */
#include "tests/cim/smi13/RecordedCalls.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/smi13/ForkedChild.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/JobComponents.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace recordedcalls {

// Has no "root/qvk:" in front, and neither do volume(), extent(), drive() and mirrorGoal(); a
// caller that needs the namespace adds it, as poolIdOfVolume() does. The service and diagnostic
// paths already carry it.
std::string Paths::system() const {
    return "QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" + sas + "\"";
}
std::string Paths::configuration() const {
    return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\","
           "Name=\"" + sas + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\","
           "SystemName=\"" + sas + "\"";
}
std::string Paths::spares() const {
    return "root/qvk:QVK_SpareConfigurationService.CreationClassName=\"QVK_SpareConfigurationService\","
           "Name=\"Spare Configuration Service\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
           sas + "\"";
}
std::string Paths::erasure() const {
    return "root/qvk:QVK_ErasureService.CreationClassName=\"QVK_ErasureService\",Name=\"ErasureService\","
           "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
std::string Paths::selfCheck() const {
    return "root/qvk:QVK_SelfCheckTest.CreationClassName=\"QVK_SelfCheckTest\",Name=\"Quorvan:SelfCheckTest\","
           "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
std::string Paths::driveDiagnostic() const {
    return "root/qvk:QVK_DiskDefaultDiagnostic.CreationClassName=\"QVK_DiskDefaultDiagnostic\","
           "Name=\"QVK:DiskDefaultDiagnostic\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
           sas + "\"";
}
// The DeviceID joins the adapter's id and the target: with sas "500" and target 0 it is "500_0".
std::string Paths::volume(int targetId) const {
    return "QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + sas + "_" +
           std::to_string(targetId) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
// The DeviceID has the same form as in drive(), so device 3 is "252_3" in both and only the class
// tells the two paths apart. The 252 is fixed, so a topology used with these paths needs its
// drives in enclosure 252.
std::string Paths::extent(int deviceId) const {
    return "QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"252_" + std::to_string(deviceId) +
           "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
std::string Paths::drive(int deviceId) const {
    return "QVK_DiskDrive.CreationClassName=\"QVK_DiskDrive\",DeviceID=\"252_" + std::to_string(deviceId) +
           "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
std::string Paths::mirrorGoal() const {
    return "QVK_PottedStorageSetting.InstanceID=\"" + sas + "_RAID 1 Default Storage Setting\"";
}

std::string poolIdOfVolume(const std::string& sas, int targetId, cimhost::Host& host) {
    cimhost::Answer const pools = host.associatorNames("root/qvk:" + Paths{sas}.volume(targetId),
                                                       "QVK_AllocatedFromStoragePool", "QVK_StoragePool", nullptr,
                                                       nullptr);
    // A failed call, no pool and several pools all give an empty text, as does a pool path without
    // an InstanceID.
    if (pools.rc != 0 || pools.items.size() != 1)
        return "";
    return quoted(pools.items.front(), "InstanceID");
}

std::string jobIdOf(const cimhost::Answer& answer) {
    // The 10 below is the length of "out Job = " and must change with that text. An item shorter
    // than that simply does not match.
    for (std::string const& item : answer.items)
        if (item.compare(0, 10, "out Job = ") == 0) {
            std::string const id = quoted(item, "InstanceID");
            // A Job item without an InstanceID does not end the search; a later one may still
            // supply the id.
            if (!id.empty())
                return id;
        }
    return "-";
}

std::string volumeOf(const cimhost::Answer& answer, const std::string& name) {
    // The " = " belongs to the head, so a parameter whose name merely starts with `name` does not
    // match.
    std::string const head = "out " + name + " = ";
    for (std::string const& item : answer.items)
        if (item.compare(0, head.size(), head) == 0)
            return quoted(item, "DeviceID");
    // "-" means the parameter is absent. Unlike in jobIdOf(), the first match decides, so an empty
    // result means it is there but has no DeviceID.
    return "-";
}

// The numbers refer to each other: array 0 is built from drives 0 to 3, which fill slots 0 to 3 of
// the eight in enclosure 252, and logical drive 0 lies on array 0. A change to one id has to be
// followed in the others.
const char* const ONE_ARRAY_WITH_ROOM = R"([{
  "enclosures": [{"deviceId": 252, "slots": 8}],
  "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 1},
             {"deviceId": 2, "enclosure": 252, "slot": 2}, {"deviceId": 3, "enclosure": 252, "slot": 3}],
  "arrays": [{"ref": 0, "drives": [0, 1, 2, 3]}],
  "logicalDrives": [{"targetId": 0, "raidLevel": 5, "arrays": [0], "sizeGiB": 100}]}])";

// Plain text search: the first place where the key, an equals sign and a quote stand together
// wins, and the value runs to the next quote. For DeviceID="252_3" the head is 10 long, so `from`
// is 10, `to` is 15 and the result is 252_3. A missing key or closing quote gives an empty text.
std::string quoted(const std::string& text, const std::string& key) {
    std::string const head = key + "=\"";
    std::string::size_type const at = text.find(head);
    if (at == std::string::npos)
        return "";
    std::string::size_type const from = at + head.size();
    std::string::size_type const to = text.find('"', from);
    return to == std::string::npos ? "" : text.substr(from, to - from);
}

std::string oneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        // Backslashes are doubled as well, so a real line break stays distinct from a backslash
        // followed by an n in the input.
        if (c == '\n')
            line += "\\n";
        else if (c == '\\')
            line += "\\\\";
        else
            line += c;
    }
    return line;
}

namespace {

// The texts of collection `key` of `job`, joined by "|".
std::string textsOf(vxk::dtype::StorageJobComponent& job, int key) {
    std::string joined;
    // A missing collection gives the same empty text as one without entries.
    fwk::dtype::CollectionAttribute* texts = job.getCollectionAttribute(key);
    if (texts == nullptr)
        return joined;
    for (auto it = texts->iterator(); it.hasNext();)
        if (fwk::dtype::ValueAttribute* value = it.nextValue())
            joined += (joined.empty() ? "" : "|") + value->getStrValue(false);
    return joined;
}

// Never destroyed: the provider's threads use them until the process is gone; held here, so that
// the leak check at the exit finds them reachable.
adaptertest::AdapterSandbox* g_Sandbox = nullptr;
cimhost::Host* g_Host = nullptr;

} // namespace

void forEachStoredJob(const std::function<void(vxk::dtype::StorageJobComponent&)>& each) {
    // Declared first, so it is destroyed last and covers the whole walk, callbacks included.
    fwk::rep::Repository::StoredValuesOnly const stored;
    std::unique_ptr<fwk::rep::RepositoryObjectList> systems(fwk::rep::RepositoryQueryIntf::getAllTopLevelSystems());
    for (fwk::dtype::RepositoryObject* system : *systems) {
        std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(
            fwk::rep::RepositoryQueryIntf::getJobs(dynamic_cast<fwk::dtype::TopLevelSystem*>(system)));
        for (fwk::dtype::RepositoryObject* object : *jobs) {
            auto* job = dynamic_cast<vxk::dtype::StorageJobComponent*>(object);
            // Job classes with a negative methodNameKey are skipped here, so callbacks can use
            // that key without checking it.
            if (job != nullptr && !job->isDeleted() && job->traits().methodNameKey >= 0)
                each(*job);
        }
    }
}

std::vector<StoredCall> storedCalls() {
    std::vector<StoredCall> calls;
    // Held until the return, so all jobs are walked and read under one read lock;
    // forEachStoredJob() declares none itself.
    fwk::rep::RepositoryReadLock hold;
    forEachStoredJob([&](vxk::dtype::StorageJobComponent& job) {
        vxk::dtype::JobTraits const& keys = job.traits();
        StoredCall call;
        call.jobId = job.getValueAttributeStr(vxk::dtype::StorageJobComponent::KEY_JOB_ID);
        call.method = job.getValueAttributeStr(keys.methodNameKey);
        call.in = textsOf(job, keys.inParamKey);
        call.out = textsOf(job, keys.outParamKey);
        call.returnCode = job.getValueAttributeStr(keys.returnCodeKey);
        // Assembled from the fields filled in above, so it has to stay after them and before the
        // move.
        call.line = "record " + std::string(keys.className) + " " + call.jobId + " " + call.method + " " +
                    call.returnCode + " in " + call.in + " out " + call.out;
        calls.push_back(std::move(call));
    });
    return calls;
}

ProviderChild::ProviderChild(const RunPlace& place, int report)
    : m_DataDir(place.dataDir()), m_Topology(place.topology()), m_Report(report) {}

void ProviderChild::start(const std::function<void()>& cardReady) {
    g_Sandbox = new adaptertest::AdapterSandbox(adaptertest::AdapterSandbox::BOTH, m_DataDir);
    if (adaptertest::SimCard::get().loadTopologyText(m_Topology.c_str()) != 0)
        fail(std::string("the topology is refused: ") + adaptertest::SimCard::get().lastError());
    // The card has its topology but the host does not exist yet, so this is where a caller can
    // still change the card ahead of the provider's start.
    if (cardReady)
        cardReady();
    g_Host = new cimhost::Host(cimtest::linkedProvider());
    // Read before createMIs(), so that a pass made while that call is running counts. Read
    // afterwards, it would miss that pass and the loop would wait for another.
    unsigned long const passes = cimtest::jobMonitorPassesMade();
    cimhost::Answer const started = g_Host->createMIs();
    if (started.rc != 0)
        fail("start-up: " + started.message);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (cimtest::jobMonitorPassesMade() == passes) {
        if (std::chrono::steady_clock::now() >= deadline)
            fail("the job monitor made no pass");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

cimhost::Host& ProviderChild::host() { return *g_Host; }

void ProviderChild::say(const std::string& line) const { cimtest::say(m_Report, line); }

void ProviderChild::fail(const std::string& why) const {
    // The line goes out first because _exit() ends the process at once, without exit handlers or
    // static destructors. Callers rely on this never returning.
    say("fail " + why);
    ::_exit(3);
}

void ProviderChild::stop(const std::function<void(int report)>& stopped) {
    // Copied to a local so that the detached thread captures values and not `this`.
    int const report = m_Report;
    std::thread([report, stopped]() {
        cimtest::say(report, "stop " + std::to_string(cimtest::monotonicNs()));
        g_Host->stopCalls();
        if (stopped)
            stopped(report);
        // Said before std::exit(), so a report that ends here shows that stopCalls() and the
        // callback had finished and only the exit handling was left.
        cimtest::say(report, "exit");
        std::exit(0);
    }).detach();
    // Never returns: the calling thread stays parked until the other one ends the process. The
    // loop is needed because pause() returns after a signal handler has run.
    for (;;)
        ::pause();
}

RunPlace::RunPlace(const std::string& prefix, const char* controllers, StateFile stateFile) {
    std::string base = ::testing::TempDir() + prefix + "-XXXXXX";
    // mkdtemp() writes the unique name over the X's in place, so `base` is the real directory only
    // after this call.
    if (::mkdtemp(base.data()) == nullptr)
        throw std::runtime_error("no directory " + base);
    m_Base = base;
    m_DataDir = m_Base + "/data";
    if (::mkdir(m_DataDir.c_str(), 0700) != 0)
        throw std::runtime_error("no directory " + m_DataDir);
    std::string const stateDir = stateFile == StateFile::IN_THE_DATA_DIRECTORY ? m_DataDir : m_Base;
    // `controllers` goes in unquoted and must be a JSON value by itself, such as
    // ONE_ARRAY_WITH_ROOM. With the state file in the data directory, stateFile ends in
    // "/data/card-state.json"; otherwise it sits beside that directory.
    m_Topology = R"({"stateFile": ")" + stateDir + R"(/card-state.json", "controllers": )" + controllers + "}";
    m_TopologyFile = m_Base + "/topology.json";
    envtest::writeFile(m_TopologyFile, m_Topology);
}

RunPlace::~RunPlace() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_Base, ignored);
}

cimtest::ChildRun RunPlace::run(const std::function<void(int report)>& child, const cimtest::KillPlan& kill) const {
    // Done before the fork, so the child starts from the reset state too.
    envtest::resetAll();
    return cimtest::runForked(child, CHILD_BOUND, STOP_BOUND, kill);
}

std::vector<std::string> linesOf(const std::string& report, const std::string& head) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, head.size(), head) == 0)
            lines.push_back(line);
    // Text order replaces report order, so two runs compare equal even if their lines arrived
    // differently. Numbers sort as text: "10" comes before "9".
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace recordedcalls
