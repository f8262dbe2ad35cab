// The executable's command line: every option's value also after '=', the errors of a bad option,
// --version, and the manual page, which lists exactly the options of --help with the same values.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include "support/TextFile.h"

namespace fs = std::filesystem;

namespace {

using text_file::readFile;
using text_file::quoted;

const fs::path kExe = fs::path(VELTROMA_BINARY_DIR) / "app" / "veltroma";
const fs::path kManPage = fs::path(VELTROMA_BINARY_DIR) / "packaging" / "veltroma.6";

struct Outcome {
    int status = -1;
    std::string out, err;
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kExe)) GTEST_SKIP() << "veltroma is not built: " << kExe;
        std::string tmpl = (fs::temp_directory_path() / "veltroma-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // Runs the game with `args` (shell words) in the test's folder, without a display.
    Outcome run(const std::string& args) {
        const std::string cmd = "cd " + quoted(dir_.string()) + " && DISPLAY= WAYLAND_DISPLAY= " + quoted(kExe.string()) +
                                " " + args + " >out.txt 2>err.txt";
        Outcome r;
        const int rc = std::system(cmd.c_str());
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = readFile(dir_ / "out.txt");
        r.err = readFile(dir_ / "err.txt");
        return r;
    }
    fs::path dir_;
};

TEST_F(CommandLine, AValueAfterAnEqualsSignIsTheSameAsTheNextWord) {
    std::ofstream(dir_ / "s.txt") << "wait 3\ntap 591 294\nwait 2\ndump d.json\n";
    Outcome spaced = run("--headless --replay s.txt --seed 7 --data-dir data1");
    ASSERT_EQ(spaced.status, 0) << spaced.err;
    const std::string first = readFile(dir_ / "d.json");
    fs::remove(dir_ / "d.json");
    Outcome joined = run("--headless --replay=s.txt --seed=7 --data-dir=data2");
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(readFile(dir_ / "d.json"), first);
    EXPECT_TRUE(fs::is_directory(dir_ / "data2")) << "--data-dir=data2 was not taken";
}

TEST_F(CommandLine, BadOptionsSayWhatIsWrongAndEndWithStatusTwo) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--demo=yes", "--demo takes no value"},
        {"--version=2", "--version takes no value"},
        {"--fullscreen=", "--fullscreen takes no value"},
        {"--seed=", "--seed needs a value"},
        {"--replay=", "--replay needs a value"},
        {"--out", "--out needs a value"},
        {"--seed=x --demo", "--seed needs a whole number"},
        {"--bogus=1", "unknown option '--bogus=1'"},
    };
    for (const auto& c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ":\n" << r.err;
    }
}

TEST_F(CommandLine, VersionNamesTheGameItsVersionAndItsLicences) {
    Outcome r = run("--version");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("^veltroma [0-9]+\\.[0-9]+(\\.[0-9]+)?\n"))) << r.out;
    EXPECT_NE(r.out.find("MIT"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CC BY 4.0"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// Option -> the name of its value ("" for a flag).
using Options = std::map<std::string, std::string>;

Options helpOptions(const std::string& help) {
    Options o;
    static const std::regex line("^  (--[a-z-]+)(?: ([A-Z]+))?  ");
    std::istringstream in(help);
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_search(l, m, line)) o[m[1]] = m[2];
    return o;
}

// The tag lines of the OPTIONS section: ".B \-\-demo", ".BI \-\-out " DIR"", ".BR \-\-help ", " \-h".
Options manOptions(const std::string& page) {
    Options o;
    std::istringstream in(page);
    bool inOptions = false, tag = false;
    static const std::regex option(R"re(^\.B[IR]? (--[a-z-]+)(?: +"? *([A-Z]+)"?)?)re");
    std::smatch m;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind(".SH", 0) == 0) inOptions = l == ".SH OPTIONS";
        if (!inOptions) continue;
        if (l == ".TP") {
            tag = true;
            continue;
        }
        if (tag) {
            const std::string plain = std::regex_replace(l, std::regex(R"(\\-)"), "-");
            if (std::regex_search(plain, m, option)) o[m[1]] = m[2];
            else ADD_FAILURE() << "the man page's option tag is not understood: " << l;
        }
        tag = false;
    }
    return o;
}

TEST_F(CommandLine, TheManualPageListsTheOptionsOfHelp) {
    Outcome r = run("--help");
    ASSERT_EQ(r.status, 0) << r.err;
    const Options help = helpOptions(r.out);
    ASSERT_GE(help.size(), 10u) << r.out;
    EXPECT_EQ(help.at("--replay"), "FILE");
    ASSERT_TRUE(fs::exists(kManPage)) << kManPage;
    const Options man = manOptions(readFile(kManPage));
    for (const auto& [name, value] : help) {
        auto it = man.find(name);
        if (it == man.end()) ADD_FAILURE() << name << " is in --help but not in the manual page";
        else EXPECT_EQ(it->second, value) << "the value of " << name << " is named differently";
    }
    for (const auto& [name, value] : man)
        if (!help.count(name)) ADD_FAILURE() << name << " is in the manual page but not in --help";
}

// Beside the options, --help says what the game keeps and where: that one game at a time runs on a
// data folder (a second one exits 1), where saved nails go, and where the record of the services'
// calls is written (the analytics' own default folder).
TEST_F(CommandLine, HelpSaysWhatTheGameKeepsWhere) {
    Outcome r = run("--help");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string help = r.out;
    for (char& c : help)
        if (c == '\n') c = ' ';
    for (const char* said : {"one game at a time runs on it", "exits 1", "pictures folder",
                             "$XDG_STATE_HOME/veltroma", "~/.local/state/veltroma"})
        EXPECT_NE(help.find(said), std::string::npos) << "--help does not say \"" << said << "\":\n" << r.out;
}

}  // namespace
