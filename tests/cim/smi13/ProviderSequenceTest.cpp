// Seeded random sequences of what clients and the card do, replayed on two providers at once:
// one kept running from the first step to the last, and one started afresh on the running one's
// card state at every checkpoint. A provider that follows the card answers every method as the
// fresh one does and lists the same objects with the same properties; the first step where they
// part is printed with its seed.
//
// Each provider runs in an agent process of its own (this program again, running the agent test
// alone), since the simulated card and the provider are one per process: the agent keeps the CIM
// host stand-in with the provider over the simulated card and the integrated-RAID stand-in, both
// with state files, and answers one command a line. The driver (the sequence test) sends each
// step to both agents and compares their answers; at a checkpoint it brings the running agent's
// card to rest (the operations the progress reads move on run to their end, the events are
// handled), copies its state files to the fresh agent's directory, has that agent end its
// provider by the terminating clean-ups a server's stop makes and start it again over them and
// over its own repository, then compares both agents' listings of
// every class: what the provider keeps of its own (jobs, method results, settings) must outlive
// the stop as the card's objects do.
//
// The firmware clocks of both cards, the integrated-RAID library's clock and the host's clock the
// provider reads (an integrated-RAID controller's time) are set to the same time before each step
// and held still between, so that the events' stamps and the jobs' times agree and a volume's fast
// initialisation ends between two steps. Every class is compared by its instance names and its
// instances whole, associations among them, date-times included; left out are the properties of
// LEFT_OUT (a value stamped with the host's clock, kept by its presence; a value a start cannot
// read again, whole), the class of `kept()`, and the state a start gives a job it finds ended while
// it was stopped (`allowJobsEndedWhileStopped`, kept by its presence).
//
// The steps come from two tables, each drawn from a generator of its own seeded by the seed. The
// first draws single calls and card events, and a few kinds of calls back to back. The second holds
// every kind of calls back to back, with no wait for the card's events between them as a client
// that calls again at once, and of the card or the library acting beside a client's calls or while
// the provider is down (kind::BACK_TO_BACK): a volume deleted (by a client, or by a management tool
// beside the provider) and another made at once, which the card gives the same target id; a volume
// made, deleted while its job runs and another made; a controller's configuration cleared by a
// client and a pool and volumes made at once; the tool deleting a volume and a client making one at
// once in its pool, of a size only the space it freed holds; the tool clearing a controller's
// configuration (the card's own clear, its events handled in the card's order), alone or with a
// client's pool and volumes made at once; the provider stopped as a server stops, the tool deleting
// a volume and making another at its target id, and a start; on the integrated-RAID controller, a
// volume made and, while it initialises, returned to its pool or cleared with the configuration,
// and another made at once at its target id. The second table deals its kinds as from a deck, each
// once a round in an order drawn anew, so that a short run reaches every kind; its steps come every
// QVK_SEQ_SECOND-th step, and with none of them a seed draws the same steps as from the first table
// alone. Where the running provider's answer hangs on events it has not handled yet (the creation
// in the space the tool freed), the fresh one starts again between the tool's action and the call,
// over the card the action left, and the running one must answer as it does; after the
// integrated-RAID steps the fresh one starts again at once, while the second volume initialises,
// and must tell its job from the first one's as the running one does. Both cards are brought to
// rest before such a step, as before a checkpoint.
//
// Once the events of calls back to back are handled, both providers must show what they made, its
// jobs running or completed, and the jobs of what they deleted no longer running nor naming the
// volumes made on their target ids. Beside the comparison, which cannot see a fault both providers
// share, a ledger of what the sequence made and deleted (`Ledger`) checks at every checkpoint, on
// both providers, that each job names only the volume it was made for, never a later one on the
// same target id, whichever way a client looks; that every volume no call deleted is listed, and
// none that no call made; and that no pool that held a volume when the card cleared its controller
// is listed again.
//
// QVK_SEQ_SEEDS (comma-separated seeds and ranges such as 5-9, default 4), QVK_SEQ_STEPS (steps
// per seed, default 32), QVK_SEQ_EVERY (steps between checkpoints, default 8; 1 restarts the
// fresh provider at every step) and QVK_SEQ_SECOND (a step in so many from the second table,
// default 2; 0 for none) set the run. The test prints how many steps of each kind it ran, and
// checks that the default run reaches every kind of the second table twice at least. To look into
// a parting: QVK_SEQ_VERBOSE prints each step and its answer, QVK_SEQ_DUMP=<path> writes both
// listings of the parting checkpoint to <path>.running and <path>.fresh, and
// QVK_SEQ_IGNORE=<p1,p2,...> leaves more properties out, to look past a parting already known;
// QVK_SEQ_TRACE=<path> keeps both providers' debug traces of a parting in <path>.running and
// <path>.fresh.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/IntegratedRaidFixture.h"
#include "tests/env/EnvSandbox.h"

#include "cim/adap/CimObjectPath.h"
#include "cim/prov/smi13/ProviderRows.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "env/Constants.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/JobStates.h"
#include "standins/drovlib/SimCmdControl.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ctrltest {
namespace {

// The firmware time of the first step; each step sets the clocks STEP_SECONDS later.
constexpr uint32_t FIRST_SECONDS = 800000000u;
constexpr uint32_t STEP_SECONDS = 10u;

// The parts of `text` between the occurrences of `at` (not empty).
std::vector<std::string> split(const std::string& text, const std::string& at) {
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    while (true) {
        std::string::size_type const next = text.find(at, from);
        parts.push_back(text.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos)
            return parts;
        from = next + at.size();
    }
}
std::vector<std::string> split(const std::string& text, char at) {
    return split(text, std::string(1, at));
}

std::string joined(const std::vector<std::string>& parts, const std::string& with) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : with) + parts[i];
    return text;
}

// The properties left out of the comparison, each with its class. A value left out is replaced
// by VALUE_LEFT_OUT, so that a property shown on one side only still parts; a property left out
// whole is dropped, value and presence. Everything else is compared as it is, date-times among
// them: the job times (start, last state change, completion, and from them the elapsed time) and
// the events' stamps are the firmware clock's, which both cards read alike, set to the same time
// before each step and held still between.
struct LeftOut {
    const char* className;
    const char* property;
    bool whole;
};
const LeftOut LEFT_OUT[] = {
    // A configuration log's time of last change is the host's clock at the moment of each read,
    // not the card's: two providers' reads lie some milliseconds apart.
    {"QVK_ConfigLog", "TimeOfLastChange", false},
    // The pool a drive was in when it failed or went offline: the provider records it from the
    // drive's state-change event, and a start, which reads the drives from the card, cannot read
    // that event again, so a provider started after the event does not show the property at all.
    {"QVK_DiskExtent", "OfflinePoolId", true},
};
constexpr char VALUE_LEFT_OUT[] = "<left out>";

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The row of LEFT_OUT for a property of a class, or null.
const LeftOut* leftOut(const std::string& className, const std::string& property) {
    for (LeftOut const& row : LEFT_OUT)
        if (property == row.property && sameName(className, row.className))
            return &row;
    return nullptr;
}

// One instance text of class `className` as it is compared: LEFT_OUT applied, and the properties
// of `ignored` (comma-separated, QVK_SEQ_IGNORE's) dropped.
std::string steady(const std::string& className, const std::string& instance, const std::string& ignored) {
    std::vector<std::string> lines = split(instance, '\n');
    std::string text;
    for (std::string const& line : lines) {
        std::string::size_type const eq = line.compare(0, 2, "  ") == 0 ? line.find(" = ") : std::string::npos;
        if (eq != std::string::npos) {
            std::string const property = line.substr(2, eq - 2);
            if (const LeftOut* row = leftOut(className, property)) {
                if (!row->whole)
                    text += line.substr(0, eq + 3) + VALUE_LEFT_OUT + "\n";
                continue;
            }
            if (!ignored.empty() && cimtest::contains("," + ignored + ",", "," + property + ","))
                continue;
        }
        text += line + "\n";
    }
    return text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool copyFile(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) {
        std::remove(to.c_str());
        return true;  // no state yet: none for the other either
    }
    std::string const bytes = readFile(from);
    std::string const part = to + ".copy";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out)
            return false;
    }
    return std::rename(part.c_str(), to.c_str()) == 0;
}

// The value of key `key` in a path text, read as CIM reads it (an embedded path's quotes
// unescaped); "" when the path has no such key or the text is no path.
std::string keyOf(const std::string& path, const std::string& key) {
    try {
        cim::adap::CimValue const value = cim::adap::CimObjectPath(path).getKey(key);
        return value.isNul() ? "" : value.getValue();
    } catch (env::QelaException const&) {
        return "";
    }
}

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isJobClass(const std::string& className) {
    std::string const tail = "job";
    return className.size() >= tail.size() && lowered(className.substr(className.size() - tail.size())) == tail;
}

// A step of calls back to back: "then", then each command, THEN before each. One agent runs them
// one after the other with no wait for the card's events between them, as a client that calls
// again at once, and answers their answers in order, THEN_ANSWER between. A command may name what
// an earlier one of the step answered (`resolved`).
constexpr char THEN = '\x1e';
constexpr char THEN_ANSWER[] = "\n-- then\n";

std::string backToBack(const std::vector<std::string>& commands) {
    std::string text = "then";
    for (std::string const& command : commands)
        text += THEN + command;
    return text;
}
bool isBackToBack(const std::string& command) {
    return command.size() > 4 && command.compare(0, 4, "then") == 0 && command[4] == THEN;
}
// The commands of a step of calls back to back.
std::vector<std::string> commandsOf(const std::string& command) {
    std::vector<std::string> parts = split(command, THEN);
    parts.erase(parts.begin());
    return parts;
}
// The answers of a step of calls back to back, one per command.
std::vector<std::string> answersOf(const std::string& answer) {
    return split(answer, THEN_ANSWER);
}

// The value a method answered for its output `name` ("out <name> = <value>") in an agent's answer
// text, "" when it answered none; `returned` is the method's return value.
std::string answered(const std::string& answer, const std::string& name) {
    std::string const head = "out " + name + " = ";
    for (std::string const& line : split(answer, '\n'))
        if (line.compare(0, head.size(), head) == 0)
            return line.substr(head.size());
    return "";
}
std::string returned(const std::string& answer) {
    std::string const head = "return = ";
    for (std::string const& line : split(answer, '\n'))
        if (line.compare(0, head.size(), head) == 0)
            return line.substr(head.size());
    return "";
}

// `command` with what the latest of `answers` answered in place of each placeholder: $Pool and
// $TheElement by those output paths, $Target by the target id of TheElement's DeviceID. Nothing
// when no answer gave what a placeholder asks for (the creation it names failed).
std::optional<std::string> resolved(std::string command, const std::vector<std::string>& answers) {
    struct Placeholder {
        const char* text;
        const char* output;
        bool target;
    };
    for (Placeholder const& p : {Placeholder{"$Pool", "Pool", false}, Placeholder{"$TheElement", "TheElement", false},
                                 Placeholder{"$Target", "TheElement", true}}) {
        if (command.find(p.text) == std::string::npos)
            continue;
        std::string value;
        for (auto it = answers.rbegin(); it != answers.rend() && value.empty(); ++it)
            value = answered(*it, p.output);
        if (value.empty())
            return std::nullopt;
        if (p.target) {
            std::string const id = keyOf(value, "DeviceID");
            value = id.substr(id.find('_') + 1);
        }
        for (std::string::size_type at = command.find(p.text); at != std::string::npos; at = command.find(p.text))
            command.replace(at, std::strlen(p.text), value);
    }
    return command;
}

// ------------------------------------------------------------------------------------------------
// The agent: one provider over its own card, serving the driver's commands.

class SequenceAgent : public ControllerProviderTest {
protected:
    void SetUp() override {
        const char* fds = std::getenv("QVK_SEQ_AGENT");
        if (fds == nullptr)
            GTEST_SKIP() << "runs only as an agent of the sequence test";
        std::vector<std::string> const pair = split(fds, ',');
        ASSERT_EQ(2u, pair.size());
        m_In = std::atoi(pair[0].c_str());
        m_Out = std::atoi(pair[1].c_str());
        ControllerProviderTest::SetUp();
        if (std::getenv("QVK_SEQ_TRACE") != nullptr)
            env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    }
    void TearDown() override {
        if (m_In < 0)
            return;
        env::System::setClockForTesting(nullptr);
        ::unsetenv("VELTOLIBTJ_STATE");
        integrated::tjControl<void (*)()>("VeltolibTjReset")();
        ControllerProviderTest::TearDown();
    }

    bool readLine(std::string& line) {
        line.clear();
        char c = 0;
        while (true) {
            ssize_t const n = ::read(m_In, &c, 1);
            if (n <= 0)
                return false;
            if (c == '\n')
                return true;
            line += c;
        }
    }
    void answer(const std::string& text) {
        std::string const framed = std::to_string(text.size()) + "\n" + text;
        std::size_t done = 0;
        while (done < framed.size()) {
            ssize_t const n = ::write(m_Out, framed.data() + done, framed.size() - done);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    template <typename Fn>
    static Fn card(const char* name) {
        void* handle = dlopen(QVK_DROVLIB_PATH, RTLD_NOW | RTLD_NOLOAD);
        void* symbol = handle == nullptr ? nullptr : dlsym(handle, name);
        if (symbol == nullptr)
            throw std::runtime_error(std::string("the simulated card lacks ") + name);
        return reinterpret_cast<Fn>(symbol);
    }

    // The provider started afresh over the state files of `dir`; after a stop, started again.
    std::string start(const std::string& dir) {
        if (!m_Stopped)
            m_Host->cleanupAll(true);
        m_Stopped = false;
        m_Dir = dir;
        ::setenv("VELTOLIBTJ_STATE", (dir + "/veltolibtj-state.txt").c_str(), 1);
        std::string const topology = "{\"stateFile\": \"" + dir + "/simcard-state.json\"}";
        if (adaptertest::SimCard::get().loadTopologyText(topology.c_str()) != 0)
            return std::string("topology refused: ") + adaptertest::SimCard::get().lastError();
        integrated::tjControl<void (*)()>("VeltolibTjReset")();
        // A drive's self-test ends at the provider's first look at it instead of one poll interval
        // (3.5 s) later: the same result on both sides, without a wait in every diagnostic step.
        auto const selfTest = card<int (*)(uint32_t, uint16_t, uint32_t, int)>("DrovSimCmdSetSelfTest");
        for (uint32_t ctrl = 0; ctrl < 2; ++ctrl)
            for (uint16_t device = 0; device < 256; ++device)
                selfTest(ctrl, device, 0, 0);
        // A patrol read runs until a checkpoint brings the card to rest, not for the two status
        // reads a card gives it by default: how often a provider reads it within a step hangs on
        // the event thread's timing, and a patrol read started just before a checkpoint ended on
        // one side within its step and on the other at the checkpoint, a job's end five seconds
        // apart.
        auto const window = card<int (*)(uint32_t, uint32_t)>("DrovSimCmdSetPatrolReadWindow");
        for (uint32_t ctrl = 0; ctrl < 2; ++ctrl)
            window(ctrl, PATROL_READ_WINDOW);
        setClocks(m_Seconds);
        int const rc = cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc;
        markStart();
        return rc == 0 ? "started" : "start failed " + std::to_string(rc);
    }
    // Waits until the event thread has handled what controller `ctrl` logged so far; a provider
    // just started handles only what the card logs after its start.
    bool settled(uint32_t ctrl) {
        vxk::adap::AENHandler* handler = vxk::adap::VexkitAdapter::getAENHandler();
        vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(ctrl);
        if (handler == nullptr || facade == nullptr)
            return false;
        _QV_EVT_LOG_INFO info;
        std::memset(&info, 0, sizeof info);
        if (facade->getEventSequenceInfo(ctrl, info) != 0)
            return false;
        uint32_t const newest = info.newestSeqNum > m_StartSequence[ctrl] ? info.newestSeqNum : 0;
        return handler->waitForSequence(ctrl, newest, 30);
    }
    // Every controller's events handled (the two cards' and the integrated-RAID one's).
    bool allSettled() {
        bool handled = true;
        for (uint32_t ctrl : CONTROLLERS)
            handled = settled(ctrl) && handled;
        return handled;
    }
    void markStart() {
        for (uint32_t ctrl : CONTROLLERS) {
            m_StartSequence[ctrl] = 0;
            vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(ctrl);
            _QV_EVT_LOG_INFO info;
            std::memset(&info, 0, sizeof info);
            if (facade != nullptr && facade->getEventSequenceInfo(ctrl, info) == 0)
                m_StartSequence[ctrl] = info.newestSeqNum;
        }
    }
    // The cards' firmware clocks, the integrated-RAID library's clock and the host's clock the
    // provider reads read `seconds` (from 2000-01-01, local time), held there. The provider takes
    // an integrated-RAID controller's time from the host's clock, as the library stamps its
    // events: both agree, as they do on a real host, so that a start matches the library's log
    // to the jobs as it would; and the library's fast initialisation (4 s of its clock) ends
    // between two steps on both sides alike.
    // The host's clock moves first: the library's work that the new time ends reports it at once,
    // on the library's thread, and the provider stamps what it handles with the host's clock then.
    void setClocks(uint32_t seconds) {
        m_Seconds = seconds;
        static unsigned long long const since2000 = env::System::getTimeMillis(2000, env::JANUARY, 1, 0, 0, 0, 0);
        s_HostMillis.store(since2000 + 1000ULL * seconds);
        env::System::setClockForTesting([] { return s_HostMillis.load(); });
        for (uint32_t ctrl = 0; ctrl < 2; ++ctrl)
            setFirmwareTime(ctrl, seconds);
        integrated::tjControl<void (*)(uint32_t)>("VeltolibTjHoldClock")(seconds);
    }
    // Runs the operations the progress reads move on to their end and waits until every
    // controller's events are handled (the integrated-RAID library's work runs on its clock).
    std::string settle() {
        auto finish = card<int (*)(uint32_t)>("DrovSimCmdFinishOperations");
        std::string result;
        for (uint32_t ctrl : CONTROLLERS) {
            if (ctrl < 2)
                finish(ctrl);
            if (!settled(ctrl))
                result += "controller " + std::to_string(ctrl) + " events not settled; ";
        }
        return result.empty() ? "settled" : result;
    }

    static std::string canonical(const cimhost::Answer& a) {
        std::string text = "rc " + std::to_string(a.rc);
        if (!a.message.empty())
            text += " (" + a.message + ")";
        for (std::string const& item : a.items)
            text += "\n" + item;
        return text;
    }
    // The one class left out: a self-check's results log holds the card's diagnostic events from
    // the run's start up to the moment the provider first builds the log, and keeps that list for
    // as long as it runs. A provider started again builds it anew up to its own first reading, a
    // later moment, so its list takes in the events of the self-checks run since: the two lists
    // tell the two providers' reading times apart, not what the card did.
    static bool kept(const std::string& className) { return lowered(className) == "qvk_diagnosticresultslog"; }
    static std::vector<std::string> everyClass() {
        std::vector<std::string> classes;
        cim::prov::smi13::ProviderRows const rows = cim::prov::smi13::VantrelInternalDispatcher::creationTable();
        for (std::size_t i = 0; i < rows.count; ++i) {
            if (rows.rows[i].factory == nullptr)
                continue;
            classes.push_back(env::VENDOR_STRING + "_" + rows.rows[i].key);
            for (std::size_t a = 0; a < rows.rows[i].aliasCount; ++a)
                classes.push_back(env::VENDOR_STRING + "_" + rows.rows[i].aliases[a]);
        }
        std::sort(classes.begin(), classes.end());
        classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
        return classes;
    }
    // Every class's instance names and instances, sorted, one block per class.
    std::string snapshot() {
        const char* ignoring = std::getenv("QVK_SEQ_IGNORE");
        std::string const ignored = ignoring != nullptr ? ignoring : "";
        std::string text;
        for (std::string const& className : everyClass()) {
            if (kept(className))
                continue;
            // Names and instances alike, associations too: many carry properties beside their two
            // references (a pool's space consumed from another, a spare's status, an extent's
            // addresses).
            cimhost::Answer const named = names(className);
            cimhost::Answer const full = instances(className);
            std::vector<std::string> paths;
            for (std::string const& path : named.items)
                paths.push_back(path);
            std::vector<std::string> items;
            for (std::string const& item : full.items)
                items.push_back(steady(className, item, ignored));
            std::sort(paths.begin(), paths.end());
            std::sort(items.begin(), items.end());
            text += "== " + className + " names rc " + std::to_string(named.rc) + "\n";
            for (std::string const& path : paths)
                text += path + "\n";
            text += "== " + className + " instances rc " + std::to_string(full.rc) + "\n";
            for (std::string const& item : items)
                text += item;
        }
        return text;
    }
    // A card's own action, then its events handled; a tool's creation, deletion or clear followed
    // by "now" answers at once, its events left to the thread that handles them (or, while the
    // provider is stopped, to its next start).
    std::string cardAction(const std::vector<std::string>& f) {
        uint32_t const ctrl = static_cast<uint32_t>(std::stoul(f.at(2)));
        int rc = -2;
        bool wait = true;
        if (f[1] == "fail")
            rc = card<int (*)(uint32_t, uint16_t)>("DrovSimFailDrive")(ctrl, static_cast<uint16_t>(std::stoul(f.at(3))));
        else if (f[1] == "pull")
            rc = card<int (*)(uint32_t, uint16_t)>("DrovSimPullDrive")(ctrl, static_cast<uint16_t>(std::stoul(f.at(3))));
        else if (f[1] == "insert")
            rc = card<int (*)(uint32_t, uint16_t)>("DrovSimReinsertDrive")(ctrl, static_cast<uint16_t>(std::stoul(f.at(3))));
        else if (f[1] == "create") {
            std::vector<uint16_t> drives;
            for (std::string const& d : split(f.at(4), ','))
                drives.push_back(static_cast<uint16_t>(std::stoul(d)));
            rc = card<int (*)(uint32_t, uint8_t, const uint16_t*, uint32_t)>("DrovSimCreateVolume")(
                ctrl, static_cast<uint8_t>(std::stoul(f.at(3))), drives.data(), static_cast<uint32_t>(drives.size()));
            wait = f.size() < 6 || f[5] != "now";
        } else if (f[1] == "delete") {
            rc = card<int (*)(uint32_t, uint8_t)>("DrovSimDeleteVolume")(ctrl, static_cast<uint8_t>(std::stoul(f.at(3))));
            wait = f.size() < 5 || f[4] != "now";
        } else if (f[1] == "clear") {
            // The card's clear command through the card library, as a tool beside the provider
            // sends it: the card reports each volume's deletion, then the clear, and the event
            // thread handles them in that order.
            vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(ctrl);
            rc = facade == nullptr ? -1 : static_cast<int>(facade->clearConfiguration(ctrl));
            wait = f.size() < 4 || f[3] != "now";
        }
        if (!wait)
            return "card " + std::to_string(rc);
        bool const handled = settled(ctrl);
        return "card " + std::to_string(rc) + (handled ? "" : " (events not settled)");
    }

    // Which volume each job names, as a client asks from either end of QVK_AffectedJobElement:
    // lines "<how>\t<job path>\t<volume path>", the volume end as the answer gives it (any class);
    // "answer\t<request>\t<rc and message>" for a request that failed.
    std::string namedVolumes() {
        std::string text;
        for (std::string const& className : everyClass()) {
            if (!isJobClass(className))
                continue;
            for (std::string const& job : names(className).items) {
                cimhost::Answer const a = m_Host->associatorNames(job, "QVK_AffectedJobElement", nullptr, nullptr, nullptr);
                if (a.rc != 0)
                    text += "answer\tthe associators of " + job + "\trc " + std::to_string(a.rc) + " " + a.message + "\n";
                for (std::string const& item : a.items)
                    text += "the job's associators\t" + job + "\t" + cimtest::pathOf(item) + "\n";
            }
        }
        for (std::string const& volume : names("QVK_StorageVolume").items) {
            cimhost::Answer const r = m_Host->referenceNames(volume, "QVK_AffectedJobElement", nullptr);
            if (r.rc != 0)
                text += "answer\tthe references of " + volume + "\trc " + std::to_string(r.rc) + " " + r.message + "\n";
            for (std::string const& item : r.items)
                text += "the volume's references\t" + keyOf(cimtest::pathOf(item), "AffectingElement") + "\t" + volume + "\n";
        }
        return text;
    }

    std::string serve(const std::string& line) {
        if (isBackToBack(line)) {
            std::vector<std::string> answers;
            for (std::string const& command : commandsOf(line)) {
                std::optional<std::string> const now = resolved(command, answers);
                answers.push_back(now ? serve(*now) : "nothing to name");
            }
            return joined(answers, THEN_ANSWER);
        }
        std::vector<std::string> const f = split(line, '\t');
        if (f[0] == "start")
            return start(f.at(1));
        if (f[0] == "restart")
            return start(m_Dir);
        if (f[0] == "stop") {
            // The provider ends as a server's stop ends it, and stays down until a start.
            m_Host->cleanupAll(true);
            m_Stopped = true;
            return "stopped";
        }
        if (f[0] == "clock") {
            // The last step's events are handled before the clock moves on, on the clock they were
            // logged at: a job that an event ends takes the controller's clock at the handling as
            // its end, and a clock moved on meanwhile gave it the next step's time on one side and
            // the last one's on the other, as the event thread came. Then the events of what the
            // clock moved on (a fast initialisation's end) are handled before the next step runs.
            bool moved = allSettled();
            setClocks(static_cast<uint32_t>(std::stoul(f.at(1))));
            moved = allSettled() && moved;
            return moved ? "clock" : "clock (events not settled)";
        }
        if (f[0] == "settle")
            return settle();
        if (f[0] == "events") {
            // The events the card logged so far handled, on the clock they were logged at.
            return allSettled() ? "settled" : "events not settled";
        }
        if (f[0] == "look")
            return canonical(m_Host->getInstance(f.at(1)));
        if (f[0] == "named volumes")
            return namedVolumes();
        if (f[0] == "associators") {
            cimhost::Answer const a = m_Host->associatorNames(f.at(1), f.at(2).c_str(), nullptr, nullptr, nullptr);
            if (a.rc != 0)
                return "rc " + std::to_string(a.rc) + " " + a.message;
            std::vector<std::string> paths;
            for (std::string const& item : a.items)
                paths.push_back(cimtest::pathOf(item));
            return joined(paths, "\n");
        }
        if (f[0] == "snap")
            return snapshot();
        if (f[0] == "running jobs") {
            // The paths of the jobs shown running, as a start's reconciliation looks at them.
            std::string text;
            for (std::string const& className : everyClass()) {
                if (!isJobClass(className))
                    continue;
                for (std::string const& job : instances(className).items)
                    if (cimtest::property(job, "JobState") == "4")
                        text += cimtest::pathOf(job) + "\n";
            }
            return text;
        }
        if (f[0] == "names") {
            cimhost::Answer const a = names(f.at(1));
            std::vector<std::string> items = a.items;
            std::sort(items.begin(), items.end());
            return joined(items, "\n");
        }
        if (f[0] == "invoke") {
            std::vector<std::string> const args(f.begin() + 3, f.end());
            return canonical(m_Host->invokeMethod(f.at(1), f.at(2), args));
        }
        if (f[0] == "create") {
            std::vector<std::string> const args(f.begin() + 2, f.end());
            return canonical(m_Host->createInstance(f.at(1), args));
        }
        if (f[0] == "delete")
            return canonical(m_Host->deleteInstance(f.at(1)));
        if (f[0] == "card")
            return cardAction(f);
        if (f[0] == "log")
            return copyFile(envtest::logFile(), f.at(1)) ? "log" : "no log";
        return "unknown command " + f[0];
    }

    // Status reads of a patrol read before it ends by itself: more than any steps between two
    // checkpoints make.
    static constexpr uint32_t PATROL_READ_WINDOW = 100000;
    // The controllers whose events the agent waits for: the two cards and the integrated-RAID one.
    static constexpr uint32_t CONTROLLERS[] = {0, 1, IR_ID};
    // The host's clock as setClocks holds it, in milliseconds.
    static inline std::atomic<unsigned long long> s_HostMillis{0};

    int m_In = -1;
    int m_Out = -1;
    uint32_t m_Seconds = FIRST_SECONDS;
    std::map<uint32_t, uint32_t> m_StartSequence;  // by controller: the newest event at the start
    std::string m_Dir;                             // the state files' directory of the last start
    bool m_Stopped = false;                        // ended by "stop", not started again yet
};

TEST_F(SequenceAgent, Serve) {
    std::string line;
    while (readLine(line)) {
        if (line == "quit") {
            answer("bye");
            break;
        }
        std::string result;
        try {
            result = serve(line);
        } catch (std::exception const& e) {
            result = std::string("agent error: ") + e.what();
        }
        answer(result);
    }
}

// ------------------------------------------------------------------------------------------------
// The driver.

// The agent program: this program, running the agent test alone.
class Agent {
public:
    explicit Agent(const std::string& name) : m_Name(name) {
        int toAgent[2];
        int fromAgent[2];
        if (::pipe(toAgent) != 0 || ::pipe(fromAgent) != 0)
            throw std::runtime_error("no pipe");
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::close(toAgent[1]);
            ::close(fromAgent[0]);
            int const quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            std::string const fds = std::to_string(toAgent[0]) + "," + std::to_string(fromAgent[1]);
            ::setenv("QVK_SEQ_AGENT", fds.c_str(), 1);
            ::execl("/proc/self/exe", "sequence-agent", "--gtest_filter=SequenceAgent.Serve", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toAgent[0]);
        ::close(fromAgent[1]);
        m_To = toAgent[1];
        m_From = fromAgent[0];
    }
    ~Agent() {
        if (m_Pid > 0) {
            call("quit");
            ::close(m_To);
            ::close(m_From);
            int status = 0;
            ::waitpid(m_Pid, &status, 0);
        }
    }
    Agent(Agent const&) = delete;
    Agent& operator=(Agent const&) = delete;

    // Sends one command and returns the agent's answer ("<agent gone>" when it ended).
    std::string call(const std::string& line) {
        send(line);
        return receive();
    }
    void send(const std::string& line) {
        std::string const sent = line + "\n";
        m_Gone = ::write(m_To, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size());
    }
    // The answer to the command sent last.
    std::string receive() {
        if (m_Gone)
            return "<agent gone>";
        std::string length;
        char c = 0;
        while (true) {
            if (::read(m_From, &c, 1) != 1)
                return "<agent gone>";
            if (c == '\n')
                break;
            length += c;
        }
        std::string text(std::stoul(length), '\0');
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t const n = ::read(m_From, &text[done], text.size() - done);
            if (n <= 0)
                return "<agent gone>";
            done += static_cast<std::size_t>(n);
        }
        return text;
    }
    const std::string& name() const { return m_Name; }

private:
    std::string m_Name;
    pid_t m_Pid = -1;
    int m_To = -1;
    int m_From = -1;
    bool m_Gone = false;
};

// A generator whose numbers are the same with every standard library: std::mt19937's output is
// fixed by the standard; the reduction to a range is this one.
class Draw {
public:
    explicit Draw(uint32_t seed) : m_Engine(seed) {}
    // Uniform in [0, n), n > 0: the engine's 32-bit words above the largest multiple of n are
    // drawn again.
    uint32_t below(uint32_t n) {
        uint32_t const limit = static_cast<uint32_t>((0x100000000ULL / n) * n - 1);
        while (true) {
            uint32_t const r = static_cast<uint32_t>(m_Engine());
            if (r <= limit)
                return r % n;
        }
    }
    template <typename T>
    const T& pick(const std::vector<T>& from) {
        return from.at(below(static_cast<uint32_t>(from.size())));
    }

private:
    std::mt19937 m_Engine;
};

std::vector<std::string> lines(const std::string& text) {
    if (text.empty())
        return {};
    return split(text, '\n');
}

std::vector<std::string> ofSystem(const std::vector<std::string>& paths, const std::string& sas) {
    std::vector<std::string> result;
    for (std::string const& path : paths)
        if (keyOf(path, "SystemName") == sas || cimtest::contains(path, sas + "_"))
            result.push_back(path);
    return result;
}

const std::string SAS[2] = {"500605B000000000", "500605B000010000"};

std::string configurationService(const std::string& sas) {
    return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\","
           "Name=\"" + sas + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\","
           "SystemName=\"" + sas + "\"";
}
std::string integratedService(const std::string& sas) {
    return "root/qvk:QVK_IntegratedStorageConfigurationService.CreationClassName=\"QVK_IntegratedStorageConfigurationService\","
           "Name=\"" + sas + "_IntegratedStorageConfigurationService\",SystemCreationClassName=\"QVK_IntegratedRAIDController\","
           "SystemName=\"" + sas + "\"";
}
std::string pottedGoal(const std::string& sas, const std::string& level) {
    return "root/qvk:QVK_PottedStorageSetting.InstanceID=\"" + sas + "_RAID " + level + " Default Storage Setting\"";
}
std::string volumePath(const std::string& sas, int target) {
    return "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + sas + "_" +
           std::to_string(target) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
std::string poolPath(const std::string& sas, int pool) {
    std::string const serial = sas == SAS[0] ? "Sim RAID 8i:SIM000000010" : "Sim RAID 4i:SIM000000021";
    return "root/qvk:QVK_StoragePool.InstanceID=\"" + sas + "_Storage Pool_" + serial + ":Pool:" + std::to_string(pool) + "\"";
}
std::string extentPath(const std::string& sas, const std::string& deviceId) {
    return "root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"" + deviceId +
           "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
std::string spareService(const std::string& sas, const std::string& systemClass) {
    return "root/qvk:QVK_SpareConfigurationService.CreationClassName=\"QVK_SpareConfigurationService\","
           "Name=\"Spare Configuration Service\",SystemCreationClassName=\"" + systemClass + "\",SystemName=\"" + sas +
           "\"";
}
std::string hba(const std::string& sas) {
    return "root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" + sas + "\"";
}
std::string selfCheck(const std::string& sas) {
    return "root/qvk:QVK_SelfCheckTest.CreationClassName=\"QVK_SelfCheckTest\",Name=\"Quorvan:SelfCheckTest\","
           "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

std::string diskDiagnostic(const std::string& sas) {
    return "root/qvk:QVK_DiskDefaultDiagnostic.CreationClassName=\"QVK_DiskDefaultDiagnostic\","
           "Name=\"QVK:DiskDefaultDiagnostic\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

// One provider's listing (`snapshot`) read back: each class's instance names and instances, by
// the class name in lower case.
struct Listing {
    struct Instance {
        std::string path;
        std::map<std::string, std::string> properties;
    };
    std::map<std::string, std::vector<std::string>> names;
    std::map<std::string, std::vector<Instance>> instances;
};

Listing parsed(const std::string& snapshot) {
    Listing listing;
    std::vector<std::string>* names = nullptr;
    std::vector<Listing::Instance>* instances = nullptr;
    for (std::string const& line : lines(snapshot)) {
        if (line.compare(0, 3, "== ") == 0) {
            std::vector<std::string> const words = split(line.substr(3), ' ');
            std::string const className = lowered(words.at(0));
            bool const ofNames = words.size() > 1 && words[1] == "names";
            names = ofNames ? &listing.names[className] : nullptr;
            instances = ofNames ? nullptr : &listing.instances[className];
        } else if (line.compare(0, 2, "  ") == 0) {
            std::string::size_type const eq = line.find(" = ");
            if (instances != nullptr && !instances->empty() && eq != std::string::npos)
                instances->back().properties[line.substr(2, eq - 2)] = line.substr(eq + 3);
        } else if (names != nullptr) {
            names->push_back(line);
        } else if (instances != nullptr) {
            instances->push_back({line, {}});
        }
    }
    return listing;
}

// The class of a path text in lower case, "" for a text that is no path.
std::string classOf(const std::string& path) {
    try {
        return lowered(cim::adap::CimObjectPath(path).getClassName());
    } catch (env::QelaException const&) {
        return "";
    }
}
// A job's name across answers: its class in lower case and its InstanceID.
std::string jobKey(const std::string& path) {
    return classOf(path) + " " + keyOf(path, "InstanceID");
}

// What the sequence made and took away so far, as the running provider answered it (the fresh
// one answered alike, or the run has parted): each volume there by its DeviceID, with the step
// that made it (0: there from the start), and each job with the step that answered it or the
// checkpoint that first listed it, and the volume it was made for when its creation answered both.
// The card reuses a deleted volume's target id, so a DeviceID alone does not tell two volumes apart;
// the step that made each does.
class Ledger {
public:
    // What one step made and took away, for a look once the card's events about it are handled.
    struct Made {
        std::vector<std::string> kept;   // pools and volumes it made, still there after it
        std::vector<std::string> jobs;   // the jobs of the volumes it made
        std::vector<std::string> ended;  // the jobs of the volumes it deleted
        bool look = false;               // calls back to back that end in a creation
    };

    // The volumes there at the start, by their paths.
    void begin(const std::vector<std::string>& volumes) {
        for (std::string const& path : volumes)
            m_Volumes[keyOf(path, "DeviceID")] = Volume{0, path, ""};
    }

    // Takes in step `step`'s command and the running provider's answer.
    Made record(int step, const std::string& command, const std::string& answer) {
        Made made;
        if (!isBackToBack(command)) {
            recordOne(step, command, answer, made);
        } else {
            std::vector<std::string> const commands = commandsOf(command);
            std::vector<std::string> const answers = answersOf(answer);
            std::vector<std::string> before;
            for (std::size_t i = 0; i < commands.size() && i < answers.size(); ++i) {
                if (std::optional<std::string> const now = resolved(commands[i], before))
                    recordOne(step, *now, answers[i], made);
                before.push_back(answers[i]);
            }
            std::vector<std::string> const last = split(commands.back(), '\t');
            made.look = (last.size() > 2 && last[0] == "invoke" && last[2].compare(0, 8, "CreateOr") == 0) ||
                        last[0] == "restart";
        }
        m_PoolsBefore.clear();
        return made;
    }

    // The pools that hold a volume right before the step taken in next (their paths), as the
    // running provider lists them: a clear by the card in that step takes their arrays, and
    // with them the pools.
    void poolsBefore(const std::vector<std::string>& pools) { m_PoolsBefore = pools; }

    // Takes in what checkpoint `step`'s running listing shows first: a job not seen before, seen
    // now; a volume no answer made, made now. Answers each such volume: a creation that answered a
    // failure, or no creation at all, made it.
    std::string learn(int step, const Listing& listing) {
        std::string found;
        for (auto const& [className, instances] : listing.instances)
            if (isJobClass(className))
                for (Listing::Instance const& job : instances)
                    m_Jobs.emplace(jobKey(job.path), Job{step, "", 0, job.path});
        for (std::string const& path : namesOf(listing, "qvk_storagevolume")) {
            std::string const id = keyOf(path, "DeviceID");
            if (m_Volumes.count(id) != 0)
                continue;
            std::vector<int>& unnamed = m_Unnamed[keyOf(path, "SystemName")];
            if (!unnamed.empty()) {
                m_Volumes[id] = Volume{unnamed.front(), path, ""};
                unnamed.erase(unnamed.begin());
                continue;
            }
            found += "  running: volume " + id + " is listed, though no creation answered it\n";
            m_Volumes[id] = Volume{step, path, ""};
        }
        return found;
    }

    // What `side`'s listing and its answers of QVK_AffectedJobElement (`viewed`, the agent's
    // "named volumes") show against the ledger at a checkpoint: every volume still there is listed;
    // a job names only the volume it was made for, never one made after it was first seen, whichever
    // way a client looks (the association's listing, the job's AffectedComponent, the job's
    // associators, the volume's references); a job of a volume deleted since is not running. ""
    // when all hold.
    std::string check(const std::string& side, const Listing& listing, const std::string& viewed) const {
        std::string found;
        std::set<std::string> listed;
        for (std::string const& path : namesOf(listing, "qvk_storagevolume"))
            listed.insert(keyOf(path, "DeviceID"));
        for (auto const& [id, volume] : m_Volumes)
            if (listed.count(id) == 0)
                found += "  " + side + ": volume " + id + " " + madeAt(volume.made) + " is not listed, though no call deleted it\n";
        for (std::string const& path : namesOf(listing, "qvk_storagepool")) {
            auto const cleared = m_Cleared.find(keyOf(path, "InstanceID"));
            if (cleared != m_Cleared.end())
                found += "  " + side + ": pool " + cleared->first + ", which held a volume when the card cleared its controller at step " +
                         std::to_string(cleared->second) + ", is listed\n";
        }

        // (job, volume) -> the ways a client sees the job name the volume.
        std::map<std::pair<std::string, std::string>, std::set<std::string>> named;
        auto name = [&](const std::string& job, const std::string& volumePath, const std::string& how) {
            if (classOf(volumePath) == "qvk_storagevolume")
                named[{jobKey(job), keyOf(volumePath, "DeviceID")}].insert(how);
        };
        for (std::string const& path : namesOf(listing, "qvk_affectedjobelement"))
            name(keyOf(path, "AffectingElement"), keyOf(path, "AffectedElement"), "the association's listing");
        std::map<std::string, std::string> byComponent;  // a volume's AffectedComponent values -> its path
        auto const volumes = listing.instances.find("qvk_storagevolume");
        if (volumes != listing.instances.end())
            for (Listing::Instance const& volume : volumes->second)
                for (const char* property : {"AffectedComponent", "AffectedComponent_ForegroundInitJob"}) {
                    auto const value = volume.properties.find(property);
                    if (value != volume.properties.end())
                        byComponent[value->second] = volume.path;
                }
        std::map<std::string, std::string> states;  // job -> JobState
        for (auto const& [className, instances] : listing.instances) {
            if (!isJobClass(className))
                continue;
            for (Listing::Instance const& job : instances) {
                auto const state = job.properties.find("JobState");
                if (state != job.properties.end())
                    states[jobKey(job.path)] = state->second;
                auto const component = job.properties.find("AffectedComponent");
                if (component != job.properties.end() && byComponent.count(component->second) != 0)
                    name(job.path, byComponent[component->second], "its AffectedComponent");
            }
        }
        for (std::string const& line : lines(viewed)) {
            std::vector<std::string> const f = split(line, '\t');
            if (f.size() == 3 && f[0] == "answer")
                found += "  " + side + ": " + f[1] + " answered " + f[2] + "\n";
            else if (f.size() == 3)
                name(f[1], f[2], f[0]);
        }

        for (auto const& [pair, hows] : named) {
            auto const job = m_Jobs.find(pair.first);
            auto const volume = m_Volumes.find(pair.second);
            if (job == m_Jobs.end() || volume == m_Volumes.end())
                continue;  // a job no listing showed; a volume not listed, told above
            Job const& j = job->second;
            bool const own = j.volume.empty() ? volume->second.made <= j.seen
                                              : j.volume == pair.second && j.volumeMade == volume->second.made;
            if (own)
                continue;
            std::string ways;
            for (std::string const& how : hows)
                ways += (ways.empty() ? "" : ", ") + how;
            found += "  " + side + ": " + j.path + " (" + (j.volume.empty() ? "first listed" : "answered") + " at step " +
                     std::to_string(j.seen) +
                     (j.volume.empty() ? "" : ", made for volume " + j.volume + " " + madeAt(j.volumeMade)) +
                     ") names volume " + pair.second + " " + madeAt(volume->second.made) + " (" + ways + ")\n";
        }
        for (auto const& [key, job] : m_Jobs) {
            if (job.volume.empty())
                continue;
            auto const volume = m_Volumes.find(job.volume);
            bool const gone = volume == m_Volumes.end() || volume->second.made != job.volumeMade;
            auto const state = states.find(key);
            if (gone && state != states.end() && state->second == "4")
                found += "  " + side + ": " + job.path + " of volume " + job.volume + " " + madeAt(job.volumeMade) +
                         ", deleted since, shows running (JobState 4)\n";
        }
        return found;
    }

    // The volumes of system `sas` that a client made, each with its job, by their paths.
    std::vector<std::string> volumesWithJobs(const std::string& sas) const {
        std::vector<std::string> paths;
        for (auto const& [id, volume] : m_Volumes)
            if (!volume.job.empty() && keyOf(volume.path, "SystemName") == sas)
                paths.push_back(volume.path);
        return paths;
    }

private:
    struct Volume {
        int made = 0;
        std::string path;
        std::string job;  // the job its creation answered (jobKey), "" for none
    };
    struct Job {
        int seen = 0;
        std::string volume;  // the DeviceID of the volume it was made for, "" when not known
        int volumeMade = 0;
        std::string path;
    };

    static std::string madeAt(int step) { return step == 0 ? "there from the start" : "made at step " + std::to_string(step); }
    static std::vector<std::string> namesOf(const Listing& listing, const std::string& className) {
        auto const found = listing.names.find(className);
        return found == listing.names.end() ? std::vector<std::string>{} : found->second;
    }
    // The value of argument `name` among an invoke command's fields ("" when not given).
    static std::string argument(const std::vector<std::string>& f, const std::string& name) {
        for (std::size_t i = 3; i < f.size(); ++i)
            if (f[i].compare(0, name.size(), name) == 0 && f[i].size() > name.size() &&
                (f[i][name.size()] == ':' || f[i][name.size()] == '='))
                return f[i].substr(f[i].find('=') + 1);
        return "";
    }

    void recordOne(int step, const std::string& command, const std::string& answer, Made& made) {
        std::vector<std::string> const f = split(command, '\t');
        if (f[0] == "invoke" && f.size() > 2) {
            std::string const& method = f[2];
            std::string const result = returned(answer);
            if (method == "CreateOrModifyElementFromStoragePool" && !argument(f, "InPool").empty()) {
                std::string const path = answered(answer, "TheElement");
                if (result == "0" && path.empty()) {
                    // A cache volume: the method answers its creation with no element. Its
                    // controller may list one volume more that no answer named.
                    std::string const pool = keyOf(argument(f, "InPool"), "InstanceID");
                    m_Unnamed[pool.substr(0, pool.find('_'))].push_back(step);
                    return;
                }
                if ((result != "4096" && result != "0") || path.empty())
                    return;
                std::string const id = keyOf(path, "DeviceID");
                Volume volume{step, path, ""};
                std::string const job = answered(answer, "Job");
                if (!job.empty()) {
                    volume.job = jobKey(job);
                    m_Jobs[volume.job] = Job{step, id, step, job};
                    made.jobs.push_back(job);
                }
                m_Volumes[id] = volume;
                made.kept.push_back(path);
            } else if (method == "CreateOrModifyStoragePool" && result == "0") {
                std::string const pool = answered(answer, "Pool");
                if (!pool.empty())
                    made.kept.push_back(pool);
            } else if (method == "ReturnToStoragePool" && result == "0") {
                gone(keyOf(argument(f, "TheElement"), "DeviceID"), made);
            } else if (method == "ClearConfiguration" && result == "0") {
                std::string const system = keyOf(f[1], "SystemName");
                std::vector<std::string> cleared;
                for (auto const& [id, volume] : m_Volumes)
                    if (keyOf(volume.path, "SystemName") == system)
                        cleared.push_back(id);
                for (std::string const& id : cleared)
                    gone(id, made);
                made.kept.clear();
            }
        } else if (f[0] == "card" && f.size() > 2 && answer.compare(0, 5, "card ") == 0) {
            uint32_t const ctrl = static_cast<uint32_t>(std::stoul(f[2]));
            int const rc = std::atoi(answer.c_str() + 5);
            if (f[1] == "delete" && rc == 0) {
                gone(SAS[ctrl] + "_" + f[3], made);
            } else if (f[1] == "create" && rc >= 0) {
                m_Volumes[SAS[ctrl] + "_" + std::to_string(rc)] = Volume{step, volumePath(SAS[ctrl], rc), ""};
                made.kept.push_back(volumePath(SAS[ctrl], rc));
            } else if (f[1] == "clear" && rc == 0) {
                std::vector<std::string> cleared;
                for (auto const& [id, volume] : m_Volumes)
                    if (keyOf(volume.path, "SystemName") == SAS[ctrl])
                        cleared.push_back(id);
                for (std::string const& id : cleared)
                    gone(id, made);
                for (std::string const& pool : m_PoolsBefore)
                    if (cimtest::contains(pool, "\"" + SAS[ctrl] + "_"))
                        m_Cleared.emplace(keyOf(pool, "InstanceID"), step);
                made.kept.clear();
            }
        }
    }
    // Volume `id` deleted: its job, if any, ends with it.
    void gone(const std::string& id, Made& made) {
        auto const volume = m_Volumes.find(id);
        if (volume == m_Volumes.end())
            return;
        auto const job = m_Jobs.find(volume->second.job);
        if (job != m_Jobs.end()) {
            made.jobs.erase(std::remove(made.jobs.begin(), made.jobs.end(), job->second.path), made.jobs.end());
            made.ended.push_back(job->second.path);
        }
        made.kept.erase(std::remove_if(made.kept.begin(), made.kept.end(),
                                       [&](const std::string& path) { return keyOf(path, "DeviceID") == id; }),
                        made.kept.end());
        m_Volumes.erase(volume);
    }

    std::map<std::string, Volume> m_Volumes;  // by DeviceID
    std::map<std::string, Job> m_Jobs;        // by jobKey
    std::vector<std::string> m_PoolsBefore;   // poolsBefore's, for the next step
    // The pools that held a volume when the card cleared their controller, by InstanceID, with the
    // step of the clear. A pool's number is never another pool's, so none of them is listed again.
    std::map<std::string, int> m_Cleared;
    // By controller (its SAS address): the steps of the creations answered with no element (cache
    // volumes) whose volume no listing has shown yet.
    std::map<std::string, std::vector<int>> m_Unnamed;
};

// One step: the command both agents run, and what it is in words.
struct Step {
    std::string command;
    std::string text;
    bool checkpoint = true;  // in an explicit list: compare the listings after it
    std::string kind = "";   // what kind of step a draw made, as the figures count them
    // The fresh agent's command where it differs: the step's calls with starts of its provider
    // among them ("restart"), whose answers are left out of the comparison. "": `command`.
    std::string fresh = "";
};

// The kinds of steps of calls back to back, or of what the card or the library does beside a
// client's calls or while the provider is down, that a run's figures tell (and the default run
// must reach several times each).
namespace kind {
constexpr char DELETED_THEN_MADE[] = "a volume deleted, then at once another made";
constexpr char MADE_DELETED_MADE[] = "a volume made, deleted while its job runs and another made, at once";
constexpr char CLEARED_THEN_POOL[] = "a client clears a controller, then at once a pool";
constexpr char FREED_THEN_MADE[] = "the tool deletes a volume, then at once one in the space it freed";
constexpr char CARD_CLEARS[] = "the tool clears a controller";
constexpr char WHILE_STOPPED[] = "the tool deletes and makes a volume while the provider is stopped";
constexpr char INTEGRATED_RETURNED[] = "an integrated-RAID volume returned, then at once another";
constexpr char INTEGRATED_CLEARED[] = "an integrated-RAID volume cleared, then at once another";
const char* const BACK_TO_BACK[] = {DELETED_THEN_MADE, MADE_DELETED_MADE,  CLEARED_THEN_POOL,   FREED_THEN_MADE,
                                    CARD_CLEARS,       WHILE_STOPPED,      INTEGRATED_RETURNED, INTEGRATED_CLEARED};
} // namespace kind

// Draws the next step from what the running provider lists now.
class StepMaker {
public:
    // Draws from `view`'s listings (the running agent); every `every`-th step (none for 0) comes
    // from the second table when it can make one then, the others from the first.
    StepMaker(uint32_t seed, int every, Agent& view, Agent& beside, const Ledger& ledger)
        : m_Draw(seed), m_Second(seed ^ 0x9E3779B9u), m_Every(every), m_View(view), m_Beside(beside), m_Ledger(ledger) {}

    Step next(int number) {
        if (m_Every > 0 && number % m_Every == 0) {
            Step step;
            if (makeSecond(number, step))
                return step;
        }
        while (true) {
            Step step;
            if (make(number, step))
                return step;
        }
    }

private:
    std::vector<std::string> names(const std::string& className) { return lines(m_View.call("names\t" + className)); }
    static std::string invoke(const std::string& path, const std::string& method, const std::vector<std::string>& args) {
        return "invoke\t" + path + "\t" + method + (args.empty() ? "" : "\t" + joined(args, "\t"));
    }
    // Device ids ("252_10" -> 10) of the drives of a controller.
    std::vector<std::string> driveIds(const std::string& sas) {
        std::vector<std::string> ids;
        for (std::string const& path : ofSystem(names("QVK_DiskDrive"), sas)) {
            std::string const id = keyOf(path, "DeviceID");
            ids.push_back(id.substr(id.find('_') + 1));
        }
        return ids;
    }

    // A volume of system `sas` to delete, drawn from `draw`: half the time, when there is one, one
    // a client made with its job; "" when the system has none.
    std::string volumeToDelete(Draw& draw, const std::string& sas) {
        std::vector<std::string> const volumes = ofSystem(names("QVK_StorageVolume"), sas);
        if (volumes.empty())
            return "";
        std::vector<std::string> withJobs;
        for (std::string const& path : m_Ledger.volumesWithJobs(sas))
            for (std::string const& listed : volumes)
                if (keyOf(listed, "DeviceID") == keyOf(path, "DeviceID"))
                    withJobs.push_back(listed);
        if (!withJobs.empty() && draw.below(2) == 0)
            return draw.pick(withJobs);
        return draw.pick(volumes);
    }
    // A deletion of `volume` (its path, or $TheElement, and its target id, or $Target), drawn from
    // `draw`: by a client, by the tool, or by the tool answered before its events are handled;
    // `text` says which.
    static std::string deletionOf(Draw& draw, uint32_t ctrl, const std::string& volume, const std::string& target,
                                  std::string& text) {
        switch (draw.below(3)) {
        case 0:
            text = "a client deletes it";
            return invoke(configurationService(SAS[ctrl]), "ReturnToStoragePool", {"TheElement:ref=" + volume});
        case 1:
            text = "the tool deletes it";
            return "card\tdelete\t" + std::to_string(ctrl) + "\t" + target;
        default:
            text = "the tool deletes it, answered before its events are handled";
            return "card\tdelete\t" + std::to_string(ctrl) + "\t" + target + "\tnow";
        }
    }
    static std::string volumeCreation(Draw& draw, const std::string& sas, const std::string& pool, const std::string& name,
                                      std::string& size) {
        static const char* const sizes[] = {"1073741824", "10737418240", "107374182400", "536870912000"};
        size = sizes[draw.below(4)];
        return creationIn(sas, pool, name, size);
    }
    static std::string creationIn(const std::string& sas, const std::string& pool, const std::string& name, const std::string& size) {
        return invoke(configurationService(sas), "CreateOrModifyElementFromStoragePool",
                      {"InPool:ref=" + pool, "ElementType:uint16=2", "Size:uint64=" + size, "ElementName=" + name});
    }

    bool make(int number, Step& step) {
        uint32_t const ctrl = m_Draw.below(2);
        std::string const& sas = SAS[ctrl];
        std::string const tag = "s" + std::to_string(number);
        switch (m_Draw.below(24)) {
        case 0:
        case 1:
        case 2: {  // a volume made in a pool of the controller
            std::vector<std::string> const pools = ofSystem(names("QVK_StoragePool"), sas);
            if (pools.empty())
                return false;
            std::string const& pool = m_Draw.pick(pools);
            std::string size;
            step.command = volumeCreation(m_Draw, sas, pool, tag, size);
            step.text = "create a volume of " + size + " bytes in " + pool;
            step.kind = "a volume made";
            return true;
        }
        case 3:
        case 4: {  // a volume deleted
            std::vector<std::string> const volumes = ofSystem(names("QVK_StorageVolume"), sas);
            if (volumes.empty())
                return false;
            std::string const& volume = m_Draw.pick(volumes);
            step.command = invoke(configurationService(sas), "ReturnToStoragePool", {"TheElement:ref=" + volume});
            step.text = "delete " + volume;
            step.kind = "a volume deleted";
            return true;
        }
        case 5: {  // a volume renamed
            std::vector<std::string> const volumes = ofSystem(names("QVK_StorageVolume"), sas);
            if (volumes.empty())
                return false;
            std::string const& volume = m_Draw.pick(volumes);
            step.command = invoke(configurationService(sas), "CreateOrModifyElementFromStoragePool",
                                  {"TheElement:ref=" + volume, "ElementType:uint16=2", "Size:uint64=1", "ElementName=r" + tag});
            step.text = "rename " + volume;
            step.kind = "a volume renamed";
            return true;
        }
        case 6:
        case 7: {  // a spare assigned or unassigned, on a controller or the integrated-RAID one
            bool const integrated = m_Draw.below(3) == 0;
            std::string const system = integrated ? integrated::IR_SAS : sas;
            std::vector<std::string> const extents = ofSystem(names("QVK_DiskExtent"), system);
            if (extents.empty())
                return false;
            std::string const& extent = m_Draw.pick(extents);
            bool const assign = m_Draw.below(2) == 0;
            std::vector<std::string> args = {"InExtents:ref[]=" + extent};
            std::string where = " (global)";
            if (assign && !integrated && m_Draw.below(2) == 0) {
                std::vector<std::string> const pools = ofSystem(names("QVK_StoragePool"), system);
                if (!pools.empty()) {
                    std::string const& pool = m_Draw.pick(pools);
                    args.push_back("InPool:ref=" + pool);
                    where = " for " + pool;
                }
            }
            step.command = invoke(spareService(system, integrated ? "QVK_IntegratedRAID" : "QVK_QuorvanHBA"),
                                  assign ? "AssignSpares" : "UnassignSpares", args);
            step.text = std::string(assign ? "assign " : "unassign ") + extent + where;
            step.kind = "a spare assigned or unassigned";
            return true;
        }
        case 8: {  // patrol read set, read or checked
            std::string const target = "TargetElement:ref=" + hba(sas);
            switch (m_Draw.below(3)) {
            case 0: {
                std::string const mode = std::to_string(m_Draw.below(3));
                step.command = invoke(spareService(sas, "QVK_QuorvanHBA"), "SetPatrolReadOperationMode",
                                      {"OperationMode:uint16=" + mode, target});
                step.text = "patrol read mode " + mode + " on " + sas;
                break;
            }
            case 1:
                step.command = invoke(spareService(sas, "QVK_QuorvanHBA"), "GetPROperationMode", {target});
                step.text = "patrol read mode read on " + sas;
                break;
            default:
                step.command = invoke(spareService(sas, "QVK_QuorvanHBA"), "CheckStorageElement",
                                      {"CheckType:uint16=3", "CheckMode:uint16=1", target});
                step.text = "patrol read started on " + sas;
            }
            step.kind = "patrol read";
            return true;
        }
        case 9:  // a self-check
            step.command = invoke(selfCheck(sas), "RunDiagnostic", {});
            step.text = "self-check of " + sas;
            step.kind = "a self-check";
            return true;
        case 10:
        case 11: {  // a drive fails or is pulled
            std::vector<std::string> const drives = driveIds(sas);
            if (drives.empty())
                return false;
            std::string const& drive = m_Draw.pick(drives);
            bool const pull = m_Draw.below(2) == 0;
            (pull ? m_Pulled : m_Failed)[ctrl].insert(drive);
            step.command = std::string("card\t") + (pull ? "pull" : "fail") + "\t" + std::to_string(ctrl) + "\t" + drive;
            step.text = std::string(pull ? "pull" : "fail") + " drive " + drive + " of controller " + std::to_string(ctrl);
            step.kind = "a drive failed or pulled";
            return true;
        }
        case 12: {  // a pulled drive inserted again
            if (m_Pulled[ctrl].empty())
                return false;
            std::vector<std::string> const pulled(m_Pulled[ctrl].begin(), m_Pulled[ctrl].end());
            std::string const drive = m_Draw.pick(pulled);
            m_Pulled[ctrl].erase(drive);
            step.command = "card\tinsert\t" + std::to_string(ctrl) + "\t" + drive;
            step.text = "insert drive " + drive + " of controller " + std::to_string(ctrl);
            step.kind = "a drive inserted";
            return true;
        }
        case 13:
        case 14: {  // a tool beside the provider makes a volume over one to three drives
            std::vector<std::string> drives = driveIds(sas);
            if (drives.empty())
                return false;
            uint32_t const count = 1 + m_Draw.below(3);
            std::vector<std::string> chosen;
            for (uint32_t i = 0; i < count && !drives.empty(); ++i) {
                uint32_t const at = m_Draw.below(static_cast<uint32_t>(drives.size()));
                chosen.push_back(drives[at]);
                drives.erase(drives.begin() + at);
            }
            std::string const raid = chosen.size() == 2 && m_Draw.below(2) == 0 ? "1" : chosen.size() == 3 ? "5" : "0";
            step.command = "card\tcreate\t" + std::to_string(ctrl) + "\t" + raid + "\t" + joined(chosen, ",");
            step.text = "a tool makes a RAID " + raid + " volume over drives " + joined(chosen, ",") + " of controller " +
                        std::to_string(ctrl);
            step.kind = "the tool makes a volume";
            return true;
        }
        case 16: {  // a storage setting generated from a pool's capabilities
            std::vector<std::string> const capabilities = ofSystem(names("QVK_StoragePoolCapabilities"), sas);
            if (capabilities.empty())
                return false;
            std::string const& capability = m_Draw.pick(capabilities);
            std::string const type = m_Draw.below(2) == 0 ? "2" : "3";
            step.command = invoke(capability, "CreateSetting", {"SettingType:uint16=" + type});
            step.text = "a setting of type " + type + " generated from " + capability;
            step.kind = "a setting generated";
            return true;
        }
        case 17: {  // a client deletes a generated setting
            std::vector<std::string> const made = ofSystem(names("QVK_GeneratedStorageSetting"), sas);
            if (made.empty())
                return false;
            std::string const& path = m_Draw.pick(made);
            step.command = "delete\t" + path;
            step.text = "delete " + path;
            step.kind = "a setting deleted";
            return true;
        }
        case 18: {  // a drive's default diagnostic
            std::vector<std::string> const drives = ofSystem(names("QVK_DiskDrive"), sas);
            if (drives.empty())
                return false;
            std::string const drive = m_Draw.pick(drives);
            step.command = invoke(diskDiagnostic(sas), "RunDiagnostic", {"ManagedElement:ref=" + drive});
            step.text = "the default diagnostic of " + drive;
            step.kind = "a drive's diagnostic";
            return true;
        }
        case 19: {  // a client suspends, resumes, terminates, kills or deletes a job
            static const char* const classes[] = {"QVK_SelfCheckJob", "QVK_BadBlockScanJob", "QVK_LdInitializationJob",
                                                  "QVK_PdRebuildJob", "QVK_DiskDefaultDiagnosticJob", "QVK_CopybackJob",
                                                  "QVK_CheckConsistencyJob", "QVK_BackgroundInitializationJob"};
            std::vector<std::string> const jobs = names(classes[m_Draw.below(8)]);
            if (jobs.empty())
                return false;
            std::string const& job = m_Draw.pick(jobs);
            static const char* const states[] = {"3", "32770", "4", "5"};
            uint32_t const choice = m_Draw.below(5);
            if (choice == 4) {
                step.command = "delete\t" + job;
                step.text = "delete " + job;
            } else {
                step.command = invoke(job, "RequestStateChange", {std::string("RequestedState:uint16=") + states[choice]});
                step.text = std::string("state ") + states[choice] + " asked of " + job;
            }
            step.kind = "a job's state changed or the job deleted";
            return true;
        }
        case 15: {  // the tool deletes a volume
            std::string const volume = volumeToDelete(m_Draw, sas);
            if (volume.empty())
                return false;
            std::string const id = keyOf(volume, "DeviceID");
            std::string const target = id.substr(id.find('_') + 1);
            step.command = "card\tdelete\t" + std::to_string(ctrl) + "\t" + target;
            step.text = "a tool deletes volume " + target + " of controller " + std::to_string(ctrl);
            step.kind = "the tool deletes a volume";
            return true;
        }
        case 20:
        case 21:
            return deletedThenMade(m_Draw, ctrl, tag, step);
        case 22:
            return madeDeletedMade(m_Draw, ctrl, tag, step);
        default: {  // a client clears a controller's configuration, and at once makes a pool and volumes in it
            if (m_Draw.below(4) == 0) {
                step.command = invoke(integratedService(integrated::IR_SAS), "ClearConfiguration", {});
                step.text = "clear the configuration of " + integrated::IR_SAS;
                step.kind = "a client clears the integrated-RAID controller";
                return true;
            }
            return clientClears(m_Draw, ctrl, tag, AfterAClear::FIRST_TABLE, step);
        }
        }
    }

    // A volume of the controller deleted, then at once another made, which the card gives its
    // target id; drawn from `draw`.
    bool deletedThenMade(Draw& draw, uint32_t ctrl, const std::string& tag, Step& step) {
        std::string const& sas = SAS[ctrl];
        std::vector<std::string> const pools = ofSystem(names("QVK_StoragePool"), sas);
        std::string const volume = volumeToDelete(draw, sas);
        if (pools.empty() || volume.empty())
            return false;
        std::string const id = keyOf(volume, "DeviceID");
        std::string how;
        std::string const deletion = deletionOf(draw, ctrl, volume, id.substr(id.find('_') + 1), how);
        std::string const& pool = draw.pick(pools);
        std::string size;
        step.command = backToBack({deletion, volumeCreation(draw, sas, pool, tag, size)});
        step.text = "volume " + id + " deleted (" + how + "), then at once a volume of " + size + " bytes made in " + pool;
        step.kind = kind::DELETED_THEN_MADE;
        return true;
    }
    // A volume made, deleted at once while its job runs, and at once another made; drawn from `draw`.
    bool madeDeletedMade(Draw& draw, uint32_t ctrl, const std::string& tag, Step& step) {
        std::string const& sas = SAS[ctrl];
        std::vector<std::string> const pools = ofSystem(names("QVK_StoragePool"), sas);
        if (pools.empty())
            return false;
        std::string const& pool = draw.pick(pools);
        std::string size;
        std::string next;
        std::string const first = volumeCreation(draw, sas, pool, tag + "a", size);
        std::string how;
        std::string const deletion = deletionOf(draw, ctrl, "$TheElement", "$Target", how);
        step.command = backToBack({first, deletion, volumeCreation(draw, sas, pool, tag + "b", next)});
        step.text = "a volume of " + size + " bytes made in " + pool + ", at once " + how + ", and at once a volume of " +
                    next + " bytes made there";
        step.kind = kind::MADE_DELETED_MADE;
        return true;
    }
    // What follows a clear at once: as the first table draws it (nothing a quarter of the time,
    // else a pool and up to two volumes in it), a pool and one or two volumes in it, or nothing a
    // quarter of the time and else a pool and one or two volumes. The second table's clears leave
    // a volume where they make a pool, for its kinds that need one to delete.
    enum class AfterAClear { FIRST_TABLE, POOL_AND_VOLUMES, ALONE_OR_POOL_AND_VOLUMES };

    // A client clears a controller's configuration, and at once makes what `then` draws; drawn
    // from `draw`.
    bool clientClears(Draw& draw, uint32_t ctrl, const std::string& tag, AfterAClear then, Step& step) {
        std::string const& sas = SAS[ctrl];
        step.text = "clear the configuration of " + sas;
        std::vector<std::string> commands = {invoke(configurationService(sas), "ClearConfiguration", {})};
        bool const pool = poolAfterAClear(draw, ctrl, tag, then, commands, step.text);
        step.command = pool ? backToBack(commands) : commands[0];
        step.kind = pool ? kind::CLEARED_THEN_POOL : "a client clears a controller";
        return true;
    }

    // After the clear that `commands` holds, drawn from `draw` as `then` says: nothing more, or
    // at once a pool over one to three of the drives the clear freed (all but the failed and the
    // pulled ones) and volumes in it, added to `commands` and told in `text`. True when a pool
    // follows.
    bool poolAfterAClear(Draw& draw, uint32_t ctrl, const std::string& tag, AfterAClear then,
                         std::vector<std::string>& commands, std::string& text) {
        std::string const& sas = SAS[ctrl];
        std::vector<std::string> drives;
        for (std::string const& path : ofSystem(names("QVK_DiskExtent"), sas)) {
            std::string const id = keyOf(path, "DeviceID");
            std::string const device = id.substr(id.find('_') + 1);
            if (m_Failed[ctrl].count(device) == 0 && m_Pulled[ctrl].count(device) == 0)
                drives.push_back(path);
        }
        // 0: the clear alone; else a pool and made - 1 volumes in it
        uint32_t const made = then == AfterAClear::FIRST_TABLE        ? draw.below(4)
                              : then == AfterAClear::POOL_AND_VOLUMES ? 2 + draw.below(2)
                              : draw.below(4) == 0                    ? 0
                                                                      : 2 + draw.below(2);
        if (made == 0 || drives.empty())
            return false;
        uint32_t const count = 1 + draw.below(std::min<uint32_t>(3, static_cast<uint32_t>(drives.size())));
        std::vector<std::string> chosen;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t const at = draw.below(static_cast<uint32_t>(drives.size()));
            chosen.push_back(drives[at]);
            drives.erase(drives.begin() + at);
        }
        std::string const raid = count == 2 && draw.below(2) == 0 ? "1" : count == 3 ? "5" : "0";
        commands.push_back(invoke(configurationService(sas), "CreateOrModifyStoragePool",
                                  {"Goal:ref=" + pottedGoal(sas, raid), "ElementName=" + tag + "p",
                                   "InExtents:ref[]=" + joined(chosen, "|")}));
        text += ", then at once a RAID " + raid + " pool over " + std::to_string(count) + " drives";
        for (uint32_t i = 1; i < made; ++i) {
            static const char* const sizes[] = {"1073741824", "10737418240"};
            std::string const size = sizes[draw.below(2)];
            commands.push_back(invoke(configurationService(sas), "CreateOrModifyElementFromStoragePool",
                                      {"InPool:ref=$Pool", "ElementType:uint16=2", "Size:uint64=" + size,
                                       "ElementName=" + tag + "v" + std::to_string(i)}));
            text += ", a volume of " + size + " bytes in it";
        }
        return true;
    }

    // The second table: every kind of calls back to back, and of the card or the library acting
    // beside a client's calls or while the provider is down (those of kind::BACK_TO_BACK), dealt as
    // from a deck: each round holds every kind once, in an order drawn anew, and a kind
    // that cannot be made now (no volume to delete, say) stays for a later step, so that any
    // stretch of second-table steps reaches every kind about as often. Drawn from a generator of
    // its own, so that the first table draws alike whether or not a run takes steps from this one.
    // False when no kind left in the round, nor any of a new one, can be made now.
    bool makeSecond(int number, Step& step) {
        std::size_t const kinds = std::size(kind::BACK_TO_BACK);
        for (bool dealt = false;; dealt = true) {
            if (m_Deck.empty() || (dealt && m_Deck.size() < kinds)) {
                std::vector<std::size_t> round(kinds);
                for (std::size_t i = 0; i < kinds; ++i)
                    round[i] = i;
                for (std::size_t i = kinds - 1; i > 0; --i)
                    std::swap(round[i], round[m_Second.below(static_cast<uint32_t>(i + 1))]);
                // The clears of a card controller come last in their round: the kinds that need a
                // volume to delete find one before a clear takes them all.
                std::stable_partition(round.begin(), round.end(), [](std::size_t i) {
                    return kind::BACK_TO_BACK[i] != std::string(kind::CLEARED_THEN_POOL) &&
                           kind::BACK_TO_BACK[i] != std::string(kind::CARD_CLEARS);
                });
                m_Deck.insert(m_Deck.end(), round.begin(), round.end());
            } else if (dealt) {
                return false;
            }
            for (std::size_t i = 0; i < m_Deck.size(); ++i)
                if (makeKind(m_Deck[i], number, step)) {
                    m_Deck.erase(m_Deck.begin() + static_cast<std::ptrdiff_t>(i));
                    return true;
                }
        }
    }
    // Kind kind::BACK_TO_BACK[index] made as step `number` on one of the two card controllers,
    // drawn from the second table's generator, or on the other when it cannot be made there;
    // false when it cannot be made now.
    bool makeKind(std::size_t index, int number, Step& step) {
        uint32_t const first = m_Second.below(2);
        std::string const tag = "s" + std::to_string(number);
        std::string const made = kind::BACK_TO_BACK[index];
        if (made == kind::INTEGRATED_RETURNED || made == kind::INTEGRATED_CLEARED)
            return integratedBackToBack(tag, made == kind::INTEGRATED_CLEARED, step);
        for (uint32_t ctrl : {first, 1 - first}) {
            bool const done = made == kind::DELETED_THEN_MADE   ? deletedThenMade(m_Second, ctrl, tag, step)
                              : made == kind::MADE_DELETED_MADE ? madeDeletedMade(m_Second, ctrl, tag, step)
                              : made == kind::CLEARED_THEN_POOL ? clientClears(m_Second, ctrl, tag, AfterAClear::POOL_AND_VOLUMES, step)
                              : made == kind::FREED_THEN_MADE   ? freedThenMade(ctrl, tag, step)
                              : made == kind::CARD_CLEARS       ? cardClears(ctrl, tag, step)
                                                                : whileStopped(ctrl, step);
            if (done)
                return true;
        }
        return false;
    }

    // The tool deletes a volume, answered before its events are handled, and at once a client
    // makes a volume in the pool the deleted one was in, of a size only the space it freed holds:
    // above the pool's remaining space, and at most the deleted volume's size where that is
    // more, else at most the two together (which the freed extent holds where it meets the free
    // space after it). In whole GiB.
    bool freedThenMade(uint32_t ctrl, const std::string& tag, Step& step) {
        std::string const& sas = SAS[ctrl];
        std::vector<std::pair<std::string, std::string>> placed;  // (volume, its pool)
        for (std::string const& path : names("QVK_AllocatedFromStoragePool")) {
            std::string const pool = keyOf(path, "Antecedent");
            std::string const volume = keyOf(path, "Dependent");
            if (classOf(pool) == "qvk_storagepool" && classOf(volume) == "qvk_storagevolume" &&
                keyOf(volume, "SystemName") == sas)
                placed.emplace_back(volume, pool);
        }
        if (placed.empty())
            return false;
        std::vector<std::pair<std::string, std::string>> withJobs;
        for (std::string const& path : m_Ledger.volumesWithJobs(sas))
            for (auto const& pair : placed)
                if (keyOf(pair.first, "DeviceID") == keyOf(path, "DeviceID"))
                    withJobs.push_back(pair);
        // Half the time one a client made with its job, when there is one; else, and when that one
        // frees too little, the others in an order drawn.
        std::vector<std::pair<std::string, std::string>> order;
        if (!withJobs.empty() && m_Second.below(2) == 0)
            order.push_back(m_Second.pick(withJobs));
        while (!placed.empty()) {
            uint32_t const at = m_Second.below(static_cast<uint32_t>(placed.size()));
            order.push_back(placed[at]);
            placed.erase(placed.begin() + at);
        }
        constexpr unsigned long long GIB = 1ULL << 30;
        for (auto const& [volume, pool] : order) {
            std::string const seen = probe(volume);
            unsigned long long const freed = std::stoull("0" + cimtest::property(seen, "NumberOfBlocks")) *
                                             std::stoull("0" + cimtest::property(seen, "BlockSize"));
            unsigned long long const remaining = std::stoull("0" + cimtest::property(probe(pool), "RemainingManagedSpace"));
            unsigned long long const most = (freed > remaining ? freed : remaining + freed) / GIB;
            unsigned long long const least = remaining / GIB + 1;
            if (freed == 0 || least > most)
                continue;
            std::string const size = std::to_string(
                GIB * (least + m_Second.below(static_cast<uint32_t>(std::min<unsigned long long>(most - least + 1, 1u << 20)))));
            freedThenMadeOf(ctrl, volume, pool, freed, remaining, size, tag, step);
            return true;
        }
        return false;
    }
    // freedThenMade's step for `volume` of `pool`, the creation of `size` bytes.
    void freedThenMadeOf(uint32_t ctrl, const std::string& volume, const std::string& pool, unsigned long long freed,
                         unsigned long long remaining, const std::string& size, const std::string& tag, Step& step) {
        std::string const& sas = SAS[ctrl];
        std::string const id = keyOf(volume, "DeviceID");
        std::string const target = id.substr(id.find('_') + 1);
        std::string const deletion = "card\tdelete\t" + std::to_string(ctrl) + "\t" + target + "\tnow";
        step.command = backToBack({deletion, creationIn(sas, pool, tag, size)});
        // The fresh provider starts again between the two, over the card the deletion left: it
        // answers the creation as the card now holds the pool, which the running one must match.
        step.fresh = backToBack({deletion, "restart", creationIn(sas, pool, tag, size)});
        step.text = "the tool deletes volume " + id + ", answered before its events are handled, then at once a volume of " +
                    size + " bytes made in " + pool + " (remaining " + std::to_string(remaining) + ", freed " +
                    std::to_string(freed) + ")";
        step.kind = kind::FREED_THEN_MADE;
    }

    // The card clears a controller's configuration by itself (a tool beside the provider sends the
    // card's clear command), its events handled in the card's order; or, answered before they
    // are handled, followed at once by a client's pool over drives it freed, with up to two
    // volumes in it.
    bool cardClears(uint32_t ctrl, const std::string& tag, Step& step) {
        std::string const command = "card\tclear\t" + std::to_string(ctrl);
        step.kind = kind::CARD_CLEARS;
        step.text = "the tool clears the configuration of " + SAS[ctrl];
        std::vector<std::string> commands = {command + "\tnow"};
        if (poolAfterAClear(m_Second, ctrl, tag, AfterAClear::ALONE_OR_POOL_AND_VOLUMES, commands, step.text)) {
            step.text += " (the clear answered before its events are handled)";
            step.command = backToBack(commands);
        } else {
            step.command = command;
        }
        return true;
    }

    // The provider stopped as a server stops; the tool deletes a volume (half the time, when there
    // is one, one a client made with its job) and makes another over unconfigured drives, which
    // the card gives the deleted one's target id (the lowest free: every lower one is held; where
    // no volume's is, it deletes any, and the card gives the new one a lower target id); then the
    // provider starts.
    bool whileStopped(uint32_t ctrl, Step& step) {
        std::string const& sas = SAS[ctrl];
        std::vector<std::string> const volumes = ofSystem(names("QVK_StorageVolume"), sas);
        std::set<int> held;
        for (std::string const& path : volumes)
            held.insert(std::stoi(targetOf(path)));
        std::vector<std::string> lowest;  // the volumes whose target id the card gives the next one once they go
        for (std::string const& path : volumes) {
            int const target = std::stoi(targetOf(path));
            bool below = true;
            for (int t = 0; t < target && below; ++t)
                below = held.count(t) != 0;
            if (below)
                lowest.push_back(path);
        }
        std::vector<std::string> unconfigured;
        for (std::string const& path : ofSystem(names("QVK_DiskDrive"), sas)) {
            std::string const device = targetOf(path);
            if (m_Failed[ctrl].count(device) == 0 && m_Pulled[ctrl].count(device) == 0 &&
                cimtest::property(probe(path), "DiskStatus") == "0")
                unconfigured.push_back(device);
        }
        if (lowest.empty())
            lowest = volumes;
        if (lowest.empty() || unconfigured.empty())
            return false;
        std::vector<std::string> withJobs;
        for (std::string const& path : m_Ledger.volumesWithJobs(sas))
            for (std::string const& listed : lowest)
                if (keyOf(listed, "DeviceID") == keyOf(path, "DeviceID"))
                    withJobs.push_back(listed);
        std::string const volume = !withJobs.empty() && m_Second.below(2) == 0 ? m_Second.pick(withJobs) : m_Second.pick(lowest);
        uint32_t const count = 1 + m_Second.below(std::min<uint32_t>(3, static_cast<uint32_t>(unconfigured.size())));
        std::vector<std::string> chosen;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t const at = m_Second.below(static_cast<uint32_t>(unconfigured.size()));
            chosen.push_back(unconfigured[at]);
            unconfigured.erase(unconfigured.begin() + at);
        }
        std::string const raid = count == 2 && m_Second.below(2) == 0 ? "1" : count == 3 ? "5" : "0";
        std::string const c = std::to_string(ctrl);
        step.command = backToBack({"stop", "card\tdelete\t" + c + "\t" + targetOf(volume) + "\tnow",
                                   "card\tcreate\t" + c + "\t" + raid + "\t" + joined(chosen, ",") + "\tnow", "restart"});
        step.text = "the provider stopped, the tool deletes volume " + keyOf(volume, "DeviceID") + " and makes a RAID " + raid +
                    " volume over drives " + joined(chosen, ",") + ", then a start";
        step.kind = kind::WHILE_STOPPED;
        return true;
    }

    // On the integrated-RAID controller: its configuration cleared, a pool over two of its drives
    // and a volume in it, whose initialisation runs; at once the volume returned to its pool and
    // another made there, or the configuration cleared again, a pool over the same drives and a
    // volume in it. The library gives the second volume the target id of the first.
    bool integratedBackToBack(const std::string& tag, bool again, Step& step) {
        std::vector<std::string> drives = ofSystem(names("QVK_DiskExtent"), integrated::IR_SAS);
        if (drives.size() < 2)
            return false;
        std::vector<std::string> chosen;
        for (int i = 0; i < 2; ++i) {
            uint32_t const at = m_Second.below(static_cast<uint32_t>(drives.size()));
            chosen.push_back(drives[at]);
            drives.erase(drives.begin() + at);
        }
        std::string const raid = m_Second.below(2) == 0 ? "0" : "1";
        std::string const service = integratedService(integrated::IR_SAS);
        auto pool = [&](const std::string& name) {
            return invoke(service, "CreateOrModifyStoragePool",
                          {"Goal:ref=" + pottedGoal(integrated::IR_SAS, raid), "ElementName=" + name,
                           "InExtents:ref[]=" + joined(chosen, "|")});
        };
        std::string const clear = invoke(service, "ClearConfiguration", {});
        std::string const volume = invoke(service, "CreateOrModifyElementFromStoragePool",
                                          {"InPool:ref=$Pool", "ElementType:uint16=2", "Size:uint64=1073741824"});
        std::vector<std::string> commands = {clear, pool(tag + "i"), volume};
        step.text = "clear the configuration of " + integrated::IR_SAS + ", a RAID " + raid + " pool over two drives and a volume in it, then at once ";
        if (!again) {
            commands.insert(commands.end(), {invoke(service, "ReturnToStoragePool", {"TheElement:ref=$TheElement"}), volume});
            step.text += "the volume returned and another made there";
            step.kind = kind::INTEGRATED_RETURNED;
        } else {
            commands.insert(commands.end(), {clear, pool(tag + "j"), volume});
            step.text += "the configuration cleared again, a pool over the same drives and a volume in it";
            step.kind = kind::INTEGRATED_CLEARED;
        }
        step.command = backToBack(commands);
        // The fresh provider starts again at once, while the second volume initialises: a start
        // tells it from the first, whose job ended, as the running provider, which saw the
        // library's events, does.
        commands.push_back("restart");
        step.fresh = backToBack(commands);
        return true;
    }

    // What both agents answer for `path`, the running one's answer: the reads a draw makes are
    // made on both sides alike.
    std::string probe(const std::string& path) {
        m_View.send("look\t" + path);
        m_Beside.send("look\t" + path);
        std::string const seen = m_View.receive();
        m_Beside.receive();
        return seen;
    }
    // The part of a DeviceID key after its first '_': a volume's target id, a drive's device id.
    static std::string targetOf(const std::string& path) {
        std::string const id = keyOf(path, "DeviceID");
        return id.substr(id.find('_') + 1);
    }

    Draw m_Draw;
    Draw m_Second;                  // the second table's
    int m_Every;                    // a step in so many from the second table (0: none)
    std::vector<std::size_t> m_Deck;  // the second table's kinds left in its round, by index
    Agent& m_View;
    Agent& m_Beside;  // the other agent, which probe reads as well
    const Ledger& m_Ledger;
    std::set<std::string> m_Pulled[2];
    std::set<std::string> m_Failed[2];
};

// Where two answers or listings differ: the class block of the first difference (a listing's
// blocks begin "== "), and the lines of that block only one of them holds.
std::string difference(const std::string& a, const std::string& b) {
    std::vector<std::string> const la = lines(a);
    std::vector<std::string> const lb = lines(b);
    std::size_t i = 0;
    while (i < la.size() && i < lb.size() && la[i] == lb[i])
        ++i;
    std::size_t head = 0;
    for (std::size_t k = 0; k < i && k < la.size(); ++k)
        if (la[k].compare(0, 3, "== ") == 0)
            head = k;
    auto block = [&](const std::vector<std::string>& all) {
        std::multiset<std::string> lines;
        for (std::size_t k = head; k < all.size(); ++k) {
            if (k > head && all[k].compare(0, 3, "== ") == 0)
                break;
            lines.insert(all[k]);
        }
        return lines;
    };
    std::multiset<std::string> const ba = block(la);
    std::multiset<std::string> const bb = block(lb);
    std::string text = head < la.size() && la[head].compare(0, 3, "== ") == 0 ? "in " + la[head] + "\n" : "";
    auto only = [&](const std::multiset<std::string>& in, const std::multiset<std::string>& other, const char* who) {
        int shown = 0;
        for (std::string const& line : in)
            if (other.count(line) < in.count(line) && shown++ < 8)
                text += std::string("  only ") + who + line + "\n";
    };
    only(ba, bb, "running: ");
    only(bb, ba, "fresh:   ");
    return text;
}

// The class of an instance path ("root/qvk:QVK_BadBlockScanJob.InstanceID=..." -> QVK_BadBlockScanJob).
std::string classOfPath(const std::string& path) {
    std::string::size_type const colon = path.find(':');
    std::string::size_type const from = colon == std::string::npos ? 0 : colon + 1;
    return path.substr(from, path.find('.', from) - from);
}

// The lines of a job that a start sets for a job it finds no longer running on the card: its
// state, the status that follows from the state, and the percentage, which stays what the
// stopped provider last read (the start cannot tell how far the job went before it ended).
bool isEndStateLine(const std::string& line) {
    for (const char* name : {"JobState", "JobStatus", "OperationalStatus", "StatusDescriptions", "PercentComplete"})
        if (line.compare(0, 2 + std::strlen(name) + 3, std::string("  ") + name + " = ") == 0)
            return true;
    return false;
}

// A job the fresh provider showed running when it was stopped may have ended on the card before
// its start, which then finds it no longer running and cannot tell how it ended: it shows it
// with no activity (JobState 11), where the running provider, which saw the end, shows how it
// ended (completed 7, terminated 8, killed 9, exception 10). For such a job only, the lines
// isEndStateLine names are compared by their presence alone (each value replaced by a marker);
// a job still running, suspended or new on the running side, or shown otherwise on the fresh
// side, is compared as it is. Returns each allowed job's path with its running-side state.
std::map<std::string, std::string> allowJobsEndedWhileStopped(const std::set<std::string>& runningAtAStop,
                                                              std::string& running, std::string& fresh) {
    std::map<std::string, std::string> allowed;
    if (runningAtAStop.empty())
        return allowed;
    auto stateOf = [](const std::vector<std::string>& all, const std::string& path) -> std::string {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i] != path)
                continue;
            for (std::size_t k = i + 1; k < all.size() && all[k].compare(0, 2, "  ") == 0; ++k)
                if (all[k].compare(0, 13, "  JobState = ") == 0)
                    return all[k].substr(13);
        }
        return "";
    };
    auto ended = [](const std::string& state) {
        using States = fwk::dtype::JobStates;
        for (int end : {States::JOB_STATE_COMPLETED, States::JOB_STATE_TERMINATED, States::JOB_STATE_KILLED,
                        States::JOB_STATE_EXCEPTION})
            if (state == std::to_string(end))
                return true;
        return false;
    };
    std::vector<std::string> a = lines(running);
    std::vector<std::string> b = lines(fresh);
    std::string const noActivity = std::to_string(fwk::dtype::JobStates::JOB_STATE_NO_ACTIVITY);
    for (std::string const& path : runningAtAStop) {
        std::string const before = stateOf(a, path);
        if (stateOf(b, path) == noActivity && ended(before))
            allowed.emplace(path, before);
    }
    if (allowed.empty())
        return allowed;
    auto mark = [&](const std::vector<std::string>& all) {
        std::string text;
        bool inAllowed = false;
        for (std::string const& line : all) {
            if (line.compare(0, 2, "  ") != 0)
                inAllowed = allowed.count(line) != 0;
            else if (inAllowed && isEndStateLine(line)) {
                text += line.substr(0, line.find(" = ") + 3) + "<ended while stopped>\n";
                continue;
            }
            text += line + "\n";
        }
        return text;
    };
    running = mark(a);
    fresh = mark(b);
    return allowed;
}

// The two agents over one sequence; what a run found.
class Sequence {
public:
    explicit Sequence(const std::string& dir) : m_Dir(dir), m_Running("running"), m_Fresh("fresh") {
        ::mkdir((dir + "/running").c_str(), 0700);
        ::mkdir((dir + "/fresh").c_str(), 0700);
    }

    // Starts both agents over the built-in cards; "" when they started.
    std::string begin() {
        for (Agent* agent : {&m_Running, &m_Fresh})
            agent->send("start\t" + m_Dir + "/" + agent->name());
        for (Agent* agent : {&m_Running, &m_Fresh}) {
            std::string const started = agent->receive();
            if (started != "started")
                return agent->name() + ": " + started;
        }
        m_Ledger.begin(lines(m_Running.call("names\tQVK_StorageVolume")));
        return "";
    }
    // Runs one step on both agents; "" when they answered alike.
    std::string run(int number, const Step& step) {
        std::string const clock = "clock\t" + std::to_string(FIRST_SECONDS + STEP_SECONDS * static_cast<uint32_t>(number));
        // Each agent has a card of its own: both run the step at once.
        for (Agent* agent : {&m_Running, &m_Fresh})
            agent->send(clock);
        std::string moved;
        for (Agent* agent : {&m_Running, &m_Fresh}) {
            std::string const answer = agent->receive();
            if (answer != "clock" && moved.empty())
                moved = "step " + std::to_string(number) + ": " + agent->name() + " " + answer;
        }
        if (!moved.empty())
            return moved;
        for (std::string const& command : isBackToBack(step.command) ? commandsOf(step.command)
                                                                     : std::vector<std::string>{step.command})
            if (command.compare(0, 11, "card\tclear\t") == 0) {
                m_Ledger.poolsBefore(poolsWithVolumes(m_Running));
                break;
            }
        if (!step.fresh.empty()) {
            // Both cards come to rest first, as before a checkpoint's start: the fresh card's
            // start reads it, the running one's is not read so, and the operations those reads
            // move on would part the two.
            for (Agent* agent : {&m_Running, &m_Fresh})
                agent->send("settle");
            for (Agent* agent : {&m_Running, &m_Fresh}) {
                std::string const settled = agent->receive();
                if (settled != "settled")
                    return "step " + std::to_string(number) + ": " + agent->name() + " " + settled;
            }
            // A job the fresh side shows running now may end on the card before its start finds it.
            for (std::string const& path : lines(m_Fresh.call("running jobs")))
                m_RunningAtAStop.insert(path);
        }
        m_Running.send(step.command);
        m_Fresh.send(step.fresh.empty() ? step.command : step.fresh);
        std::string const a = m_Running.receive();
        std::string b = m_Fresh.receive();
        if (!step.fresh.empty()) {
            std::string const started = withoutStarts(step.fresh, b);
            if (started.empty())
                return "step " + std::to_string(number) + " (" + step.text + "): the fresh provider did not start again\n" + b;
            b = started;
        }
        if (std::getenv("QVK_SEQ_VERBOSE") != nullptr)
            std::fprintf(stderr, "  step %d answered: %s\n", number, joined(lines(a), " | ").substr(0, 3000).c_str());
        if (a != b) {
            keepTraces();
            return "step " + std::to_string(number) + " (" + step.text + ") answered differently\n" + difference(a, b);
        }
        Ledger::Made const made = m_Ledger.record(number, step.command, a);
        if (!made.look)
            return "";
        std::string const found = madeOutlivesItsEvents(made);
        if (found.empty())
            return "";
        keepTraces();
        return "step " + std::to_string(number) + " (" + step.text + "), once its events are handled:\n" + found;
    }
    // The answer of calls back to back `command` with the answers of its starts ("restart") left
    // out; "" when one of them did not start.
    static std::string withoutStarts(const std::string& command, const std::string& answer) {
        std::vector<std::string> const commands = commandsOf(command);
        std::vector<std::string> const answers = answersOf(answer);
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (i < commands.size() && commands[i] == "restart") {
                if (answers[i] != "started")
                    return "";
                continue;
            }
            kept.push_back(answers[i]);
        }
        return joined(kept, THEN_ANSWER);
    }
    // The pools `agent` lists that hold a volume, by their paths.
    static std::vector<std::string> poolsWithVolumes(Agent& agent) {
        std::set<std::string> pools;
        for (std::string const& path : lines(agent.call("names\tQVK_AllocatedFromStoragePool"))) {
            std::string const pool = keyOf(path, "Antecedent");
            if (classOf(pool) == "qvk_storagepool" && classOf(keyOf(path, "Dependent")) == "qvk_storagevolume")
                pools.insert(pool);
        }
        return {pools.begin(), pools.end()};
    }
    // After calls back to back that end in a creation or a start, once the card's events about
    // them are handled, on both providers: what they made is there, the jobs of the volumes they
    // made are running or completed, and those of the volumes they deleted no longer run and name
    // none of the volumes the step made (on their target ids), by their AffectedComponent or
    // their associators. Only after steps that end in a creation or a start: a look after a
    // deletion would read the deleted volume's job before the next step's creation, and that read
    // refreshes it, hiding a job the deletion left naming its target id.
    std::string madeOutlivesItsEvents(const Ledger::Made& made) {
        std::string found;
        for (Agent* agent : {&m_Running, &m_Fresh}) {
            std::string const events = agent->call("events");
            if (events != "settled") {
                found += "  " + agent->name() + ": " + events + "\n";
                continue;
            }
            for (std::string const& path : made.kept) {
                std::string const seen = agent->call("look\t" + path);
                if (seen.compare(0, 5, "rc 0\n") != 0)
                    found += "  " + agent->name() + ": " + path + " is gone (" + pathOf(seen) + ")\n";
            }
            for (std::string const& job : made.jobs) {
                std::string const state = cimtest::property(agent->call("look\t" + job), "JobState");
                if (state != "4" && state != "7")
                    found += "  " + agent->name() + ": " + job + " of a volume made shows JobState " + state + "\n";
            }
            std::map<std::string, std::string> components;  // a volume made's AffectedComponent -> its DeviceID
            for (std::string const& path : made.kept)
                if (classOf(path) == "qvk_storagevolume")
                    components[cimtest::property(agent->call("look\t" + path), "AffectedComponent")] = keyOf(path, "DeviceID");
            for (std::string const& job : made.ended) {
                std::string const seen = agent->call("look\t" + job);
                if (seen.compare(0, 5, "rc 0\n") != 0)
                    continue;  // a job a client deleted before: it names nothing
                std::string const state = cimtest::property(seen, "JobState");
                if (state == "4")
                    found += "  " + agent->name() + ": " + job + " of a volume deleted shows running (JobState 4)\n";
                auto const named = components.find(cimtest::property(seen, "AffectedComponent"));
                if (named != components.end() && !named->first.empty())
                    found += "  " + agent->name() + ": " + job + " of a volume deleted names volume " + named->second +
                             ", made by the step (its AffectedComponent)\n";
                std::string const associators = agent->call("associators\t" + job + "\tQVK_AffectedJobElement");
                if (associators.compare(0, 3, "rc ") == 0)
                    found += "  " + agent->name() + ": the associators of " + job + " answered " + associators + "\n";
                for (std::string const& volume : lines(associators))
                    for (std::string const& path : made.kept)
                        if (classOf(path) == "qvk_storagevolume" && keyOf(volume, "DeviceID") == keyOf(path, "DeviceID"))
                            found += "  " + agent->name() + ": " + job + " of a volume deleted names volume " +
                                     keyOf(path, "DeviceID") + ", made by the step (its associators)\n";
            }
        }
        return found;
    }
    // Brings the running card to rest, starts the fresh provider over its state and compares
    // every listing; "" when they agree.
    std::string checkpoint(int number, const std::string& where) {
        ++m_Checkpoints;
        // A fast initialisation started by the step ends first (the simulated card's take 4 s of
        // its clock): the fresh card starts from the state file on its own clock until the agent
        // sets it, and one still running would move on there alone.
        std::string const clock =
            "clock\t" + std::to_string(FIRST_SECONDS + STEP_SECONDS * static_cast<uint32_t>(number) + STEP_SECONDS / 2);
        for (Agent* agent : {&m_Running, &m_Fresh}) {
            std::string const moved = agent->call(clock);
            if (moved != "clock")
                return where + ": " + agent->name() + " " + moved;
        }
        std::string const settled = m_Running.call("settle");
        if (settled != "settled")
            return where + ": running " + settled;
        // A job the fresh side shows running now may end on the card before the start finds it.
        for (std::string const& path : lines(m_Fresh.call("running jobs")))
            m_RunningAtAStop.insert(path);
        for (const char* file : {"/simcard-state.json", "/veltolibtj-state.txt"})
            if (!copyFile(m_Dir + "/running" + file, m_Dir + "/fresh" + file))
                return where + ": the state file " + file + " could not be copied";
        std::string const started = m_Fresh.call("start\t" + m_Dir + "/fresh");
        if (started != "started")
            return where + ": fresh " + started;
        std::string const freshSettled = m_Fresh.call("settle");
        if (freshSettled != "settled")
            return where + ": fresh " + freshSettled;
        m_Running.send("snap");
        m_Fresh.send("snap");
        std::string a = m_Running.receive();
        std::string b = m_Fresh.receive();
        // Beside the comparison, whose two sides may share a fault: each job names only its own
        // volume, on each provider.
        m_Running.send("named volumes");
        m_Fresh.send("named volumes");
        std::string const viewedRunning = m_Running.receive();
        std::string const viewedFresh = m_Fresh.receive();
        Listing const listed = parsed(a);
        std::string owned = m_Ledger.learn(number, listed);
        owned += m_Ledger.check("running", listed, viewedRunning) + m_Ledger.check("fresh", parsed(b), viewedFresh);
        for (auto const& [path, state] : allowJobsEndedWhileStopped(m_RunningAtAStop, a, b)) {
            ++m_AllowedTimes;
            if (m_Allowed.emplace(path, state).second)
                ++m_AllowedKinds[classOfPath(path) + " " + state];
        }
        if (a != b || !owned.empty()) {
            if (const char* dump = std::getenv("QVK_SEQ_DUMP")) {
                std::ofstream(std::string(dump) + ".running") << a;
                std::ofstream(std::string(dump) + ".fresh") << b;
            }
            keepTraces();
            std::string text = "after " + where;
            if (!owned.empty())
                text += " the volumes and jobs listed are not what the sequence made\n" + owned;
            if (a != b)
                text += std::string(owned.empty() ? "" : "and") + " the listings differ\n" + difference(a, b);
            return text;
        }
        return "";
    }
    // With QVK_SEQ_TRACE=<path> the agents trace everything; at a parting each one's trace log
    // is copied to <path>.running and <path>.fresh.
    void keepTraces() {
        if (const char* path = std::getenv("QVK_SEQ_TRACE"))
            for (Agent* agent : {&m_Running, &m_Fresh})
                agent->call("log\t" + std::string(path) + "." + agent->name());
    }
    Agent& running() { return m_Running; }
    Agent& fresh() { return m_Fresh; }
    const Ledger& ledger() const { return m_Ledger; }
    int checkpoints() const { return m_Checkpoints; }
    // The checkpoints' allowed jobs (allowJobsEndedWhileStopped), counted at every checkpoint.
    int allowedTimes() const { return m_AllowedTimes; }
    // The allowed jobs, each counted once, by "<class> <running-side state>".
    const std::map<std::string, int>& allowedKinds() const { return m_AllowedKinds; }

private:
    std::string m_Dir;
    Agent m_Running;
    Agent m_Fresh;
    Ledger m_Ledger;
    int m_Checkpoints = 0;
    // The jobs the fresh side showed running when it was stopped, at any checkpoint so far.
    std::set<std::string> m_RunningAtAStop;
    std::map<std::string, std::string> m_Allowed;  // path -> running-side state
    std::map<std::string, int> m_AllowedKinds;
    int m_AllowedTimes = 0;
};

std::string tempDir() {
    std::string base = ::testing::TempDir() + "qvk-sequence-XXXXXX";
    if (::mkdtemp(base.data()) == nullptr)
        return "";
    return base;
}

struct Figures {
    int steps = 0;
    int checkpoints = 0;
    int allowedTimes = 0;                     // allowed jobs, counted at every checkpoint
    std::map<std::string, int> allowedKinds;  // allowed jobs by class and running-side state
    std::map<std::string, int> drawn;         // the steps run, by Step::kind
};

// Runs steps on both providers over a fresh directory until they part or `next` gives no more:
// `next(n, sequence)` gives step n (from 1) or nothing, and whether a checkpoint follows it. ""
// when both providers agreed throughout, else the first step where they parted.
using NextStep = std::function<std::optional<std::pair<Step, bool>>(int, Sequence&)>;
std::string replaySteps(const NextStep& next, Figures& figures) {
    std::string const dir = tempDir();
    if (dir.empty())
        return "no temporary directory";
    std::string found;
    {
        Sequence sequence(dir);
        found = sequence.begin();
        for (int n = 1; found.empty(); ++n) {
            std::optional<std::pair<Step, bool>> const step = next(n, sequence);
            if (!step)
                break;
            found = sequence.run(n, step->first);
            ++figures.steps;
            if (!step->first.kind.empty())
                ++figures.drawn[step->first.kind];
            if (found.empty() && step->second)
                found = sequence.checkpoint(n, "step " + std::to_string(n) + " (" + step->first.text + ")");
        }
        figures.checkpoints += sequence.checkpoints();
        figures.allowedTimes += sequence.allowedTimes();
        for (auto const& [kind, count] : sequence.allowedKinds())
            figures.allowedKinds[kind] += count;
    }
    std::error_code removed;
    std::filesystem::remove_all(dir, removed);
    EXPECT_FALSE(removed) << dir << ": " << removed.message();
    return found;
}

// Replays `steps` steps of `seed`, every `second`-th from the second table (none for 0), a
// checkpoint every `every` steps and after the last; "" when both providers agreed throughout,
// else the seed and the first step where they parted.
std::string replay(uint32_t seed, int steps, int every, int second, Figures& figures) {
    std::optional<StepMaker> maker;
    std::string const found = replaySteps(
        [&](int n, Sequence& sequence) -> std::optional<std::pair<Step, bool>> {
            if (n > steps)
                return std::nullopt;
            if (!maker)
                maker.emplace(seed, second, sequence.running(), sequence.fresh(), sequence.ledger());
            Step step = maker->next(n);
            if (std::getenv("QVK_SEQ_VERBOSE") != nullptr)
                std::fprintf(stderr, "seed %u step %d: %s\n", seed, n, step.text.c_str());
            return std::make_pair(std::move(step), n % every == 0 || n == steps);
        },
        figures);
    return found.empty() ? "" : "seed " + std::to_string(seed) + ": " + found;
}

// Replays an explicit list of steps, a checkpoint after each that asks for one; "" when both
// providers agreed.
std::string replay(const std::vector<Step>& steps) {
    Figures figures;
    return replaySteps(
        [&](int n, Sequence&) -> std::optional<std::pair<Step, bool>> {
            if (n > static_cast<int>(steps.size()))
                return std::nullopt;
            Step const& step = steps[static_cast<std::size_t>(n - 1)];
            return std::make_pair(step, step.checkpoint);
        },
        figures);
}

// A whole decimal number of at most nine digits in `text`; false for anything else (a sign, a
// space, a fraction, nothing).
bool wholeNumber(const std::string& text, unsigned long& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoul(text);
    return true;
}

// The seeds a QVK_SEQ_SEEDS text names: seeds and ranges "<first>-<last>" (first at most last)
// separated by commas, "1,3-5" for 1, 3, 4 and 5. False, with `why` set, for a text it cannot read
// whole: a run must never quietly replay other seeds than it was asked for.
bool seedsFrom(const std::string& text, std::vector<uint32_t>& seeds, std::string& why) {
    seeds.clear();
    for (std::string const& part : split(text, ',')) {
        std::string::size_type const dash = part.find('-');
        unsigned long first = 0;
        unsigned long last = 0;
        bool const read = dash == std::string::npos
                              ? wholeNumber(part, first) && wholeNumber(part, last)
                              : wholeNumber(part.substr(0, dash), first) && wholeNumber(part.substr(dash + 1), last);
        if (!read || first > last) {
            why = "\"" + part + "\" is neither a seed nor a range of seeds <first>-<last>";
            return false;
        }
        for (unsigned long seed = first; seed <= last; ++seed)
            seeds.push_back(static_cast<uint32_t>(seed));
    }
    if (seeds.empty())
        why = "no seed";
    return !seeds.empty();
}

// The setting `name`, a whole number above 0; `fallback` when it is not set. A setting it cannot
// read fails the test.
int numberFrom(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr)
        return fallback;
    unsigned long value = 0;
    if (!wholeNumber(text, value) || value == 0) {
        ADD_FAILURE() << name << "=\"" << text << "\" is not a whole number above 0";
        return fallback;
    }
    return static_cast<int>(value);
}

TEST(ProviderSequence, TheSeedsSettingIsReadWholeOrRefused) {
    struct Row {
        const char* text;
        std::vector<uint32_t> seeds;  // empty: refused
    } const rows[] = {
        {"1,8", {1, 8}},
        {"5-9", {5, 6, 7, 8, 9}},
        {"1,3-5,20", {1, 3, 4, 5, 20}},
        {"7-7", {7}},
        {"9-5", {}},
        {"5x", {}},
        {"5-", {}},
        {"-5", {}},
        {"1,,2", {}},
        {" 1", {}},
        {"", {}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<uint32_t> seeds;
        std::string why;
        bool const read = seedsFrom(row.text, seeds, why);
        EXPECT_EQ(!row.seeds.empty(), read) << why;
        if (read)
            EXPECT_EQ(row.seeds, seeds);
        else
            EXPECT_FALSE(why.empty());
    }
}

TEST(ProviderSequence, TheDrawIsTheSameWithEveryStandardLibrary) {
    // std::mt19937's 10000th output for the default seed is fixed by the standard.
    std::mt19937 engine;
    engine.discard(9999);
    EXPECT_EQ(4123659995u, engine());
    Draw draw(5489u);
    std::vector<uint32_t> drawn;
    for (int i = 0; i < 8; ++i)
        drawn.push_back(draw.below(10));
    // 3499211612, 581869302, 3890346734, 3586334585, 545404204, 4161255391, 3922919429, 949333985
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 4, 5, 4, 1, 9, 5}), drawn);
}

// What the comparison leaves out of an instance: LEFT_OUT's rows only, in their class only, a
// value left out still compared by its presence.
TEST(ProviderSequence, TheComparisonLeavesOutOnlyWhatItNames) {
    struct Row {
        const char* name;
        const char* className;
        std::string running, fresh;
        bool alike;
    };
    std::string const path = "root/qvk:X.InstanceID=\"1\"\n";
    std::vector<Row> const rows = {
        {"a configuration log's time of last change, read at two moments", "QVK_ConfigLog",
         path + "  TimeOfLastChange = 20261230230147.444000+000\n",
         path + "  TimeOfLastChange = 20261230230147.447000+000\n", true},
        {"the class named in any letter case", "QVK_configlog",
         path + "  TimeOfLastChange = 20261230230147.444000+000\n",
         path + "  TimeOfLastChange = 20261230230147.447000+000\n", true},
        {"a configuration log's time of last change shown on one side only", "QVK_ConfigLog",
         path + "  TimeOfLastChange = 20261230230147.444000+000\n  Name = a\n", path + "  Name = a\n", false},
        {"an event log's time of last change, the card's", "QVK_EventLog",
         path + "  TimeOfLastChange = 20250508071640.000000+000\n",
         path + "  TimeOfLastChange = 20250508071645.000000+000\n", false},
        {"a drive's offline pool, shown on one side only", "QVK_DiskExtent",
         path + "  OfflinePoolId = Sim RAID 8i:SIM000000010:Pool:4\n  Name = a\n", path + "  Name = a\n", true},
        {"an offline pool in another class", "QVK_StoragePool",
         path + "  OfflinePoolId = Pool:4\n", path, false},
        {"an ended job's time of last state change", "QVK_BadBlockScanJob",
         path + "  TimeOfLastStateChange = 20250508071640.000000+000\n",
         path + "  TimeOfLastStateChange = 20250508071645.000000+000\n", false},
        {"an ended job's elapsed time", "QVK_BadBlockScanJob", path + "  ElapsedTime = 00000000000250.000000:000\n",
         path + "  ElapsedTime = 00000000000255.000000:000\n", false},
        {"a job's keep interval", "QVK_SelfCheckJob", path + "  TimeBeforeRemoval = 00000001000000.000000:000\n",
         path + "  TimeBeforeRemoval = 00000000000000.000000:000\n", false},
        {"a job's percentage", "QVK_BadBlockScanJob", path + "  PercentComplete = 100\n",
         path + "  PercentComplete = 0\n", false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.alike, steady(row.className, row.running, "") == steady(row.className, row.fresh, ""));
    }
    // QVK_SEQ_IGNORE's properties go whole, in every class.
    EXPECT_EQ(steady("QVK_BadBlockScanJob", path, ""),
              steady("QVK_BadBlockScanJob", path + "  ElapsedTime = 00000000000250.000000:000\n", "Tag,ElapsedTime"));
}

// The allowance for a job a start found ended: a job the fresh side showed running at a stop,
// shown with no activity by the fresh side and ended by the running side; its state lines and
// percentage compared by their presence, everything else as it is.
TEST(ProviderSequence, OnlyAJobEndedWhileStoppedMayShowNoActivity) {
    std::string const ended = "20250508071640.000000+000";
    struct Row {
        const char* name;
        std::string runningState, freshState;
        bool runningAtAStop;
        std::string freshChange;  // the fresh side's time of last state change
        bool freshPercent;        // the fresh side shows a percentage
        bool allowedJob;          // the job is allowed
        bool alike;               // and both listings then agree
    };
    std::vector<Row> const rows = {
        {"completed", "7", "11", true, ended, true, true, true},
        {"terminated", "8", "11", true, ended, true, true, true},
        {"killed", "9", "11", true, ended, true, true, true},
        {"ended in an exception", "10", "11", true, ended, true, true, true},
        {"still running on the running side", "4", "11", true, ended, true, false, false},
        {"suspended on the running side", "5", "11", true, ended, true, false, false},
        {"new on the running side", "2", "11", true, ended, true, false, false},
        {"not running when the fresh side was stopped", "7", "11", false, ended, true, false, false},
        {"another end on the fresh side", "7", "10", true, ended, true, false, false},
        {"a time of last state change of its own on the fresh side", "7", "11", true, "20250508071645.000000+000",
         true, true, false},
        {"no percentage on the fresh side", "7", "11", true, ended, false, true, false},
    };
    std::string const path = "root/QVK:QVK_BadBlockScanJob.InstanceID=\"78\"";
    std::string const beside = "root/QVK:QVK_BadBlockScanJob.InstanceID=\"80\"";
    auto listing = [&](const std::string& state, const char* percent, const std::string& change) {
        std::string text = "== QVK_badblockscanjob instances rc 0\n" + path + "\n  JobState = " + state + "\n";
        if (percent != nullptr)
            text += std::string("  PercentComplete = ") + percent + "\n";
        text += "  TimeOfLastStateChange = " + change + "\n";
        return text + beside + "\n  JobState = 7\n  PercentComplete = 100\n";
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string running = listing(row.runningState, "100", ended);
        std::string fresh = listing(row.freshState, row.freshPercent ? "0" : nullptr, row.freshChange);
        std::set<std::string> stopped;
        if (row.runningAtAStop)
            stopped = {path, beside};
        std::map<std::string, std::string> const allowed = allowJobsEndedWhileStopped(stopped, running, fresh);
        EXPECT_EQ(row.alike, running == fresh) << running << "---\n" << fresh;
        EXPECT_EQ(row.allowedJob ? 1u : 0u, allowed.count(path));
        // The job beside it, alike on both sides and ended, is compared as it is.
        EXPECT_EQ(0u, allowed.count(beside));
        EXPECT_TRUE(cimtest::contains(running, beside + "\n  JobState = 7\n  PercentComplete = 100\n"));
    }
}

// The calls of a step back to back: each command may name what the step's earlier calls answered,
// the latest answer that gave it; a command naming what no answer gave is not sent.
TEST(ProviderSequence, CallsBackToBackNameWhatTheEarlierOnesAnswered) {
    std::string const service = configurationService(SAS[0]);
    std::string const pool = "root/QVK:QVK_StoragePool.InstanceID=\"" + SAS[0] + "_Storage Pool_Sim RAID 8i:SIM000000010:Pool:2\"";
    auto made = [](int target) {
        return "rc 0\nreturn = 4096\nout Job = root/QVK:QVK_LdInitializationJob.InstanceID=\"" + std::to_string(target) +
               "\"\nout TheElement = " + volumePath(SAS[0], target);
    };
    std::string const poolMade = "rc 0\nreturn = 0\nout Pool = " + pool + "\nout Size = 322122547200";
    std::string const failed = "rc 0\nreturn = 4";
    struct Row {
        const char* name;
        std::string command;
        std::vector<std::string> answers;
        std::optional<std::string> sent;
    };
    std::vector<Row> const rows = {
        {"a volume made in the pool made before", "invoke\t" + service + "\tCreateOrModifyElementFromStoragePool\tInPool:ref=$Pool",
         {poolMade}, "invoke\t" + service + "\tCreateOrModifyElementFromStoragePool\tInPool:ref=" + pool},
        {"the volume made before deleted by a client", "invoke\t" + service + "\tReturnToStoragePool\tTheElement:ref=$TheElement",
         {poolMade, made(3)}, "invoke\t" + service + "\tReturnToStoragePool\tTheElement:ref=" + volumePath(SAS[0], 3)},
        {"the tool deletes it by its target id", "card\tdelete\t0\t$Target\tnow", {made(3), "card 0"}, "card\tdelete\t0\t3\tnow"},
        {"the latest volume made", "card\tdelete\t0\t$Target", {made(3), made(12), failed}, "card\tdelete\t0\t12"},
        {"no pool answered", "invoke\t" + service + "\tCreateOrModifyElementFromStoragePool\tInPool:ref=$Pool", {made(3)}, std::nullopt},
        {"the creation failed", "card\tdelete\t0\t$Target", {poolMade, failed}, std::nullopt},
        {"nothing to name", "card\tdelete\t0\t3", {}, "card\tdelete\t0\t3"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.sent, resolved(row.command, row.answers));
    }
    // A step's commands and answers come apart as they were put together, lines and tabs within.
    std::vector<std::string> const commands = {"invoke\ta\tb\tc=1", "card\tdelete\t0\t$Target", "events"};
    EXPECT_TRUE(isBackToBack(backToBack(commands)));
    EXPECT_FALSE(isBackToBack(commands[0]));
    EXPECT_EQ(commands, commandsOf(backToBack(commands)));
    std::vector<std::string> const answers = {poolMade, made(3), "card 0", ""};
    EXPECT_EQ(answers, answersOf(joined(answers, THEN_ANSWER)));
}

// A job in a listing, as a snapshot prints it: its AffectedComponent ("" for none) and JobState.
struct ListedJob {
    std::string path;
    std::string component;
    std::string state;
};
std::string quoted(std::string path) {
    for (std::string::size_type at = path.find('"'); at != std::string::npos; at = path.find('"', at + 2))
        path.insert(at, "\\");
    return path;
}
// A snapshot of controller 0's volumes at `targets`, the initialisation jobs `jobs`, and the
// association's pairs of a job and a volume's target.
std::string listingOf(const std::vector<int>& targets, const std::vector<ListedJob>& jobs,
                      const std::vector<std::pair<std::string, int>>& pairs) {
    std::string text = "== QVK_affectedjobelement names rc 0\n";
    for (auto const& [job, target] : pairs)
        text += "root/QVK:QVK_affectedjobelement.AffectedElement=\"" + quoted(volumePath(SAS[0], target)) +
                "\",AffectingElement=\"" + quoted(job) + "\"\n";
    text += "== QVK_ldinitializationjob names rc 0\n";
    for (ListedJob const& job : jobs)
        text += job.path + "\n";
    text += "== QVK_ldinitializationjob instances rc 0\n";
    for (ListedJob const& job : jobs)
        text += job.path + "\n" + (job.component.empty() ? "" : "  AffectedComponent = " + job.component + "\n") +
                "  JobState = " + job.state + "\n";
    text += "== QVK_storagevolume names rc 0\n";
    for (int target : targets)
        text += volumePath(SAS[0], target) + "\n";
    text += "== QVK_storagevolume instances rc 0\n";
    for (int target : targets)
        text += volumePath(SAS[0], target) + "\n  AffectedComponent = " + SAS[0] + std::to_string(target) +
                "\n  DeviceID = " + SAS[0] + "_" + std::to_string(target) + "\n";
    return text;
}

// The check beside the comparison, against what the sequence made and deleted: a job that names a
// volume made after it, by any of the ways a client finds it, is told; so are a job of a deleted
// volume still running, a volume gone that no call deleted and one listed that no creation
// answered. A job naming its own volume, or nothing once its volume is gone, is not.
TEST(ProviderSequence, TheLedgerTellsEachJobsOwnVolumeFromOneMadeLaterOnItsTarget) {
    std::string const service = configurationService(SAS[0]);
    std::string const create = "invoke\t" + service + "\tCreateOrModifyElementFromStoragePool\tInPool:ref=" +
                               "root/QVK:QVK_StoragePool.InstanceID=\"x\"\tElementType:uint16=2\tSize:uint64=1073741824";
    std::string const clientDeletes = "invoke\t" + service + "\tReturnToStoragePool\tTheElement:ref=" + volumePath(SAS[0], 3);
    std::string const createCache = "invoke\t" + service + "\tCreateOrModifyElementFromStoragePool\tInPool:ref=" +
                                    "root/QVK:QVK_StoragePool.InstanceID=\"" + SAS[0] + "_Storage Pool_x\"" +
                                    "\tElementType:uint16=2\tSize:uint64=1073741824";
    std::string const job0 = "root/QVK:QVK_LdInitializationJob.InstanceID=\"0\"";
    std::string const job1 = "root/QVK:QVK_LdInitializationJob.InstanceID=\"1\"";
    auto made = [](const std::string& job, int target) {
        return "rc 0\nreturn = 4096\nout Job = " + job + "\nout Size = 1073741824\nout TheElement = " + volumePath(SAS[0], target);
    };
    using Steps = std::vector<std::pair<std::string, std::string>>;
    Steps const remade = {{create, made(job0, 3)}, {clientDeletes, "rc 0\nreturn = 0"}, {create, made(job1, 3)}};
    std::string const three = SAS[0] + "3";
    ListedJob const next{job1, three, "4"};
    std::string const later = "names volume " + SAS[0] + "_3 made at step 3";
    struct Row {
        const char* name;
        std::string early;  // a listing taken in at the start, "" for none
        Steps steps;        // steps 1, 2, ...
        std::string listing;
        std::string viewed;  // the agent's "named volumes"
        std::string told;    // a part of what the check tells; "" for nothing
    };
    std::vector<Row> const rows = {
        {"a job naming its own volume every way", "", {{create, made(job0, 3)}},
         listingOf({3}, {{job0, three, "7"}}, {{job0, 3}}),
         "the job's associators\t" + job0 + "\t" + volumePath(SAS[0], 3) + "\nthe volume's references\t" + job0 + "\t" +
             volumePath(SAS[0], 3) + "\n",
         ""},
        {"a job emptied with its volume, the next volume on its target with its own job", "", remade,
         listingOf({3}, {{job0, SAS[0], "9"}, next}, {{job1, 3}}), "", ""},
        {"a finished job naming the next volume by its AffectedComponent", "", remade,
         listingOf({3}, {{job0, three, "7"}, next}, {{job1, 3}}), "", later + " (its AffectedComponent)"},
        {"by the association's listing", "", remade, listingOf({3}, {{job0, SAS[0], "7"}, next}, {{job0, 3}, {job1, 3}}), "",
         later + " (the association's listing)"},
        {"by the job's associators", "", remade, listingOf({3}, {{job0, SAS[0], "7"}, next}, {{job1, 3}}),
         "the job's associators\t" + job0 + "\t" + volumePath(SAS[0], 3) + "\n", later + " (the job's associators)"},
        {"by the volume's references", "", remade, listingOf({3}, {{job0, SAS[0], "7"}, next}, {{job1, 3}}),
         "the volume's references\t" + job0 + "\t" + volumePath(SAS[0], 3) + "\n", later + " (the volume's references)"},
        {"after the tool's deletion", "", {{create, made(job0, 3)}, {"card\tdelete\t0\t3", "card 0"}, {create, made(job1, 3)}},
         listingOf({3}, {{job0, three, "7"}, next}, {{job1, 3}}), "", later + " (its AffectedComponent)"},
        {"a job naming a volume made before its own", "", {{"card\tcreate\t0\t0\t10", "card 0"}, {create, made(job0, 3)}},
         listingOf({0, 3}, {{job0, SAS[0] + "0", "7"}}, {}), "",
         "made for volume " + SAS[0] + "_3 made at step 2) names volume " + SAS[0] + "_0 made at step 1"},
        {"a job first listed at the start, naming the tool's next volume on its target",
         listingOf({3}, {{job0, three, "4"}}, {}),
         {{"card\tdelete\t0\t3", "card 0"}, {"card\tcreate\t0\t0\t10", "card 3"}},
         listingOf({3}, {{job0, three, "7"}}, {}), "",
         "(first listed at step 0) names volume " + SAS[0] + "_3 made at step 2 (its AffectedComponent)"},
        {"a job first listed at the start, naming a volume there from the start", listingOf({3}, {{job0, three, "4"}}, {}), {},
         listingOf({3}, {{job0, three, "7"}}, {}), "", ""},
        {"a job of a deleted volume still running", "", {{create, made(job0, 3)}, {clientDeletes, "rc 0\nreturn = 0"}},
         listingOf({}, {{job0, SAS[0], "4"}}, {}), "", "deleted since, shows running (JobState 4)"},
        {"a job of a cleared controller still running", "",
         {{create, made(job0, 3)}, {"invoke\t" + service + "\tClearConfiguration", "rc 0\nreturn = 0"}},
         listingOf({}, {{job0, SAS[0], "4"}}, {}), "", "deleted since, shows running (JobState 4)"},
        {"a volume gone that no call deleted", "", {{create, made(job0, 3)}}, listingOf({}, {{job0, SAS[0], "7"}}, {}), "",
         "volume " + SAS[0] + "_3 made at step 1 is not listed"},
        {"a volume a creation answered a failure for", "", {{create, "rc 0\nreturn = 4"}},
         listingOf({3}, {}, {}), "", "volume " + SAS[0] + "_3 is listed, though no creation answered it"},
        {"a cache volume, whose creation answers no element", "", {{createCache, "rc 0\nreturn = 0"}},
         listingOf({3}, {}, {}), "", ""},
        {"two volumes after one creation that answered no element", "", {{createCache, "rc 0\nreturn = 0"}},
         listingOf({3, 4}, {}, {}), "", "volume " + SAS[0] + "_4 is listed, though no creation answered it"},
        {"a request of the association failed", "", {}, listingOf({}, {}, {}), "answer\tthe references of V\trc 1 failed\n",
         "the references of V answered rc 1 failed"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Ledger ledger;
        ledger.begin(row.early.empty() ? std::vector<std::string>{} : std::vector<std::string>{volumePath(SAS[0], 3)});
        if (!row.early.empty()) {
            EXPECT_EQ("", ledger.learn(0, parsed(row.early)));
        }
        for (std::size_t i = 0; i < row.steps.size(); ++i)
            ledger.record(static_cast<int>(i + 1), row.steps[i].first, row.steps[i].second);
        Listing const listing = parsed(row.listing);
        int const checkpoint = static_cast<int>(row.steps.size() + 1);
        std::string const told = ledger.learn(checkpoint, listing) + ledger.check("running", listing, row.viewed);
        if (row.told.empty()) {
            EXPECT_EQ("", told);
        } else {
            EXPECT_TRUE(cimtest::contains(told, row.told)) << told;
        }
    }
}

// What the look after calls back to back asks of a step: the pool and volumes it made, their jobs,
// and the jobs of the volumes it deleted; a volume made and deleted within the step is not asked for.
TEST(ProviderSequence, CallsBackToBackAreLookedAtForWhatTheyMadeAndDeleted) {
    std::string const service = configurationService(SAS[0]);
    std::string const pool = "root/QVK:QVK_StoragePool.InstanceID=\"" + SAS[0] + "_Storage Pool_Sim RAID 8i:SIM000000010:Pool:2\"";
    std::string const inPool = "invoke\t" + service + "\tCreateOrModifyElementFromStoragePool\tInPool:ref=$Pool\tElementType:uint16=2";
    auto made = [](int job, int target) {
        return "rc 0\nreturn = 4096\nout Job = root/QVK:QVK_LdInitializationJob.InstanceID=\"" + std::to_string(job) +
               "\"\nout TheElement = " + volumePath(SAS[0], target);
    };
    auto job = [](int id) { return "root/QVK:QVK_LdInitializationJob.InstanceID=\"" + std::to_string(id) + "\""; };
    Ledger ledger;
    ledger.begin({volumePath(SAS[0], 0)});
    std::string const clear = "invoke\t" + service + "\tClearConfiguration";
    std::string const newPool = "invoke\t" + service + "\tCreateOrModifyStoragePool\tElementName=p";
    Ledger::Made const cleared = ledger.record(
        1, backToBack({clear, newPool, inPool, inPool}),
        joined({"rc 0\nreturn = 0", "rc 0\nreturn = 0\nout Pool = " + pool, made(0, 0), made(1, 1)}, THEN_ANSWER));
    EXPECT_TRUE(cleared.look);
    EXPECT_EQ((std::vector<std::string>{pool, volumePath(SAS[0], 0), volumePath(SAS[0], 1)}), cleared.kept);
    EXPECT_EQ((std::vector<std::string>{job(0), job(1)}), cleared.jobs);
    EXPECT_TRUE(cleared.ended.empty());

    std::string const inThatPool = "invoke\t" + service + "\tCreateOrModifyElementFromStoragePool\tInPool:ref=" + pool;
    Ledger::Made const remade = ledger.record(
        2, backToBack({inThatPool, "card\tdelete\t0\t$Target\tnow", inThatPool}),
        joined({made(2, 2), "card 0", made(3, 2)}, THEN_ANSWER));
    EXPECT_TRUE(remade.look);
    EXPECT_EQ(std::vector<std::string>{volumePath(SAS[0], 2)}, remade.kept);
    EXPECT_EQ(std::vector<std::string>{job(3)}, remade.jobs);
    EXPECT_EQ(std::vector<std::string>{job(2)}, remade.ended);

    // A step that ends in a deletion is not looked at: its look would read the deleted volume's job
    // before the next step's creation.
    Ledger::Made const deleted =
        ledger.record(3, backToBack({inThatPool, "card\tdelete\t0\t$Target"}), joined({made(4, 3), "card 0"}, THEN_ANSWER));
    EXPECT_EQ(std::vector<std::string>{job(4)}, deleted.ended);
    EXPECT_FALSE(deleted.look);

    // The tool's deletion and creation while the provider is stopped are looked at once it has
    // started again: the volume the tool made is there, and the job of the one it deleted, whose
    // target id the new one has, ends.
    Ledger::Made const stopped = ledger.record(
        4, backToBack({"stop", "card\tdelete\t0\t2\tnow", "card\tcreate\t0\t0\t10\tnow", "restart"}),
        joined({"stopped", "card 0", "card 2", "started"}, THEN_ANSWER));
    EXPECT_TRUE(stopped.look);
    EXPECT_EQ(std::vector<std::string>{volumePath(SAS[0], 2)}, stopped.kept);
    EXPECT_TRUE(stopped.jobs.empty());
    EXPECT_EQ(std::vector<std::string>{job(3)}, stopped.ended);

    // The card's own clear ends the jobs of every volume of its controller, the tool's volume
    // among them; the pool and volume made at once after it are there.
    Ledger::Made const byTheCard = ledger.record(
        5, backToBack({"card\tclear\t0\tnow", newPool, inPool}),
        joined({"card 0", "rc 0\nreturn = 0\nout Pool = " + pool, made(5, 0)}, THEN_ANSWER));
    EXPECT_TRUE(byTheCard.look);
    EXPECT_EQ((std::vector<std::string>{pool, volumePath(SAS[0], 0)}), byTheCard.kept);
    EXPECT_EQ(std::vector<std::string>{job(5)}, byTheCard.jobs);
    EXPECT_EQ((std::vector<std::string>{job(0), job(1)}), byTheCard.ended);
    // A clear the card refused takes nothing away.
    EXPECT_TRUE(ledger.record(6, "card\tclear\t0", "card -1").ended.empty());
    EXPECT_EQ(std::vector<std::string>{job(5)}, ledger.record(7, "card\tclear\t0", "card 0").ended);
    EXPECT_FALSE(ledger.record(8, "card\tdelete\t0\t1", "card 0").look);
}

// A clear by the card takes the arrays of the pools that held a volume, and those pools with
// them: a listing that shows one of them again is told, on either side. A pool made since (a
// pool's number is never another's), one that held no volume and one of the other controller are
// not; nor is anything after a clear the card refused.
TEST(ProviderSequence, TheLedgerTellsAPoolTheCardsClearTookFromOneMadeSince) {
    auto listing = [](const std::vector<std::string>& pools) {
        std::string text = "== QVK_storagepool names rc 0\n";
        for (std::string const& pool : pools)
            text += pool + "\n";
        return text + "== QVK_storagevolume names rc 0\n" + volumePath(SAS[1], 0) + "\n";
    };
    std::string const after = listing({poolPath(SAS[0], 0), poolPath(SAS[0], 1), poolPath(SAS[0], 2), poolPath(SAS[1], 0)});
    struct Row {
        const char* name;
        std::string answer;  // the card's answer to the clear
        bool told;
    };
    Row const rows[] = {{"the clear taken", "card 0", true}, {"the clear refused", "card -1", false}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Ledger ledger;
        ledger.begin({volumePath(SAS[0], 0), volumePath(SAS[1], 0)});
        // Pool 1 of controller 0 held no volume; pool 2 comes after the clear.
        ledger.poolsBefore({poolPath(SAS[0], 0), poolPath(SAS[1], 0)});
        ledger.record(1, "card\tclear\t0", row.answer);
        std::string const told = ledger.check("fresh", parsed(after), "");
        std::string const taken = "fresh: pool " + keyOf(poolPath(SAS[0], 0), "InstanceID") +
                                  ", which held a volume when the card cleared its controller at step 1, is listed\n";
        if (row.told) {
            EXPECT_EQ("  " + taken, told);
            EXPECT_EQ("", ledger.check("fresh", parsed(listing({poolPath(SAS[0], 1), poolPath(SAS[0], 2), poolPath(SAS[1], 0)})), ""));
        } else {
            // The volume the clear would have taken is still the sequence's.
            EXPECT_EQ("  fresh: volume " + SAS[0] + "_0 there from the start is not listed, though no call deleted it\n", told);
        }
    }
}

// What the comparison takes of the fresh side's answer to calls back to back among which its
// provider starts again: every answer but the starts', and nothing when a start failed.
TEST(ProviderSequence, TheFreshSidesStartsAreLeftOutOfTheComparison) {
    std::string const command = backToBack({"card\tdelete\t0\t3\tnow", "restart", "invoke\ta\tb"});
    EXPECT_EQ(joined({"card 0", "rc 0\nreturn = 4096"}, THEN_ANSWER),
              Sequence::withoutStarts(command, joined({"card 0", "started", "rc 0\nreturn = 4096"}, THEN_ANSWER)));
    EXPECT_EQ("", Sequence::withoutStarts(command, joined({"card 0", "start failed 1", "rc 0\nreturn = 4096"}, THEN_ANSWER)));
}

// The default run: its seed, steps, checkpoints and second-table steps. Its second-table steps
// deal DEFAULT_REACHED whole rounds of kind::BACK_TO_BACK, so that the run reaches each kind that
// often (a kind that cannot be made at its turn is made at a later second-table step), which the
// test checks. One seed of 32 steps with a checkpoint every 8 keeps the run's time in CI near that
// of 40 steps with a checkpoint every 5: the starts within the second table's steps cost about
// what the fewer checkpoints save.
constexpr char DEFAULT_SEEDS[] = "4";
constexpr int DEFAULT_STEPS = 32;
constexpr int DEFAULT_EVERY = 8;
constexpr int DEFAULT_SECOND = 2;
constexpr int DEFAULT_REACHED = 2;
static_assert(std::size(kind::BACK_TO_BACK) * DEFAULT_REACHED * DEFAULT_SECOND <= DEFAULT_STEPS,
              "the default run deals DEFAULT_REACHED whole rounds of the second table");

TEST(ProviderSequence, SeededSequencesAgreeWithAFreshProvider) {
    std::vector<uint32_t> seeds;
    const char* seedText = std::getenv("QVK_SEQ_SEEDS");
    std::string why;
    ASSERT_TRUE(seedsFrom(seedText != nullptr ? seedText : DEFAULT_SEEDS, seeds, why)) << "QVK_SEQ_SEEDS: " << why;
    int const steps = numberFrom("QVK_SEQ_STEPS", DEFAULT_STEPS);
    int const every = numberFrom("QVK_SEQ_EVERY", DEFAULT_EVERY);
    int second = DEFAULT_SECOND;
    if (const char* text = std::getenv("QVK_SEQ_SECOND")) {
        unsigned long value = 0;
        if (wholeNumber(text, value))
            second = static_cast<int>(value);
        else
            ADD_FAILURE() << "QVK_SEQ_SECOND=\"" << text << "\" is not a whole number";
    }
    Figures figures;
    auto const began = std::chrono::steady_clock::now();
    int parted = 0;
    for (uint32_t seed : seeds) {
        std::string const found = replay(seed, steps, every, second, figures);
        if (!found.empty()) {
            ++parted;
            ADD_FAILURE() << found;
        }
    }
    double const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("sequences: %zu seeds, %d steps, %d checkpoints, %d parted, %.1f s\n", seeds.size(), figures.steps,
                figures.checkpoints, parted, seconds);
    std::string kinds;
    for (auto const& [kind, count] : figures.allowedKinds)
        kinds += (kinds.empty() ? "" : ", ") + kind + " ended: " + std::to_string(count);
    std::printf("jobs a start found ended: %d at checkpoints (%s)\n", figures.allowedTimes,
                kinds.empty() ? "none" : kinds.c_str());
    std::printf("steps drawn by kind:\n");
    for (auto const& [name, count] : figures.drawn)
        std::printf("  %4d %s\n", count, name.c_str());
    // The default run reaches every kind of calls back to back, and of the card acting beside a
    // client or a stopped provider, several times: a change of the draws that loses one fails
    // here rather than leaving it untried. (A run that parted stopped early; it failed above.)
    bool const byDefault = seedText == nullptr && std::getenv("QVK_SEQ_STEPS") == nullptr &&
                           std::getenv("QVK_SEQ_SECOND") == nullptr;
    if (byDefault && parted == 0)
        for (const char* name : kind::BACK_TO_BACK) {
            auto const drawn = figures.drawn.find(name);
            EXPECT_LE(DEFAULT_REACHED, drawn == figures.drawn.end() ? 0 : drawn->second) << name;
        }
}

std::string deletion(const std::string& sas, int target) {
    return "invoke\t" + configurationService(sas) + "\tReturnToStoragePool\tTheElement:ref=" + volumePath(sas, target);
}
std::string creation(const std::string& sas, int pool, const std::string& size) {
    return "invoke\t" + configurationService(sas) + "\tCreateOrModifyElementFromStoragePool\tInPool:ref=" + poolPath(sas, pool) +
           "\tElementType:uint16=2\tSize:uint64=" + size + "\tElementName=kept";
}

// Sequences that parted before the provider followed the card there, kept as cases: explicit
// steps, a checkpoint after each.
TEST(ProviderSequence, KeptCasesAgreeWithAFreshProvider) {
    struct Row {
        const char* name;
        std::vector<Step> steps;
    };
    std::vector<Row> const rows = {
        {"the only drive of a one-drive volume pulled and inserted again",
         {{"card\tcreate\t0\t0\t10", "a tool makes a RAID 0 volume over drive 10 of controller 0", false},
          {"card\tpull\t0\t10", "pull drive 10 of controller 0"},
          {"card\tinsert\t0\t10", "insert drive 10 of controller 0"}}},
        // The controller keeps the numbers of its other arrays when an array goes: the running
        // provider then asks the card for the free extents of the array the pool has.
        {"both volumes of the first array deleted, then a volume made in the second pool",
         {{deletion(SAS[0], 0), "delete volume 0 of controller 0", false},
          {deletion(SAS[0], 1), "delete volume 1 of controller 0", false},
          {creation(SAS[0], 1, "10737418240"), "create a volume of 10 GiB in pool 1 of controller 0"},
          {creation(SAS[0], 1, "10737418240"), "create another volume of 10 GiB in pool 1 of controller 0"}}},
        // A pool whose last volume a client deleted keeps its drives and no array; a start
        // removes it once one of its drives is gone.
        {"a drive pulled from a pool without arrays",
         {{"card\tcreate\t1\t1\t0,1", "a tool makes a RAID 1 volume over drives 0,1 of controller 1", false},
          {deletion(SAS[1], 0), "delete volume 0 of controller 1", false},
          {"card\tpull\t1\t0", "pull drive 0 of controller 1"}}},
        // A start finds a pool again by a drive of its arrays; one whose every drive is gone it
        // finds by the array it stored, and names the pools it meets first after the stored ones.
        {"the drives of a volume's array pulled, then a volume made over other drives",
         {{"card\tcreate\t0\t0\t10", "a tool makes a RAID 0 volume over drive 10 of controller 0", false},
          {"card\tpull\t0\t10", "pull drive 10 of controller 0"},
          {"card\tcreate\t0\t0\t11", "a tool makes a RAID 0 volume over drive 11 of controller 0"},
          {"card\tcreate\t1\t1\t0,1", "a tool makes a RAID 1 volume over drives 0,1 of controller 1"}}},
        // Two arrays whose drives are all gone are two arrays still, each with its own volume.
        {"the drives of two one-drive volumes pulled",
         {{"card\tcreate\t0\t0\t10", "a tool makes a RAID 0 volume over drive 10 of controller 0", false},
          {"card\tcreate\t0\t0\t11", "a tool makes a RAID 0 volume over drive 11 of controller 0", false},
          {"card\tpull\t0\t10", "pull drive 10 of controller 0", false},
          {"card\tpull\t0\t11", "pull drive 11 of controller 0"}}},
        // A drive a tool's new array takes from a pool without arrays is in that array's pool
        // only: a volume made in the pool it left would belong to another pool after a start.
        {"a tool's volume over the drives of two pools without arrays, then a volume made in the second",
         {{"card\tcreate\t0\t0\t11", "a tool makes a RAID 0 volume over drive 11 of controller 0", false},
          {deletion(SAS[0], 3), "delete volume 3 of controller 0", false},
          {"card\tcreate\t0\t0\t10", "a tool makes a RAID 0 volume over drive 10 of controller 0", false},
          {deletion(SAS[0], 3), "delete volume 3 of controller 0", false},
          {"card\tcreate\t0\t1\t11,10", "a tool makes a RAID 1 volume over drives 11,10 of controller 0"},
          {deletion(SAS[0], 3), "delete volume 3 of controller 0", false},
          {creation(SAS[0], 5, "107374182400"), "create a volume of 100 GiB in pool 5 of controller 0"}}},
        // The global redundancy set lists its spares in an order of their own, not in the order
        // the running provider recorded them.
        {"a second global spare assigned",
         {{"invoke\t" + spareService(SAS[0], "QVK_QuorvanHBA") + "\tAssignSpares\tInExtents:ref[]=" + extentPath(SAS[0], "252_10"),
           "assign drive 10 of controller 0 as a global spare"}}},
        // A SATA drive's identify read works only once the drive is stored, so a start keeps the
        // inquiry texts; the drive refreshed for its new spare role keeps them too.
        {"a SATA SSD made a global spare",
         {{"invoke\t" + spareService(SAS[0], "QVK_QuorvanHBA") + "\tAssignSpares\tInExtents:ref[]=" + extentPath(SAS[0], "252_9"),
           "assign drive 9 of controller 0 as a global spare"}}},
        // A pool a deletion leaves without arrays is met again by the next volume over one of its
        // drives: its drives, RAID level and SSD flags follow the new array, as a start reads them.
        {"a tool deletes a two-drive volume, then makes one over one of its drives",
         {{"card\tdelete\t0\t2", "a tool deletes volume 2 of controller 0", false},
          {"card\tcreate\t0\t0\t4", "a tool makes a RAID 0 volume over drive 4 of controller 0"}}},
        {"a tool's volume over a HDD and a SSD deleted, then one made over the SSD alone",
         {{"card\tcreate\t0\t0\t6,8", "a tool makes a RAID 0 volume over drives 6,8 of controller 0", false},
          {deletion(SAS[0], 3), "delete volume 3 of controller 0", false},
          {"card\tcreate\t0\t0\t8", "a tool makes a RAID 0 volume over drive 8 of controller 0"}}},
        // Arrays without drives, deleted, then a new array on the numbers they had: the arrays'
        // numbers follow the controller's through the repository's index, so that the volume
        // made on a number a deleted array had is listed.
        {"the drives of two one-drive volumes pulled and both volumes deleted, then a two-drive volume made and one of its drives pulled",
         {{"card\tcreate\t1\t0\t2", "a tool makes a RAID 0 volume over drive 2 of controller 1", false},
          {"card\tcreate\t1\t0\t3", "a tool makes a RAID 0 volume over drive 3 of controller 1", false},
          {"card\tpull\t1\t2", "pull drive 2 of controller 1", false},
          {"card\tpull\t1\t3", "pull drive 3 of controller 1", false},
          {"card\tdelete\t1\t0", "a tool deletes volume 0 of controller 1", false},
          {"card\tdelete\t1\t1", "a tool deletes volume 1 of controller 1", false},
          {"card\tcreate\t1\t0\t0,1", "a tool makes a RAID 0 volume over drives 0,1 of controller 1"},
          {"card\tpull\t1\t1", "pull drive 1 of controller 1"}}},
        // A start over a stored repository reads the SSD flags of the pools it meets again.
        {"a tool makes a volume over a SSD",
         {{"card\tcreate\t0\t0\t9", "a tool makes a RAID 0 volume over drive 9 of controller 0"}}},
        // A pool whose first drive is pulled is on SSD as its first drive still present is, the
        // drive its parent pool follows: a start cannot read the media of a drive that is gone.
        {"the first of two SSDs of a tool's volume pulled",
         {{"card\tcreate\t0\t1\t9,8", "a tool makes a RAID 1 volume over drives 9,8 of controller 0", false},
          {"card\tpull\t0\t9", "pull drive 9 of controller 0"}}},
        {"the SSD before two HDDs of a tool's volume pulled and inserted again",
         {{"card\tcreate\t0\t5\t9,10,11", "a tool makes a RAID 5 volume over drives 9,10,11 of controller 0", false},
          {"card\tpull\t0\t9", "pull drive 9 of controller 0"},
          {"card\tinsert\t0\t9", "insert drive 9 of controller 0"}}},
        // The only drives of two volumes pulled: the array a client's deletion leaves keeps its
        // number, and its volume goes when the tool deletes it.
        {"the only drives of a tool's two volumes pulled, one volume deleted by a client, the other by the tool",
         {{"card\tcreate\t1\t0\t0", "a tool makes a RAID 0 volume over drive 0 of controller 1", false},
          {"card\tcreate\t1\t0\t2", "a tool makes a RAID 0 volume over drive 2 of controller 1", false},
          {"card\tpull\t1\t0", "pull drive 0 of controller 1", false},
          {"card\tpull\t1\t2", "pull drive 2 of controller 1", false},
          {deletion(SAS[1], 1), "delete volume 1 of controller 1", false},
          {"card\tdelete\t1\t0", "a tool deletes volume 0 of controller 1"}}},
        // A number a pool had is never another pool's: the pool of a tool's volume goes (the
        // volume deleted, its drive pulled), and the next pool, made after a start, is numbered
        // after it, as the running provider numbers it; a client's volume made in it by its path
        // lands on its drive. A start that numbered after the stored pools gave it the gone pool's
        // number.
        {"a tool's pool gone with its drive, then a tool's new pool and a volume made in it",
         {{"card\tcreate\t1\t0\t0", "a tool makes a RAID 0 volume over drive 0 of controller 1", false},
          {"card\tdelete\t1\t0", "a tool deletes volume 0 of controller 1", false},
          {"card\tpull\t1\t0", "pull drive 0 of controller 1"},
          {"card\tcreate\t1\t0\t1", "a tool makes a RAID 0 volume over drive 1 of controller 1"},
          {creation(SAS[1], 1, "1073741824"), "create a volume of 1 GiB in pool 1 of controller 1"}}},
        // A start meets the stored pools again without taking numbers for them: the next pool
        // is numbered as the running provider numbers it.
        {"two tools' volumes on a controller with pools, a start between",
         {{"card\tcreate\t0\t0\t10", "a tool makes a RAID 0 volume over drive 10 of controller 0"},
          {"card\tcreate\t0\t0\t11", "a tool makes a RAID 0 volume over drive 11 of controller 0"}}},
        // A job's recorded call is the provider's own, and outlives a server's stop as the job
        // does.
        {"a self-check, then a start",
         {{"invoke\t" + selfCheck(SAS[0]) + "\tRunDiagnostic", "self-check of controller 0"}}},
        // A resume of a patrol read that has ended is refused: the job stays ended (the card took
        // it once and the job showed running for good, where a start found it ended).
        {"a patrol read run to its end, then its job resumed",
         {{"invoke\t" + spareService(SAS[0], "QVK_QuorvanHBA") +
               "\tCheckStorageElement\tCheckType:uint16=3\tCheckMode:uint16=1\tTargetElement:ref=" + hba(SAS[0]),
           "patrol read started on controller 0"},
          {"invoke\troot/qvk:QVK_BadBlockScanJob.InstanceID=\"0\"\tRequestStateChange\tRequestedState:uint16=32770",
           "resume the patrol read's job"}}},
        // The card's patrol read commands are the controller's: a suspend and a resume of a patrol
        // read's job that has ended are refused. Taken, they paused and resumed the next job's
        // patrol read and took the first job up again; the card's end of that patrol read then
        // completed the first job, and the next one showed running for good, where a start found
        // it ended.
        {"a patrol read run to its end, another started, then the first one's job suspended and resumed",
         {{"invoke\t" + spareService(SAS[1], "QVK_QuorvanHBA") +
               "\tCheckStorageElement\tCheckType:uint16=3\tCheckMode:uint16=1\tTargetElement:ref=" + hba(SAS[1]),
           "patrol read started on controller 1"},
          {"invoke\t" + spareService(SAS[1], "QVK_QuorvanHBA") +
               "\tCheckStorageElement\tCheckType:uint16=3\tCheckMode:uint16=1\tTargetElement:ref=" + hba(SAS[1]),
           "patrol read started on controller 1 again", false},
          {"invoke\troot/qvk:QVK_BadBlockScanJob.InstanceID=\"0\"\tRequestStateChange\tRequestedState:uint16=3",
           "suspend the first patrol read's job", false},
          {"invoke\troot/qvk:QVK_BadBlockScanJob.InstanceID=\"0\"\tRequestStateChange\tRequestedState:uint16=32770",
           "resume the first patrol read's job"}}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ("", replay(row.steps));
    }
}

} // namespace
} // namespace ctrltest
