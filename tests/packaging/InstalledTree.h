// InstalledTree.h - what an installed game consists of, checked the same way for `cmake --install`
// into a prefix and for the .deb unpacked into a scratch root: the executable and the built assets
// in the folders this build was configured with, the menu entry, the icons, the AppStream metainfo
// (both checked by their validators), the manual page, copyright and changelog; and the installed
// game's demo, run away from the build tree, drawing real pictures.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "engine/core/ImageCache.h"

#if defined(VELTROMA_INSTALL_BINDIR)

namespace packaging_test {

using namespace child_process;

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A program's exit status and everything it printed (stdout and stderr).
struct Ran {
    std::optional<int> status;
    std::string output;
};

inline Ran runAll(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                  double seconds = 120) {
    Ran r;
    Child c;
    if (!c.start(args, env)) return r;
    while (auto line = c.waitLine([](const std::string&) { return true; }, seconds)) r.output += *line + "\n";
    r.status = c.stop(0, seconds);
    return r;
}

// Distinct colours in a PNG (a few sampled rows): an empty frame has one.
inline int colours(const std::filesystem::path& png) {
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return -1;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    std::vector<uint32_t> seen;
    for (int y = 0; y < rgba->h; y += rgba->h / 8 + 1)
        for (int x = 0; x < rgba->w; x += 7) {
            uint32_t v = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch)[x];
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
        }
    SDL_FreeSurface(rgba);
    return static_cast<int>(seen.size());
}

// The menu entry and the metainfo speak every language of the catalogues (po/*.po): the menu
// entry's GenericName, Comment and Keywords, the metainfo's summary, its description's paragraphs
// and its screenshots' captions, each in its own words; the game's name and the release notes stay
// as they are.
inline void expectTranslatedMetadata(const std::string& entry, const std::string& metainfo) {
    namespace fs = std::filesystem;
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    auto value = [&entry](const std::string& key) {
        const std::size_t at = entry.find("\n" + key + "=");
        if (at == std::string::npos) return std::string();
        const std::size_t from = at + key.size() + 2;
        return entry.substr(from, entry.find('\n', from) - from);
    };
    std::vector<std::string> codes;
    for (auto& e : fs::directory_iterator(fs::path(VELTROMA_SOURCE_DIR) / "po"))
        if (e.path().extension() == ".po") codes.push_back(e.path().stem().string());
    ASSERT_GE(codes.size(), 3u);
    const std::size_t paragraphs = count(metainfo.substr(0, metainfo.find("<releases>")), "<p>");
    const std::size_t captions = count(metainfo, "<caption>");
    ASSERT_EQ(paragraphs, 2u);
    ASSERT_EQ(captions, 4u);
    for (const std::string& code : codes) {
        for (const char* key : {"GenericName", "Comment", "Keywords"}) {
            const std::string translated = value(std::string(key) + "[" + code + "]");
            EXPECT_FALSE(translated.empty()) << "the menu entry has no " << key << " in " << code;
            EXPECT_NE(translated, value(key)) << key << " in " << code << " is the English";
        }
        const std::string lang = " xml:lang=\"" + code + "\">";
        EXPECT_EQ(count(metainfo, "<summary" + lang), 1u) << code;
        EXPECT_EQ(count(metainfo, "<p" + lang), paragraphs) << code;
        EXPECT_EQ(count(metainfo, "<caption" + lang), captions) << code;
    }
    EXPECT_EQ(value("Name[de]"), "");
    EXPECT_EQ(metainfo.find("<name xml:lang"), std::string::npos);
    EXPECT_EQ(metainfo.find("<keyword xml:lang"), std::string::npos);
    EXPECT_NE(entry.find("\nComment[de]=Wähle eine Hand, dann schneide, lackiere, trockne und verziere ihren Nagel\n"),
              std::string::npos);
    EXPECT_NE(metainfo.find("<summary xml:lang=\"de\">Nagelstudio für Kinder: einen Nagel schneiden"), std::string::npos);
}

// `prefix` is the install prefix as it is on disk (<scratch>/usr for an unpacked .deb).
inline void expectInstalledFiles(const std::filesystem::path& prefix) {
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::exists(prefix / VELTROMA_INSTALL_BINDIR / "veltroma"));
    const fs::path assets = prefix / VELTROMA_INSTALL_DATADIR;
    ASSERT_TRUE(fs::is_directory(assets)) << assets;
    std::size_t built = 0, installed = 0;
    for (auto& e : fs::recursive_directory_iterator(VELTROMA_TEST_ASSETS)) built += e.is_regular_file();
    for (auto& e : fs::recursive_directory_iterator(assets)) installed += e.is_regular_file();
    EXPECT_EQ(installed, built) << "every built asset is installed";
    EXPECT_GT(installed, 0u);
    // The words for grown-ups in every language, with their list.
    EXPECT_TRUE(fs::is_regular_file(assets / "lang" / "languages.txt"));
    for (const char* code : {"de", "es", "fr"})
        EXPECT_TRUE(fs::is_regular_file(assets / "lang" / code / "host_word_7.png")) << code;
    // The parents' page the game's links open, in every language, with its picture.
    EXPECT_TRUE(fs::is_regular_file(assets / "parents.html"));
    for (const char* code : {"de", "es", "fr"})
        EXPECT_TRUE(fs::is_regular_file(assets / (std::string("parents.") + code + ".html"))) << code;
    EXPECT_TRUE(fs::is_regular_file(assets / "parents-icon.svg"));

    const fs::path share = prefix / VELTROMA_INSTALL_DATAROOTDIR;
    const std::string entry = slurp(share / "applications" / "veltroma.desktop");
    for (const char* line : {"[Desktop Entry]", "\nType=Application\n", "\nName=Veltroma\n", "\nExec=veltroma\n",
                             "\nIcon=veltroma\n", "\nCategories=Game;"})
        EXPECT_NE(entry.find(line), std::string::npos) << "the menu entry lacks " << line;
    const fs::path icons = share / "icons" / "hicolor";
    EXPECT_TRUE(fs::exists(icons / "scalable" / "apps" / "veltroma.svg"));
    for (int size : {48, 64, 128, 256}) {
        const std::string px = std::to_string(size);
        const fs::path png = icons / (px + "x" + px) / "apps" / "veltroma.png";
        int w = 0, h = 0;
        EXPECT_TRUE(engine::ImageCache::readPngSize(png.string(), w, h)) << png;
        EXPECT_EQ(w, size) << png;
        EXPECT_EQ(h, size) << png;
    }
    const fs::path metainfo = share / "metainfo" / (std::string(VELTROMA_APPSTREAM_ID) + ".metainfo.xml");
    EXPECT_TRUE(fs::exists(metainfo));
    expectTranslatedMetadata(entry, slurp(metainfo));
    const fs::path man = prefix / VELTROMA_INSTALL_MANDIR / "man6";
    EXPECT_TRUE(fs::exists(man / "veltroma.6.gz") || fs::exists(man / "veltroma.6")) << man;
    const fs::path doc = prefix / VELTROMA_INSTALL_DOCDIR;
    EXPECT_NE(slurp(doc / "copyright").find("License: CC-BY-4.0"), std::string::npos) << doc / "copyright";
    EXPECT_TRUE(fs::exists(doc / "changelog.gz") || fs::exists(doc / "changelog")) << doc;
}

// `root` holds the install under its own path names (<root>/<prefix>/share/...), as a package does.
inline void expectValidMetadata(const std::filesystem::path& root, const std::filesystem::path& prefix) {
    if (!onPath("appstreamcli") || !onPath("desktop-file-validate")) {
        GTEST_SKIP() << "appstreamcli or desktop-file-validate is missing (tools/install-deps test installs them)";
    }
    // Warnings fail too: the metainfo's launchable, the menu entry and the icon are found in the tree.
    Ran tree = runAll({"appstreamcli", "validate-tree", "--no-net", root.string()});
    EXPECT_EQ(tree.status, 0) << tree.output;
    const auto desktop = prefix / VELTROMA_INSTALL_DATAROOTDIR / "applications" / "veltroma.desktop";
    Ran entry = runAll({"desktop-file-validate", desktop.string()});
    EXPECT_EQ(entry.status, 0) << entry.output;
    EXPECT_EQ(entry.output, "") << "desktop-file-validate has hints";
}

// Runs the installed executable's demo away from the build tree's environment (no display, no
// assets folder given): its pictures are real, so it found its own assets. The pictures' names.
inline std::set<std::string> expectInstalledDemoDraws(const std::filesystem::path& exe,
                                                      const std::filesystem::path& shots) {
    namespace fs = std::filesystem;
    std::set<std::string> names;
    Ran demo = runAll({exe.string(), "--headless", "--demo", "--out", shots.string()},
                      {"VELTROMA_ASSETS=", "DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(demo.status, 0) << "the installed game's demo failed:\n" << demo.output;
    EXPECT_EQ(demo.output.find("warning"), std::string::npos) << demo.output;
    fs::path first;
    if (fs::is_directory(shots)) {
        for (auto& e : fs::directory_iterator(shots)) {
            if (e.path().extension() != ".png") continue;
            names.insert(e.path().filename().string());
            if (first.empty() || e.path() < first) first = e.path();
        }
    }
    if (first.empty()) {
        ADD_FAILURE() << "the installed game's demo wrote no picture:\n" << demo.output;
        return names;
    }
    EXPECT_GT(colours(first), 20) << first << " looks empty: the assets were not found";
    return names;
}

}  // namespace packaging_test

#endif
