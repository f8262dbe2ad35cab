// Every file name the game's sources use is one the asset build makes: literal names, and every
// expansion of a numbered pattern such as "PL_finger_%d.png" over the range the game uses it for.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "assets/AssetFiles.h"

namespace fs = std::filesystem;
using namespace assets_test;

namespace {

const fs::path kSource = VELTROMA_SOURCE_DIR;

struct Range {
    int lo, hi;
};

// The numbers each pattern is filled with; a pattern the game uses must be listed here.
const std::map<std::string, std::vector<Range>> kPatterns = {
    {"PL_finger_%d.png", {{1, 4}}},
    {"LevelScreen_%d.png", {{1, 4}}},
    {"setting_%d.png", {{1, 4}}},
    {"model_%d.png", {{1, 2}}},
    {"main_title%d.png", {{1, 2}}},
    {"play%d.png", {{1, 3}}},
    {"PL1_Nail_%d.png", {{1, 5}}},
    {"PL1_tool_%d.png", {{1, 3}}},
    {"PL2_Texture_%d.png", {{1, 8}}},
    {"PL2_SidePanel_%d.png", {{1, 20}}},
    {"PL2_MainPanel_%d.png", {{1, 8}}},
    {"PlayArea_4_penal_item_%d.png", {{1, 8}}},
    {"sub_penal_item_%d_%d.png", {{1, 8}, {1, 10}}},
    {"main_item_%d_%d.png", {{1, 8}, {1, 10}}},
    // the desktop host's digit keys (rendered from host/desktop/art) and number words (assets/art/words.py)
    {"host_key_%d.png", {{0, 9}}},
    {"host_word_%d.png", {{0, 9}}},
};

// Names in the sources that are not assets: the screenshot the game writes for sharing, and a trace
// line's format.
const std::set<std::string> kNotAssets = {"Saved_Image.png", "P3_char_item_%d_%d.png"};

std::set<std::string> manifestNames() {
    std::set<std::string> out;
    for (const auto& e : readManifest(kSource / "assets" / "manifest.txt").entries) out.insert(e.name);
    return out;
}

// Pictures that other parts of the build render into the asset folder from their own SVG sources.
bool builtElsewhere(const std::string& name) {
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
    // The desktop host's glyph sheet is drawn by its own script.
    if (name == "host_font.png") return fs::exists(kSource / "host" / "desktop" / "font" / "make_font.py");
    return fs::exists(kSource / "host" / "desktop" / "art" / (name.substr(0, name.size() - 4) + ".svg"));
}

// "a_%d_%02d.png" -> "a_%d_%d.png", so that width flags do not hide a pattern from the table.
std::string normalise(const std::string& p) { return std::regex_replace(p, std::regex("%0?[0-9]*[di]"), "%d"); }

std::vector<std::string> expand(const std::string& pattern, const std::vector<Range>& ranges) {
    std::vector<std::string> out = {pattern};
    for (const Range& r : ranges) {
        std::vector<std::string> next;
        for (const auto& s : out) {
            auto at = s.find("%d");
            for (int v = r.lo; v <= r.hi; ++v) next.push_back(s.substr(0, at) + std::to_string(v) + s.substr(at + 2));
        }
        out = next;
    }
    return out;
}

std::vector<SourceName> scanGameSources() {
    std::vector<SourceName> out;
    for (const char* dir : {"core", "screens", "playareas", "host"}) {
        const fs::path root = kSource / dir;
        if (!fs::exists(root)) continue;
        for (const auto& f : fs::recursive_directory_iterator(root)) {
            const auto ext = f.path().extension().string();
            if (!f.is_regular_file() || !(ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc" ||
                                          ext == ".java"))
                continue;
            auto text = readFile(f.path());
            if (!text) continue;
            // Tests kept beside the host code name made-up files; they are not game assets.
            const auto rel = fs::relative(f.path(), kSource).generic_string();
            if (rel.find("/test/") != std::string::npos || rel.find("/tests/") != std::string::npos) continue;
            auto found = scanSource(*text, fs::relative(f.path(), kSource).string());
            out.insert(out.end(), found.begin(), found.end());
        }
    }
    return out;
}

TEST(AssetNames, EveryNameTheGameUsesIsBuilt) {
    const auto names = manifestNames();
    ASSERT_FALSE(names.empty());
    for (const SourceName& s : scanGameSources()) {
        const std::string n = normalise(s.name);
        if (kNotAssets.count(n)) continue;
        if (n.find('%') == std::string::npos) {
            EXPECT_TRUE(names.count(n) || builtElsewhere(n)) << s.where << ": \"" << n << "\" is not in the manifest";
            continue;
        }
        auto p = kPatterns.find(n);
        if (p == kPatterns.end()) {
            ADD_FAILURE() << s.where << ": \"" << s.name << "\" is a pattern without a range in " << __FILE__;
            continue;
        }
        for (const auto& x : expand(n, p->second))
            EXPECT_TRUE(names.count(x) || builtElsewhere(x)) << s.where << ": \"" << x << "\" (from \"" << s.name << "\") is not in the manifest";
    }
}

TEST(AssetNames, EveryPatternRangeIsFullyBuilt) {
    // the table itself must match the manifest, whether or not the code uses a pattern yet
    const auto names = manifestNames();
    for (const auto& [pattern, ranges] : kPatterns)
        for (const auto& x : expand(pattern, ranges))
            EXPECT_TRUE(names.count(x) || builtElsewhere(x)) << x << " (" << pattern << ")";
}

TEST(AssetNames, ScannerFindsLiteralsAndJoinedNamesButNotComments) {
    const std::string src = R"src(
        // "commented_out.png" is not used
        /* nor "block.png" */
        auto a = Sprite::create("Next_1.png");
        playEffect("tap button.mp3", false);
        std::string f = "setting_" + std::to_string(i) + ".png";
        const char* g = "PL_finger_%d.png";
        char q = '"'; auto h = "x\"y.png";
        std::string p = dir + "/assets/out/Home.png";
        auto r = R"x(raw.plist)x";
        log("Touch=%d", j);
    )src";
    std::vector<std::string> got;
    for (const auto& s : scanSource(src, "t.cpp")) got.push_back(s.name);
    const std::vector<std::string> want = {"Next_1.png", "tap button.mp3", "setting_%d.png", "PL_finger_%d.png",
                                           "x\"y.png", "Home.png", "raw.plist"};
    EXPECT_EQ(got, want);
    EXPECT_EQ(normalise("item_%02d_%i.png"), "item_%d_%d.png");
    EXPECT_EQ(expand("a_%d_%d.png", {{1, 2}, {3, 4}}),
              (std::vector<std::string>{"a_1_3.png", "a_1_4.png", "a_2_3.png", "a_2_4.png"}));
}

}  // namespace
