// A running provider process whose data directory fills up, as a full /var does on a server: a
// forked child runs the provider in the CIM host stand-in over the simulated card (its state file
// beside the data directory), has a volume creation and a self-check answered and stored, then
// another file fills the disk (the file-system seam refuses every write with ENOSPC from then on).
// While it is full the child lists what is stored, makes a second creation (answered an error: the
// card made the volume, the record was not written) and lists again; then the parent kills it
// (SIGKILL). A second child starts over the same data directory and card and lists. The calls
// answered before the disk filled stay listed while it is full and after that start, with their
// jobs; the refused creation's volume, which the card holds, is listed in both; its job is in
// neither.

#include "standins/cimhost/CimHost.h"
#include "tests/cim/smi13/ForkedChild.h"
#include "tests/cim/smi13/RecordedCalls.h"
#include "tests/fwk/persist/FaultyFileSystem.h"
#include "vxk/dtype/InternalController.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

using cimtest::describe;
using recordedcalls::Paths;

class Child : public recordedcalls::ProviderChild {
public:
    using ProviderChild::ProviderChild;

    // The first process: reports "answered <volume> <job>" and "answered - <job>" for the two calls
    // with room, "full", then its listing while full ("volume <id>", "job <id>", "listed"), the
    // refused creation ("refused <rc> <message>") and the listing again ("listed again"); then
    // waits for its kill.
    [[noreturn]] void fillAndList() {
        try {
            start();
            Paths const paths{vxk::dtype::InternalController::getControllerSasAddress(0)};
            std::string const pool = recordedcalls::poolIdOfVolume(paths.sas, 0, host());
            if (pool.empty())
                fail("volume 0 is in no pool");
            cimhost::Answer const made = host().invokeMethod(paths.configuration(), "CreateOrModifyElementFromStoragePool",
                                                             creation(pool, "a1"));
            if (made.rc != 0 || made.items.empty() || made.items.front() != "return = 4096")
                fail("the first creation answered " + std::to_string(made.rc) + " " + made.message);
            say("answered " + recordedcalls::volumeOf(made) + " " + recordedcalls::jobIdOf(made));
            cimhost::Answer const checked = host().invokeMethod(paths.selfCheck(), "RunDiagnostic", {});
            if (checked.rc != 0 || checked.items.empty() || checked.items.front() != "return = 0")
                fail("the self-check answered " + std::to_string(checked.rc) + " " + checked.message);
            say("answered - " + recordedcalls::jobIdOf(checked));

            // Another file fills the disk. Never destroyed: the process ends by its kill.
            auto* disk = new persisttest::FullDisk();
            disk->fill(1);
            say("full");
            list("listed");
            cimhost::Answer const refused = host().invokeMethod(
                paths.configuration(), "CreateOrModifyElementFromStoragePool", creation(pool, "a2"));
            say("refused " + std::to_string(refused.rc) + " " + recordedcalls::oneLine(refused.message) + " job " +
                recordedcalls::jobIdOf(refused));
            list("listed again");
        } catch (std::exception const& e) {
            fail(std::string("the calls cannot be made: ") + e.what());
        }
        for (;;)
            ::pause();
    }

    // The next start over the same data directory and card: its listing, then "listed"; stops.
    [[noreturn]] void startAndList() {
        try {
            start();
            list("listed");
        } catch (std::exception const& e) {
            fail(std::string("the start cannot be made: ") + e.what());
        }
        stop();
    }

private:
    static std::vector<std::string> creation(std::string const& pool, std::string const& name) {
        return {"InPool:ref=root/qvk:QVK_StoragePool.InstanceID=\"" + pool + "\"", "ElementType:uint16=2",
                "Size:uint64=1073741824", "ElementName=" + name};
    }
    // The volumes and the jobs a client lists (the two job classes the calls make), then `done`.
    void list(std::string const& done) {
        cimhost::Answer const volumes = host().enumerateInstanceNames("root/qvk:QVK_StorageVolume");
        if (volumes.rc != 0)
            fail("the volumes are not listed: " + volumes.message);
        for (std::string const& volume : volumes.items)
            say("volume " + recordedcalls::quoted(volume, "DeviceID"));
        for (char const* jobClass : {"QVK_LdInitializationJob", "QVK_SelfCheckJob"}) {
            cimhost::Answer const jobs = host().enumerateInstanceNames(std::string("root/qvk:") + jobClass);
            if (jobs.rc != 0)
                fail(std::string("the jobs are not listed: ") + jobs.message);
            for (std::string const& job : jobs.items)
                say("job " + recordedcalls::quoted(job, "InstanceID"));
        }
        say(done);
    }
};

// The words after "<head> " of the report's lines that begin so, between the line `from` and the
// line `to` ("" for the report's start or end).
std::set<std::string> itemsBetween(std::string const& report, std::string const& head, std::string const& from,
                                   std::string const& to) {
    std::set<std::string> items;
    bool in = from.empty();
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (!in) {
            in = line == from;
            continue;
        }
        if (!to.empty() && line == to)
            break;
        if (line.compare(0, head.size() + 1, head + " ") == 0)
            items.insert(line.substr(head.size() + 1));
    }
    return items;
}

std::string joined(std::set<std::string> const& items) {
    std::string text;
    for (std::string const& item : items)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

TEST(FullDiskInARunningProcess, CallsAnsweredBeforeTheDiskFilledStayListedWhileItIsFullAndAfterAStart) {
    recordedcalls::RunPlace const place("qvk-full-disk", recordedcalls::ONE_ARRAY_WITH_ROOM);
    // Killed once the parent has read "listed again", the first line that begins "listed ".
    cimtest::KillPlan kill;
    kill.key = "listed";
    kill.lines = 1;
    cimtest::ChildRun const first = place.run([&](int report) { Child(place, report).fillAndList(); }, kill);
    ASSERT_TRUE(first.killedByPlan && WIFSIGNALED(first.status) && WTERMSIG(first.status) == SIGKILL)
        << describe(first);
    ASSERT_EQ("", cimtest::reported(first.report, "fail")) << describe(first);

    // The calls answered with room: their volume and jobs.
    std::set<std::string> answeredVolumes;
    std::set<std::string> answeredJobs;
    for (std::string const& line : recordedcalls::linesOf(first.report, "answered ")) {
        std::istringstream words(line.substr(9));
        std::string volume;
        std::string job;
        words >> volume >> job;
        if (volume != "-")
            answeredVolumes.insert(volume);
        answeredJobs.insert(job);
    }
    ASSERT_EQ(1u, answeredVolumes.size()) << describe(first);
    ASSERT_EQ(2u, answeredJobs.size()) << describe(first);

    // The refused creation: an error naming the data directory and the reason, no job.
    std::string const refused = cimtest::reported(first.report, "refused");
    EXPECT_EQ(0u, refused.rfind("1 ", 0)) << refused;
    EXPECT_NE(std::string::npos, refused.find(place.dataDir())) << refused;
    EXPECT_NE(std::string::npos, refused.find("No space left on device")) << refused;
    EXPECT_NE(std::string::npos, refused.find("The card was changed")) << refused;
    EXPECT_EQ("job -", refused.substr(refused.rfind(" job ") + 1)) << refused;

    cimtest::ChildRun const second = place.run([&](int report) { Child(place, report).startAndList(); });
    ASSERT_TRUE(cimtest::endedCleanly(second)) << describe(second);
    ASSERT_NE(std::string::npos, second.report.find("listed\n")) << describe(second);

    std::set<std::string> const fullVolumes = itemsBetween(first.report, "volume", "full", "listed");
    std::set<std::string> const fullJobs = itemsBetween(first.report, "job", "full", "listed");
    std::set<std::string> const refusedVolumes = itemsBetween(first.report, "volume", "listed", "listed again");
    std::set<std::string> const refusedJobs = itemsBetween(first.report, "job", "listed", "listed again");
    std::set<std::string> const startVolumes = itemsBetween(second.report, "volume", "", "listed");
    std::set<std::string> const startJobs = itemsBetween(second.report, "job", "", "listed");
    for (std::string const& volume : answeredVolumes) {
        EXPECT_EQ(1u, fullVolumes.count(volume)) << volume << " while full: " << joined(fullVolumes);
        EXPECT_EQ(1u, startVolumes.count(volume)) << volume << " after the start: " << joined(startVolumes);
    }
    // Every job listed is one answered: the refused creation's is in neither listing.
    EXPECT_EQ(joined(answeredJobs), joined(fullJobs)) << "while full";
    EXPECT_EQ(joined(answeredJobs), joined(refusedJobs)) << "while full, after the refused creation";
    EXPECT_EQ(joined(answeredJobs), joined(startJobs)) << "after the start";
    // The refused creation's volume is the card's: listed then and after the start.
    EXPECT_EQ(fullVolumes.size() + 1, refusedVolumes.size()) << joined(refusedVolumes);
    EXPECT_EQ(joined(refusedVolumes), joined(startVolumes));
}

} // namespace
