#include "env/NoDestroy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>

#include <sys/wait.h>
#include <unistd.h>

namespace {

static_assert(std::is_trivially_destructible_v<env::NoDestroy<std::string>>);
static_assert(std::is_trivially_destructible_v<env::NoDestroy<std::map<int, std::string>>>);

// Writes one byte to `fd` when destroyed.
struct Tattler {
    explicit Tattler(int fd) : m_Fd(fd) {}
    ~Tattler() {
        char const byte = 'x';
        if (write(m_Fd, &byte, 1) != 1)
            _exit(3);
    }
    int m_Fd;
};

// A child process keeps a Tattler in a function-local NoDestroy and a plain static one as control,
// then calls exit(): only the plain one may tell. The parent counts what arrives.
TEST(NoDestroyTest, ExitRunsNoDestructorOfWhatItHolds) {
    for (bool const wrapped : {true, false}) {
        SCOPED_TRACE(wrapped ? "NoDestroy" : "plain static");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t const child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            if (wrapped) {
                static env::NoDestroy<Tattler> kept(fds[1]);
                (void)kept->m_Fd;
            } else {
                static Tattler kept(fds[1]);
                (void)kept.m_Fd;
            }
            exit(0);
        }
        close(fds[1]);
        char buffer[4];
        ssize_t const told = read(fds[0], buffer, sizeof buffer);
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(told, wrapped ? 0 : 1);
    }
}

TEST(NoDestroyTest, HoldsWhatItsArgumentsBuild) {
    static const env::NoDestroy<std::map<int, std::string>> table{{{1, "one"}, {2, "two"}}};
    static env::NoDestroy<std::string> text(3, 'a');
    EXPECT_EQ(table->at(2), "two");
    EXPECT_EQ(table->size(), 2u);
    text->append("b");
    EXPECT_EQ(*text, "aaab");
}

} // namespace
