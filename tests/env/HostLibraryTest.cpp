#include "env/System.h"
#include "env/linux/LinuxSystemHooks.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <netdb.h>
#include <unistd.h>

#ifndef QVK_PROBE_DIR
#error "QVK_PROBE_DIR must name the directory of libqvkenvprobe.so"
#endif

namespace {

int g_Calls = 0;

int answerTemporaryFailure(const char*, const char*, const addrinfo*, addrinfo**) {
    // Leaves the output pointer unset, as a failed getaddrinfo gives no list to read or free.
    ++g_Calls;
    return EAI_AGAIN;
}

int answerNoName(const char*, const char*, const addrinfo*, addrinfo**) {
    ++g_Calls;
    return EAI_NONAME;
}

// A real answer for the loopback address, asked without a canonical name.
int answerWithoutCanonicalName(const char*, const char* service, const addrinfo*, addrinfo** out) {
    ++g_Calls;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST keeps the real resolver from asking a name server, so the answer does not
    // depend on the network. The list comes from the real getaddrinfo, so freeaddrinfo can release
    // it.
    hints.ai_flags = AI_NUMERICHOST;
    return ::getaddrinfo("127.0.0.1", service, &hints, out);
}

// Asks for the canonical name of a numeric address: the resolver answers with the text itself.
int answerWithCanonicalName(const char*, const char* service, const addrinfo*, addrinfo** out) {
    ++g_Calls;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_CANONNAME;
    return ::getaddrinfo("127.0.0.1", service, &hints, out);
}

// Reads the log afresh on each call; a log that does not exist counts as not holding the text.
bool logHas(const std::string& text) {
    for (const auto& line : envtest::logLines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

class HostLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        g_Calls = 0;
    }
    void TearDown() override { env::linuxhooks::setGetAddrInfoForTesting(nullptr); }
};

TEST_F(HostLibraryTest, HostName) {
    char expected[256] = {};
    // One byte less than the array is offered, so its last zero stays even if gethostname cuts a
    // long name without ending it.
    ASSERT_EQ(::gethostname(expected, sizeof expected - 1), 0);
    EXPECT_EQ(env::System::getHostName(), expected);
}

TEST_F(HostLibraryTest, FullyQualifiedHostNameLookups) {
    const std::string host = env::System::getHostName();
    struct Row {
        const char* name;
        env::linuxhooks::GetAddrInfoFunction lookup;
        std::string result;
        int calls;
        bool traced;
    };
    // The count is of all calls, the first included: a lasting EAI_AGAIN gives 6, while EAI_NONAME
    // is final after 1.
    const Row rows[] = {
        {"temporary failure retried six times", &answerTemporaryFailure, host, 6, false},
        {"no entry: plain name, no trace", &answerNoName, host, 1, false},
        {"no canonical name: plain name and trace", &answerWithoutCanonicalName, host, 1, true},
        {"canonical name taken", &answerWithCanonicalName, "127.0.0.1", 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        envtest::removeLog();
        g_Calls = 0;
        env::linuxhooks::setGetAddrInfoForTesting(row.lookup);
        EXPECT_EQ(env::System::getFullyQualifiedHostName(), row.result);
        EXPECT_EQ(g_Calls, row.calls);
        EXPECT_EQ(logHas("(INTERNAL)System::getFullyQualifiedHostName() - Failed to lookup the "
                         "fully qualified host name."),
                  row.traced);
    }
}

TEST_F(HostLibraryTest, LoadsFromTheLibraryDirectory) {
    envtest::startWithConfig(std::string("LIBRARY_DIR=") + QVK_PROBE_DIR + "\n");
    // Set after startWithConfig, which resets Trace and would undo an earlier level.
    env::Trace::setLevel(env::TRACE_INFO, env::DEVICE_ALL);
    void* handle = env::System::loadLibrary("qvkenvprobe");
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(logHas(std::string("Loading library from: ") + QVK_PROBE_DIR +
                       "/libqvkenvprobe.so"));
    // The pointer is good only while the library stays loaded, so it is called before
    // unLoadLibrary.
    auto probe = reinterpret_cast<int (*)()>(
        env::System::getAddressFromLibrary(handle, "qvkProbeValue"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(), 42);
    EXPECT_EQ(env::System::getAddressFromLibrary(handle, "noSuchSymbol"), nullptr);
    env::System::unLoadLibrary(handle);
}

TEST_F(HostLibraryTest, MissingLibraryGivesNullAndTwoErrors) {
    envtest::startWithConfig(std::string("LIBRARY_DIR=") + QVK_PROBE_DIR + "\n");
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    EXPECT_EQ(env::System::loadLibrary("nosuchlibrary"), nullptr);
    EXPECT_TRUE(logHas(std::string("[ERROR  ] (INTERNAL) - Failed to load library: ") +
                       QVK_PROBE_DIR + "/libnosuchlibrary.so"));
    EXPECT_TRUE(logHas("[ERROR  ] (INTERNAL) - Error was: "));
}

TEST_F(HostLibraryTest, EmptyLibraryDirectoryLoadsNothing) {
    // With no LIBRARY_DIR the path is built from an empty directory: "" + "/lib" + "c" + ".so"
    // gives "/libc.so".
    envtest::startWithConfig("DATA_DIR=/d\n");
    env::Trace::setLevel(env::TRACE_INFO, env::DEVICE_ALL);
    // libc is present at every "/lib..." guess a loader might make; nothing may be loaded.
    EXPECT_EQ(env::System::loadLibrary("c"), nullptr);
    EXPECT_TRUE(logHas("Failed to load library: /libc.so"));
    EXPECT_TRUE(logHas("Error was: LIBRARY_DIR is empty"));
    // Means something only at TRACE_INFO, the level at which a successful load is seen to write
    // this line.
    EXPECT_FALSE(logHas("Loading library from"));
}

} // namespace
