// The asset build is reproducible: building every file of the manifest again, from nothing, into a
// fresh folder gives the very bytes the build tree holds (pictures, particle definitions and the
// synthesised sounds, the pictures of words in every language), so two builds of one source give
// the same package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "assets/AssetFiles.h"
#include "support/TextFile.h"

namespace fs = std::filesystem;
using namespace assets_test;

namespace {

using text_file::quoted;

const fs::path kOut = VELTROMA_TEST_ASSETS;
const fs::path kSource = fs::path(VELTROMA_SOURCE_DIR) / "assets";

class AssetBuild : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "veltroma-assets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(AssetBuild, ASecondBuildFromNothingGivesTheSameBytes) {
    const fs::path out = dir_ / "out";
    const std::string cmd = quoted(VELTROMA_PYTHON3) + " " + quoted((kSource / "build.py").string()) + " --out " +
                            quoted(out.string()) + " --work " + quoted((dir_ / "work").string()) + " >" +
                            quoted((dir_ / "log.txt").string()) + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readFile(dir_ / "log.txt").value_or("");

    const Manifest m = readManifest(kSource / "manifest.txt");
    ASSERT_TRUE(m.errors.empty());
    std::size_t compared = 0;
    for (const Entry& e : m.entries) {
        const auto again = readFile(out / e.name);
        const auto built = readFile(kOut / e.name);
        if (!again || !built) {
            ADD_FAILURE() << e.name << (again ? " is missing from " + kOut.string() : " was not built again");
            continue;
        }
        EXPECT_TRUE(*again == *built) << e.name << " differs between two builds (" << again->size() << " and "
                                      << built->size() << " bytes)";
        ++compared;
    }
    EXPECT_EQ(compared, m.entries.size());

    // The pictures of words in every language, and their list, the same way.
    std::size_t languages = 0;
    for (const auto& f : fs::recursive_directory_iterator(kOut / "lang")) {
        if (!f.is_regular_file()) continue;
        const fs::path name = fs::relative(f.path(), kOut);
        const auto again = readFile(out / name);
        ASSERT_TRUE(again) << name << " was not built again";
        EXPECT_TRUE(*again == *readFile(f.path())) << name << " differs between two builds";
        ++languages;
    }
    std::size_t builtAgain = 0;
    for (const auto& f : fs::recursive_directory_iterator(out / "lang")) builtAgain += f.is_regular_file();
    EXPECT_EQ(languages, builtAgain);
    EXPECT_GT(languages, 1u);
}

}  // namespace
