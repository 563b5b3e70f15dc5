// Two provider processes over one data directory, as a CIM server meets it: its agent process
// outlives the server's kill and still ends (an orphaned agent's terminating clean-up, then its
// exit) while the restarted server's new agent starts over the same directory and the same card
// (the simulated card's state file, in the data directory). Each provider runs in an agent
// process of its own, this program run again (as the sequence test's agents are), with the
// provider started as a server's provider process starts it: nothing of the data directory is
// read before the provider's start-up, and the simulated card reads its topology and state file at
// the card library's first command.
//
// The orders: B starts while A still answers calls (a creation before B's start; three
// self-checks and a creation after it); A ends as an orphaned agent ends; B answers calls of its
// own and ends, as an orphaned agent too or unloaded cleanly; a third start C lists what both
// left. Every answered call's job is there with the record of that call (its method, the name a
// creation gave), each job id names the call that answered it and no other, and each volume a
// creation answered is listed with its name. And a holder that never ends: B's start gives up
// after its bound, every request of B is refused naming the directory and A, A goes on answering,
// and C finds everything A answered.

#include "env/Trace.h"
#include "fwk/rep/DataDirectoryHold.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/smi13/RecordedCalls.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/InternalController.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using recordedcalls::Paths;

// Far past what a loaded machine takes for any one answer or end: hang guards, never reached.
constexpr std::chrono::seconds HANG_GUARD{180};
constexpr int HANG_GUARD_MS = 180000;

// The creations go in the free space of the array of volume 0 (recordedcalls::ONE_ARRAY_WITH_ROOM).
constexpr int POOL_VOLUME = 0;

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at))
        parts.push_back(part);
    return parts;
}

// ---------------------------------------------------------------- the agent (no test of its own)

// The provider and the CIM host of the agent: never destroyed, the provider's threads use them
// until the process is gone (held here, so that the leak check at the exit finds them reachable).
adaptertest::AdapterSandbox* g_Sandbox = nullptr;
cimhost::Host* g_Host = nullptr;

class DataDirectoryAgent : public ::testing::Test {
protected:
    void SetUp() override {
        const char* fds = std::getenv("QVK_DATADIR_AGENT");
        if (fds == nullptr)
            GTEST_SKIP() << "runs only as an agent of the shared data directory tests";
        std::vector<std::string> const pair = split(fds, ',');
        ASSERT_EQ(2u, pair.size());
        m_In = std::atoi(pair[0].c_str());
        m_Out = std::atoi(pair[1].c_str());
    }

    bool readLine(std::string& line) {
        line.clear();
        char c = 0;
        while (::read(m_In, &c, 1) == 1) {
            if (c == '\n')
                return true;
            line += c;
        }
        return false;
    }
    void answer(const std::string& line) {
        std::string const text = line + "\n";
        ssize_t const n = ::write(m_Out, text.data(), text.size());
        (void)n;
    }

    // "start <data directory> <topology file> <wait ms>": answers "starting <trace log>" as the
    // start-up begins, then "started <pid>" once the job monitor's start-up pass has ended, or
    // "refused <status> <message>" when the first request is refused.
    void start(const std::string& dataDir, const std::string& topology, long waitMs) {
        answer("starting " + envtest::logFile());
        fwk::rep::DataDirectoryHold::setWaitForTesting(std::chrono::milliseconds(waitMs));
        g_Sandbox = new adaptertest::AdapterSandbox(adaptertest::AdapterSandbox::BOTH, dataDir,
                                                    adaptertest::AdapterSandbox::NOTHING_BEFORE_THE_PROVIDER);
        ::setenv("DROVLIB_TOPOLOGY", topology.c_str(), 1);
        // The start's ERROR traces (a wait for another process among them) are written.
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        g_Host = new cimhost::Host(cimtest::linkedProvider());
        unsigned long const passes = cimtest::jobMonitorPassesMade();
        cimhost::Answer const started = g_Host->createMIs();
        if (started.rc != 0) {
            answer("fail the factories answered " + std::to_string(started.rc) + " " + started.message);
            return;
        }
        cimhost::Answer const first = g_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
        if (first.rc != 0) {
            answer("refused " + std::to_string(first.rc) + " " + first.message);
            return;
        }
        auto const deadline = std::chrono::steady_clock::now() + HANG_GUARD;
        while (cimtest::jobMonitorPassesMade() == passes) {
            if (std::chrono::steady_clock::now() >= deadline) {
                answer("fail the job monitor made no pass");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_Paths.sas = vxk::dtype::InternalController::getControllerSasAddress(0);
        answer("started " + std::to_string(static_cast<long>(::getpid())));
    }

    // "selfcheck": "job <id>"; "create <name>": "job <id> volume <DeviceID>".
    std::string call(const std::string& command, const std::vector<std::string>& words) {
        if (command == "selfcheck") {
            cimhost::Answer const run = g_Host->invokeMethod(m_Paths.selfCheck(), "RunDiagnostic", {});
            if (run.rc != 0 || run.items.empty() || run.items.front() != "return = 0")
                return "fail RunDiagnostic answered " + std::to_string(run.rc) + " " + run.message;
            return "job " + recordedcalls::jobIdOf(run);
        }
        std::string const pool = recordedcalls::poolIdOfVolume(m_Paths.sas, POOL_VOLUME, *g_Host);
        cimhost::Answer const made = g_Host->invokeMethod(
            m_Paths.configuration(), "CreateOrModifyElementFromStoragePool",
            {"InPool:ref=root/qvk:QVK_StoragePool.InstanceID=\"" + pool + "\"", "ElementType:uint16=2",
             "Size:uint64=1073741824", "ElementName=" + words.at(1)});
        if (made.rc != 0 || made.items.empty() || made.items.front() != "return = 4096")
            return "fail the creation answered " + std::to_string(made.rc) + " " +
                   (made.items.empty() ? "" : made.items.front()) + " " + made.message;
        return "job " + recordedcalls::jobIdOf(made) + " volume " + recordedcalls::volumeOf(made);
    }

    // "list": "jobs <id>=<method>[/<name>],... volumes <DeviceID>=<ElementName>,...", each job as
    // the record of the call it stores (the name a creation gave, from its in parameters).
    std::string list() {
        std::string jobs;
        for (recordedcalls::StoredCall const& stored : recordedcalls::storedCalls()) {
            std::string job = stored.jobId + "=" + stored.method;
            std::string::size_type const named = stored.in.find("ElementName=");
            if (named != std::string::npos)
                job += "/" + stored.in.substr(named + 12, stored.in.find('|', named) - named - 12);
            jobs += (jobs.empty() ? "" : ",") + job;
        }
        cimhost::Answer const volumes =
            g_Host->enumerateInstances("root/qvk:QVK_StorageVolume", {"ElementName"}, true);
        if (volumes.rc != 0)
            return "fail the volumes answered " + std::to_string(volumes.rc) + " " + volumes.message;
        std::string named;
        for (std::string const& item : volumes.items)
            named += (named.empty() ? "" : ",") + recordedcalls::quoted(item, "DeviceID") + "=" +
                     cimtest::property(item, "ElementName");
        return "jobs " + jobs + " volumes " + named;
    }

    int m_In = -1;
    int m_Out = -1;
    Paths m_Paths;
};

TEST_F(DataDirectoryAgent, Serve) {
    std::string line;
    while (readLine(line)) {
        std::vector<std::string> const words = split(line, ' ');
        std::string const command = words.empty() ? "" : words.front();
        try {
            if (command == "start") {
                start(words.at(1), words.at(2), std::stol(words.at(3)));
            } else if (command == "selfcheck" || command == "create") {
                answer(call(command, words));
            } else if (command == "request") {
                cimhost::Answer const asked = g_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
                answer("answer " + std::to_string(asked.rc) + " " + asked.message);
            } else if (command == "list") {
                answer(list());
            } else if (command == "orphan") {
                // As an agent whose server is gone: a stop thread makes the terminating calls and
                // ends the process; this thread waits for the end.
                answer("ending");
                std::thread([]() {
                    g_Host->stopCalls();
                    std::exit(0);
                }).detach();
                for (;;)
                    ::pause();
            } else if (command == "unload") {
                // The server unloads the provider, then the agent ends.
                answer("unloaded " + g_Host->cleanupAll(false));
                std::exit(0);
            } else {
                answer("fail no command " + line);
            }
        } catch (std::exception const& e) {
            answer(std::string("fail ") + e.what());
        }
    }
}

// ---------------------------------------------------------------- the test's side

// A run's place: a data directory holding the card's state file, and the card's topology file.
class Place : public recordedcalls::RunPlace {
public:
    Place() : RunPlace("qvk-shared-data", recordedcalls::ONE_ARRAY_WITH_ROOM, StateFile::IN_THE_DATA_DIRECTORY) {}
};

// One agent process (this program, running DataDirectoryAgent.Serve), its output in a file of
// the place; killed when the test ends before it did.
class Agent {
public:
    Agent(const Place& place, std::string name) : m_Name(std::move(name)), m_Output(place.base() + "/" + m_Name + ".out") {
        int toAgent[2];
        int fromAgent[2];
        if (::pipe(toAgent) != 0 || ::pipe(fromAgent) != 0)
            throw std::runtime_error("no pipe");
        std::fflush(nullptr);
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::close(toAgent[1]);
            ::close(fromAgent[0]);
            int const output = ::open(m_Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(output, 1);
            ::dup2(output, 2);
            std::string const fds = std::to_string(toAgent[0]) + "," + std::to_string(fromAgent[1]);
            ::setenv("QVK_DATADIR_AGENT", fds.c_str(), 1);
            ::execl(program_invocation_name, "data-directory-agent", "--gtest_filter=DataDirectoryAgent.Serve",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toAgent[0]);
        ::close(fromAgent[1]);
        m_To = toAgent[1];
        m_From = fromAgent[0];
    }
    ~Agent() {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGKILL);
            int status = 0;
            ::waitpid(m_Pid, &status, 0);
        }
        ::close(m_To);
        ::close(m_From);
    }
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    void send(const std::string& line) {
        std::string const sent = line + "\n";
        ssize_t const n = ::write(m_To, sent.data(), sent.size());
        (void)n;
    }
    // Whether an answer waits to be read, within `ms`.
    bool answerWaits(int ms) {
        pollfd p{m_From, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    // The next answer line; "<gone>" when the agent ended or gave none within the hang guard.
    std::string receive() {
        std::string line;
        char c = 0;
        while (answerWaits(HANG_GUARD_MS) && ::read(m_From, &c, 1) == 1) {
            if (c == '\n')
                return line;
            line += c;
        }
        return "<gone>";
    }
    std::string call(const std::string& line) {
        send(line);
        return receive();
    }
    // Waits for the agent's end: true when it exited with status 0.
    bool ended() {
        auto const deadline = std::chrono::steady_clock::now() + HANG_GUARD;
        int status = -1;
        while (true) {
            pid_t const done = ::waitpid(m_Pid, &status, WNOHANG);
            if (done == m_Pid)
                break;
            if (done < 0 && errno != EINTR)
                return false;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(m_Pid, SIGKILL);
                ::waitpid(m_Pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_Pid = -1;
        std::string const output = envtest::readFile(m_Output);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 && output.find("Sanitizer") == std::string::npos &&
               output.find("runtime error") == std::string::npos;
    }
    // What the agent wrote to its standard output and error, for a failure's message.
    std::string output() const { return m_Name + " wrote:\n" + envtest::readFile(m_Output); }

private:
    std::string m_Name;
    std::string m_Output;
    pid_t m_Pid = -1;
    int m_To = -1;
    int m_From = -1;
};

std::string startCommand(const Place& place, std::chrono::milliseconds wait) {
    return "start " + place.dataDir() + " " + place.topologyFile() + " " + std::to_string(wait.count());
}

// Starts `agent` over the place and answers its pid; "" (with the test failed) when it did not
// start.
std::string started(Agent& agent, const Place& place) {
    EXPECT_EQ(agent.call(startCommand(place, HANG_GUARD)).compare(0, 9, "starting "), 0) << agent.output();
    std::string const answer = agent.receive();
    EXPECT_EQ(answer.compare(0, 8, "started "), 0) << answer << "\n" << agent.output();
    return answer.compare(0, 8, "started ") == 0 ? answer.substr(8) : "";
}

// What the calls answered: each job id with what it records ("<method>" or "<method>/<name>"),
// and each volume made with its name.
struct Answered {
    std::map<std::string, std::string> jobs;
    std::map<std::string, std::string> volumes;
    std::vector<std::string> faults;

    void selfCheck(Agent& agent, const std::string& who) {
        std::string const answer = agent.call("selfcheck");
        if (answer.compare(0, 4, "job ") != 0)
            return faults.push_back(who + "'s self-check answered " + answer);
        note(who, answer.substr(4), "rundiagnostic");
    }
    void creation(Agent& agent, const std::string& who, const std::string& name) {
        std::vector<std::string> const words = split(agent.call("create " + name), ' ');
        if (words.size() != 4 || words[0] != "job" || words[2] != "volume")
            return faults.push_back(who + "'s creation of " + name + " answered " + (words.empty() ? "" : words[0]));
        note(who, words[1], "createormodifyelementfromstoragepool/" + name);
        if (!volumes.emplace(words[3], name).second)
            faults.push_back(who + "'s creation of " + name + " answered volume " + words[3] + " twice");
    }
    void note(const std::string& who, const std::string& job, const std::string& record) {
        if (!jobs.emplace(job, record).second)
            faults.push_back(who + " answered job " + job + " of another call (" + jobs[job] + ", then " + record + ")");
    }

    // What is wrong with a listing ("list"'s answer) of what the calls answered: "" when every job
    // is there with its own call's record and every volume with its name.
    std::string missingFrom(const std::string& listing) const {
        std::string::size_type const middle = listing.find(" volumes ");
        if (listing.compare(0, 5, "jobs ") != 0 || middle == std::string::npos)
            return "no listing: " + listing;
        std::map<std::string, std::string> listedJobs;
        for (std::string const& job : split(listing.substr(5, middle - 5), ','))
            listedJobs[job.substr(0, job.find('='))] = job.substr(job.find('=') + 1);
        std::map<std::string, std::string> listedVolumes;
        for (std::string const& volume : split(listing.substr(middle + 9), ','))
            listedVolumes[volume.substr(0, volume.find('='))] = volume.substr(volume.find('=') + 1);
        std::string wrong;
        for (auto const& [job, record] : jobs) {
            auto const found = listedJobs.find(job);
            if (found == listedJobs.end())
                wrong += "  job " + job + " (" + record + ") is gone\n";
            else if (found->second != record)
                wrong += "  job " + job + " records " + found->second + ", answered for " + record + "\n";
        }
        for (auto const& [volume, name] : volumes) {
            auto const found = listedVolumes.find(volume);
            if (found == listedVolumes.end())
                wrong += "  volume " + volume + " (" + name + ") is gone\n";
            else if (found->second != name)
                wrong += "  volume " + volume + " is named " + found->second + ", made as " + name + "\n";
        }
        return wrong;
    }
};

// True once `agent`'s trace log (the path its "starting" answer gave) says its start waits for
// another process over the data directory, or once an answer of the agent waits to be read.
bool waitsOrAnswers(Agent& agent, const std::string& log) {
    auto const deadline = std::chrono::steady_clock::now() + HANG_GUARD;
    while (std::chrono::steady_clock::now() < deadline) {
        if (envtest::readFile(log).find("is in use by another provider process") != std::string::npos)
            return true;
        if (agent.answerWaits(5))
            return false;
    }
    return false;
}

// A next start over the place (C): it lists every job and volume the calls answered, as they
// answered them, and the calls answered no job or volume twice. `what` names the check.
void checkedByANextStart(const Place& place, const Answered& answered, const char* what) {
    Agent c(place, "C");
    ASSERT_NE(started(c, place), "") << c.output();
    EXPECT_EQ(answered.missingFrom(c.call("list")), "") << what;
    EXPECT_EQ(c.call("unload").compare(0, 9, "unloaded "), 0);
    EXPECT_TRUE(c.ended()) << c.output();
    EXPECT_EQ(answered.faults, std::vector<std::string>());
}

TEST(SharedDataDirectory, ASecondProviderWaitsForTheFirstsEndAndNoAnsweredCallIsLostOrRenamed) {
    struct Row {
        const char* name;
        const char* bEnds;  // the command that ends B
    } rows[] = {
        {"B ends as an orphaned agent ends", "orphan"},
        {"B is unloaded and ends", "unload"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Place const place;
        Answered answered;
        Agent a(place, "A");
        ASSERT_NE(started(a, place), "") << a.output();
        answered.creation(a, "A", "a_before");

        // B's start while A holds the directory and goes on answering.
        Agent b(place, "B");
        std::string const starting = b.call(startCommand(place, HANG_GUARD));
        ASSERT_EQ(starting.compare(0, 9, "starting "), 0) << starting << "\n" << b.output();
        EXPECT_TRUE(waitsOrAnswers(b, starting.substr(9))) << "B's start does not wait for A";
        for (int n = 0; n < 3; ++n)
            answered.selfCheck(a, "A");
        answered.creation(a, "A", "a_after");
        ASSERT_EQ(a.call("orphan"), "ending");
        EXPECT_TRUE(a.ended()) << a.output();

        // B starts once A is gone, over everything A answered.
        std::string const bStarted = b.receive();
        ASSERT_EQ(bStarted.compare(0, 8, "started "), 0) << bStarted << "\n" << b.output();
        std::string const atBsStart = answered.missingFrom(b.call("list"));
        EXPECT_EQ(atBsStart, "") << "B's start over what A answered";
        for (int n = 0; n < 3; ++n)
            answered.selfCheck(b, "B");
        answered.creation(b, "B", "b_after");
        std::string const ending = b.call(row.bEnds);
        EXPECT_TRUE(ending == "ending" || ending.compare(0, 9, "unloaded ") == 0) << ending;
        EXPECT_TRUE(b.ended()) << b.output();

        checkedByANextStart(place, answered, "C's start over what A and B answered");
        EXPECT_EQ(answered.jobs.size(), 9u);  // A: a creation, three self-checks and a creation; B: three and one
    }
}

TEST(SharedDataDirectory, ASecondProviderRefusesEveryRequestWhileTheHolderDoesNotEnd) {
    Place const place;
    Answered answered;
    Agent a(place, "A");
    std::string const aPid = started(a, place);
    ASSERT_NE(aPid, "") << a.output();
    answered.creation(a, "A", "a_before");

    // B gives up after its bound: the start-up fails, and every request answers why.
    Agent b(place, "B");
    ASSERT_EQ(b.call(startCommand(place, std::chrono::milliseconds(300))).compare(0, 9, "starting "), 0)
        << b.output();
    std::string const why = "Provider start-up failed: Data directory " + place.dataDir() +
                            " is in use by another provider process (process " + aPid +
                            "): it did not end within 300 ms";
    EXPECT_EQ(b.receive(), "refused 1 " + why) << b.output();
    EXPECT_EQ(b.call("request"), "answer 1 " + why);

    // A goes on as if B had never been; B's end changes nothing.
    answered.selfCheck(a, "A");
    answered.creation(a, "A", "a_after");
    EXPECT_EQ(b.call("unload").compare(0, 9, "unloaded "), 0);
    EXPECT_TRUE(b.ended()) << b.output();
    answered.selfCheck(a, "A");
    EXPECT_EQ(answered.missingFrom(a.call("list")), "");
    ASSERT_EQ(a.call("orphan"), "ending");
    EXPECT_TRUE(a.ended()) << a.output();

    checkedByANextStart(place, answered, "C's start over what A answered");
    // Nothing was set aside: B read nothing there.
    for (auto const& entry : std::filesystem::directory_iterator(place.dataDir()))
        EXPECT_EQ(entry.path().filename().string().find(".unreadable."), std::string::npos) << entry.path();
}

} // namespace
