// The desktop host: banner, interstitial answer, exit dialog, spinner and share sheet, the rating
// prompt, the grown-ups' gate, the overlay's hold on input, and the analytics file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CallLog.h"
#include "core/CommanBridge.h"
#include "core/Globals.h"
#include "core/HostActivity.h"
#include "core/Language.h"
#include "core/Plugins.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Audio.h"
#include "engine/core/Events.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Layer.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopLinks.h"
#include "host/desktop/HostOverlay.h"
#include "host/desktop/SharedPictures.h"
#include "host/desktop/StandIns.h"
#include "host/desktop/TextLine.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/DrawList.h"
#include "engine/core/Sprite.h"
#include "playareas/PlayArea_1.h"
#include "support/FullDisk.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

#if __has_include("engine/backend/sdl/SoftwareFrame.h")
#include "engine/backend/sdl/SoftwareFrame.h"
#define VELTROMA_TEST_WINDOW_RENDERER 1
#endif

namespace fs = std::filesystem;

namespace {

using namespace store_keys;

CommanBridge* bridge() { return CommanBridge::getInstance(); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "veltroma-host-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

engine::Node* findNamed(engine::Node* n, const std::string& name) {
    if (!n) return nullptr;
    if (n->getName() == name) return n;
    for (engine::Node* c : n->getChildren())
        if (engine::Node* f = findNamed(c, name)) return f;
    return nullptr;
}

// What reaches the game below the overlay.
struct GameInput {
    int touches = 0;
    int keys = 0;
};

engine::Scene* countingScene(GameInput& in) {
    engine::Scene* scene = engine::Scene::create();
    engine::Layer* layer = engine::Layer::create();
    scene->addChild(layer);
    auto& dispatcher = engine::stage().dispatcher();
    auto* touches = engine::EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [&in](const std::vector<engine::Touch*>& t, engine::Event*) {
        in.touches += static_cast<int>(t.size());
    };
    dispatcher.addEventListenerWithSceneGraphPriority(touches, layer);
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [&in](engine::KeyCode, engine::Event*) { ++in.keys; };
    dispatcher.addEventListenerWithSceneGraphPriority(keys, layer);
    return scene;
}

// A fixed moment: 2024-03-05 14:07:09 local time.
std::time_t fixedMoment() {
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 7;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

class DesktopHostTest : public ::testing::Test {
protected:
    // English words whatever the machine's locale; the tests of the languages choose their own.
    DesktopHostTest() { options.language = "en"; }

    void install(bool banner = false) {
        options.banner = banner;
        if (options.picturesDir.empty()) options.picturesDir = (fs::path(pictures.path()) / "Veltroma").string();
        if (options.analyticsDir.empty()) options.analyticsDir = h.dataDir();
        options.quit = [this] { ++quits; };
        options.clock = [this] { return now; };
        installDesktopHost(options);
    }
    void TearDown() override { desktop_host::uninstall(); }

    // Starts `scene` as the first scene (no splash), as a launch on an empty store leaves things.
    void start(engine::Scene* scene = nullptr) {
        if (!scene) {
            scene = engine::Scene::create();
            scene->addChild(engine::Layer::create());
        }
        h.session().launch([scene] { return scene; });
        h.frames(1);
    }

    HostOverlay* overlay() const { return dynamic_cast<HostOverlay*>(desktop_host::overlay()); }

    // Taps a button of the open dialog once its pop-in is over.
    void tapButton(const std::string& name) {
        h.wait(0.2);
        const engine::Vec2 p = overlay()->buttonCentre(name);
        ASSERT_GE(p.x, 0) << name << " is not shown";
        h.tap(p);
    }

    void pressKey(engine::KeyCode k) {
        engine::stage().input().queueKey(k, true);
        engine::stage().input().queueKey(k, false);
        h.frames(1);
    }

    // Taps the gate's digits.
    void answerGate() {
        const std::string answer = desktop_host::gateAnswer();
        ASSERT_EQ(answer.size(), 3u);
        for (char c : answer) tapButton(std::string("key") + c);
    }

    // A wrong digit for the gate's next expected one.
    std::string wrongKey() const {
        const GateQuestion& g = overlay()->gate();
        return "key" + std::to_string((g.digits()[g.entered()] + 1) % 10);
    }

    // A picture where the engine's capture would leave it.
    std::string writeCapture(const std::string& name = "Saved_Image.png") {
        const std::string path = (fs::path(h.dataDir()) / name).string();
        fs::copy_file(fs::path(VELTROMA_TEST_ASSETS) / "host_star.png", path, fs::copy_options::overwrite_existing);
        return path;
    }

    GameHarness h;
    TempDir pictures;
    DesktopHostOptions options;
    int quits = 0;
    std::time_t now = fixedMoment();
};

// ------------------------------------------------------------------ banner

TEST_F(DesktopHostTest, NoBannerUnlessAskedFor) {
    install(false);
    start();
    bridge()->loadPlugins();
    h.wait(1.2);
    EXPECT_FALSE(desktop_host::bannerShown());
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 1.0f);
    EXPECT_FLOAT_EQ(h.scene()->getScaleY(), 1.0f);
    pressKey(engine::KeyCode::B);   // B does nothing without --banner
    EXPECT_FALSE(desktop_host::bannerShown());
}

TEST_F(DesktopHostTest, BannerShowsOnceLoadedAndBToggles) {
    install(true);
    start();
    EXPECT_FALSE(desktop_host::bannerShown());   // not before the game asks for it
    bridge()->loadPlugins();
    EXPECT_TRUE(desktop_host::bannerShown());
    h.frames(1);   // resetviewscale is delivered at the start of the next frame
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 0.914f);
    h.wait(1.1);
    EXPECT_FLOAT_EQ(h.scene()->getScaleY(), 0.914f);

    pressKey(engine::KeyCode::B);
    EXPECT_FALSE(desktop_host::bannerShown());
    h.frames(1);
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 1.0f);
    h.wait(1.1);
    EXPECT_FLOAT_EQ(h.scene()->getScaleY(), 1.0f);

    pressKey(engine::KeyCode::B);
    h.frames(1);
    EXPECT_TRUE(desktop_host::bannerShown());
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 0.914f);
}

TEST_F(DesktopHostTest, BannerTurnedOffBeforeItLoadsNeverShows) {
    install(true);
    start();
    pressKey(engine::KeyCode::B);
    bridge()->loadPlugins();
    h.frames(2);
    EXPECT_FALSE(desktop_host::bannerShown());
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 1.0f);
}

TEST_F(DesktopHostTest, BannerBandBelongsToTheHost) {
    install(true);
    GameInput in;
    start(countingScene(in));
    bridge()->loadPlugins();
    h.wait(1.2);
    h.tap(384, 40);   // on the strip
    EXPECT_EQ(in.touches, 0);
    h.tap(384, 500);
    EXPECT_EQ(in.touches, 1);
}

// ------------------------------------------------------------------ interstitial and rating prompt

TEST_F(DesktopHostTest, InterstitialIsNeverShownSoThePromptComes) {
    install();
    start();
    bridge()->loadPlugins();
    bridge()->showFullAd();
    EXPECT_EQ(desktop_host::openDialog(), "rating");
    EXPECT_EQ(callLog().count("rating", "show"), 1u);
}

struct PromptAnswer {
    const char* name;
    const char* button;   // "" : tap outside the card; "back": the back key
    int state;
    const char* screen;
};

void PrintTo(const PromptAnswer& a, std::ostream* os) { *os << a.name; }

class PromptAnswerTest : public DesktopHostTest, public ::testing::WithParamInterface<PromptAnswer> {};

TEST_P(PromptAnswerTest, AnswerReachesTheBridge) {
    const PromptAnswer& a = GetParam();
    install();
    start();
    bridge()->loadPlugins();
    bridge()->showFullAd();
    ASSERT_EQ(desktop_host::openDialog(), "rating");
    const std::string button = a.button;
    if (button == "back") {
        pressKey(engine::KeyCode::Back);
    } else if (button.empty()) {
        h.wait(0.2);
        h.tap(384, 150);
    } else {
        tapButton(button);
    }
    EXPECT_EQ(h.store().getInt(kIsReviewCancle), a.state);
    std::vector<std::string> screens;
    for (const auto& c : callLog().calls())
        if (c.to == "analytics" && c.op == "logScreen") screens.push_back(c.args.at(0).get<std::string>());
    EXPECT_EQ(screens, (std::vector<std::string>{"Glimmerdell_Android_showReviewPopUp", a.screen}));
    EXPECT_EQ(desktop_host::openDialog(), "");
    EXPECT_TRUE(h.urls().opened.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PromptAnswerTest,
    ::testing::Values(PromptAnswer{"Later", "later", 2, "Glimmerdell_Android_onRemindLater"},
                      PromptAnswer{"NoThanks", "nothanks", 2, "Glimmerdell_Android_onDeclineToRate"},
                      PromptAnswer{"TapOutsideIsLater", "", 2, "Glimmerdell_Android_onRemindLater"},
                      PromptAnswer{"BackKeyIsLater", "back", 2, "Glimmerdell_Android_onRemindLater"}),
    [](const auto& info) { return std::string(info.param.name); });

// The rating prompt's star, as a child meets it: level selection asks for an interstitial, the
// desktop has none, so the prompt comes; the star leads to the grown-ups' gate. Only a passed gate
// counts as a rating; a gate that fails or is closed counts as "later".
struct StarThenGate {
    const char* name;
    const char* way;   // how the gate ends
    int state;
    const char* screen;
    bool opened;
};

void PrintTo(const StarThenGate& a, std::ostream* os) { *os << a.name; }

class StarThenGateTest : public DesktopHostTest, public ::testing::WithParamInterface<StarThenGate> {};

TEST_P(StarThenGateTest, TheStarCountsOnlyOnceAGrownUpHasPassedTheGate) {
    const StarThenGate& a = GetParam();
    install();
    h.launch();
    h.wait(5.5);   // the splash, then the title screen's entrance
    ASSERT_EQ(h.sceneName(), "Main_Screen");
    h.tap(591, 294);
    h.wait(2.5);
    ASSERT_EQ(h.sceneName(), "Level_Screen");
    ASSERT_EQ(desktop_host::openDialog(), "rating");
    tapButton("rate");
    ASSERT_EQ(desktop_host::openDialog(), "gate");
    EXPECT_EQ(h.store().getInt(kIsReviewCancle), 0) << "nothing counts before the gate's answer";

    const std::string way = a.way;
    if (way == "wrong") {
        for (int i = 0; i < GateQuestion::kTries; ++i) tapButton(wrongKey());
    } else if (way == "close") {
        tapButton("close");
    } else if (way == "outside") {
        h.wait(0.2);
        h.tap(20, 20);
    } else if (way == "back") {
        pressKey(engine::KeyCode::Back);
    } else {
        answerGate();
    }
    EXPECT_EQ(desktop_host::openDialog(), "");
    EXPECT_EQ(h.store().getInt(kIsReviewCancle), a.state);
    std::vector<std::string> screens;
    for (const auto& c : callLog().calls())
        if (c.to == "analytics" && c.op == "logScreen") screens.push_back(c.args.at(0).get<std::string>());
    EXPECT_EQ(screens, (std::vector<std::string>{"Glimmerdell_Android_showReviewPopUp", a.screen}));
    EXPECT_EQ(h.urls().opened, a.opened ? std::vector<std::string>{Host::links().rate} : std::vector<std::string>{});
    // The level selection below goes on as before.
    EXPECT_EQ(h.sceneName(), "Level_Screen");
}

INSTANTIATE_TEST_SUITE_P(
    Gates, StarThenGateTest,
    ::testing::Values(StarThenGate{"Passed", "answer", 1, "Glimmerdell_Android_onRate", true},
                      StarThenGate{"ThreeWrongTries", "wrong", 2, "Glimmerdell_Android_onRemindLater", false},
                      StarThenGate{"Closed", "close", 2, "Glimmerdell_Android_onRemindLater", false},
                      StarThenGate{"TapOutside", "outside", 2, "Glimmerdell_Android_onRemindLater", false},
                      StarThenGate{"BackKey", "back", 2, "Glimmerdell_Android_onRemindLater", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopHostTest, RateOpensTheStorePageOnceTheGateIsPassed) {
    install();
    start();
    bridge()->loadPlugins();
    bridge()->showFullAd();
    tapButton("rate");
    ASSERT_EQ(desktop_host::openDialog(), "gate");
    EXPECT_EQ(h.store().getInt(kIsReviewCancle), 0);
    answerGate();
    EXPECT_EQ(desktop_host::openDialog(), "");
    EXPECT_EQ(h.store().getInt(kIsReviewCancle), 1);
    // The parents' page installed with the game, at its part about reaching the makers.
    const std::string page = parentsPage(VELTROMA_TEST_ASSETS);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(h.urls().opened, std::vector<std::string>{fileUrl(page) + "#contact"});
}

// ------------------------------------------------------------------ the grown-ups' gate

TEST_F(DesktopHostTest, GateStandsInFrontOfEveryUrl) {
    install();
    start();
    engine::platform().openUrl("https://example.org/apps");
    h.frames(1);
    EXPECT_EQ(desktop_host::openDialog(), "gate");
    EXPECT_TRUE(h.urls().opened.empty());

    // A wrong key ends the try with a new question; the third wrong try closes the gate.
    tapButton(wrongKey());
    EXPECT_EQ(desktop_host::openDialog(), "gate");
    EXPECT_EQ(overlay()->gate().failures(), 1);
    EXPECT_EQ(overlay()->gate().entered(), 0);
    tapButton(wrongKey());
    tapButton(wrongKey());
    EXPECT_EQ(desktop_host::openDialog(), "");
    EXPECT_TRUE(h.urls().opened.empty());

    engine::platform().openUrl("https://example.org/apps");
    h.frames(1);
    answerGate();
    EXPECT_EQ(h.urls().opened, std::vector<std::string>{"https://example.org/apps"});
}

TEST_F(DesktopHostTest, GateCanBeLeftWithoutOpeningAnything) {
    install();
    start();
    for (const char* way : {"close", "outside", "back"}) {
        engine::platform().openUrl("https://example.org/apps");
        h.frames(1);
        ASSERT_EQ(desktop_host::openDialog(), "gate") << way;
        const std::string w = way;
        if (w == "close") {
            tapButton("close");
        } else if (w == "outside") {
            h.wait(0.2);
            h.tap(20, 20);
        } else {
            pressKey(engine::KeyCode::Back);
        }
        EXPECT_EQ(desktop_host::openDialog(), "") << way;
    }
    EXPECT_TRUE(h.urls().opened.empty());
}

// Random tapping on the keypad, as a small child would: the gate lets very few through.
TEST(Gate, RandomTappingAlmostNeverPasses) {
    engine::Random child;
    child.seed(7);
    engine::Random questions;
    questions.seed(11);
    constexpr int kGates = 20000;
    int passed = 0;
    for (int i = 0; i < kGates; ++i) {
        GateQuestion g;
        g.start(questions);
        for (;;) {
            const auto r = g.press(child.intInRange(0, 9), questions);
            if (r == GateQuestion::Result::Passed) {
                ++passed;
                break;
            }
            if (r == GateQuestion::Result::GaveUp) break;
        }
    }
    RecordProperty("passed_of_20000", passed);
    // Three tries at 1 in 1000 each: about 0.3 %.
    EXPECT_LT(passed, kGates / 100);
}

TEST(Gate, TheRightDigitsPass) {
    engine::Random r;
    GateQuestion g;
    g.start(r);
    const auto digits = g.digits();
    EXPECT_EQ(g.press(digits[0], r), GateQuestion::Result::Next);
    EXPECT_EQ(g.press(digits[1], r), GateQuestion::Result::Next);
    EXPECT_EQ(g.press(digits[2], r), GateQuestion::Result::Passed);
}

// ------------------------------------------------------------------ the overlay and input

TEST_F(DesktopHostTest, OpenDialogTakesEveryTouchAndKeyClosedOnesNothing) {
    install();
    GameInput in;
    start(countingScene(in));
    h.tap(384, 500);
    h.backKey();
    EXPECT_EQ(in.touches, 1);
    EXPECT_EQ(in.keys, 1);

    bridge()->showExitDialog();
    h.wait(0.2);
    h.tap(384, 700);            // on the card, on no button
    h.tap(160, 420);            // beside a button, on the card
    h.touches(engine::TouchPhase::Began, {{384, 700}, {100, 100}});   // two fingers
    h.touches(engine::TouchPhase::Ended, {{384, 700}, {100, 100}});
    EXPECT_EQ(desktop_host::openDialog(), "exit");
    EXPECT_EQ(in.touches, 1);
    h.backKey();                // closes the dialog, and the game does not see it
    EXPECT_EQ(in.keys, 1);
    EXPECT_EQ(desktop_host::openDialog(), "");
    EXPECT_EQ(quits, 0);

    h.tap(384, 500);
    h.backKey();
    EXPECT_EQ(in.touches, 2);
    EXPECT_EQ(in.keys, 2);
}

// A touch that begins on a button and ends elsewhere does not press it.
TEST_F(DesktopHostTest, ButtonFiresOnlyWhenTheTouchEndsOnIt) {
    install();
    start();
    bridge()->showExitDialog();
    h.wait(0.2);
    const engine::Vec2 yes = overlay()->buttonCentre("yes");
    h.down(yes.x, yes.y);
    h.up(384, 700);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(desktop_host::openDialog(), "exit");
}

// ------------------------------------------------------------------ exit dialog

TEST_F(DesktopHostTest, ExitYesFlushesTheStoreAndQuits) {
    install();
    start();
    h.store().setInt("unsaved", 5);   // a value only in memory so far
    bridge()->showExitDialog();
    bridge()->showExitDialog();       // a second request does not stack another dialog
    EXPECT_EQ(overlay()->waitingDialogs(), 0u);
    tapButton("yes");
    EXPECT_EQ(quits, 1);
    engine::store().open(h.dataDir());
    EXPECT_EQ(h.store().getInt("unsaved"), 5);
}

// Without a quit hook the main loop is asked to end (the test ends before the fallback would).
TEST_F(DesktopHostTest, ExitYesWithoutAHookAsksTheLoopToEnd) {
    install();
    installDesktopHost([this] {
        DesktopHostOptions o = options;
        o.quit = nullptr;
        return o;
    }());
    start();
    bridge()->showExitDialog();
    EXPECT_FALSE(desktop_host::quitRequested());
    tapButton("yes");
    EXPECT_TRUE(desktop_host::quitRequested());
    desktop_host::uninstall();   // takes the fallback timer with the overlay
    h.wait(1.0);
}

TEST_F(DesktopHostTest, ExitNoKeepsPlaying) {
    install();
    start();
    bridge()->showExitDialog();
    tapButton("no");
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(desktop_host::openDialog(), "");
}

// ------------------------------------------------------------------ spinner and share sheet

TEST_F(DesktopHostTest, ShareSavesACopyShowsItAndReportsDoneAfterTwoSeconds) {
    install();
    start();
    bridge()->showLoadingBar();
    EXPECT_TRUE(desktop_host::spinnerShown());
    const std::string capture = writeCapture();
    globals().isShareRunning = true;
    bridge()->openShareSheet(capture);

    const std::string expected = (fs::path(options.picturesDir) / pictureName(now)).string();
    EXPECT_EQ(desktop_host::lastSavedPicture(), expected);
    EXPECT_EQ(readFile(expected), readFile(capture));
    EXPECT_FALSE(desktop_host::spinnerShown());
    EXPECT_EQ(desktop_host::openDialog(), "saved");
    auto* thumb = dynamic_cast<engine::Sprite*>(findNamed(overlay(), "host_thumbnail"));
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->getFile(), expected);

    h.wait(1.9);
    EXPECT_TRUE(globals().isShareRunning);
    h.wait(0.2);
    EXPECT_FALSE(globals().isShareRunning);
    EXPECT_EQ(desktop_host::openDialog(), "");
}

TEST_F(DesktopHostTest, SharesNeverOverwriteAPicture) {
    install();
    start();
    fs::create_directories(options.picturesDir);
    const std::string taken = (fs::path(options.picturesDir) / pictureName(now)).string();
    { std::ofstream(taken) << "someone else's"; }
    const std::string capture = writeCapture();
    bridge()->openShareSheet(capture);
    h.wait(2.1);
    bridge()->openShareSheet(capture);   // the same second again
    h.wait(2.1);
    EXPECT_EQ(readFile(taken), "someone else's");
    EXPECT_EQ(readFile((fs::path(options.picturesDir) / pictureName(now, 1)).string()), readFile(capture));
    EXPECT_EQ(desktop_host::lastSavedPicture(), (fs::path(options.picturesDir) / pictureName(now, 2)).string());
    EXPECT_EQ(readFile(desktop_host::lastSavedPicture()), readFile(capture));
}

TEST_F(DesktopHostTest, FailedCopySaysSoAndStillReportsDone) {
    // The pictures folder cannot be made: a file stands where it should be.
    options.picturesDir = (fs::path(pictures.path()) / "blocked" / "Veltroma").string();
    { std::ofstream((fs::path(pictures.path()) / "blocked").string()) << "x"; }
    install();
    start();
    bridge()->showLoadingBar();
    globals().isShareRunning = true;
    bridge()->openShareSheet(writeCapture());
    EXPECT_EQ(desktop_host::openDialog(), "failed");
    EXPECT_FALSE(desktop_host::spinnerShown());
    EXPECT_EQ(desktop_host::lastSavedPicture(), "");
    h.wait(2.1);
    EXPECT_FALSE(globals().isShareRunning);

    // A picture that is not there: the same.
    globals().isShareRunning = true;
    bridge()->openShareSheet((fs::path(h.dataDir()) / "nothing.png").string());
    EXPECT_EQ(desktop_host::openDialog(), "failed");
    h.wait(2.1);
    EXPECT_FALSE(globals().isShareRunning);
}

TEST_F(DesktopHostTest, TappingTheSavedCardEndsItAtOnce) {
    install();
    start();
    globals().isShareRunning = true;
    bridge()->openShareSheet(writeCapture());
    h.wait(0.3);
    h.tap(384, 150);
    h.frames(1);
    EXPECT_FALSE(globals().isShareRunning);
    EXPECT_EQ(desktop_host::openDialog(), "");
}

TEST_F(DesktopHostTest, SpinnerGivesUpWhenNoShareFollows) {
    install();
    start();
    bridge()->showLoadingBar();
    h.wait(HostOverlay::kSpinnerTimeout - 0.5);
    EXPECT_TRUE(desktop_host::spinnerShown());
    h.wait(1.0);
    EXPECT_FALSE(desktop_host::spinnerShown());
}

// The whole path from the settings panel's share button: the engine captures the play area, the
// bridge opens the share sheet, the host saves a copy and reports the share done.
TEST_F(DesktopHostTest, ShareFromTheSettingsPanel) {
    install(true);
    h.start<PlayArea_1>();
    bridge()->loadPlugins();
    h.wait(1.5);
    ASSERT_TRUE(scenario::tapNode(h, "gear_button"));
    h.wait(0.7);
    ASSERT_TRUE(scenario::tapNode(h, "share_button"));
    h.frames(2);
    const std::string saved = desktop_host::lastSavedPicture();
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(globals().isShareRunning);
    h.wait(2.1);
    EXPECT_FALSE(globals().isShareRunning);
    int w = 0, ht = 0;
    ASSERT_TRUE(engine::ImageCache::readPngSize(saved, w, ht));
    EXPECT_EQ(w, 768);
    EXPECT_EQ(ht, 1024);
}

bool sdlNear(engine::Color4B a, engine::Color4B b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The "Saved" card says where the picture went in the desktop's own words for the folder (a
// localised user-dirs.dirs) and shows the picture small: the share made from the settings panel,
// checked on the pixels of the frame the window would show.
TEST_F(DesktopHostTest, SavedCardShowsThePictureAndTheLocalisedFolderItWentTo) {
    const fs::path home = fs::path(pictures.path()) / "home";
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs")
        << "# This file is written by xdg-user-dirs-update\n"
        << "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\nXDG_PICTURES_DIR=\"$HOME/Im\xC3\xA1genes\"\n";
    struct Env {
        const char* name;
        std::string old;
        bool had;
    } env[] = {{"HOME", "", false}, {"XDG_CONFIG_HOME", "", false}, {"XDG_PICTURES_DIR", "", false}};
    for (Env& e : env)
        if (const char* v = std::getenv(e.name)) e.old = v, e.had = true;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_PICTURES_DIR");
    options.clock = [this] { return now; };
    installDesktopHost(options);   // no pictures folder given: the desktop's

    h.start<PlayArea_1>();
    bridge()->loadPlugins();
    h.wait(1.5);
    ASSERT_TRUE(scenario::tapNode(h, "gear_button"));
    h.wait(0.7);
    ASSERT_TRUE(scenario::tapNode(h, "share_button"));
    h.frames(2);
    h.wait(0.3);   // the card's pop-in
    for (Env& e : env) {
        if (e.had)
            setenv(e.name, e.old.c_str(), 1);
        else
            unsetenv(e.name);
    }
    ASSERT_EQ(desktop_host::openDialog(), "saved");
    const std::string saved = desktop_host::lastSavedPicture();
    EXPECT_EQ(fs::path(saved).parent_path(), home / "Im\xC3\xA1genes" / "Veltroma");
    auto* line = dynamic_cast<TextLine*>(findNamed(overlay(), "host_folder_name"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Im\xC3\xA1genes \u203A Veltroma");
    EXPECT_EQ(line->shown(), U"Im\u00E1genes \u203A Veltroma") << "every letter is in the glyph sheet";

    engine::SoftwareFrame frame;
    ASSERT_TRUE(frame.ok());
    frame.render(engine::stage().drawList());
    // The folder's name: ink of the card's text colour on the line, as wide as the line is laid out.
    const engine::Vec2 at = line->getPosition();
    int ink = 0, left = 768, right = -1;
    for (int y = 1024 - int(at.y) - 16; y <= 1024 - int(at.y) + 12; ++y)
        for (int x = 340; x < 650; ++x)
            if (sdlNear(frame.pixel(x, y), {122, 36, 80, 255}, 40)) {
                ++ink;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(ink, 400) << "no words under the folder";
    EXPECT_NEAR(right - left, line->lineWidth(), 14) << "ink from " << left << " to " << right;
    EXPECT_NEAR((left + right) / 2.0, at.x, 8) << "centred under the folder";

    // The picture, small: points of the saved picture found again in the card's thumbnail.
    engine::SoftwareFrame picture(768, 1024);
    auto* thumb = dynamic_cast<engine::Sprite*>(findNamed(overlay(), "host_thumbnail"));
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(thumb->getFile(), saved);
    engine::DrawList only;
    engine::DrawCommand c;
    c.image = engine::images().get(saved);
    ASSERT_TRUE(c.image && c.image->valid());
    c.source = engine::Rect(0, 0, 768, 1024);
    only.add(c);
    picture.render(only);
    const float scale = thumb->getScaleX();
    EXPECT_NEAR(768 * scale, HostOverlay::kThumbWidth, 1);
    int matched = 0, points = 0;
    for (int gy = 1; gy < 10; ++gy)
        for (int gx = 1; gx < 8; ++gx) {
            const int px = gx * 96, py = gy * 102;   // in the picture
            const int tx = static_cast<int>(thumb->getPositionX() - 384 * scale + px * scale);
            const int ty = static_cast<int>(1024 - thumb->getPositionY() - 512 * scale + py * scale);
            ++points;
            if (sdlNear(frame.pixel(tx, ty), picture.pixel(px, py), 48)) ++matched;
        }
    EXPECT_GE(matched, points * 8 / 10) << matched << " of " << points << " points of the picture in the thumbnail";
}

// A share with the data folder on a full disk: the capture fails, so there is no share sheet and
// nothing in the pictures folder; the card says the picture could not be saved, the panel comes
// back and the next share can run.
TEST_F(DesktopHostTest, ShareOnAFullDiskSaysItCouldNotSave) {
    install();
    h.start<PlayArea_1>();
    bridge()->loadPlugins();
    h.wait(1.5);
    ASSERT_TRUE(scenario::tapNode(h, "gear_button"));
    h.wait(0.7);
    {
        FullDisk disk(16 * 1024);
        if (!disk.ok()) GTEST_SKIP() << "the file-size limit cannot be set here";
        ASSERT_TRUE(scenario::tapNode(h, "share_button"));
        h.frames(2);
    }
    EXPECT_EQ(desktop_host::openDialog(), "failed");
    EXPECT_FALSE(desktop_host::spinnerShown());
    EXPECT_EQ(h.calls().count("host", "sharePhoto"), 0u);
    EXPECT_FALSE(globals().isShareRunning);
    EXPECT_TRUE(desktop_host::lastSavedPicture().empty());
    EXPECT_FALSE(fs::exists(fs::path(h.dataDir()) / "Saved_Image.png")) << "a cut-short picture is left behind";
    EXPECT_FALSE(fs::exists(options.picturesDir) && !fs::is_empty(options.picturesDir));
    ASSERT_NE(h.find("setting_panel"), nullptr);
    EXPECT_TRUE(h.find("setting_panel")->isVisible());

    // Once the card is gone and the disk has room again, the next share is saved.
    h.wait(2.1);
    EXPECT_EQ(desktop_host::openDialog(), "");
    ASSERT_TRUE(scenario::tapNode(h, "share_button"));
    h.frames(2);
    EXPECT_EQ(desktop_host::openDialog(), "saved");
    EXPECT_FALSE(desktop_host::lastSavedPicture().empty());
}

#if VELTROMA_TEST_WINDOW_RENDERER
// Every share shows its picture on the "Saved" card once; the window must not keep that picture
// (768 x 1024, 3 MB as a texture) after the card has gone: shares after the first hold nothing more.
TEST_F(DesktopHostTest, SharesLeaveNothingBehindInTheWindow) {
    install();
    h.start<PlayArea_1>();
    bridge()->loadPlugins();
    engine::SoftwareFrame window;   // stands for the window: draws what the stage shows
    bool drawing = false;   // every frame from the tap until the card is up (the spinner lasts a frame)
    h.session().setFrameObserver([&] {
        if (drawing) window.render(engine::stage().drawList());
    });
    h.wait(1.5);
    ASSERT_TRUE(scenario::tapNode(h, "gear_button"));
    h.wait(0.7);
    std::size_t texturesAfterFirst = 0, imagesAfterFirst = 0;
    std::string lastPicture;
    for (int share = 1; share <= 4; ++share) {
        SCOPED_TRACE("share " + std::to_string(share));
        now += 1;   // each picture gets a name of its own
        drawing = true;
        ASSERT_TRUE(scenario::tapNode(h, "share_button"));
        h.wait(0.5);
        drawing = false;
        ASSERT_EQ(desktop_host::openDialog(), "saved");
        ASSERT_NE(desktop_host::lastSavedPicture(), lastPicture);
        lastPicture = desktop_host::lastSavedPicture();
        h.wait(2.0);   // the card goes, the share is done
        ASSERT_EQ(desktop_host::openDialog(), "");
        ASSERT_FALSE(globals().isShareRunning);
        window.render(engine::stage().drawList());
        if (share == 1) {
            texturesAfterFirst = window.renderer()->textureCount();
            imagesAfterFirst = engine::images().count();
        }
    }
    EXPECT_EQ(window.renderer()->textureCount(), texturesAfterFirst);
    EXPECT_EQ(engine::images().count(), imagesAfterFirst);
    h.session().setFrameObserver(nullptr);
}
#endif

// Records what a capture would draw, and writes a picture so the share goes on.
class RecordingCapturer : public engine::FrameCapturer {
public:
    explicit RecordingCapturer(std::vector<std::string>& images) : images_(images) {}
    bool capture(const engine::DrawList& list, const std::string& path) override {
        images_.clear();
        for (const auto& c : list.commands()) images_.push_back(c.image ? c.image->file : "(solid)");
        std::error_code ec;
        fs::copy_file(fs::path(VELTROMA_TEST_ASSETS) / "host_star.png", path, fs::copy_options::overwrite_existing, ec);
        return !ec;
    }

private:
    std::vector<std::string>& images_;
};

// The shared picture is the game's: the banner, spinner and dialogs are not in it.
// ------------------------------------------------------------------ the dialogs' taps

// The taps the backend was asked to play, and how many of them could be heard: an effect sounds
// when the effects volume in force when it started was above nought.
struct TapsPlayed {
    int started = 0;
    int heard = 0;
};

TapsPlayed tapsPlayed() {
    const auto* backend = dynamic_cast<const engine::NullAudioBackend*>(&engine::audio().backend());
    TapsPlayed t;
    if (!backend) return t;
    float volume = 1.0f;
    for (const std::string& call : backend->calls()) {
        if (call.rfind("setEffectsVolume ", 0) == 0) volume = std::stof(call.substr(17));
        if (call.rfind("playEffect ", 0) == 0 && call.find("/tap button.mp3 ") != std::string::npos) {
            ++t.started;
            if (volume > 0) ++t.heard;
        }
    }
    return t;
}

class DialogTapTest : public DesktopHostTest, public ::testing::WithParamInterface<bool> {};

// Every key of the grown-ups' gate and every button of the host's dialogs gives the game's own soft
// tap, and the sound switch silences it as it silences the game's buttons: the title screen's
// more-apps button (the game's tap) brings the gate, a wrong key and the right digits; the back key's
// exit dialog and its "no"; level selection's rating prompt and its "later"; the "Saved" card the
// settings panel's share opens, closed with a tap.
TEST_P(DialogTapTest, TheGatesKeysAndTheDialogsButtonsTapLikeTheGamesButtons) {
    const bool soundOn = GetParam();
    h.store().setBool(kIsGameLaunchFirstTime, true);
    h.store().setBool(kIsMusicOn, true);
    h.store().setBool(kIsSoundOn, soundOn);
    h.store().setInt(kIsReviewCancle, 0);
    h.store().flush();
    install();
    Host::setLinks({"https://example.org/apps", "https://example.org/rate"});
    h.launch();
    h.wait(5.5);   // the splash, then the title screen's entrance
    ASSERT_EQ(h.sceneName(), "Main_Screen");

    TapsPlayed before = tapsPlayed();
    h.tap(694, 430);   // more apps: a game button
    TapsPlayed after = tapsPlayed();
    ASSERT_EQ(after.started, before.started + 1);
    ASSERT_EQ(after.heard, before.heard + (soundOn ? 1 : 0)) << "the game's own tap";

    // One tap per press of the host's, heard exactly when the game's is.
    auto expectOneTap = [&](const std::string& what, const std::function<void()>& press) {
        const TapsPlayed b = tapsPlayed();
        press();
        const TapsPlayed a = tapsPlayed();
        EXPECT_EQ(a.started, b.started + 1) << what;
        EXPECT_EQ(a.heard, b.heard + (soundOn ? 1 : 0)) << what;
    };

    h.wait(0.4 + 0.2);
    ASSERT_EQ(desktop_host::openDialog(), "gate");
    expectOneTap("a wrong key", [&] { tapButton(wrongKey()); });
    ASSERT_EQ(overlay()->gate().failures(), 1);
    const std::string answer = desktop_host::gateAnswer();
    for (char c : answer) expectOneTap(std::string("key ") + c, [&] { tapButton(std::string("key") + c); });
    EXPECT_EQ(desktop_host::openDialog(), "");
    EXPECT_EQ(h.urls().opened, std::vector<std::string>{"https://example.org/apps"});

    h.wait(1.0);
    const TapsPlayed beforeBack = tapsPlayed();
    h.backKey();
    h.wait(0.2);
    ASSERT_EQ(desktop_host::openDialog(), "exit");
    EXPECT_EQ(tapsPlayed().started, beforeBack.started) << "the back key is not a tap";
    expectOneTap("the exit dialog's no", [&] { tapButton("no"); });
    EXPECT_EQ(desktop_host::openDialog(), "");

    h.wait(1.0);
    h.tap(591, 294);   // play
    h.wait(2.5);
    ASSERT_EQ(h.sceneName(), "Level_Screen");
    ASSERT_EQ(desktop_host::openDialog(), "rating");
    expectOneTap("the rating prompt's later", [&] { tapButton("later"); });
    EXPECT_EQ(desktop_host::openDialog(), "");

    bridge()->openShareSheet(writeCapture());
    ASSERT_EQ(desktop_host::openDialog(), "saved");
    h.wait(0.3);
    expectOneTap("closing the Saved card", [&] { h.tap(384, 150); });
    EXPECT_EQ(desktop_host::openDialog(), "");
    EXPECT_EQ(quits, 0);
}

INSTANTIATE_TEST_SUITE_P(SoundSwitch, DialogTapTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "SoundOn" : "SoundOff"); });

// ------------------------------------------------------------------ the words in the desktop's language

using LocaleValues = std::vector<std::pair<const char*, const char*>>;

// The locale's variables as given, every other one of them unset, for one test.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const LocaleValues& values) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? v : "", v != nullptr});
            unsetenv(name);
        }
        for (const auto& [name, value] : values) setenv(name, value, 1);
    }
    ~LocaleEnvironment() {
        for (const Saved& s : saved_) {
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }

private:
    struct Saved {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved_;
};

// `list` with every picture drawn from `from` drawn from `to` instead, centred where it was.
engine::DrawList withPicture(const engine::DrawList& list, const std::string& from, const std::string& to) {
    engine::DrawList out = list;
    const engine::Image* image = engine::images().get(to);
    for (engine::DrawCommand& c : out.commands()) {
        if (!c.image || c.image->file != from) continue;
        const float dx = (c.source.size.width - image->width) / 2.0f;
        const float dy = (c.source.size.height - image->height) / 2.0f;
        c.transform = c.transform * engine::AffineTransform::translation(dx, dy);
        c.image = image;
        c.source = engine::Rect(0, 0, static_cast<float>(image->width), static_cast<float>(image->height));
    }
    return out;
}

// How many pixels of the sprite's box differ between the two frames.
int differingPixels(const engine::SoftwareFrame& a, const engine::SoftwareFrame& b, const engine::Sprite* sprite) {
    const engine::Vec2 at = sprite->getParent()->convertToWorldSpace(sprite->getPosition());
    const engine::Size size = sprite->getContentSize();
    int differ = 0;
    for (int y = static_cast<int>(1024 - at.y - size.height / 2); y < 1024 - at.y + size.height / 2; ++y)
        for (int x = static_cast<int>(at.x - size.width / 2); x < at.x + size.width / 2; ++x) {
            const engine::Color4B p = a.pixel(x, y), q = b.pixel(x, y);
            differ += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 12;
        }
    return differ;
}

// On screen, `sprite` shows the picture `expected` and not `unlike`: the frame drawn with either
// picture in its place, compared with the frame the stage drew.
void expectShows(const engine::Sprite* sprite, const std::string& expected, const std::string& unlike) {
    ASSERT_NE(sprite, nullptr);
    const engine::DrawList& list = engine::stage().drawList();
    engine::SoftwareFrame shown, same, other;
    ASSERT_TRUE(shown.ok());
    shown.render(list);
    same.render(withPicture(list, sprite->getFile(), expected));
    other.render(withPicture(list, sprite->getFile(), unlike));
    EXPECT_EQ(differingPixels(shown, same, sprite), 0) << sprite->getName() << " does not show " << expected;
    EXPECT_GT(differingPixels(shown, other, sprite), 200) << sprite->getName() << " looks like " << unlike;
}

// A parent whose desktop speaks German (and only its locale says so) reads the gate and the dialogs
// in German: the title screen's more-apps button brings the gate, whose number words are the German
// pictures, the right numerals pass it, and the back key's exit dialog asks in German.
TEST_F(DesktopHostTest, AGermanDesktopGetsTheGateAndTheDialogsInGerman) {
    LocaleEnvironment locale(LocaleValues{{"LANG", "de_AT.UTF-8"}});
    options.language = "";   // the desktop's
    install();
    ASSERT_EQ(desktop_host::language(), "de");
    Host::setLinks({"https://example.org/apps", "https://example.org/rate"});

    h.launch();
    h.wait(2.5 + 1.0 + 2.6);   // the splash, the fade, the title screen's controls coming in
    ASSERT_EQ(h.sceneName(), "Main_Screen");
    h.tap(694, 430);           // more apps
    h.wait(0.4 + 0.2);         // its link, the gate's pop-in
    ASSERT_EQ(desktop_host::openDialog(), "gate");
    const std::string answer = desktop_host::gateAnswer();
    ASSERT_EQ(answer.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string word = std::string("host_word_") + answer[i] + ".png";
        auto* sprite = dynamic_cast<engine::Sprite*>(findNamed(overlay(), "host_gate_word_" + std::to_string(i)));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getFile(), "lang/de/" + word);
        expectShows(sprite, "lang/de/" + word, word);
    }
    expectShows(dynamic_cast<engine::Sprite*>(findNamed(overlay(), "host_text_tapnumbers")),
                "lang/de/host_text_tapnumbers.png", "host_text_tapnumbers.png");
    answerGate();
    EXPECT_EQ(desktop_host::openDialog(), "");
    EXPECT_EQ(h.urls().opened, std::vector<std::string>{"https://example.org/apps"});

    h.wait(1.0);
    h.backKey();
    h.wait(0.2);
    ASSERT_EQ(desktop_host::openDialog(), "exit");
    expectShows(dynamic_cast<engine::Sprite*>(findNamed(overlay(), "host_text_leave")), "lang/de/host_text_leave.png",
                "host_text_leave.png");
}

// The parents' page the gate lets a grown-up through to is in the language of the dialogs, chosen
// from the desktop's locale the same way: the more-apps button opens it, the rating prompt's "rate"
// opens its part about reaching the makers; a language the game lacks gets the English page.
struct ParentsPageLanguage {
    const char* name;
    LocaleValues env;
    const char* file;       // beside the assets
    const char* lang;       // the page's lang attribute
    const char* heading;    // its heading of the part about what is sent
};

class ParentsPageLanguageTest : public DesktopHostTest, public ::testing::WithParamInterface<ParentsPageLanguage> {};

TEST_P(ParentsPageLanguageTest, TheGateOpensTheParentsPageInTheDialogsLanguage) {
    const ParentsPageLanguage& c = GetParam();
    LocaleEnvironment locale(c.env);
    options.language = "";   // the desktop's
    options.assetsDir = VELTROMA_TEST_ASSETS;
    install();
    const std::string page = (fs::path(VELTROMA_TEST_ASSETS) / c.file).lexically_normal().string();
    ASSERT_TRUE(fs::is_regular_file(page)) << page;

    h.launch();
    h.wait(2.5 + 1.0 + 2.6);   // the splash, the fade, the title screen's controls coming in
    ASSERT_EQ(h.sceneName(), "Main_Screen");
    h.tap(694, 430);   // more apps
    h.wait(0.4 + 0.2);
    ASSERT_EQ(desktop_host::openDialog(), "gate");
    answerGate();
    ASSERT_EQ(h.urls().opened.size(), 1u);
    EXPECT_EQ(h.urls().opened[0], fileUrl(page));
    EXPECT_EQ(Host::links().rate, fileUrl(page) + "#contact");

    std::ifstream in(page, std::ios::binary);
    const std::string html(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(html.find(std::string("<html lang=\"") + c.lang + "\">"), std::string::npos);
    EXPECT_NE(html.find(std::string("<h2>") + c.heading + "</h2>"), std::string::npos) << c.heading;
    if (std::string(c.lang) != "en") {
        EXPECT_EQ(html.find("<h2>Nothing is sent</h2>"), std::string::npos) << "an English heading on the page";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ParentsPageLanguageTest,
    ::testing::Values(
        ParentsPageLanguage{"German", {{"LANG", "de_AT.UTF-8"}}, "parents.de.html", "de", "Nichts wird gesendet"},
        ParentsPageLanguage{"Spanish", {{"LANG", "es_MX.UTF-8"}}, "parents.es.html", "es", "No se envía nada"},
        ParentsPageLanguage{"French", {{"LANGUAGE", "fr_CA:en"}, {"LANG", "en_CA.UTF-8"}}, "parents.fr.html", "fr",
                            "Rien n’est envoyé"},
        ParentsPageLanguage{"ItalianGetsEnglish", {{"LANG", "it_IT.UTF-8"}}, "parents.html", "en", "Nothing is sent"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each language the game has is found from the desktop's locale; what it lacks is English.
TEST_F(DesktopHostTest, TheDialogsAreInTheLocalesLanguageOrEnglish) {
    struct Case {
        LocaleValues env;
        const char* language;
    };
    const Case cases[] = {
        {{{"LANG", "es_MX.UTF-8"}}, "es"},
        {{{"LANGUAGE", "fr_CA:en"}, {"LANG", "en_CA.UTF-8"}}, "fr"},
        {{{"LANG", "it_IT.UTF-8"}}, "en"},
        {{{"LC_ALL", "C"}, {"LANGUAGE", "de"}}, "en"},
        {{}, "en"},
    };
    for (const Case& c : cases) {
        LocaleEnvironment locale(c.env);
        options.language = "";
        install();
        EXPECT_EQ(desktop_host::language(), c.language) << (c.env.empty() ? "no locale" : c.env.back().second);
        const auto* leave = dynamic_cast<engine::Sprite*>(findNamed(overlay(), "host_text_leave"));
        ASSERT_NE(leave, nullptr);
        EXPECT_EQ(leave->getFile(), language::localisedFile(c.language, "host_text_leave.png"));
        EXPECT_TRUE(engine::images().get(leave->getFile())->valid()) << leave->getFile();
        desktop_host::uninstall();
    }
}

TEST_F(DesktopHostTest, CapturesLeaveTheHostOut) {
    std::vector<std::string> captured;
    engine::platform().setFrameCapturer(std::make_unique<RecordingCapturer>(captured));
    install(true);
    h.start<PlayArea_1>();
    bridge()->loadPlugins();
    h.wait(1.5);
    ASSERT_TRUE(desktop_host::bannerShown());
    ASSERT_TRUE(scenario::tapNode(h, "gear_button"));
    h.wait(0.7);
    ASSERT_TRUE(scenario::tapNode(h, "share_button"));
    h.frames(2);
    ASSERT_FALSE(captured.empty());
    EXPECT_NE(std::find(captured.begin(), captured.end(), "PL_finger_1.png"), captured.end());
    for (const std::string& image : captured) EXPECT_NE(image.rfind("host_", 0), 0u) << image;
    // The window still shows the host's pictures.
    bool bannerDrawn = false;
    for (const auto& c : engine::stage().drawList().commands())
        if (c.image && c.image->file == "host_banner.png") bannerDrawn = true;
    EXPECT_TRUE(bannerDrawn);
    EXPECT_EQ(desktop_host::openDialog(), "saved");
}

// ------------------------------------------------------------------ analytics

std::vector<nlohmann::json> analyticsLines(const std::string& dataDir) {
    std::vector<nlohmann::json> out;
    std::ifstream in((fs::path(dataDir) / JsonlAnalytics::kFileName).string());
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// Each line names the call the game made and says, for a parent who looks, what this build does
// with it: nothing leaves the machine, nothing is used for advertising.
TEST_F(DesktopHostTest, AnalyticsWritesOneLinePerCallAndSendsNothing) {
    install();
    h.launch();
    h.background();   // before the splash has started the plugins: harmless, nothing written
    h.foreground();
    h.wait(3.0);
    bridge()->showFullAd();   // the prompt, its screen and a dispatch (which flushes the file)
    const auto lines = analyticsLines(h.dataDir());
    std::vector<nlohmann::json> expected = {
        {{"op", "init"}, {"args", {nullptr}}, {"desktop", "analytics: kept in this file only, nothing is sent anywhere"}},
        {{"op", "enableAdvertisingTracking"}, {"args", {true}}, {"desktop", "advertising: not used in this build"}},
        {{"op", "logScreen"},
         {"args", {"Glimmerdell_Android_showReviewPopUp"}},
         {"desktop", "screen name: kept in this file only"}},
        {{"op", "dispatchHits"}, {"args", nlohmann::json::array()}, {"desktop", "sending: nothing is sent in this build"}},
    };
    EXPECT_EQ(lines, expected);
    std::ifstream raw((fs::path(h.dataDir()) / JsonlAnalytics::kFileName).string());
    std::string first;
    std::getline(raw, first);
    EXPECT_EQ(first, R"({"op":"init","args":[null],"desktop":"analytics: kept in this file only, nothing is sent anywhere"})");
    EXPECT_TRUE(h.urls().opened.empty());

    h.background();
    const auto after = analyticsLines(h.dataDir());
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[4]["op"], "stopSession");
    EXPECT_EQ(after[4]["desktop"], "session end: kept in this file only");
}

// The share event names the picture as the game passes it, a path with the user's folders in it:
// the file keeps only the name within the data folder.
TEST_F(DesktopHostTest, TheShareEventNamesThePictureWithoutTheUsersFolders) {
    install();
    h.start<PlayArea_1>();
    bridge()->loadPlugins();
    AnalyticsPlugin::init(nullptr);
    h.wait(1.5);
    ASSERT_TRUE(scenario::tapNode(h, "gear_button"));
    h.wait(0.7);
    ASSERT_TRUE(scenario::tapNode(h, "share_button"));
    h.frames(2);
    ASSERT_EQ(h.calls().count("analytics", "logEvent"), 1u);
    bridge()->showFullAd();   // a dispatch flushes the file
    std::vector<nlohmann::json> events;
    for (const auto& line : analyticsLines(h.dataDir()))
        if (line["op"] == "logEvent") events.push_back(line["args"]);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (nlohmann::json{"Glimmerdell", "Saved_Image.png", "openShareSheet", 1}));

    // Outside the data folder only the file's own name is kept.
    TempDir elsewhere;
    {
        JsonlAnalytics a(elsewhere.path());
        a.init(nullptr);
        a.logEvent("Glimmerdell", "/home/someone/Pictures/x.png", "openShareSheet", 1);
    }
    const auto lines = analyticsLines(elsewhere.path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["args"][1], "x.png");
}

// The file is kept small however long the game is played: past its size it starts again, the
// lines before kept in one older file beside it.
TEST(Analytics, TheFileStaysBounded) {
    TempDir dir;
    const fs::path file = fs::path(dir.path()) / JsonlAnalytics::kFileName;
    {
        JsonlAnalytics a(dir.path());
        a.init(nullptr);
        for (int i = 0; i < 20000; ++i) {
            a.startSession();
            a.logScreen("Glimmerdell_Android_showReviewPopUp " + std::to_string(i));
            a.stopSession();
        }
        a.logScreen("the last one");
    }
    std::size_t total = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == JsonlAnalytics::kFileName || name == std::string(JsonlAnalytics::kFileName) + ".1") << name;
        EXPECT_LE(e.file_size(), JsonlAnalytics::kMaxBytes + 4096) << name;
        total += e.file_size();
    }
    EXPECT_LE(total, 2 * JsonlAnalytics::kMaxBytes + 4096);
    const auto lines = analyticsLines(dir.path());   // every line whole
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["args"][0], "the last one");
    std::ifstream older(file.string() + ".1");
    std::string line;
    ASSERT_TRUE(std::getline(older, line));
    EXPECT_TRUE(nlohmann::json::accept(line)) << line;
}

TEST(Analytics, UnwritableFolderIsHarmless) {
    engine::Context context(engine::ContextDef{});   // the log it warns into
    TempDir dir;
    const std::string blocked = (fs::path(dir.path()) / "file").string();
    { std::ofstream(blocked) << "x"; }
    engine::logger().setQuiet(true);
    const std::size_t warnings = engine::logger().warningCount();
    {
        JsonlAnalytics a((fs::path(blocked) / "data").string());
        a.init(nullptr);
        a.logScreen("x");
        a.dispatchHits();
        a.logEvent("a", "b", "c", 1);
    }
    EXPECT_EQ(engine::logger().warningCount(), warnings + 1);
    engine::logger().setQuiet(false);
}

TEST(Analytics, EventsWithOddTextStayOneLine) {
    engine::Context context(engine::ContextDef{});
    TempDir dir;
    {
        JsonlAnalytics a(dir.path());
        a.init("cfg");
        a.logEvent("Glimmerdell", "/home/a b/\"x\"\n\xff.png", "openShareSheet", 1);
    }
    const auto lines = analyticsLines(dir.path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["op"], "logEvent");
    EXPECT_EQ(lines[1]["args"][3], 1);
}

// ------------------------------------------------------------------ picture names and folders

class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

TEST(SharedPictures, NamesAreTimeStamped) {
    const std::time_t t = fixedMoment();
    EXPECT_EQ(pictureName(t), "veltroma-20240305-140709.png");
    EXPECT_EQ(pictureName(t, 3), "veltroma-20240305-140709-3.png");
}

TEST(SharedPictures, FolderFromXdgPicturesDirElseHome) {
    {
        EnvVar x("XDG_PICTURES_DIR", "/srv/pics");
        EXPECT_EQ(defaultPicturesDir(), "/srv/pics/Veltroma");
    }
    {
        EnvVar x("XDG_PICTURES_DIR", "relative/pics");   // not a folder anybody can rely on
        EnvVar home("HOME", "/home/kid");
        EXPECT_EQ(defaultPicturesDir(), "/home/kid/Pictures/Veltroma");
    }
    {
        EnvVar x("XDG_PICTURES_DIR", nullptr);
        EnvVar home("HOME", "/home/kid");
        EXPECT_EQ(defaultPicturesDir(), "/home/kid/Pictures/Veltroma");
    }
}

// The analytics file is the game's state, not the player's data: $XDG_STATE_HOME/veltroma, else
// ~/.local/state/veltroma; never the store's folder.
TEST(Analytics, FileInTheStateFolder) {
    engine::Context context(engine::ContextDef{});   // a store that is not opened
    {
        EnvVar x("XDG_STATE_HOME", "/srv/state");
        EXPECT_EQ(JsonlAnalytics().filePath(), "/srv/state/veltroma/analytics.jsonl");
    }
    {
        EnvVar x("XDG_STATE_HOME", "relative/state");
        EnvVar home("HOME", "/home/kid");
        EXPECT_EQ(JsonlAnalytics().filePath(), "/home/kid/.local/state/veltroma/analytics.jsonl");
    }
    {
        EnvVar x("XDG_STATE_HOME", nullptr);
        EnvVar home("HOME", "/home/kid");
        EXPECT_EQ(JsonlAnalytics().filePath(), "/home/kid/.local/state/veltroma/analytics.jsonl");
    }
}

TEST(SharedPictures, SourceThatIsNotAFileIsRefused) {
    TempDir dir;
    const SavedPicture r = savePictureCopy(dir.path(), (fs::path(dir.path()) / "out").string(), fixedMoment());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "out"));
}

}  // namespace
