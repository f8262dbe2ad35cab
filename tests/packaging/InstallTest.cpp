// cmake --install into a prefix: the executable, the built assets, the menu entry, the icons, the
// metainfo, the manual page and the copyright land where a Linux desktop expects them (the folders
// come from GNUInstallDirs), the validators accept the menu entry and the metainfo, and the installed
// game, moved away from where it was installed, still finds its assets.
#include "InstalledTree.h"
#include "engine/backend/sdl/SdlFixture.h"

namespace fs = std::filesystem;

#if defined(VELTROMA_EXECUTABLE) && defined(VELTROMA_CMAKE) && defined(VELTROMA_INSTALL_BINDIR)

namespace {

class InstallTest : public sdl_test::SdlTest {};

TEST_F(InstallTest, InstalledGameHasItsAssetsMenuEntryAndIcons) {
    const fs::path prefix = dir / "prefix";
    auto out = packaging_test::runAll({VELTROMA_CMAKE, "--install", VELTROMA_BINARY_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(out.status, 0) << "cmake --install failed:\n" << out.output;
    packaging_test::expectInstalledFiles(prefix);

    // The whole tree moved elsewhere: the game looks for its data folder from its own folder.
    const fs::path moved = dir / "moved";
    fs::rename(prefix, moved);
    packaging_test::expectInstalledDemoDraws(moved / VELTROMA_INSTALL_BINDIR / "veltroma", dir / "shots");
    packaging_test::expectValidMetadata(moved, moved);   // last: skipped without the validators
}

}  // namespace

#endif
