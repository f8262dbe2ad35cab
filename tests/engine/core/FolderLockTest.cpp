// One process at a time in a folder: the lock is refused to a second process while the first
// holds it, comes free when the first lets go or is killed, and is never held by a program the
// holder started.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/FolderLock.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using engine::FolderLock;

// What a fresh process trying the lock on `dir` gets.
FolderLock::Result anotherProcessTries(const std::string& dir) {
    int fds[2];
    if (::pipe(fds) != 0) return FolderLock::Result::Unavailable;
    const pid_t pid = ::fork();
    if (pid == 0) {
        FolderLock lock;
        const char result = static_cast<char>(lock.acquire(dir, "test.lock"));
        ::_exit(::write(fds[1], &result, 1) == 1 ? 0 : 1);
    }
    ::close(fds[1]);
    char result = static_cast<char>(FolderLock::Result::Unavailable);
    if (::read(fds[0], &result, 1) != 1) result = static_cast<char>(FolderLock::Result::Unavailable);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return static_cast<FolderLock::Result>(result);
}

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/veltroma-lock-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base_ = pattern;
        dir_ = (base_ / "data" / "folder").string();
    }
    void TearDown() override { fs::remove_all(base_); }
    fs::path base_;
    std::string dir_;
};

TEST_F(FolderLockTest, OneHolderAtATimeAndFreeAgainWhenItLetsGo) {
    FolderLock lock;
    ASSERT_EQ(lock.acquire(dir_, "test.lock"), FolderLock::Result::Locked);
    EXPECT_TRUE(lock.held());
    struct stat st {};
    ASSERT_EQ(::stat(dir_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is made private";
    EXPECT_EQ(anotherProcessTries(dir_), FolderLock::Result::Busy);
    lock.release();
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(anotherProcessTries(dir_), FolderLock::Result::Locked);
}

TEST_F(FolderLockTest, AKilledHolderLeavesNoStaleLock) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        FolderLock lock;
        if (lock.acquire(dir_, "test.lock") != FolderLock::Result::Locked) ::_exit(1);
        if (::write(ready[1], "l", 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(anotherProcessTries(dir_), FolderLock::Result::Busy);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(anotherProcessTries(dir_), FolderLock::Result::Locked);
}

// A program started while the lock is held (a browser opened from the game) outlives the game
// without keeping its folder locked.
TEST_F(FolderLockTest, ProgramsTheHolderStartsDoNotKeepTheLock) {
    FolderLock lock;
    ASSERT_EQ(lock.acquire(dir_, "test.lock"), FolderLock::Result::Locked);
    std::string prog = "sleep", arg = "30";
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    lock.release();
    EXPECT_EQ(anotherProcessTries(dir_), FolderLock::Result::Locked);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST_F(FolderLockTest, AFolderThatCannotBeMadeIsUnavailableNotBusy) {
    const std::string file = (base_ / "plain").string();
    { FILE* f = std::fopen(file.c_str(), "w"); if (f) std::fclose(f); }
    FolderLock lock;
    std::string why;
    EXPECT_EQ(lock.acquire(file + "/below", "test.lock", &why), FolderLock::Result::Unavailable);
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(lock.held());
}

}  // namespace
