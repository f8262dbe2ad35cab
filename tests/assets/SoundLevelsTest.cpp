// The loudness of every built sound, measured with sox on the decoded MP3: the level of each file
// lies in the range stated for its kind, and at the volumes the game plays them at (the music at a
// tenth, the effects at full volume) the music sits a few dB under the continuous effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include "assets/AssetFiles.h"
#include "core/Globals.h"
#include "support/GameHarness.h"
#include "support/TextFile.h"

namespace fs = std::filesystem;
using namespace assets_test;

namespace {

using text_file::quoted;

const fs::path kOut = VELTROMA_TEST_ASSETS;
const fs::path kManifest = fs::path(VELTROMA_SOURCE_DIR) / "assets" / "manifest.txt";

struct Level {
    double peak = 0;   // dBFS
    double rms = 0;    // dBFS, over the whole file
};

// Decodes each MP3 once (lame) and reads its levels from sox's stats effect.
class SoundLevels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string tmpl = (fs::temp_directory_path() / "veltroma-levels-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        const fs::path dir = tmpl;
        for (const auto& e : readManifest(kManifest).entries) {
            if (e.kind != "sound") continue;
            const fs::path wav = dir / "decoded.wav", log = dir / "stats.txt";
            const std::string decode = "lame --quiet --decode " + quoted((kOut / e.name).string()) + " " +
                                       quoted(wav.string());
            const std::string stats = "sox -V1 " + quoted(wav.string()) + " -n stats 2>" + quoted(log.string());
            if (std::system(decode.c_str()) != 0 || std::system(stats.c_str()) != 0) continue;
            std::istringstream in(readFile(log).value_or(""));
            std::map<std::string, double> found;
            for (std::string line; std::getline(in, line);)
                for (const char* key : {"Pk lev dB", "RMS lev dB"})
                    if (line.rfind(key, 0) == 0) found[key] = std::strtod(line.c_str() + std::string(key).size(), nullptr);
            if (found.size() == 2) levels()[e.name] = {found["Pk lev dB"], found["RMS lev dB"]};
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::map<std::string, Level>& levels() {
        static std::map<std::string, Level> m;
        return m;
    }
    static const Level* level(const std::string& name) {
        auto it = levels().find(name);
        return it == levels().end() ? nullptr : &it->second;
    }
};

// What each kind of sound is mastered to (the asset build's house levels), with room for the MP3.
struct Range {
    double rmsLo, rmsHi, peakLo, peakHi;
};
const Range kMusic{-11.0, -9.0, -4.0, -0.5};        // loud: it plays at a tenth of full volume
const Range kContinuous{-25.5, -23.5, -20.0, -6.0};  // sounds that last while something goes on
const Range kShort{-30.0, -18.0, -4.5, -2.5};        // taps, snips, sparkles, jingles: peak-normalised

const std::map<std::string, Range> kWant = {
    {"bg_sound.mp3", kMusic},         {"spray.mp3", kContinuous},      {"soap rub.mp3", kContinuous},
    {"brush_fill.mp3", kContinuous},  {"dryer_hum.mp3", kContinuous},  {"tap button.mp3", kShort},
    {"tap_other.mp3", kShort},        {"tap_delete.mp3", kShort},      {"snip.mp3", kShort},
    {"particle_sparkle.mp3", kShort}, {"title.mp3", kShort},         {"cheer.mp3", kShort},
    {"not_yet.mp3", kShort},
};

TEST_F(SoundLevels, EachFileIsInTheRangeOfItsKind) {
    std::set<std::string> listed;
    for (const auto& e : readManifest(kManifest).entries)
        if (e.kind == "sound") listed.insert(e.name);
    for (const auto& name : listed) EXPECT_TRUE(kWant.count(name)) << name << " has no stated level";
    for (const auto& [name, want] : kWant) {
        SCOPED_TRACE(name);
        const Level* l = level(name);
        ASSERT_NE(l, nullptr) << "not built, or lame and sox could not measure it";
        EXPECT_GE(l->rms, want.rmsLo);
        EXPECT_LE(l->rms, want.rmsHi);
        EXPECT_GE(l->peak, want.peakLo);
        EXPECT_LE(l->peak, want.peakHi);
    }
}

// The game's own volumes, as a launch with both switches on sets them.
TEST_F(SoundLevels, AtTheGamesVolumesTheMusicSitsAFewDecibelsUnderTheEffects) {
    GameHarness h;
    h.launch();
    ASSERT_TRUE(globals().isMusicOn && globals().isSoundOn);
    const double music = 20 * std::log10(h.audio().getBackgroundMusicVolume());
    const double effects = 20 * std::log10(h.audio().getEffectsVolume());
    ASSERT_LT(music, effects);

    const Level* bg = level("bg_sound.mp3");
    ASSERT_NE(bg, nullptr);
    const double heardMusic = bg->rms + music;
    for (const char* name : {"spray.mp3", "soap rub.mp3", "brush_fill.mp3", "dryer_hum.mp3"}) {
        SCOPED_TRACE(name);
        const Level* l = level(name);
        ASSERT_NE(l, nullptr);
        const double under = l->rms + effects - heardMusic;
        EXPECT_GE(under, 3.0) << "the music at " << heardMusic << " dBFS covers the effect";
        EXPECT_LE(under, 8.0) << "the music at " << heardMusic << " dBFS is lost under the effect";
    }
}

}  // namespace
