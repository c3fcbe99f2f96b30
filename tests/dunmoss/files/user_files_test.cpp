/*
 * Checks how the user directory is chosen and how a file in it is replaced: a write is begun on a
 * name, filled through its handle, then committed or abandoned. The tests steer the lookup through
 * environment variables and point it into the fixture's temporary directory. The write tests also
 * count directory entries, so a stray working file left beside cfg.dat would show up as well as
 * wrong contents.
 */
#include "dunmoss/files/user_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include "dunmoss/files/tokens.h"
#include "support/files.h"

namespace {

using test_files::TempDir;

class UserFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        fileio_setup();
    }
    // Both variables are process-wide and would steer the next test's lookup. HOME is not touched
    // here, so a test that changes it puts it back itself.
    void TearDown() override {
        unsetenv("VORTAK_USER_DIR");
        unsetenv("XDG_DATA_HOME");
        fileio_tidyup();
    }
    TempDir temp_{"user_files"};
};

struct DirCase {
    const char* user_dir;  // relative to the temporary directory; none: unset
    const char* xdg;
    const char* home;
    const char* expected;
};

TEST_F(UserFilesTest, DirectoryComesFromTheEnvironmentInOrderAndIsMade) {
    const DirCase cases[] = {
        {"own", "xdg", "home", "own/"},
        {nullptr, "xdg", "home", "xdg/vortak/"},
        {nullptr, nullptr, "home", "home/.local/share/vortak/"},
    };
    const char* old_home = std::getenv("HOME");
    // Copied into a string because the pointer from getenv may go stale once setenv changes HOME.
    const std::string saved_home = old_home ? old_home : "";
    const std::string base = temp_.path().string() + "/";
    for (const DirCase& c : cases) {
        SCOPED_TRACE(c.expected);
        // Cleared on each pass, or a value set for an earlier row would still win and hide the
        // fallback under test.
        unsetenv("VORTAK_USER_DIR");
        unsetenv("XDG_DATA_HOME");
        if (c.user_dir) setenv("VORTAK_USER_DIR", (base + c.user_dir).c_str(), 1);
        if (c.xdg) setenv("XDG_DATA_HOME", (base + c.xdg).c_str(), 1);
        setenv("HOME", (base + c.home).c_str(), 1);
        EXPECT_EQ(user_directory(), base + c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(base + c.expected));
    }
    setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(UserFilesTest, UnusableDirectoryGivesNone) {
    // A regular file stands where a directory is needed, so the path exists but cannot be used.
    test_files::write_file(temp_.path() / "plain", "x");
    setenv("VORTAK_USER_DIR", (temp_.path() / "plain").c_str(), 1);
    EXPECT_EQ(user_directory(), "");
    EXPECT_EQ(fileio_working_path(), nullptr);
}

TEST_F(UserFilesTest, CommitReplacesTheFileWhole) {
    setenv("VORTAK_USER_DIR", temp_.path().c_str(), 1);
    test_files::write_file(temp_.path() / "cfg.dat", "old contents");
    FilePath* path = fileio_working_path();
    ASSERT_NE(path, nullptr);
    UserFileWrite write;
    FileHandle* file = user_file_begin(&write, path, "cfg.dat", "wt");
    ASSERT_NE(file, nullptr);
    sfwrite_int(file, 42);
    sfwrite_newline(file);
    // Until the commit the old file stands.
    EXPECT_EQ(test_files::read_file(temp_.path() / "cfg.dat"), "old contents");
    EXPECT_EQ(user_file_commit(&write), 1);
    EXPECT_EQ(test_files::read_file(temp_.path() / "cfg.dat"), "42 \n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_.path()), {}), 1);
    fileio_free_path(path);
}

TEST_F(UserFilesTest, AbandonAndRefusedNamesLeaveTheOldFile) {
    setenv("VORTAK_USER_DIR", temp_.path().c_str(), 1);
    test_files::write_file(temp_.path() / "cfg.dat", "old");
    FilePath* path = fileio_working_path();
    UserFileWrite write;
    ASSERT_NE(user_file_begin(&write, path, "cfg.dat", "wt"), nullptr);
    sfwrite_line(write.file, "new");
    user_file_abandon(&write);
    for (const char* name : {"../escape.dat", "/tmp/abs.dat", ""})
        EXPECT_EQ(user_file_begin(&write, path, name, "wt"), nullptr) << name;
    EXPECT_EQ(user_file_begin(&write, path, "cfg.dat", "r"), nullptr);
    EXPECT_EQ(test_files::read_file(temp_.path() / "cfg.dat"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_.path()), {}), 1);
    fileio_free_path(path);
}

// A write that fails part-way: the file size limit makes the flush fail.
TEST_F(UserFilesTest, FailedWriteLeavesTheOldFileByteForByte) {
    setenv("VORTAK_USER_DIR", temp_.path().c_str(), 1);
    const std::string old = "640 480 16 \n640 480 16 \n3 1 4 ";
    test_files::write_file(temp_.path() / "cfg.dat", old);
    FilePath* path = fileio_working_path();
    UserFileWrite write;
    ASSERT_NE(user_file_begin(&write, path, "cfg.dat", "wt"), nullptr);
    // Counting the space after each number, ten take 2 bytes, ninety take 3 and a hundred take 4:
    // 690 bytes, far over the 16-byte limit set below.
    for (int i = 0; i < 200; ++i) sfwrite_int(write.file, i);
    // The default action of SIGXFSZ ends the process; when it is ignored, the write past the limit
    // returns an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit drops, so an unprivileged process may raise it again.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    const int committed = user_file_commit(&write);
    // Restored before the checks, since the limit covers the whole process, including a test log
    // written to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(committed, 0);
    EXPECT_EQ(test_files::read_file(temp_.path() / "cfg.dat"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_.path()), {}), 1);
    fileio_free_path(path);
}

}  // namespace
