// The build tree a packager gets: the default target builds the game and nothing of the tests or
// benchmarks, and -DBUILD_TESTING=OFF (with the benchmarks off) configures without GoogleTest or
// Google Benchmark at all. Fresh trees are configured, and `make -n` lists what each target builds.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "support/TextFile.h"

namespace fs = std::filesystem;

namespace {

using text_file::readFile;
using text_file::quoted;

class BuildTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "veltroma-tree-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // Configures a fresh tree `name` with `options`; its output is in `log`.
    bool configure(const std::string& name, const std::string& options, std::string& log) {
        const fs::path out = dir_ / (name + ".log");
        const std::string cmd = quoted(VELTROMA_CMAKE) + " -G 'Unix Makefiles' -S " + quoted(VELTROMA_SOURCE_DIR) +
                                " -B " + quoted((dir_ / name).string()) + " " + options + " >" + quoted(out.string()) +
                                " 2>&1";
        const int rc = std::system(cmd.c_str());
        log = readFile(out);
        return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
    }
    // What `make -n target` would run in tree `name` (-k: a dry run stops at the first library it
    // has not made, as nothing is made).
    std::string dryRun(const std::string& name, const std::string& target) {
        const fs::path out = dir_ / (name + "-" + target + ".txt");
        const std::string cmd = "make -nk -C " + quoted((dir_ / name).string()) + " " + target + " >" +
                                quoted(out.string()) + " 2>&1";
        (void)std::system(cmd.c_str());
        return readFile(out);
    }
    fs::path dir_;
};

const char* const kGame = "app/CMakeFiles/veltroma.dir/main.cpp.o";

TEST_F(BuildTree, TheDefaultTargetBuildsTheGameAndTheTestsTargetTheTests) {
    if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "make is missing";
    std::string log;
    ASSERT_TRUE(configure("default", "", log)) << log;
    const std::string all = dryRun("default", "all");
    EXPECT_NE(all.find(kGame), std::string::npos) << "the default target does not build the game";
    EXPECT_EQ(all.find("tests/CMakeFiles/"), std::string::npos) << "the default target builds test programs";
    EXPECT_EQ(all.find("bench/CMakeFiles/"), std::string::npos) << "the default target builds benchmarks";
    EXPECT_NE(dryRun("default", "tests").find("tests/CMakeFiles/test_engine_core.dir/"), std::string::npos);
}

TEST_F(BuildTree, WithoutTestingNoGoogleTestIsLookedFor) {
    if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "make is missing";
    std::string log;
    ASSERT_TRUE(configure("packager",
                          "-DBUILD_TESTING=OFF -DVELTROMA_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "
                          "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                          log))
        << "the game cannot be configured without GoogleTest and Google Benchmark:\n" << log;
    const std::string all = dryRun("packager", "all");
    EXPECT_NE(all.find(kGame), std::string::npos);
    EXPECT_EQ(all.find("gtest"), std::string::npos);
}

}  // namespace
