// The .deb that CPack makes from this build: its control fields (the libraries dpkg-shlibdeps found,
// a long description), unpacked into a scratch root with dpkg -x it holds the installed game, whose
// demo runs from there; lintian finds no error in it; and the version is the same everywhere.
#include <regex>

#include "InstalledTree.h"
#include "engine/backend/sdl/SdlFixture.h"

namespace fs = std::filesystem;

#if defined(VELTROMA_CPACK) && defined(VELTROMA_INSTALL_BINDIR)

namespace {

class PackageTest : public sdl_test::SdlTest {
protected:
    // Makes the .deb in the test's folder (not in the build tree).
    fs::path makePackage() {
        if (!child_process::onPath("dpkg-deb") || !child_process::onPath("dpkg-shlibdeps")) return {};
        auto made = packaging_test::runAll({VELTROMA_CPACK, "-G", "DEB", "-B", (dir / "deb").string(), "--config",
                                     (fs::path(VELTROMA_BINARY_DIR) / "CPackConfig.cmake").string()},
                                    {}, 240);
        EXPECT_EQ(made.status, 0) << made.output;
        for (auto& e : fs::directory_iterator(dir / "deb"))
            if (e.path().extension() == ".deb") return e.path();
        ADD_FAILURE() << "cpack made no .deb:\n" << made.output;
        return {};
    }
    std::string field(const fs::path& deb, const std::string& name) {
        auto f = packaging_test::runAll({"dpkg-deb", "-f", deb.string(), name});
        EXPECT_EQ(f.status, 0) << f.output;
        std::string v = f.output;
        while (!v.empty() && v.back() == '\n') v.pop_back();
        return v;
    }
};

TEST_F(PackageTest, TheDebInstallsAGameThatRunsAndLintianAccepts) {
    if (!child_process::onPath("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is missing";
    const fs::path deb = makePackage();
    ASSERT_FALSE(deb.empty());

    EXPECT_EQ(field(deb, "Package"), "veltroma");
    EXPECT_EQ(field(deb, "Version"), VELTROMA_VERSION);
    EXPECT_EQ(field(deb, "Section"), "games");
    const std::string depends = field(deb, "Depends");
    // SDL_mixer is loaded once the first frame is shown, so only its listing in Depends brings it.
    for (const char* lib : {"libsdl2-2.0-0", "libpng16-16", "libsdl2-mixer-2.0-0", "libc6"})
        EXPECT_NE(depends.find(lib), std::string::npos) << "Depends lacks " << lib << ": " << depends;
    EXPECT_EQ(depends.find("libsdl2-image"), std::string::npos) << "PNG files are read with libpng: " << depends;
    EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;
    const std::string description = field(deb, "Description");
    EXPECT_GT(std::count(description.begin(), description.end(), '\n'), 4) << "no long description:\n" << description;

    const fs::path root = dir / "root";
    auto unpacked = packaging_test::runAll({"dpkg", "-x", deb.string(), root.string()});
    ASSERT_EQ(unpacked.status, 0) << unpacked.output;
    const fs::path usr = root / "usr";
    packaging_test::expectInstalledFiles(usr);
    const std::set<std::string> pictures = packaging_test::expectInstalledDemoDraws(usr / VELTROMA_INSTALL_BINDIR / "veltroma",
                                                                             dir / "shots");

    // The store's screenshots are named as the demo names its pictures.
    const std::string metainfo =
        packaging_test::slurp(usr / VELTROMA_INSTALL_DATAROOTDIR / "metainfo" / (std::string(VELTROMA_APPSTREAM_ID) + ".metainfo.xml"));
    const std::regex image("<image>[^<]*/([^/<]+)</image>");
    int screenshots = 0;
    for (std::sregex_iterator it(metainfo.begin(), metainfo.end(), image), end; it != end; ++it, ++screenshots)
        EXPECT_TRUE(pictures.count((*it)[1])) << (*it)[1] << " is not a picture of the demo";
    EXPECT_GT(screenshots, 0);

    // One version: the project's, the executable's, the changelog's and the metainfo's latest release.
    auto version = packaging_test::runAll({(usr / VELTROMA_INSTALL_BINDIR / "veltroma").string(), "--version"});
    EXPECT_EQ(version.output.substr(0, version.output.find('\n')), std::string("veltroma ") + VELTROMA_VERSION);
    const std::string changelog = packaging_test::slurp(fs::path(VELTROMA_SOURCE_DIR) / "packaging" / "debian" / "changelog");
    EXPECT_EQ(changelog.rfind(std::string("veltroma (") + VELTROMA_VERSION + ")", 0), 0u) << changelog;
    std::smatch release;
    ASSERT_TRUE(std::regex_search(metainfo, release, std::regex("<release version=\"([^\"]+)\"")));
    EXPECT_EQ(release[1], VELTROMA_VERSION);

    if (child_process::onPath("lintian")) {
        // The games section wants /usr/games: a build configured for a prefix layout is let off that one.
        std::vector<std::string> args = {"lintian", "--fail-on", "error"};
        if (std::string(VELTROMA_INSTALL_BINDIR) != "games")
            args.insert(args.end(), {"--suppress-tags", "package-section-games-but-contains-no-game"});
        args.push_back(deb.string());
        // lintian leaves a cache folder in the temporary folder: give it one of the test's own.
        const fs::path tmp = dir / "lintian-tmp";
        fs::create_directories(tmp);
        auto checked = packaging_test::runAll(args, {"TMPDIR=" + tmp.string()}, 240);
        EXPECT_EQ(checked.status, 0) << checked.output;
        EXPECT_EQ(checked.output.find("\nE: "), std::string::npos) << checked.output;
    }
    packaging_test::expectValidMetadata(root, usr);   // last: skipped without the validators
}

}  // namespace

#endif
