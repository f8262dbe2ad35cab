// The persisted store: round trips, damaged files and the fallback copy, unwritable folders, the
// folder rules, and flushes cut short by SIGKILL.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Context.h"
#include "engine/core/Crc32.h"
#include "engine/core/Store.h"
#include "support/OrdinaryUser.h"
#include "support/TextFile.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::Store;

namespace {

using text_file::readFile;

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "veltroma-store-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}


std::string withEndLine(const std::string& body, int count) {
    char end[48];
    std::snprintf(end, sizeof end, "end %d %08x\n", count, engine::crc32(body));
    return body + end;
}

bool parses(const std::string& path) {
    std::map<std::string, Store::Value> v;
    return Store::parse(readFile(path), v);
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { engine::logger().setQuiet(true); }
    engine::Context context{engine::ContextDef{}};   // the log the stores warn into
    std::size_t warnings() const { return engine::logger().warningCount(); }
    TempDir dir;
};

// ---- round trip

TEST_F(StoreTest, ValuesSurviveAFlushAndAReopen) {
    struct Case { std::string key; Store::Value value; };
    const Case cases[] = {
        {"isMusicOn", true},
        {"isSoundOn", false},
        {"isReviewCancle", 2},
        {"int min", std::numeric_limits<int>::min()},
        {"int max", std::numeric_limits<int>::max()},
        {"AdScaleRatio", 0.914f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"negative", -1234.5678f},
        {"a key with spaces and = signs", 7},
        {"line\nbreak in a key", 1.5f},
        {"", true},
        {"\xc3\xa9t\xc3\xa9", 3},
    };
    Store a;
    a.open(dir.path());
    for (const Case& c : cases) {
        if (auto* b = std::get_if<bool>(&c.value)) a.setBool(c.key, *b);
        else if (auto* i = std::get_if<int>(&c.value)) a.setInt(c.key, *i);
        else a.setFloat(c.key, std::get<float>(c.value));
    }
    ASSERT_TRUE(a.flush());

    Store b;
    b.open(dir.path());
    EXPECT_EQ(b.values(), a.values());
    EXPECT_EQ(b.getFloat("AdScaleRatio"), 0.914f);   // exactly the same float
    EXPECT_EQ(warnings(), 0u);
    EXPECT_EQ(readFile(b.filePath()).rfind("veltroma-store 1\n", 0), 0u);
}

TEST_F(StoreTest, MissingKeysReadAsTheDefaultsOrTheGivenFallback) {
    Store s;
    s.open(dir.path());
    EXPECT_FALSE(s.getBool("isGameLaunchFirstTime"));
    EXPECT_EQ(s.getInt("isReviewCancle"), 0);
    EXPECT_EQ(s.getFloat("AdScaleRatio"), 0.0f);
    EXPECT_EQ(s.getInt("x", 5), 5);
    EXPECT_FALSE(s.has("x"));
    EXPECT_EQ(warnings(), 0u);   // a first run (no file at all) is not worth a warning
}

TEST_F(StoreTest, AWriteReplacesTheValueAndItsType) {
    Store s;
    s.open(dir.path());
    s.setInt("k", 3);
    s.setFloat("k", 0.5f);
    ASSERT_TRUE(s.flush());
    Store t;
    t.open(dir.path());
    ASSERT_EQ(t.values().size(), 1u);
    EXPECT_EQ(t.getFloat("k"), 0.5f);
    EXPECT_EQ(t.getInt("k"), 0);
    EXPECT_TRUE(t.getBool("k"));
}

TEST_F(StoreTest, OpenDropsWhatWasInMemory) {
    Store s;
    s.open(dir.path());
    s.setInt("unsaved", 1);
    s.open(dir.path());
    EXPECT_FALSE(s.has("unsaved"));
}

TEST_F(StoreTest, AStoreThatWasNeverOpenedKeepsValuesInMemoryWithoutAWarning) {
    Store s;
    s.setBool("isMusicOn", true);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.flushCount(), 1);
    EXPECT_TRUE(s.getBool("isMusicOn"));
    EXPECT_EQ(warnings(), 0u);
}

// ---- damaged files

std::string goodFile() {
    std::map<std::string, Store::Value> v{{"isMusicOn", true}, {"isReviewCancle", 1}, {"AdScaleRatio", 1.0f}};
    return Store::serialize(v);
}

TEST_F(StoreTest, ADamagedFileReadsAsEmptyWithOneWarningAndIsReplacedAtTheNextFlush) {
    const std::string good = goodFile();
    std::string flipped = good;
    flipped[flipped.find("isReviewCancle 1") + 15] = '2';   // a changed value: the checksum fails
    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        {"empty", ""},
        {"header only", "veltroma-store 1\n"},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"cut before the last newline", good.substr(0, good.size() - 1)},
        {"a changed value", flipped},
        {"garbage", std::string("\x00\xff\x13garbage\n\n", 12)},
        {"another program's file", "[settings]\nisMusicOn=true\n"},
        {"bytes after the end line", good + "x"},
        {"oversized", good + std::string(Store::kMaxFileSize, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        writeFile(d.file("store.dat"), c.text);
        engine::logger().clear();
        Store s;
        s.open(d.path());
        EXPECT_TRUE(s.values().empty());
        EXPECT_EQ(warnings(), 1u);
        s.setInt("isReviewCancle", 2);
        ASSERT_TRUE(s.flush());
        EXPECT_TRUE(parses(d.file("store.dat")));
        Store again;
        again.open(d.path());
        EXPECT_EQ(again.getInt("isReviewCancle"), 2);
        EXPECT_EQ(warnings(), 1u);   // no new warning once replaced
    }
}

TEST_F(StoreTest, AFolderWhereTheFileShouldBeIsDamageNotACrash) {
    fs::create_directory(dir.file("store.dat"));
    Store s;
    s.open(dir.path());
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(warnings(), 1u);
}

// A FIFO named store.dat would block a reading open for ever: it is damage like any file that is
// not a regular one, read past (to the fallback copy) and replaced at the next flush.
TEST_F(StoreTest, AFifoWhereTheFileShouldBeNeverBlocksAndIsDamage) {
    writeFile(dir.file("store.dat.bak"), goodFile());
    ASSERT_EQ(::mkfifo(dir.file("store.dat").c_str(), 0600), 0);
    Store s;
    auto opened = std::async(std::launch::async, [&] { s.open(dir.path()); });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "opening the store blocks on the FIFO";
        // Let the blocked open go on: a writer that comes and goes.
        const int fd = ::open(dir.file("store.dat").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        opened.wait();
        return;
    }
    EXPECT_EQ(s.getInt("isReviewCancle"), 1);   // from the fallback
    EXPECT_EQ(warnings(), 1u);
    EXPECT_NE(engine::logger().lastWarning().find("not a regular file"), std::string::npos)
        << engine::logger().lastWarning();
    s.setInt("isReviewCancle", 2);
    ASSERT_TRUE(s.flush());
    EXPECT_TRUE(fs::is_regular_file(dir.file("store.dat")));
    EXPECT_TRUE(parses(dir.file("store.dat")));
}

TEST_F(StoreTest, ParseRefusesWhatIsNotExactlyAStoreFile) {
    const std::string good = goodFile();
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::string texts[] = {
        replaced("veltroma-store 1", "veltroma-store 2"),
        replaced("end 3", "end 2"),
        replaced("end 3", "end 03"),
        replaced("i 14 isReviewCancle", "i 15 isReviewCancle"),
        replaced("i 14", "x 14"),
        good.substr(0, good.size() - 2) + "G\n",   // not a hex digit
    };
    for (const std::string& t : texts) {
        std::map<std::string, Store::Value> out{{"kept", 1}};
        EXPECT_FALSE(Store::parse(t, out)) << t;
        EXPECT_EQ(out.size(), 1u);
    }
    // A duplicated key is refused even with a checksum that matches; two keys of that shape are fine.
    std::map<std::string, Store::Value> out;
    EXPECT_TRUE(Store::parse(withEndLine("veltroma-store 1\nb 1 k 1\nb 1 j 0\n", 2), out));
    EXPECT_FALSE(Store::parse(withEndLine("veltroma-store 1\nb 1 k 1\nb 1 k 0\n", 2), out));
}

// ---- flushes with nothing new

// Every launch sets the switches to what they already are and flushes: that writes nothing (no
// new file, no fsync), while any change, or a file gone from under the store, is written.
TEST_F(StoreTest, AFlushWithNothingNewWritesNothingButAChangeOrAMissingFileIsWritten) {
    auto inode = [&](const std::string& name) {
        struct stat st {};
        return ::stat(dir.file(name).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    {
        Store first;
        first.open(dir.path());
        first.setBool("isMusicOn", true);
        first.setInt("n", 1);
        ASSERT_TRUE(first.flush());
        first.setInt("n", 2);
        ASSERT_TRUE(first.flush());   // the fallback holds n = 1
    }
    const ino_t written = inode("store.dat"), fallback = inode("store.dat.bak");
    ASSERT_NE(written, ino_t(0));
    ASSERT_NE(fallback, ino_t(0));

    Store s;   // the next launch
    s.open(dir.path());
    s.setBool("isMusicOn", true);
    s.setInt("n", 2);
    EXPECT_TRUE(s.flush());
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(inode("store.dat"), written) << "rewritten with nothing new";
    EXPECT_EQ(inode("store.dat.bak"), fallback);
    EXPECT_EQ(s.flushCount(), 2);

    s.setInt("n", 3);
    ASSERT_TRUE(s.flush());
    EXPECT_NE(inode("store.dat"), written);
    const ino_t third = inode("store.dat");
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(inode("store.dat"), third) << "nothing new since it was written";

    fs::remove(dir.file("store.dat"));
    ASSERT_TRUE(s.flush());
    Store back;
    back.open(dir.path());
    EXPECT_EQ(back.getInt("n"), 3) << "a file gone is written again";

    EXPECT_EQ(warnings(), 0u);
}

// ---- the fallback copy

TEST_F(StoreTest, ADamagedFileFallsBackToThePreviousGoodOne) {
    Store s;
    s.open(dir.path());
    s.setInt("n", 1);
    ASSERT_TRUE(s.flush());
    s.setInt("n", 2);
    ASSERT_TRUE(s.flush());   // store.dat.bak now holds n = 1
    writeFile(dir.file("store.dat"), "");

    Store t;
    t.open(dir.path());
    EXPECT_EQ(t.getInt("n"), 1);
    EXPECT_EQ(warnings(), 1u);
}

TEST_F(StoreTest, ADamagedFileNeverReplacesAGoodFallback) {
    Store s;
    s.open(dir.path());
    s.setInt("n", 1);
    ASSERT_TRUE(s.flush());
    s.setInt("n", 2);
    ASSERT_TRUE(s.flush());
    writeFile(dir.file("store.dat"), "garbage");

    Store t;
    t.open(dir.path());   // falls back to n = 1
    t.setInt("n", 3);
    ASSERT_TRUE(t.flush());
    // The flush did not copy the garbage over the fallback: damage store.dat again.
    writeFile(dir.file("store.dat"), "garbage");
    Store u;
    u.open(dir.path());
    EXPECT_EQ(u.getInt("n"), 1);

    // Once store.dat is good again, the next flush keeps it as the fallback.
    u.setInt("n", 4);
    ASSERT_TRUE(u.flush());   // store.dat = 4 (the garbage is not kept)
    u.setInt("n", 5);
    ASSERT_TRUE(u.flush());   // store.dat = 5, fallback = 4
    writeFile(dir.file("store.dat"), "");
    Store v;
    v.open(dir.path());
    EXPECT_EQ(v.getInt("n"), 4);
}

TEST_F(StoreTest, BothFilesDamagedGivesAnEmptyStoreWithOneWarning) {
    writeFile(dir.file("store.dat"), "bad");
    writeFile(dir.file("store.dat.bak"), "worse");
    Store s;
    s.open(dir.path());
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(warnings(), 1u);
}

TEST_F(StoreTest, AMissingMainFileWithAGoodFallbackUsesItWithAWarning) {
    writeFile(dir.file("store.dat.bak"), goodFile());
    Store s;
    s.open(dir.path());
    EXPECT_EQ(s.getInt("isReviewCancle"), 1);
    EXPECT_EQ(warnings(), 1u);
}

// Temporary files of processes that were killed while they flushed are ignored and cleared away;
// one of a process that still runs is its own and is left to it.
TEST_F(StoreTest, LeftoverTempFilesAreIgnoredAndCleared) {
    Store s;
    s.open(dir.path());
    s.setInt("n", 1);
    ASSERT_TRUE(s.flush());
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const pid_t running = ::getppid();
    // The last: an earlier process that had this one's number (a sandbox starts every game as the
    // same process number).
    const std::string leftovers[] = {"store.dat.tmp", "store.dat.bak.tmp",
                                     "store.dat.tmp-" + std::to_string(gone) + "-1",
                                     "store.dat.bak.tmp-" + std::to_string(gone) + "-7",
                                     "store.dat.tmp-" + std::to_string(::getpid()) + "-1"};
    for (const std::string& f : leftovers) writeFile(dir.file(f), "half a fl");
    const std::string someoneElses = "store.dat.tmp-" + std::to_string(running) + "-3";
    writeFile(dir.file(someoneElses), "being written");
    Store t;
    t.open(dir.path());
    EXPECT_EQ(t.getInt("n"), 1);
    EXPECT_EQ(warnings(), 0u);
    t.setInt("n", 2);
    EXPECT_TRUE(t.flush());
    for (const std::string& f : leftovers) EXPECT_FALSE(fs::exists(dir.file(f))) << f;
    EXPECT_TRUE(fs::exists(dir.file(someoneElses)));
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "store.dat" || name == "store.dat.bak" || name == someoneElses) << name;
    }
}

// ---- folders that cannot be written

TEST_F(StoreTest, AnUncreatableFolderKeepsValuesInMemoryAndWarnsOnce) {
    writeFile(dir.file("a-file"), "x");
    Store s;
    s.open(dir.file("a-file") + "/veltroma");   // a folder below a plain file can never be made
    s.setBool("isMusicOn", true);
    EXPECT_FALSE(s.flush());
    s.setBool("isSoundOn", true);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(warnings(), 1u);
    EXPECT_TRUE(s.getBool("isMusicOn"));
    EXPECT_TRUE(s.getBool("isSoundOn"));
    EXPECT_EQ(s.flushCount(), 2);
}

TEST_F(StoreTest, AReadOnlyFolderKeepsValuesInMemoryAndWarnsOnce) {
    // Permission bits do not stop root; /proc/self is a folder nobody can create files in.
    std::string folder = dir.path();
    if (::geteuid() == 0) folder = "/proc/self";
    else ::chmod(folder.c_str(), 0500);
    Store s;
    s.open(folder);
    EXPECT_EQ(warnings(), 0u);
    s.setInt("isReviewCancle", 1);
    EXPECT_FALSE(s.flush());
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(warnings(), 1u);
    EXPECT_EQ(s.getInt("isReviewCancle"), 1);
}

TEST_F(StoreTest, TheFolderIsCreatedAtTheFirstFlush) {
    std::string nested = dir.file("a/b/veltroma");
    Store s;
    s.open(nested);
    EXPECT_FALSE(fs::exists(nested));
    s.setInt("n", 1);
    ASSERT_TRUE(s.flush());
    EXPECT_TRUE(parses(nested + "/store.dat"));
}

// ---- a store that exists but cannot be read

// A store.dat that cannot be read (mode 000) holds settings the game cannot know: it is never
// written over. The game plays with the defaults in memory and says so once, in plain words.
TEST_F(StoreTest, AStoreThatCannotBeReadIsLeftAlone) {
    std::map<std::string, Store::Value> saved{{"isMusicOn", false}, {"isReviewCancle", 1}};
    const std::string text = Store::serialize(saved);
    writeFile(dir.file("store.dat"), text);
    writeFile(dir.file("store.dat.bak"), "damaged");
    ::chmod(dir.file("store.dat").c_str(), 0);
    for (const char* f : {"", "/store.dat", "/store.dat.bak"})
        ASSERT_TRUE(ordinary_user::handOver((dir.path() + f).c_str()));
    const int status = ordinary_user::run([&] {
        engine::logger().clear();
        Store s;
        s.open(dir.path());
        int bad = 0;
        if (!s.values().empty()) bad |= 1;
        if (engine::logger().warningCount() != 1) bad |= 2;
        if (engine::logger().lastWarning().find("cannot be read") == std::string::npos) bad |= 4;
        s.setBool("isMusicOn", true);
        s.setInt("isReviewCancle", 0);
        if (s.flush()) bad |= 8;   // nothing was written
        s.flush();
        if (engine::logger().warningCount() != 1) bad |= 16;   // said once
        if (!s.getBool("isMusicOn")) bad |= 32;               // the game plays on with what it set
        return bad;
    });
    if (status == ordinary_user::kCannot) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(status, 0) << "failed checks (bits): " << status;
    ::chmod(dir.file("store.dat").c_str(), 0600);
    EXPECT_EQ(readFile(dir.file("store.dat")), text);
    EXPECT_EQ(readFile(dir.file("store.dat.bak")), "damaged");
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "store.dat" || name == "store.dat.bak") << name;
    }
}

// ---- where the folder is

class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    void set(const char* v) {
        if (v) ::setenv(name_, v, 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(StoreFolder, EnvironmentDecidesTheDataFolder) {
    ScopedEnv data("VELTROMA_DATA_DIR"), xdg("XDG_DATA_HOME"), home("HOME");
    struct Case { const char* data; const char* xdg; const char* home; const char* expected; };
    const Case cases[] = {
        {"/d/here", "/x", "/h", "/d/here"},
        {nullptr, "/x", "/h", "/x/veltroma"},
        {"", "/x", "/h", "/x/veltroma"},
        {nullptr, "relative/x", "/h", "/h/.local/share/veltroma"},   // relative XDG paths are ignored
        {nullptr, nullptr, "/h", "/h/.local/share/veltroma"},
    };
    for (const Case& c : cases) {
        data.set(c.data);
        xdg.set(c.xdg);
        home.set(c.home);
        EXPECT_EQ(Store::defaultDataDir("veltroma", "VELTROMA_DATA_DIR"), c.expected);
    }
}

// ---- killed in the middle of flushes

// A state whose parts can be checked against each other: a file that mixes two flushes, or misses
// part of one, fails the check.
void writeState(Store& s, int n) {
    s.setInt("counter", n);
    s.setInt("twice", 2 * n);
    s.setFloat("half", static_cast<float>(n) * 0.5f);
    s.setBool("odd", n % 2 != 0);
    for (int k = 0; k < 8; ++k) s.setInt("padding key " + std::to_string(k), n);
}

void checkState(const std::map<std::string, Store::Value>& v, int& counter) {
    ASSERT_TRUE(v.count("counter"));
    int n = std::get<int>(v.at("counter"));
    EXPECT_EQ(std::get<int>(v.at("twice")), 2 * n);
    EXPECT_EQ(std::get<float>(v.at("half")), static_cast<float>(n) * 0.5f);
    EXPECT_EQ(std::get<bool>(v.at("odd")), n % 2 != 0);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(std::get<int>(v.at("padding key " + std::to_string(k))), n);
    counter = n;
}

// Durable (fsyncs) and not: either way the replace is atomic against a killed process.
class StoreCrash : public ::testing::TestWithParam<bool> {
protected:
    engine::Context context{engine::ContextDef{}};
};

TEST_P(StoreCrash, AFlushKilledAtAnyMomentLeavesTheOldOrTheNewCompleteFile) {
    const bool durable = GetParam();
    engine::logger().setQuiet(true);
    TempDir dir;
    const char* longEnv = std::getenv("VELTROMA_LONG_TESTS");
    const int trials = longEnv && std::string(longEnv) == "1" ? 3000 : 150;
    {
        Store s;
        s.open(dir.path());
        writeState(s, 0);
        ASSERT_TRUE(s.flush());
    }
    std::mt19937 rng(20240611);
    int last = 0;
    for (int trial = 0; trial < trials; ++trial) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child says when it is flushing, so the kill lands among the flushes.
            ::close(ready[0]);
            Store s;
            s.setDurable(durable);
            s.open(dir.path());
            int n = s.getInt("counter");
            for (bool told = false;;) {
                writeState(s, ++n);
                s.flush();
                if (!told) {
                    told = ::write(ready[1], "r", 1) == 1;
                    ::close(ready[1]);
                }
            }
        }
        ::close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(rng() % (durable ? 12000 : 2000)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        // The main file itself is complete: no fallback needed.
        std::map<std::string, Store::Value> v;
        ASSERT_TRUE(Store::parse(readFile(dir.file("store.dat")), v)) << "trial " << trial;
        int n = -1;
        checkState(v, n);
        ASSERT_GE(n, last) << "trial " << trial;   // never an older state than one already seen
        last = n;
        if (fs::exists(dir.file("store.dat.bak"))) {
            std::map<std::string, Store::Value> b;
            ASSERT_TRUE(Store::parse(readFile(dir.file("store.dat.bak")), b)) << "trial " << trial;
        }
    }
    engine::logger().clear();
    Store s;
    s.open(dir.path());
    EXPECT_EQ(s.getInt("counter"), last);
    EXPECT_EQ(engine::logger().warningCount(), 0u);
    EXPECT_GT(last, 0);   // flushes did complete between the kills
    ::testing::Test::RecordProperty("flushes_seen", last);
}

INSTANTIATE_TEST_SUITE_P(Sync, StoreCrash, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "durable" : "atomic_only"; });

// ---- two processes on one folder

// Two processes flushing the same folder at once (two copies of the game) never leave store.dat
// empty or cut short: not while they write, not when both are killed.
TEST(StoreTwoWriters, NeitherLeavesAnIncompleteFileWhileWritingNorWhenKilled) {
    engine::Context context(engine::ContextDef{});   // the log the stores warn into
    engine::logger().setQuiet(true);
    TempDir dir;
    const char* longEnv = std::getenv("VELTROMA_LONG_TESTS");
    const int rounds = longEnv && std::string(longEnv) == "1" ? 200 : 20;
    // Each writer says when it has flushed once, so the reads and the kills fall while both write
    // (on a busy machine a new process may wait longer for the CPU than the reads last).
    auto writer = [&](int id, int ready) {
        Store s;
        s.setDurable(false);
        s.open(dir.path());
        for (int n = 0;; ++n) {
            writeState(s, n);
            s.setInt("writer", id);
            s.flush();
            if (ready >= 0) {
                if (::write(ready, "r", 1) != 1) ::_exit(2);
                ::close(ready);
                ready = -1;
            }
        }
    };
    int samples = 0, bad = 0;
    for (int round = 0; round < rounds; ++round) {
        pid_t pids[2];
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        for (int id = 0; id < 2; ++id) {
            pids[id] = ::fork();
            ASSERT_GE(pids[id], 0);
            if (pids[id] == 0) {
                ::close(ready[0]);
                writer(id, ready[1]);
            }
        }
        ::close(ready[1]);
        char bytes[2];
        const bool bothWriting = ::read(ready[0], bytes, 1) == 1 && ::read(ready[0], bytes + 1, 1) == 1;
        ::close(ready[0]);
        if (!bothWriting) {
            for (pid_t p : pids) ::kill(p, SIGKILL);
            for (pid_t p : pids) ::waitpid(p, nullptr, 0);
            FAIL() << "round " << round << ": a writer did not flush";
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
        while (std::chrono::steady_clock::now() < end) {
            if (!fs::exists(dir.file("store.dat"))) continue;
            ++samples;
            if (!parses(dir.file("store.dat"))) ++bad;
        }
        for (pid_t p : pids) ::kill(p, SIGKILL);
        for (pid_t p : pids) ::waitpid(p, nullptr, 0);
        ASSERT_TRUE(parses(dir.file("store.dat"))) << "round " << round << ": left incomplete by the kills";
    }
    EXPECT_EQ(bad, 0) << bad << " of " << samples << " reads found store.dat incomplete";
    EXPECT_GT(samples, 0);
    ::testing::Test::RecordProperty("samples", samples);
}

}  // namespace
