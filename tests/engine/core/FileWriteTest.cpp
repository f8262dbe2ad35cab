// Replacing a file whole: the new content or the old, never a mix or a cut, also when the writer is
// killed at any moment; the temp files of killed writers are cleared, those of live ones kept; a
// replace that cannot be made leaves the old file and says why. And reading a small file: only a
// regular file, never waiting on a FIFO, and never more than its cap.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/FileRead.h"
#include "engine/core/FileWrite.h"

namespace {

namespace fs = std::filesystem;

class FileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "veltroma-filewrite-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = (dir / "nails.dat").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir;
    std::string file;
};

TEST_F(FileWrite, AReplaceWritesTheWholeNewContentAndLeavesNothingBeside) {
    std::ofstream(file) << "old content that is longer than the new one\n";
    for (bool durable : {true, false}) {
        const std::string text = durable ? "new\n" : std::string(100000, 'x');
        std::string why;
        ASSERT_TRUE(engine::replaceFile(file, text, durable, &why)) << why;
        EXPECT_EQ(read(file), text);
        EXPECT_EQ(names(), std::vector<std::string>{"nails.dat"});
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_write, fs::perms::none);
    }
}

TEST_F(FileWrite, AReplaceThatCannotBeMadeLeavesTheOldFileAndSaysWhy) {
    // A folder in the file's place cannot be renamed over.
    fs::create_directory(file);
    std::string why;
    EXPECT_FALSE(engine::replaceFile(file, "text", true, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(names(), std::vector<std::string>{"nails.dat"}) << "the temp file is gone";
    // A folder that is not there.
    why.clear();
    EXPECT_FALSE(engine::replaceFile((dir / "missing" / "nails.dat").string(), "text", true, &why));
    EXPECT_FALSE(why.empty());
}

// Writes two contents in turn, for ever, until it is killed.
[[noreturn]] void replaceForever(const std::string& file, const std::string& a, const std::string& b) {
    for (unsigned i = 0;; ++i) engine::replaceFile(file, i % 2 ? a : b, false);
}

TEST_F(FileWrite, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFileAndItsTempIsCleared) {
    const std::string a(3000, 'a'), b = std::string(70000, 'b') + "\n";
    ASSERT_TRUE(engine::replaceFile(file, a, false));
    std::mt19937 pick(12345);
    for (int round = 0; round < 30; ++round) {
        const pid_t pid = ::fork();
        if (pid == 0) replaceForever(file, a, b);
        std::this_thread::sleep_for(std::chrono::microseconds(200 + pick() % 3000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string now = read(file);
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
        engine::removeStaleTempFiles(file);
        EXPECT_EQ(names(), std::vector<std::string>{"nails.dat"}) << "round " << round;
    }
}

TEST_F(FileWrite, OnlyTheTempFilesOfWritersThatAreGoneAreCleared) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string live = std::to_string(::getppid());
    const std::vector<std::string> files = {
        "nails.dat.tmp-" + std::to_string(gone) + "-AbC123",   // a writer that is gone
        "nails.dat.tmp-" + live + "-XyZ789",                   // one that still runs
        "nails.dat.tmp-notapid-1",                             // not one of ours
        "store.dat.tmp-" + std::to_string(gone) + "-1",        // another file's
        "nails.dat",
    };
    for (const std::string& f : files) std::ofstream(dir / f) << "x";
    engine::removeStaleTempFiles(file);
    std::vector<std::string> want(files.begin() + 1, files.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names(), want);
}

TEST_F(FileWrite, ReadingTakesARegularFileWholeAndNothingElse) {
    std::string out, why;
    EXPECT_EQ(engine::readSmallFile(file, 100, out, why), engine::ReadResult::Missing);
    std::ofstream(file) << "twelve bytes";
    EXPECT_EQ(engine::readSmallFile(file, 100, out, why), engine::ReadResult::Good);
    EXPECT_EQ(out, "twelve bytes");
    EXPECT_EQ(engine::readSmallFile(file, 11, out, why), engine::ReadResult::Damaged);
    EXPECT_EQ(why, "too large");
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(engine::readSmallFile(file, 100, out, why), engine::ReadResult::Damaged) << "never waits on a FIFO";
    EXPECT_EQ(why, "not a regular file");
}

}  // namespace
