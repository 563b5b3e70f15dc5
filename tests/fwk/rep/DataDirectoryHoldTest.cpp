// One process holds a data directory at a time: a second one waits for the holder's end, however
// it ends (an exit without a word, a kill, a hold given back while it runs), and past its bound
// gives up naming the directory and the holder. The holders are forked processes that do nothing
// but hold; the test's process is the one that waits.

#include "fwk/rep/DataDirectoryHold.h"

#include "env/QelaException.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/persist/DirectoryLock.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using fwk::persist::DirectoryLock;
using fwk::rep::DataDirectoryHold;

// Far past what a loaded machine takes for a process to end: a hang guard, never reached.
constexpr std::chrono::seconds HANG_GUARD{60};

// A forked process that holds `directory`: it says "held" (or "failed") through a pipe, then
// does what the parent's byte asks: 'x' exits at once without giving anything back, 'r' gives
// the hold back and says "released", then waits to be killed.
class Holder {
public:
    explicit Holder(std::string const& directory) {
        int said[2];
        int asked[2];
        if (::pipe(said) != 0 || ::pipe(asked) != 0)
            throw std::runtime_error("no pipe");
        std::fflush(nullptr);
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::close(said[0]);
            ::close(asked[1]);
            bool held = true;
            try {
                DataDirectoryHold::take(directory);
            } catch (...) {
                held = false;
            }
            tell(said[1], held && DataDirectoryHold::held() == directory ? "held" : "failed");
            char what = 0;
            while (::read(asked[0], &what, 1) == 1) {
                if (what == 'x')
                    ::_exit(0);
                if (what == 'r') {
                    DataDirectoryHold::release();
                    tell(said[1], "released");
                }
            }
            ::_exit(0);
        }
        ::close(said[1]);
        ::close(asked[0]);
        m_Said = said[0];
        m_Asked = asked[1];
    }
    ~Holder() {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGKILL);
            end();
        }
        ::close(m_Said);
        ::close(m_Asked);
    }
    Holder(Holder const&) = delete;
    Holder& operator=(Holder const&) = delete;

    long pid() const { return static_cast<long>(m_Pid); }
    // The next word the holder says; "" when it ended first.
    std::string heard() {
        std::string word;
        char c = 0;
        while (::read(m_Said, &c, 1) == 1 && c != '\n')
            word += c;
        return word;
    }
    void ask(char what) { ASSERT_EQ(::write(m_Asked, &what, 1), 1); }
    void kill() { ::kill(m_Pid, SIGKILL); }
    // Waits for its end (it does not wait for the parent's).
    void end() {
        int status = 0;
        while (::waitpid(m_Pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_Pid = -1;
    }

private:
    static void tell(int fd, std::string const& word) {
        std::string const line = word + "\n";
        ssize_t const n = ::write(fd, line.data(), line.size());
        (void)n;
    }

    pid_t m_Pid = -1;
    int m_Said = -1;
    int m_Asked = -1;
};

class DataDirectoryHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        m_Dir = envtest::sandboxDir() + "/held";
        ::mkdir(m_Dir.c_str(), 0700);
    }
    void TearDown() override {
        DataDirectoryHold::release();
        DataDirectoryHold::setWaitForTesting(std::chrono::milliseconds(-1));
    }
    std::string lockFile() const { return m_Dir + "/" + DirectoryLock::FILE_NAME; }
    // Who holds the directory now, as a process that does not hold it sees it: 0 when nobody.
    long holderSeen() {
        DirectoryLock probe;
        long holder = -1;
        DirectoryLock::Attempt const attempt = probe.tryTake(lockFile(), holder);
        EXPECT_NE(attempt, DirectoryLock::Attempt::FAILED);
        return attempt == DirectoryLock::Attempt::HELD ? holder : 0;
    }

    std::string m_Dir;
};

TEST_F(DataDirectoryHoldTest, ASecondProcessWaitsForTheHoldersEndHoweverItEnds) {
    enum class End { EXITS, IS_KILLED, GIVES_IT_BACK };
    struct Row {
        char const* name;
        End end;
    } rows[] = {
        {"the holder exits without giving it back", End::EXITS},
        {"the holder is killed", End::IS_KILLED},
        {"the holder gives it back and runs on", End::GIVES_IT_BACK},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Holder holder(m_Dir);
        ASSERT_EQ(holder.heard(), "held");
        EXPECT_EQ(holderSeen(), holder.pid());

        // A holder that does not end within the bound: the start gives up, naming both in its
        // failure and in the system log, and holds nothing.
        DataDirectoryHold::setWaitForTesting(std::chrono::milliseconds(100));
        envtest::clearEventLog();
        std::string const why = "Data directory " + m_Dir + " is in use by another provider process (process " +
                                std::to_string(holder.pid()) + "): it did not end within 100 ms";
        try {
            DataDirectoryHold::take(m_Dir);
            ADD_FAILURE() << "taken while another process holds it";
        } catch (env::QelaException const& e) {
            EXPECT_EQ(e.getErrorCode(), 1);
            EXPECT_EQ(e.getErrorString(), why);
        }
        EXPECT_EQ(envtest::eventLogEntries(),
                  (std::vector<std::pair<int, std::string>>{
                      {LOG_ERR, "REPOSITORY :: " + why + "; every request is refused"}}));
        EXPECT_EQ(DataDirectoryHold::held(), "");
        EXPECT_EQ(holderSeen(), holder.pid());

        // Its end frees it for the next start, which waits for no more than that.
        DataDirectoryHold::setWaitForTesting(HANG_GUARD);
        switch (row.end) {
        case End::EXITS:
            holder.ask('x');
            break;
        case End::IS_KILLED:
            holder.kill();
            break;
        case End::GIVES_IT_BACK:
            holder.ask('r');
            ASSERT_EQ(holder.heard(), "released");
            break;
        }
        EXPECT_NO_THROW(DataDirectoryHold::take(m_Dir));
        EXPECT_EQ(DataDirectoryHold::held(), m_Dir);
        DataDirectoryHold::release();
        EXPECT_EQ(DataDirectoryHold::held(), "");
        EXPECT_EQ(holderSeen(), 0);
    }
}

// The hold belongs to the process that took it: a child forked from the holder neither holds it
// (another start there waits) nor gives the parent's back when it lets go of what it inherited.
TEST_F(DataDirectoryHoldTest, AForkedChildOfTheHolderNeitherHoldsItNorGivesItBack) {
    DataDirectoryHold::take(m_Dir);
    ASSERT_EQ(DataDirectoryHold::held(), m_Dir);
    std::fflush(nullptr);
    pid_t const child = ::fork();
    if (child == 0) {
        DirectoryLock own;
        long holder = 0;
        bool const waits = own.tryTake(lockFile(), holder) == DirectoryLock::Attempt::HELD &&
                           holder == static_cast<long>(::getppid());
        // What it inherited goes: the parent's hold must stay.
        DataDirectoryHold::release();
        ::_exit(waits ? 0 : 1);
    }
    int status = -1;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child found the directory free";
    // Another child's start (forked from the holder too) waits and gives up: the hold is still had.
    DataDirectoryHold::setWaitForTesting(std::chrono::milliseconds(100));
    Holder other(m_Dir);
    EXPECT_EQ(other.heard(), "failed") << "the parent's hold went with the child's";
    EXPECT_EQ(DataDirectoryHold::held(), m_Dir);
}

// A start that is told to stop (a terminating clean-up came while it waited) stops waiting.
TEST_F(DataDirectoryHoldTest, AStartToldToStopStopsWaiting) {
    Holder holder(m_Dir);
    ASSERT_EQ(holder.heard(), "held");
    DataDirectoryHold::setWaitForTesting(HANG_GUARD);
    fwk::dvapi::DeviceAdapterIntf::setStartupStop(true);
    try {
        DataDirectoryHold::take(m_Dir);
        ADD_FAILURE() << "taken while another process holds it";
    } catch (env::QelaException const& e) {
        EXPECT_EQ(e.getErrorString(), "Start-up stopped: the process ends");
    }
    fwk::dvapi::DeviceAdapterIntf::setStartupStop(false);
    EXPECT_EQ(DataDirectoryHold::held(), "");
}

// Where no lock file can be made (a directory that is not there, say), nothing is held and the
// start goes on as it did before the hold existed.
TEST_F(DataDirectoryHoldTest, WithoutALockFileTheStartGoesOnHoldingNothing) {
    EXPECT_NO_THROW(DataDirectoryHold::take(m_Dir + "/missing"));
    EXPECT_EQ(DataDirectoryHold::held(), "");
    EXPECT_NO_THROW(DataDirectoryHold::take(""));
    EXPECT_EQ(DataDirectoryHold::held(), "");
    // Something else than a regular file in the lock file's place (a FIFO would hold an open
    // that waited) is refused and left where it is.
    ASSERT_EQ(::mkfifo(lockFile().c_str(), 0600), 0);
    EXPECT_NO_THROW(DataDirectoryHold::take(m_Dir));
    EXPECT_EQ(DataDirectoryHold::held(), "");
    struct stat info;
    EXPECT_TRUE(::lstat(lockFile().c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    ::unlink(lockFile().c_str());
}

} // namespace
