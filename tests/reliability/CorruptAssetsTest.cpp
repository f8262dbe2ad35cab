// Damaged assets: a copy of the built assets in which files are missing, empty, cut short or
// replaced by garbage. The game plays on without a crash, each damaged file is warned about once,
// and every node showing a damaged image is 0 x 0. The copies of the first tests have no texture
// pages, so the game reads every image from its own file; the last ones damage the pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/Stage.h"
#include "reliability/Reliability.h"

namespace reliability_test {
namespace {

namespace fs = std::filesystem;

enum class Damage { Missing, Empty, CutInHeader, CutShort, Garbage, GarbageAfterSignature };

const char* name(Damage d) {
    switch (d) {
        case Damage::Missing: return "missing";
        case Damage::Empty: return "empty";
        case Damage::CutInHeader: return "cut after 20 bytes";
        case Damage::CutShort: return "cut to half";
        case Damage::Garbage: return "garbage";
        case Damage::GarbageAfterSignature: return "garbage after a PNG signature";
    }
    return "?";
}

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A temporary copy of the built assets with damaged files; removed at the end.
class DamagedAssets {
public:
    // Damages every file not in `spared`, going round the kinds of damage in file-name order.
    // With `onlyHeaderBreaking`, a PNG is never cut after its header (the engine reads image sizes
    // from the header alone, so such a file still has a size without a draw).
    DamagedAssets(const std::set<std::string>& spared, bool onlyHeaderBreaking) : DamagedAssets() {
        fs::remove_all(dir_ / "pages");
        damage(dir_, spared, onlyHeaderBreaking);
    }
    // An intact copy, pages and all (damage() then breaks what a test picks).
    DamagedAssets() {
        dir_ = fs::temp_directory_path() / ("veltroma-damaged-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter()++));
        fs::remove_all(dir_);
        fs::copy(VELTROMA_TEST_ASSETS, dir_, fs::copy_options::recursive);
    }
    // Damages every file of `folder` not in `spared` (names relative to the folder).
    void damage(const fs::path& folder, const std::set<std::string>& spared, bool onlyHeaderBreaking) {
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file()) files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        std::mt19937 rng(17);
        int k = 0;
        for (const std::string& f : files) {
            if (spared.count(f)) continue;
            Damage d = static_cast<Damage>(k++ % 6);
            if (d == Damage::CutShort && onlyHeaderBreaking && f.ends_with(".png")) d = Damage::CutInHeader;
            apply(folder / f, d, rng);
            damaged_[f] = d;
        }
    }
    void damageFile(const fs::path& file, Damage d) {
        std::mt19937 rng(17);
        apply(dir_ / file, d, rng);
    }
    ~DamagedAssets() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir() const { return dir_.string(); }
    const std::map<std::string, Damage>& damaged() const { return damaged_; }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    static void apply(const fs::path& p, Damage d, std::mt19937& rng) {
        std::string bytes = readBytes(p);
        std::string garbage(std::max<std::size_t>(bytes.size(), 64), '\0');
        for (char& c : garbage) c = static_cast<char>(rng());
        switch (d) {
            case Damage::Missing: fs::remove(p); return;
            case Damage::Empty: writeBytes(p, ""); return;
            case Damage::CutInHeader: writeBytes(p, bytes.substr(0, 20)); return;
            case Damage::CutShort: writeBytes(p, bytes.substr(0, bytes.size() / 2)); return;
            case Damage::Garbage: writeBytes(p, garbage); return;
            case Damage::GarbageAfterSignature:
                writeBytes(p, std::string("\x89PNG\r\n\x1a\n", 8) + garbage);
                return;
        }
    }
    fs::path dir_;
    std::map<std::string, Damage> damaged_;
};

// Warnings by the file they name (the first quoted name in the line).
class WarningsByFile {
public:
    WarningsByFile() {
        engine::logger().setSink([this](engine::LogLevel level, const std::string& line) {
            if (level != engine::LogLevel::Warning) return;
            std::size_t a = line.find('"');
            std::size_t b = a == std::string::npos ? a : line.find('"', a + 1);
            if (b != std::string::npos) ++counts[line.substr(a + 1, b - a - 1)];
        });
    }
    ~WarningsByFile() {
        if (engine::Context::exists()) engine::logger().setSink(nullptr);
    }
    std::map<std::string, int> counts;
};

// Every sprite of the running tree that shows a damaged image is 0 x 0; "" or the first that is not.
// The images shown are added to `seen`.
std::string damagedNodesAreEmpty(const std::map<std::string, Damage>& damaged, bool headerBreakingOnly,
                                 std::set<std::string>& seen) {
    std::string bad;
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        if (!n || !bad.empty()) return;
        if (auto* sprite = dynamic_cast<engine::Sprite*>(n)) {
            seen.insert(sprite->getFile());
            auto it = damaged.find(sprite->getFile());
            const bool mustBeEmpty = it != damaged.end() && (!headerBreakingOnly || it->second != Damage::CutShort);
            engine::Size size = sprite->getContentSize();
            if (mustBeEmpty && (size.width != 0 || size.height != 0))
                bad = "'" + sprite->getName() + "' shows " + sprite->getFile() + " (" + name(it->second) + ") at " +
                      std::to_string(size.width) + " x " + std::to_string(size.height);
        }
        if (auto* fade = dynamic_cast<engine::TransitionFade*>(n)) {
            walk(fade->outgoing());
            walk(fade->incoming());
        }
        for (engine::Node* c : n->getChildren()) walk(c);
    };
    walk(engine::stage().scenes().getRunningScene());
    return bad;
}

// What every damaged-assets run checks once it is over: each damaged file the game asked for was
// warned about exactly once, and nothing else was warned about.
void expectOneWarningPerDamagedFile(const WarningsByFile& w, const std::map<std::string, Damage>& damaged,
                                    const std::set<std::string>& asked) {
    for (const auto& [file, n] : w.counts) {
        auto it = damaged.find(file);
        if (it == damaged.end()) {
            ADD_FAILURE() << n << " warnings about " << file << ", which is not damaged";
            continue;
        }
        EXPECT_EQ(n, 1) << file << " (" << name(it->second) << ") warned about " << n << " times";
    }
    for (const std::string& file : asked) {
        auto it = damaged.find(file);
        if (it == damaged.end()) continue;
        const bool headerIntact = it->second == Damage::CutShort && file.ends_with(".png");
        if (!headerIntact) {
            EXPECT_EQ(w.counts.count(file), 1u) << file << " (" << name(it->second) << ") was used without a warning";
        }
    }
}

// Images the player needs to get through the game: what it taps and drags, and what those
// controls are tested against.
const std::set<std::string>& gates() {
    static const std::set<std::string> files = [] {
        std::set<std::string> s = {"play1.png", "Next_1.png", "PL1_glow.png", "PL3_button.png", "PL2_side_bar.png"};
        for (int i = 1; i <= 4; ++i) s.insert("LevelScreen_" + std::to_string(i) + ".png");
        for (int i = 1; i <= 3; ++i) s.insert("PL1_tool_" + std::to_string(i) + ".png");
        for (int i = 1; i <= 5; ++i) s.insert("PL1_Nail_" + std::to_string(i) + ".png");
        for (int i = 1; i <= 20; ++i) s.insert("PL2_SidePanel_" + std::to_string(i) + ".png");
        for (int i = 1; i <= 8; ++i)
            for (int j = 1; j <= 10; ++j) s.insert("sub_penal_item_" + std::to_string(i) + "_" + std::to_string(j) + ".png");
        return s;
    }();
    return files;
}

TEST(DamagedAssets, TheGamePlaysThroughWithEveryOtherFileDamaged) {
    DamagedAssets assets(gates(), true);
    ASSERT_GT(assets.damaged().size(), 150u);
    GameSession s(sessionOptions(4, assets.dir()));
    WarningsByFile warnings;
    relaxStore();
    s.launch();
    Invariants invariants;
    Player player(8);
    std::vector<std::string> scenes;
    std::set<std::string> shown;
    std::string bad = playThrough(s, player, [&] {
        std::string b = invariants.check(s);
        return b.empty() ? damagedNodesAreEmpty(assets.damaged(), true, shown) : b;
    }, 20000, &scenes);
    EXPECT_EQ(bad, "");
    for (const char* scene : {"Main_Screen", "Level_Screen", "PlayArea_1", "PlayArea_2", "PlayArea_3", "PlayArea_4"})
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), scene), scenes.end()) << scene << " never reached";
    // Both particle definitions are read on the way (the sparkles of every scene, the spray).
    shown.insert("New_Event_Complete.plist");
    shown.insert("spray.plist");
    expectOneWarningPerDamagedFile(warnings, assets.damaged(), shown);
    EXPECT_GT(shown.size(), 100u);
}

// Everything damaged, the controls too (so the storm stays near the title screen) and images cut
// after their header as well: a storm of events neither crashes nor warns twice about a file.
TEST(DamagedAssets, AStormWithEveryFileDamagedNeitherCrashesNorWarnsTwice) {
    DamagedAssets assets({}, false);
    StormOptions o;
    o.seed = 5;
    o.events = longTests() ? 50000 : 5000;
    o.assetsDir = assets.dir();
    // Runs in the storm's process: the warnings are counted there, after every event.
    auto warnings = std::make_shared<std::unique_ptr<WarningsByFile>>();
    auto shown = std::make_shared<std::set<std::string>>();
    const auto* damaged = &assets.damaged();
    o.extraCheck = [=](GameSession&) -> std::string {
        if (!*warnings) *warnings = std::make_unique<WarningsByFile>();
        for (const auto& [file, n] : (*warnings)->counts) {
            if (!damaged->count(file)) return "warnings: " + file + " is not damaged but was warned about";
            if (n > 1) return "warnings: " + file + " warned about " + std::to_string(n) + " times";
        }
        std::string bad = damagedNodesAreEmpty(*damaged, true, *shown);
        return bad.empty() ? bad : "empty: " + bad;
    };
    StormResult r = runStorm(o);
    EXPECT_FALSE(r.failed) << r.failure << "\n" << r.reproducerScript;
    EXPECT_EQ(r.eventsRun, o.events);
}

// The texture pages themselves damaged. A page list that cannot be read is one warning, and the
// images are read from their own files instead; a damaged page empties the images on it, each
// with one warning, and the game plays through.
TEST(DamagedAssets, ABrokenPageListOrPageIsWarnedAboutOnceAndTheGamePlaysOn) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Damage>> damage;
        std::set<std::string> shownSurely;   // images of damaged pages every playthrough shows
    } cases[] = {
        {"garbage list", {{"pages/pages.txt", Damage::Garbage}}, {}},
        {"list cut short", {{"pages/pages.txt", Damage::CutShort}}, {}},
        {"pages missing or broken",
         {{"pages/splash.png", Damage::Missing}, {"pages/particles.png", Damage::CutInHeader}},
         {"Default1.png", "particle_star.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DamagedAssets assets;
        // The names the warnings may give, each once: the list, or the images of a damaged page
        // (read from the list before it is damaged), which come out 0 x 0.
        std::set<std::string> warned, onDamagedPages;
        std::set<std::string> damagedPages;
        for (const auto& [file, d] : c.damage)
            if (file.rfind("pages/", 0) == 0 && file != "pages/pages.txt") damagedPages.insert(file.substr(6));
        {
            std::ifstream list(fs::path(assets.dir()) / "pages" / "pages.txt");
            std::string page;
            for (std::string line; std::getline(list, line);) {
                std::istringstream f(line);
                std::string kind, name;
                f >> kind >> name;
                if (kind == "page") page = name;
                else if (kind == "image" && damagedPages.count(page)) onDamagedPages.insert(name);
            }
        }
        warned = onDamagedPages;
        for (const std::string& name : c.shownSurely) EXPECT_TRUE(onDamagedPages.count(name)) << name;
        for (const auto& [file, d] : c.damage) {
            assets.damageFile(file, d);
            if (file == "pages/pages.txt") warned.insert((fs::path(assets.dir()) / file).string());
        }
        GameSession s(sessionOptions(4, assets.dir()));
        // The session reads the page list as it starts: a list it cannot trust is warned about there.
        std::map<std::string, int> atStart;
        if (engine::logger().warningCount() > 0) {
            const std::string& w = engine::logger().lastWarning();
            const std::size_t a = w.find('"'), b = a == std::string::npos ? a : w.find('"', a + 1);
            if (b != std::string::npos) atStart[w.substr(a + 1, b - a - 1)] = int(engine::logger().warningCount());
        }
        WarningsByFile warnings;
        for (const auto& [name, n] : atStart) warnings.counts[name] += n;
        relaxStore();
        s.launch();
        Invariants invariants;
        Player player(8);
        std::vector<std::string> scenes;
        std::set<std::string> shown;
        std::map<std::string, Damage> mustBeEmpty;
        for (const std::string& e : onDamagedPages) mustBeEmpty[e] = Damage::Missing;
        std::string bad = playThrough(s, player, [&] {
            std::string b = invariants.check(s);
            return b.empty() ? damagedNodesAreEmpty(mustBeEmpty, false, shown) : b;
        }, 20000, &scenes);
        EXPECT_EQ(bad, "");
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), "PlayArea_4"), scenes.end()) << "the game did not get through";
        for (const auto& [name, n] : warnings.counts) {
            EXPECT_TRUE(warned.count(name)) << n << " warnings about " << name;
            EXPECT_EQ(n, 1) << name;
        }
        // Those shown were warned about (others, as a spray not used, may not be).
        for (const std::string& name : warned) {
            if (onDamagedPages.count(name) && !c.shownSurely.count(name) && !shown.count(name)) continue;
            EXPECT_EQ(warnings.counts.count(name), 1u) << name << " was not warned about";
        }
    }
}

}  // namespace
}  // namespace reliability_test
