#ifndef TESTS_CIM_SMI13_RECORDEDCALLS_H
#define TESTS_CIM_SMI13_RECORDEDCALLS_H

// What the forked tests of how a server's process ends (its stop, a kill) share about the calls
// the jobs record: a run's own data directory and simulated card (its state file), which a forked
// child (ForkedChild.h) leaves as a server's process ends and the next child starts over, as the
// server's next start does; the provider started in such a child; the paths the calls name; the
// stored jobs' call records as the repository holds them; and the report lines the children give,
// which the parent compares.
//
// Threads: ProviderChild runs in a forked child only, started on one thread (its stop ends the
// process from a thread of its own); storedCalls and forEachStoredJob may run on any thread of
// that child. RunPlace belongs to the test's thread.

#include "standins/cimhost/CimHost.h"
#include "tests/cim/smi13/ForkedChild.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vxk::dtype {
class StorageJobComponent;
} // namespace vxk::dtype

namespace recordedcalls {

// The hang guards on a child (ForkedChild.h): its whole run, and its end once its stop began; far
// past what a loaded machine takes.
constexpr std::chrono::seconds CHILD_BOUND{180};
constexpr std::chrono::seconds STOP_BOUND{60};

// The paths the calls name, of controller `sas`.
struct Paths {
    std::string sas;
    std::string system() const;
    std::string configuration() const;
    std::string spares() const;
    std::string erasure() const;
    std::string selfCheck() const;
    std::string driveDiagnostic() const;
    std::string volume(int targetId) const;
    std::string extent(int deviceId) const;
    std::string drive(int deviceId) const;
    std::string mirrorGoal() const;
};

// The InstanceID of the pool that holds volume `targetId` of controller `sas`, as its path names
// it; "" when none does.
std::string poolIdOfVolume(const std::string& sas, int targetId, cimhost::Host& host);

// The InstanceID of the "Job" an answer names; "-" when it names none.
std::string jobIdOf(const cimhost::Answer& answer);

// The DeviceID of the volume the answer's out parameter `name` names ("out <name> = <path>"); "-"
// when it names none.
std::string volumeOf(const cimhost::Answer& answer, const std::string& name = "TheElement");

// A topology's "controllers" value (RunPlace): controller 0 with one RAID 5 array of four drives,
// volume 0 in part of it, so that new volumes go into the array's free space.
extern const char* const ONE_ARRAY_WITH_ROOM;

// The text of `key="..."` in an instance's text or path; "" when it has none.
std::string quoted(const std::string& text, const std::string& key);

// A line of the report: the text with its line feeds written "\n" (and backslashes "\\").
std::string oneLine(const std::string& text);

// Calls `each` with every stored job of every system that is not deleted and whose class records
// the call that started it, as the repository holds it. The caller holds a repository read hold;
// the job is borrowed for the call.
void forEachStoredJob(const std::function<void(vxk::dtype::StorageJobComponent&)>& each);

// A stored job's record of the call that started it, read with its stored values (no card is
// asked). A job that records no call holds its four parts empty; a whole record holds the method
// name, the out parameters (the job's path at least) and the return code, and the in parameters
// the call named (none, for a call that names none).
struct StoredCall {
    std::string jobId;
    std::string method;
    std::string in;  // the parameters' texts, joined by "|"
    std::string out;
    std::string returnCode;
    // "record <class> <job id> <method> <return code> in <in> out <out>".
    std::string line;

    bool none() const { return method.empty() && in.empty() && out.empty() && returnCode.empty(); }
    bool whole() const { return !method.empty() && !out.empty() && !returnCode.empty(); }
};
// Every stored job's (forEachStoredJob), under a read hold of its own.
std::vector<StoredCall> storedCalls();

// A run's own place under the test's temporary directory, which its children share: a data
// directory, and the card's topology with its state file beside it. Everything in it is removed
// with it. Throws std::runtime_error when it cannot be made.
class RunPlace {
public:
    // Where the card's state file is: beside the data directory, or in it, as a server's data
    // directory holds the stand-ins' state files.
    enum class StateFile { BESIDE, IN_THE_DATA_DIRECTORY };

    // `prefix` begins the directory's name; `controllers` is the topology's "controllers" value
    // (a JSON array).
    RunPlace(const std::string& prefix, const char* controllers, StateFile stateFile = StateFile::BESIDE);
    ~RunPlace();
    RunPlace(const RunPlace&) = delete;
    RunPlace& operator=(const RunPlace&) = delete;

    const std::string& base() const { return m_Base; }
    const std::string& dataDir() const { return m_DataDir; }
    const std::string& topology() const { return m_Topology; }
    // The topology's text in a file, as DROVLIB_TOPOLOGY names it to the simulated card.
    const std::string& topologyFile() const { return m_TopologyFile; }

    // Runs `child` in a forked child (runForked, with the bounds above, killed as `kill` says),
    // from an empty env test sandbox, as each process of a server starts.
    cimtest::ChildRun run(const std::function<void(int report)>& child,
                          const cimtest::KillPlan& kill = cimtest::KillPlan()) const;

private:
    std::string m_Base;
    std::string m_DataDir;
    std::string m_Topology;
    std::string m_TopologyFile;
};

// The provider of a forked child: started over a run's data directory and card, as a server's
// provider process starts; it reports through the pipe `report` ("fail <why>" and exit status 3
// when the child cannot go on). Never destroyed: the provider's threads run until the process is
// gone.
class ProviderChild {
public:
    ProviderChild(const RunPlace& place, int report);
    ProviderChild(const ProviderChild&) = delete;
    ProviderChild& operator=(const ProviderChild&) = delete;

protected:
    // Starts the provider over the data directory and the card, and returns once the job
    // monitor's start-up pass has ended (it refreshes every job from the card). `cardReady`, when
    // given, is called once the card is loaded, before the provider starts (to shape the card the
    // start meets).
    void start(const std::function<void()>& cardReady = nullptr);
    // The CIM host the provider runs in (after start), for every thread of the child.
    static cimhost::Host& host();
    void say(const std::string& line) const;
    [[noreturn]] void fail(const std::string& why) const;
    // As a server's stop thread: reports "stop <ns>" (ForkedChild.h), makes the five terminating
    // calls, calls `stopped` with the report pipe (when given), reports "exit" and calls exit(0);
    // the calling thread waits for the process's end.
    [[noreturn]] void stop(const std::function<void(int report)>& stopped = nullptr);

private:
    std::string m_DataDir;
    std::string m_Topology;
    int m_Report;
};

// ---- the parent

// The report lines that begin with `head`, sorted.
std::vector<std::string> linesOf(const std::string& report, const std::string& head);

} // namespace recordedcalls

#endif // TESTS_CIM_SMI13_RECORDEDCALLS_H
