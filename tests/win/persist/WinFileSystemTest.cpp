// Persistence's file calls on Windows: files written byte for byte, a rename that replaces the
// repository file, failures reported as the POSIX form says.

#include "fwk/persist/FileSystem.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>

namespace {

using fwk::persist::FileSystemIntf;

// Cases start from a reset sandbox, change files in its directory through writeFileDurably or
// FileSystemIntf::current(), and read the contents back with envtest::readFile, so what is on disk
// is checked apart from the return values. Where a failing call's errno matters, it is zeroed just
// before, so that an old value cannot pass for the expected one.
class WinFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { envtest::resetAll(); }
    std::string path(const char* name) const { return envtest::sandboxDir() + "\\" + name; }
};

TEST_F(WinFileSystemTest, WritesBytesUnchanged) {
    // Text mode of the Windows C runtime would turn a lone \n into \r\n on writing and take 0x1a
    // as the end of the file on reading. The count 19 must follow any change to the literal, since
    // the constructor reads that many bytes.
    const std::string bytes("<a>\n<b>\r\n</b>\x1a</a>\n", 19);
    const char* failed = nullptr;
    ASSERT_TRUE(fwk::persist::writeFileDurably(path("repository.xml"), bytes.data(), bytes.size(),
                                               &failed))
        << failed;
    EXPECT_EQ(bytes, envtest::readFile(path("repository.xml")));
    // Truncated when written again.
    ASSERT_TRUE(fwk::persist::writeFileDurably(path("repository.xml"), "x", 1));
    EXPECT_EQ("x", envtest::readFile(path("repository.xml")));
    EXPECT_TRUE(fwk::persist::syncDirectoryOf(path("repository.xml")));
}

TEST_F(WinFileSystemTest, ANewFileOnlyIsRefusedWhereAFileStandsAndLeavesIt) {
    envtest::writeFile(path("repository.xml.tmp"), "another writer's");
    const char* failed = nullptr;
    errno = 0;
    EXPECT_FALSE(fwk::persist::writeFileDurably(path("repository.xml.tmp"), "x", 1, &failed,
                                                fwk::persist::FileCreation::NEW_ONLY));
    EXPECT_EQ(EEXIST, errno);
    // `failed` receives the name of the step that failed; here the file is refused at opening,
    // before any byte is written.
    EXPECT_STREQ("open", failed);
    EXPECT_EQ("another writer's", envtest::readFile(path("repository.xml.tmp")));
    ASSERT_EQ(0, FileSystemIntf::current().unlink(path("repository.xml.tmp").c_str()));
    // The same call succeeds once the name is free, so the refusal above came from the standing
    // file.
    EXPECT_TRUE(fwk::persist::writeFileDurably(path("repository.xml.tmp"), "x", 1, &failed,
                                               fwk::persist::FileCreation::NEW_ONLY));
    EXPECT_EQ("x", envtest::readFile(path("repository.xml.tmp")));
}

TEST_F(WinFileSystemTest, RenameReplacesAnExistingFile) {
    FileSystemIntf& fs = FileSystemIntf::current();
    envtest::writeFile(path("repository.xml"), "old");
    envtest::writeFile(path("repository.xml.tmp"), "new");
    // The C runtime's own rename on Windows fails with EEXIST when the target exists, so a plain
    // forward to it would break this step.
    ASSERT_EQ(0, fs.rename(path("repository.xml.tmp").c_str(), path("repository.xml").c_str()));
    EXPECT_EQ("new", envtest::readFile(path("repository.xml")));
    errno = 0;
    // A missing source must leave the target as it was, which the last read confirms.
    EXPECT_EQ(-1, fs.rename(path("missing").c_str(), path("repository.xml").c_str()));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ("new", envtest::readFile(path("repository.xml")));
}

TEST_F(WinFileSystemTest, ExclusiveCreateAndUnlink) {
    FileSystemIntf& fs = FileSystemIntf::current();
    const std::string kept = path("repository.xml.unreadable.1");
    int fd = fs.open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // Closed before the unlink below: Windows refuses to delete a file that is held open without
    // delete sharing.
    EXPECT_EQ(0, fs.close(fd));
    errno = 0;
    EXPECT_LT(fs.open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600), 0);
    EXPECT_EQ(EEXIST, errno);
    EXPECT_EQ(0, fs.unlink(kept.c_str()));
    EXPECT_LT(fs.unlink(kept.c_str()), 0);
}

} // namespace
