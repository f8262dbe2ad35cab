// The game finds its assets through $VELTROMA_ASSETS, else beside its executable (the install's data
// folder, or the build tree's assets/out). Installed trees are checked in tests/sdl/InstallTest.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/runner/GameSession.h"

namespace {

TEST(AssetsFolder, ComesFromTheEnvironmentOrBesideTheExecutable) {
    const char* before = std::getenv("VELTROMA_ASSETS");
    const std::string saved = before ? before : "";
    setenv("VELTROMA_ASSETS", "/somewhere/else", 1);
    EXPECT_EQ(findAssetsDir(), "/somewhere/else");
    unsetenv("VELTROMA_ASSETS");
    // This test program lives in <build>/tests; the build's assets are in <build>/assets/out.
    const std::filesystem::path built = std::filesystem::weakly_canonical(VELTROMA_TEST_ASSETS);
    const std::string found = findAssetsDir();
    if (!saved.empty()) setenv("VELTROMA_ASSETS", saved.c_str(), 1);
    if (!std::filesystem::is_directory(built)) GTEST_SKIP() << "no built assets";
    EXPECT_EQ(found, built.string());
}

}  // namespace
