// What a client was answered about the jobs it started outlives a kill of the server's process
// (SIGKILL, as an out-of-memory kill or a crash of the server ends a provider process). A forked
// child runs the provider in the CIM host stand-in over the simulated card, as a server's provider
// process does, and makes fourteen calls: ten volume creations (each answered 4096, with its
// initialisation job), three self-checks (each answered 0, with its job) and one volume given
// back (answered 0, no job). It reports each call's answer as soon as it has it, with the instant
// it had it, then the call its job records and the job's method result as a client lists them. The
// parent kills it at a random instant: once during the calls, after a random answer but the last
// and a random share of the time a call took until then (the calls' span so far over their number),
// so that the kill lands in the next call whatever the calls' pace in the build and on the machine;
// once after the last answer (a random while after it). Each kill prints after how
// many answers it landed, and each test how many of its kills landed before the last answer. A second child starts the provider over the
// same data directory and the same card (the simulated card's state file, which it writes whole
// under another name and renames into place after every command that changed the card, so a kill
// never leaves half of it), as the next start of the server does, and lists every job, its record
// and every method result.
//
// What is asserted, for the calls whose answer reached the parent before the kill: each call's
// job is there, its record is whole and is the call's (its method, return code and parameters,
// none of which moves with the clock: the same texts the first child listed before the kill where
// it listed them), and its method result is the one the first child listed; the volume an answered
// call gave back stays gone and each answered creation's volume is there. For every job there,
// answered or not (a call the kill cut short may have made its job and not its record), the record
// is either absent or whole, never part of one.
//
// The instants come from a seed: QVK_KILL_TEST_SEED (default: from the clock), printed, so that a
// failure's instants can be asked for again. Runs per kind of instant: QVK_KILL_TEST_RUNS
// (default 2, what CI runs; more by hand).

#include "cim/adap/CimText.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/smi13/ForkedChild.h"
#include "tests/cim/smi13/RecordedCalls.h"
#include "vxk/dtype/InternalController.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cimtest::ChildRun;
using cimtest::describe;
using recordedcalls::Paths;

// Controller 0 with two arrays: the volumes are made in the free space of array 0 (RAID 5, volume
// 0), and volume 1, alone on array 1 (RAID 1), is given back.
const char* const CONTROLLERS = R"([{
  "enclosures": [{"deviceId": 252, "slots": 16}],
  "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 1},
             {"deviceId": 2, "enclosure": 252, "slot": 2}, {"deviceId": 3, "enclosure": 252, "slot": 3},
             {"deviceId": 4, "enclosure": 252, "slot": 4}, {"deviceId": 5, "enclosure": 252, "slot": 5}],
  "arrays": [{"ref": 0, "drives": [0, 1, 2, 3]}, {"ref": 1, "drives": [4, 5]}],
  "logicalDrives": [{"targetId": 0, "raidLevel": 5, "arrays": [0], "sizeGiB": 100},
                    {"targetId": 1, "raidLevel": 1, "arrays": [1], "sizeGiB": 100}]}])";
constexpr int POOL_VOLUME = 0;
constexpr int RETURNED_VOLUME = 1;

// What a call does to a volume: makes one (named by elementName, which its record's in parameters
// then carry) or gives one back.
enum class Volume { NONE, MADE, GIVEN_BACK };

// One kind of call, made `times` times in a row: its method and what it answers; the class of the
// job it starts (as the record line names it) and of the job's method result (null: no job); and
// what it does to a volume.
struct CallKind {
    const char* name;
    int times;
    std::string (Paths::*target)() const;
    const char* method;
    std::vector<std::string> (*arguments)(const Paths&, const std::string& pool, int call);
    const char* answer;
    const char* jobClass;
    const char* resultClass;
    Volume volume;
};

// The name each creation gives its volume, which its record's in parameters carry.
std::string elementName(int call) { return "killed_" + std::to_string(call); }

const CallKind CALLS[] = {
    {"volume creation", 10, &Paths::configuration, "CreateOrModifyElementFromStoragePool",
     [](const Paths&, const std::string& pool, int call) {
         return std::vector<std::string>{"InPool:ref=root/qvk:QVK_StoragePool.InstanceID=\"" + pool + "\"",
                                         "ElementType:uint16=2", "Size:uint64=1073741824",
                                         "ElementName=" + elementName(call)};
     },
     "4096", "LdInitializationJobComponent", "QVK_LdInitializationMethodResult", Volume::MADE},
    {"self-check", 3, &Paths::selfCheck, "RunDiagnostic",
     [](const Paths&, const std::string&, int) { return std::vector<std::string>{}; }, "0", "SelfCheckJobComponent",
     "QVK_SelfCheckMethodResult", Volume::NONE},
    {"volume return", 1, &Paths::configuration, "ReturnToStoragePool",
     [](const Paths& p, const std::string&, int) {
         return std::vector<std::string>{"TheElement:ref=" + p.volume(RETURNED_VOLUME)};
     },
     "0", nullptr, nullptr, Volume::GIVEN_BACK},
};

// The kind of call number `call` (0 first, in the order of CALLS).
const CallKind& kindOf(int call) {
    for (CallKind const& kind : CALLS) {
        if (call < kind.times)
            return kind;
        call -= kind.times;
    }
    throw std::out_of_range("no such call");
}

int callCount() {
    int count = 0;
    for (CallKind const& kind : CALLS)
        count += kind.times;
    return count;
}

// ---------------------------------------------------------------- the children (no GoogleTest)

class Child : public recordedcalls::ProviderChild {
public:
    using ProviderChild::ProviderChild;

    // The first run: reports "calling <ns>" as the calls begin, then makes them, reporting
    // "answer <call> <job id> <volume> <ns>" as each answers (the job id "-" for a call without a
    // job; the volume the call made or gave back, "-" when none; the instant of the answer,
    // monotonicNs, as the kill's pace reads it), then its job's "record ..." and "result
    // <instance>"; then waits for its kill.
    [[noreturn]] void callUntilKilled() {
        try {
            start();
            // What the start wrote goes into the file first, as in a server that has run a while:
            // the calls' commits go to the journal, which a fold of the whole file would not show.
            fwk::rep::RepositoryManagementIntf::persist();
            Paths const paths{vxk::dtype::InternalController::getControllerSasAddress(0)};
            std::string const pool = recordedcalls::poolIdOfVolume(paths.sas, POOL_VOLUME, host());
            if (pool.empty())
                fail("volume " + std::to_string(POOL_VOLUME) + " is in no pool");
            say("calling " + std::to_string(cimtest::monotonicNs()));
            for (int call = 0; call < callCount(); ++call) {
                CallKind const& kind = kindOf(call);
                cimhost::Answer const answer =
                    host().invokeMethod((paths.*kind.target)(), kind.method, kind.arguments(paths, pool, call));
                int64_t const answered = cimtest::monotonicNs();
                std::string const code = answer.items.empty() ? "<none>" : answer.items.front();
                if (answer.rc != 0 || code != std::string("return = ") + kind.answer)
                    fail(std::string(kind.name) + " answered " + std::to_string(answer.rc) + " " + code + " " +
                         answer.message);
                std::string const jobId = recordedcalls::jobIdOf(answer);
                std::string const volume = kind.volume == Volume::GIVEN_BACK
                                               ? paths.sas + "_" + std::to_string(RETURNED_VOLUME)
                                               : recordedcalls::volumeOf(answer);
                say("answer " + std::to_string(call) + " " + jobId + " " + volume + " " + std::to_string(answered));
                if (kind.resultClass != nullptr)
                    listJob(jobId, kind.resultClass);
            }
        } catch (std::exception const& e) {
            fail(std::string("the calls cannot be made: ") + e.what());
        }
        for (;;)
            ::pause();
    }

    // The next start over the same data directory and card: reports "job <job id> <none | whole |
    // partial>" and its "record ..." for every stored job, "result <instance>" for every method
    // result of the calls' kinds and "volume <DeviceID>" for every volume, then "listed"; stops.
    [[noreturn]] void startAgainAndStop() {
        try {
            start();
            for (recordedcalls::StoredCall const& call : recordedcalls::storedCalls()) {
                say("job " + call.jobId + " " + (call.none() ? "none" : call.whole() ? "whole" : "partial"));
                if (!call.none())
                    say(recordedcalls::oneLine(call.line));
            }
            for (CallKind const& kind : CALLS) {
                if (kind.resultClass == nullptr)
                    continue;
                cimhost::Answer const all = host().enumerateInstances(std::string("root/qvk:") + kind.resultClass);
                if (all.rc != 0)
                    fail(std::string(kind.resultClass) + " not listed: " + all.message);
                for (std::string const& item : all.items)
                    say("result " + recordedcalls::oneLine(item));
            }
            cimhost::Answer const volumes = host().enumerateInstanceNames("root/qvk:QVK_StorageVolume");
            if (volumes.rc != 0)
                fail("the volumes are not listed: " + volumes.message);
            for (std::string const& volume : volumes.items)
                say("volume " + recordedcalls::quoted(volume, "DeviceID"));
            say("listed");
        } catch (std::exception const& e) {
            fail(std::string("the start cannot be made: ") + e.what());
        }
        stop();
    }

private:
    // The call job `jobId` records and its method result, as a client gets it.
    void listJob(const std::string& jobId, const char* resultClass) {
        for (recordedcalls::StoredCall const& call : recordedcalls::storedCalls())
            if (call.jobId == jobId)
                say(recordedcalls::oneLine(call.line));
        cimhost::Answer const result =
            host().getInstance(std::string("root/qvk:") + resultClass + ".InstanceID=\"" + jobId + "\"");
        if (result.rc != 0 || result.items.empty())
            fail(std::string("no ") + resultClass + " of job " + jobId + ": " + result.message);
        say("result " + recordedcalls::oneLine(result.items.front()));
    }
};

// ---------------------------------------------------------------- the parent

// The report's lines that begin with `head`, by their `key`: a word of the line (1: the first
// after the head) or, with word 0, the text of InstanceID="..." in the line.
std::map<std::string, std::string> linesByKey(const std::string& report, const std::string& head, int word) {
    std::map<std::string, std::string> lines;
    for (std::string const& line : recordedcalls::linesOf(report, head + " ")) {
        std::string key;
        if (word == 0) {
            key = recordedcalls::quoted(line, "InstanceID");
        } else {
            std::istringstream words(line.substr(head.size() + 1));
            for (int i = 0; i < word; ++i)
                words >> key;
        }
        lines[key] = line;
    }
    return lines;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::string const& line : lines)
        text += "  " + line + "\n";
    return text;
}

// The seed the kills' instants come from: QVK_KILL_TEST_SEED, else the clock.
std::uint64_t killSeed() {
    const char* value = std::getenv("QVK_KILL_TEST_SEED");
    if (value != nullptr && *value != '\0')
        return std::strtoull(value, nullptr, 10);
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// The runs per kind of instant: QVK_KILL_TEST_RUNS, else 2.
int killRuns() {
    const char* value = std::getenv("QVK_KILL_TEST_RUNS");
    int const runs = value != nullptr ? std::atoi(value) : 0;
    return runs > 0 ? runs : 2;
}

// What the first child had reported when the parent killed it: the calls answered (by their
// number), and the records and method results it listed (by job id).
struct Reported {
    std::map<int, std::string> answers;
    std::map<std::string, std::string> records;
    std::map<std::string, std::string> results;

    explicit Reported(const std::string& report)
        : records(linesByKey(report, "record", 2)), results(linesByKey(report, "result", 0)) {
        for (auto const& answer : linesByKey(report, "answer", 1))
            answers[std::stoi(answer.first)] = answer.second;
    }
};

// What the second child listed: the jobs ("job <id> <none | whole | partial>"), their records and
// the method results (by job id), and the volumes.
struct Listed {
    std::map<std::string, std::string> jobs;
    std::map<std::string, std::string> records;
    std::map<std::string, std::string> results;
    std::set<std::string> volumes;

    explicit Listed(const std::string& report)
        : jobs(linesByKey(report, "job", 1)), records(linesByKey(report, "record", 2)),
          results(linesByKey(report, "result", 0)) {
        for (std::string const& line : recordedcalls::linesOf(report, "volume "))
            volumes.insert(line.substr(7));
    }
};

std::string valueAt(const std::map<std::string, std::string>& lines, const std::string& key) {
    auto const found = lines.find(key);
    return found == lines.end() ? "" : found->second;
}

// What is wrong with the record of answered call `call` of `kind` (job `jobId`) after the kill:
// "" when it is whole and the call's (its class, method, return code and the name a creation
// gave), and the one the first child listed where it listed it.
std::string recordFault(int call, const CallKind& kind, const std::string& jobId, const Reported& before,
                        const Listed& after) {
    std::string const record = valueAt(after.records, jobId);
    if (record.empty())
        return "records no call";
    std::string const seen = valueAt(before.records, jobId);
    std::string const head = std::string("record ") + kind.jobClass + " " + jobId + " " +
                             cim::adap::toLowerAscii(kind.method) + " " + kind.answer + " in ";
    bool const kept = endsWith(valueAt(after.jobs, jobId), " whole") && record.compare(0, head.size(), head) == 0 &&
                      (kind.volume != Volume::MADE ||
                       record.find("ElementName=" + elementName(call)) != std::string::npos) &&
                      (seen.empty() || record == seen);
    return kept ? "" : "records " + record + (seen.empty() ? "" : "\n    before the kill " + seen);
}

// The same for its method result: "" when there is one of the kind's class, the one the first
// child listed where it listed it.
std::string resultFault(const CallKind& kind, const std::string& jobId, const Reported& before,
                        const Listed& after) {
    std::string const result = valueAt(after.results, jobId);
    if (result.empty())
        return "has no method result";
    std::string const seen = valueAt(before.results, jobId);
    bool const kept = result.find(kind.resultClass) != std::string::npos && (seen.empty() || result == seen);
    return kept ? "" : "has " + result + (seen.empty() ? "" : "\n    before the kill " + seen);
}

// One run: the first child makes the calls and is killed as `plan` says; the second starts over
// what it left and lists. Checks what the answered calls left. `answersAtTheKill`: the answers the
// parent had read when it killed (left as it is when the run failed before they were known).
void killAndStartAgain(const cimtest::KillPlan& plan, int& answersAtTheKill) {
    recordedcalls::RunPlace const place("qvk-killed", CONTROLLERS);

    ChildRun const first = place.run([&](int report) { Child(place, report).callUntilKilled(); }, plan);
    ASSERT_TRUE(first.killedByPlan && WIFSIGNALED(first.status) && WTERMSIG(first.status) == SIGKILL)
        << describe(first);
    ASSERT_EQ("", cimtest::reported(first.report, "fail")) << describe(first);
    // What the parent knew at the kill: an answer read after it does not count as answered.
    Reported const before(first.reportBeforeKill);
    answersAtTheKill = static_cast<int>(before.answers.size());
    ASSERT_LE(plan.lines, static_cast<int>(before.answers.size())) << describe(first);

    ChildRun const second = place.run([&](int report) { Child(place, report).startAgainAndStop(); });
    ASSERT_TRUE(cimtest::endedCleanly(second)) << describe(second);
    ASSERT_NE(std::string::npos, second.report.find("listed\n")) << describe(second);
    Listed const after(second.report);

    // Every job there, answered or not: its record is absent or whole.
    std::vector<std::string> partial;
    for (auto const& job : after.jobs)
        if (endsWith(job.second, " partial"))
            partial.push_back(after.records.count(job.first) != 0 ? after.records.at(job.first) : job.second);
    EXPECT_TRUE(partial.empty()) << "jobs that hold part of a record:\n" << joined(partial);

    // Every answered call: its job, its whole record and its method result, as before the kill;
    // the volume it made or gave back, as the card left it.
    int answeredJobs = 0;
    int jobsThere = 0;
    int recordsThere = 0;
    int resultsThere = 0;
    std::vector<std::string> lost;
    std::vector<std::string> volumesWrong;
    for (auto const& answer : before.answers) {
        std::istringstream words(answer.second);
        std::string head;
        int call = -1;
        std::string jobId;
        std::string volume;
        words >> head >> call >> jobId >> volume;
        CallKind const& kind = kindOf(call);
        std::string const what = "call " + std::to_string(call) + " (" + kind.name + "): ";
        if (kind.volume == Volume::MADE && after.volumes.count(volume) == 0)
            volumesWrong.push_back(what + "volume " + volume + " is not there");
        if (kind.volume == Volume::GIVEN_BACK && after.volumes.count(volume) != 0)
            volumesWrong.push_back(what + "volume " + volume + " is there again");
        if (kind.jobClass == nullptr)
            continue;
        ++answeredJobs;
        if (after.jobs.count(jobId) == 0) {
            lost.push_back(what + "job " + jobId + " is gone");
            continue;
        }
        ++jobsThere;
        std::string const recordWrong = recordFault(call, kind, jobId, before, after);
        std::string const resultWrong = resultFault(kind, jobId, before, after);
        if (recordWrong.empty())
            ++recordsThere;
        else
            lost.push_back(what + "job " + jobId + " " + recordWrong);
        if (resultWrong.empty())
            ++resultsThere;
        else
            lost.push_back(what + "job " + jobId + " " + resultWrong);
    }
    std::printf("  killed after %zu of %d answers: jobs after %d of %d, whole records after %d of %d, method results "
                "after %d of %d; %zu jobs in all\n",
                before.answers.size(), callCount(), jobsThere, answeredJobs, recordsThere, answeredJobs, resultsThere,
                answeredJobs, after.jobs.size());
    EXPECT_TRUE(lost.empty()) << "what answered calls left:\n" << joined(lost);
    EXPECT_TRUE(volumesWrong.empty()) << "the card after the kill:\n" << joined(volumesWrong);
}

// When `plan` kills, as a run's name says it.
std::string instantOf(const cimtest::KillPlan& plan) {
    std::string when;
    if (plan.share > 0) {
        char share[32];
        std::snprintf(share, sizeof share, "%.2f of a call's time", plan.share);
        when = share;
    }
    if (plan.delay.count() > 0 || when.empty())
        when += (when.empty() ? "" : " and ") + std::to_string(plan.delay.count()) + " ms";
    return "killed " + when + " after answer " + std::to_string(plan.lines);
}

// Runs killAndStartAgain with the plans `planOf` draws from the seed, QVK_KILL_TEST_RUNS times,
// and prints how many of the kills landed before the last answer.
template <typename PlanOf>
void killRepeatedly(const char* instant, PlanOf planOf) {
    std::uint64_t const seed = killSeed();
    std::printf("  %s: seed %llu (QVK_KILL_TEST_SEED=%llu draws these instants again)\n", instant,
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    std::mt19937_64 random(seed);
    int const runs = killRuns();
    int killed = 0;
    int beforeTheLast = 0;
    for (int run = 0; run < runs; ++run) {
        cimtest::KillPlan const plan = planOf(random);
        std::string const name = std::string(instant) + ", run " + std::to_string(run + 1) + " of " +
                                 std::to_string(runs) + ": " + instantOf(plan);
        SCOPED_TRACE(name);
        std::printf("  %s\n", name.c_str());
        int answers = -1;
        killAndStartAgain(plan, answers);
        if (answers >= 0) {
            ++killed;
            if (answers < callCount())
                ++beforeTheLast;
        }
        if (::testing::Test::HasFatalFailure())
            break;
    }
    std::printf("  %s: %d of %d kills landed before the last answer\n", instant, beforeTheLast, killed);
}

TEST(RecordedCallsAtAKill, KilledDuringTheCallsEveryAnsweredCallKeepsItsJobAndWholeRecord) {
    killRepeatedly("during the calls", [](std::mt19937_64& random) {
        // After one of the answers but the last, within the time a call took until then: in the
        // next call, as long as the calls keep their pace.
        cimtest::KillPlan plan;
        plan.key = "answer";
        plan.since = "calling";
        plan.lines = std::uniform_int_distribution<int>(1, callCount() - 1)(random);
        plan.share = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        return plan;
    });
}

TEST(RecordedCallsAtAKill, KilledAfterTheAnswersEveryCallKeepsItsJobAndWholeRecord) {
    killRepeatedly("after the answers", [](std::mt19937_64& random) {
        // While the last call's job is listed, or a while after.
        cimtest::KillPlan plan;
        plan.key = "answer";
        plan.lines = callCount();
        plan.delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random));
        return plan;
    });
}

} // namespace
