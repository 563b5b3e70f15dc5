// Event-log entries, the impersonation level and the logon check of env/win.

#include "env/System.h"
#include "env/Trace.h"
#include "env/win/WinSystemHooks.h"
#include "standins/win/eventlog/EventLogRecorder.h"
#include "tests/win/platform/WinTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks three services of env::System by what reaches Windows: the event-log entry written, the
// impersonation level read from the thread, and the arguments passed to the logon call. The
// fixture resets the sandbox and sets tracing to DEBUG, so that a later search of the log means
// something. Event entries land in a recorder object that lives as long as its test. Logon calls
// go through a hook to a plain function, which shares its records and its answer with the test
// through two globals.
class WinSecurityTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    }
};

TEST_F(WinSecurityTest, EventLogEntriesUnderTheVendorSource) {
    standins::win::EventLogRecorder events;
    struct Row {
        env::TraceLevel level;
        unsigned type;
    };
    const Row rows[] = {
        {env::TRACE_ERROR, EVENTLOG_ERROR_TYPE},       {env::TRACE_WARN, EVENTLOG_WARNING_TYPE},
        {env::TRACE_INFO, EVENTLOG_INFORMATION_TYPE},  {env::TRACE_DEBUG, EVENTLOG_INFORMATION_TYPE},
        {env::TRACE_OFF, EVENTLOG_INFORMATION_TYPE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.level));
        // Entries pile up in the recorder, so it is emptied before the call; the count of one
        // below then belongs to this row.
        events.clear();
        env::System::logEvent("disk 3 failed", "Trace", row.level);
        const std::vector<standins::win::EventLogEntry> entries = events.entries();
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ("QVK", entries[0].source);
        EXPECT_EQ(row.type, entries[0].type);
        EXPECT_EQ(1u, entries[0].category);
        EXPECT_EQ(1ul, entries[0].eventId);
        EXPECT_FALSE(entries[0].hasUser);
        EXPECT_EQ(0ul, entries[0].dataSize);
        EXPECT_EQ(std::vector<std::string>{"Trace: disk 3 failed"}, entries[0].strings);
        // The source handle opened for the entry must be closed again by the time logEvent
        // returns.
        EXPECT_EQ(0, events.openSources());
    }
    // A source that cannot be registered: nothing written, nothing reported.
    events.clear();
    events.failRegistration(true);
    env::System::logEvent("lost", "Trace", env::TRACE_ERROR);
    EXPECT_TRUE(events.entries().empty());
}

TEST_F(WinSecurityTest, ImpersonationLevelOfTheCallingThread) {
    EXPECT_EQ(4, env::System::getImpersonationLevel()) << "a thread without a token of its own";
    struct Row {
        SECURITY_IMPERSONATION_LEVEL level;
        int expected;
    };
    // The expected number is the Windows enum value plus one: SecurityIdentification is 1 and
    // gives 2. Delegation therefore gives 4, the same answer as a thread without a token.
    const Row rows[] = {
        {SecurityIdentification, 2},
        {SecurityImpersonation, 3},
        {SecurityDelegation, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        ASSERT_TRUE(::ImpersonateSelf(row.level));
        // Read into a local while the token is in place; the check waits until RevertToSelf has
        // put the thread back.
        const int level = env::System::getImpersonationLevel();
        ::RevertToSelf();
        EXPECT_EQ(row.expected, level);
    }
    EXPECT_EQ(4, env::System::getImpersonationLevel());
}

struct LogonCall {
    std::string account;
    // Keeps a null domain apart from an empty one, which the domain text alone cannot do.
    bool hasDomain;
    std::string domain;
    std::string password;
};
std::vector<LogonCall> g_LogonCalls;
BOOL g_LogonAnswer = TRUE;

BOOL WINAPI recordLogon(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD type, DWORD provider,
                        PHANDLE token) {
    // A std::string must not be built from a null pointer, hence the test on domain before its
    // text is taken.
    g_LogonCalls.push_back({user, domain != nullptr, domain != nullptr ? domain : "", password});
    EXPECT_EQ(static_cast<DWORD>(LOGON32_LOGON_INTERACTIVE), type);
    EXPECT_EQ(static_cast<DWORD>(LOGON32_PROVIDER_DEFAULT), provider);
    if (!g_LogonAnswer) {
        ::SetLastError(ERROR_LOGON_FAILURE);
        return FALSE;
    }
    // A real handle, so that the caller's close of the token is a real close.
    *token = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return TRUE;
}

TEST_F(WinSecurityTest, LogonSplitsAccountAndDomainAndNeverTracesThem) {
    env::winhooks::setLogonUserForTesting(&recordLogon);
    struct Row {
        const char* user;
        const char* account;
        bool hasDomain;
        const char* domain;
    };
    // The split is at the first '@': "carol@a@b" gives account "carol" and domain "a@b". Without
    // an '@' the domain pointer is null.
    const Row rows[] = {
        {"alice@corp", "alice", true, "corp"},
        {"bob", "bob", false, ""},
        {"carol@a@b", "carol", true, "a@b"},
        {"@corp", "", true, "corp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.user);
        g_LogonCalls.clear();
        g_LogonAnswer = TRUE;
        EXPECT_TRUE(env::System::authenticateUser(row.user, "s3cret-Pass"));
        ASSERT_EQ(1u, g_LogonCalls.size());
        EXPECT_EQ(row.account, g_LogonCalls[0].account);
        EXPECT_EQ(row.hasDomain, g_LogonCalls[0].hasDomain);
        EXPECT_EQ(row.domain, g_LogonCalls[0].domain);
        EXPECT_EQ("s3cret-Pass", g_LogonCalls[0].password);
    }
    g_LogonAnswer = FALSE;
    EXPECT_FALSE(env::System::authenticateUser("dave@corp", "s3cret-Pass"));
    EXPECT_TRUE(wintest::logHas("System::authenticateUser failed with message: "));
    EXPECT_FALSE(wintest::logHas("s3cret-Pass"));
    // The failure is logged by its system message, with neither the account nor the password in
    // it.
    EXPECT_FALSE(wintest::logHas("dave"));
    env::winhooks::setLogonUserForTesting(nullptr);
}

} // namespace
