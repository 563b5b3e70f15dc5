// The lock of a data directory on Windows (fwk/persist/WindowsDirectoryLock.cpp), across two
// processes under wine64: while a holder runs, another process's try finds it held and reads the
// holder's process id from the file; once the holder ends (killed, or giving the lock back while
// it runs) the other takes it. The holder is this program run again (WinDirectoryLockHolder.Hold).

#include "fwk/persist/DirectoryLock.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using fwk::persist::DirectoryLock;

// Far past what a loaded machine takes: a hang guard, never reached.
constexpr std::chrono::seconds HANG_GUARD{120};

// The holder: takes the lock of the file QVK_LOCK_HOLDER names, says "holder: held" on its
// standard output (where the test program's own lines go too), and then, for each byte read from
// its standard input, 'r' gives the lock back and says "holder: released"; its input's end ends it.
TEST(WinDirectoryLockHolder, Hold) {
    char const* path = std::getenv("QVK_LOCK_HOLDER");
    if (path == nullptr)
        GTEST_SKIP() << "runs only as the holder of the directory lock tests";
    DirectoryLock lock;
    long holder = 0;
    HANDLE const out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    auto say = [&](char const* word) {
        DWORD written = 0;
        ::WriteFile(out, word, static_cast<DWORD>(std::strlen(word)), &written, nullptr);
    };
    say(lock.tryTake(path, holder) == DirectoryLock::Attempt::TAKEN ? "holder: held\n" : "holder: failed\n");
    char what = 0;
    DWORD read = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &what, 1, &read, nullptr) && read == 1) {
        if (what == 'r') {
            lock.release();
            say("holder: released\n");
        }
    }
}

// The holder process, with pipes to its standard input and output.
class Holder {
public:
    explicit Holder(std::string const& path) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childOut = nullptr;
        HANDLE childIn = nullptr;
        ::CreatePipe(&m_FromChild, &childOut, &inherit, 0);
        ::CreatePipe(&childIn, &m_ToChild, &inherit, 0);
        ::SetHandleInformation(m_FromChild, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(m_ToChild, HANDLE_FLAG_INHERIT, 0);
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=WinDirectoryLockHolder.Hold";
        ::SetEnvironmentVariableA("QVK_LOCK_HOLDER", path.c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        m_Started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                     &m_Process) != 0;
        ::SetEnvironmentVariableA("QVK_LOCK_HOLDER", nullptr);
        ::CloseHandle(childOut);
        ::CloseHandle(childIn);
    }
    ~Holder() {
        if (m_Started) {
            ::TerminateProcess(m_Process.hProcess, 1);
            ::WaitForSingleObject(m_Process.hProcess, INFINITE);
            ::CloseHandle(m_Process.hProcess);
            ::CloseHandle(m_Process.hThread);
        }
        ::CloseHandle(m_FromChild);
        if (m_ToChild != nullptr)
            ::CloseHandle(m_ToChild);
    }
    Holder(Holder const&) = delete;
    Holder& operator=(Holder const&) = delete;

    bool started() const { return m_Started; }
    long pid() const { return static_cast<long>(m_Process.dwProcessId); }
    // The next word the holder says, its line's head "holder: " left out; the program's other
    // lines are passed over ("" when it ended first).
    std::string heard() {
        std::string const head = "holder: ";
        std::string line;
        char c = 0;
        DWORD n = 0;
        while (::ReadFile(m_FromChild, &c, 1, &n, nullptr) && n == 1) {
            if (c == '\r')
                continue;
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.compare(0, head.size(), head) == 0)
                return line.substr(head.size());
            line.clear();
        }
        return "";
    }
    void ask(char what) {
        DWORD written = 0;
        ::WriteFile(m_ToChild, &what, 1, &written, nullptr);
    }
    void kill() {
        ::TerminateProcess(m_Process.hProcess, 1);
        ::WaitForSingleObject(m_Process.hProcess, INFINITE);
    }

private:
    HANDLE m_FromChild = nullptr;
    HANDLE m_ToChild = nullptr;
    PROCESS_INFORMATION m_Process{};
    bool m_Started = false;
};

// A try at `path` that waits for it to be free, within the hang guard.
DirectoryLock::Attempt takenOnceFree(DirectoryLock& lock, std::string const& path) {
    auto const deadline = std::chrono::steady_clock::now() + HANG_GUARD;
    long holder = 0;
    DirectoryLock::Attempt attempt = lock.tryTake(path, holder);
    while (attempt == DirectoryLock::Attempt::HELD && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        attempt = lock.tryTake(path, holder);
    }
    return attempt;
}

TEST(WinDirectoryLock, AnotherProcessFindsItHeldUntilTheHoldersEnd) {
    struct Row {
        char const* name;
        bool killed;
    } rows[] = {
        {"the holder is killed", true},
        {"the holder gives it back and runs on", false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const path = envtest::sandboxDir() + "\\" + DirectoryLock::FILE_NAME;
        Holder holder(path);
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.heard(), "held");

        DirectoryLock lock;
        long seen = 0;
        EXPECT_EQ(lock.tryTake(path, seen), DirectoryLock::Attempt::HELD);
        EXPECT_EQ(seen, holder.pid()) << "the holder's process id, from the file it wrote";
        EXPECT_FALSE(lock.held());

        if (row.killed) {
            holder.kill();
        } else {
            holder.ask('r');
            ASSERT_EQ(holder.heard(), "released");
        }
        EXPECT_EQ(takenOnceFree(lock, path), DirectoryLock::Attempt::TAKEN);
        EXPECT_TRUE(lock.held());
        // The file's text names this process now.
        EXPECT_EQ(envtest::readFile(path), std::to_string(static_cast<long>(::GetCurrentProcessId())) + "\n");
        lock.release();
        EXPECT_FALSE(lock.held());
    }
}

} // namespace
