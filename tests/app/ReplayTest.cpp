// The replay language, the runner and the veltroma executable with its state dump.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "core/Globals.h"
#include "core/Plugins.h"
#include "engine/core/FolderLock.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "support/GameHarness.h"
#include "support/TextFile.h"

// Drives the game with text scripts at three levels: the parser alone, a session inside this
// process, and the built program started from outside. In process, parseReplayScript turns text
// into a ReplayScript, runReplay plays it on the session of a GameHarness, and the tests then look
// at live nodes, recorded calls or the JSON of dump(). For the program, a test writes a script
// into a temporary folder, runs it there and reads back the exit status, the stderr text and the
// dump files. Many expected values are frame counts and positions that follow from the scripts'
// waits and taps, so a change of timing or layout shows up here.
extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using text_file::readFile;
using text_file::quoted;

// A file that cannot be opened records a failure without ending the test and gives a null value,
// so the caller's later checks run and fail too. Text that is not JSON makes parse throw, which
// ends the test.
json readJson(const fs::path& p) {
    std::ifstream in(p);
    EXPECT_TRUE(in.good()) << "missing " << p;
    if (!in) return json();
    return json::parse(in);
}

// ---- parsing

struct BadLine {
    // The whole script, which may have good lines before the bad one.
    const char* script;
    // Counted from 1 over all lines, comments and blank ones included: in "# comment\n\ntap 10\n"
    // the bad line is 3.
    int line;
    const char* message;   // a part of the message
};

// Each row must fail to parse, name its line and leave no commands. Messages are matched in part,
// so their wording may grow around the quoted piece without breaking the test.
TEST(ReplayParse, BadLinesAreReportedWithTheirNumber) {
    // Several rows sit just past a limit: -100001 is one unit beyond the 100000 allowed, and the
    // long "down" has 22 numbers, which make 11 points where 10 are allowed. "wait 1e400"
    // overflows a double and counts as no number, while "wait 1e9" is a number that is too long a
    // wait.
    const BadLine cases[] = {
        {"wait\n", 1, "'wait' needs one number"},
        {"wait 1\nwait x\n", 2, "'x' is not a number"},
        {"wait -1", 1, "0 seconds or more"},
        {"wait nan", 1, "not a number"},
        {"wait 1e400", 1, "not a number"},
        {"wait 1e9", 1, "limited to"},
        {"# comment\n\ntap 10\n", 3, "'tap' needs one point"},
        {"tap 1 2 3 4", 1, "'tap' needs one point"},
        {"down", 1, "needs X Y pairs"},
        {"move 1 2 3", 1, "needs X Y pairs"},
        {"up 1 y", 1, "'y' is not a number"},
        {"tap 1e300 5", 1, "within 100000 units"},
        {"move 5 -100001", 1, "within 100000 units"},
        {"down 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22", 1, "at most 10 points"},
        {"key home", 1, "only 'key back'"},
        {"key", 1, "only 'key back'"},
        {"background now", 1, "takes no argument"},
        {"host", 1, "'host' takes"},
        {"host ad maybe", 1, "shown, none or missing"},
        {"host banner", 1, "'host' takes"},
        {"rating yes", 1, "display, decline, rate or later"},
        {"dump", 1, "needs a file name"},
        {"screenshot   # no name", 1, "needs a file name"},
        {"jump 1 2", 1, "unknown command 'jump'"},
        {"wait 1\nTAP 1 2", 2, "unknown command 'TAP'"},
    };
    for (const auto& c : cases) {
        ReplayScript s;
        ReplayParseError e;
        EXPECT_FALSE(parseReplayScript(c.script, s, e)) << c.script;
        EXPECT_EQ(e.line, c.line) << c.script;
        EXPECT_NE(e.message.find(c.message), std::string::npos) << c.script << " -> " << e.message;
        EXPECT_EQ(e.text().rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << e.text();
        // Parsing is all or nothing. In "wait 1\nwait x" the good first line must not be left in
        // the script, or a caller could run half of it.
        EXPECT_TRUE(s.commands.empty());
    }
    // A NUL byte (a binary file given as a script) is refused with its line.
    ReplayScript s;
    ReplayParseError e;
    // The length 15 is given because a string built from the bare literal would end at the NUL.
    // The bytes are 7 for the first line, 6 for "wait 2", then the NUL and the newline.
    EXPECT_FALSE(parseReplayScript(std::string("wait 1\nwait 2\0\n", 15), s, e));
    EXPECT_EQ(e.line, 2);
}

// Parses one script that uses the whole set of command words and checks the kind of every command
// first, then the fields that belong to each. The checks index s.commands by position, so a line
// added to the script shifts the numbers of those after it.
TEST(ReplayParse, EveryCommandAndItsArguments) {
    // The comment and the line of spaces give no command but still count as lines. The tap ends in
    // "\r\n" to show that a script saved with such line ends parses the same.
    const char* text =
        "# a comment line\n"
        "   \n"
        "wait 2.5   # trailing comment\n"
        "down 1 2 3.5 4\n"
        "move 5 6\n"
        "up 7 8 9 10\n"
        "tap 591 294\r\n"
        "key back\n"
        "background\n"
        "foreground\n"
        "host share-done\n"
        "host banner-on\n"
        "host banner-off\n"
        "host ad shown\n"
        "host ad none\n"
        "host ad missing\n"
        "rating display\n"
        "rating decline\n"
        "rating rate\n"
        "rating later\n"
        "dump out dir/state one.json\n"
        "screenshot shot.png\n"
        "wait 0\n";
    ReplayScript s;
    ReplayParseError e;
    ASSERT_TRUE(parseReplayScript(text, s, e)) << e.text();
    using K = ReplayCommand::Kind;
    std::vector<K> kinds;
    for (const auto& c : s.commands) kinds.push_back(c.kind);
    // Down, move and up share the kind Touch and are told apart by their phase, while tap has a
    // kind of its own. Likewise the three ad answers share AdResult and the four rating answers
    // share Rating.
    EXPECT_EQ(kinds, (std::vector<K>{K::Wait, K::Touch, K::Touch, K::Touch, K::Tap, K::BackKey, K::Background,
                                     K::Foreground, K::ShareDone, K::BannerOn, K::BannerOff, K::AdResult,
                                     K::AdResult, K::AdResult, K::Rating, K::Rating, K::Rating, K::Rating,
                                     K::Dump, K::Screenshot, K::Wait}));
    EXPECT_EQ(s.commands[0].line, 3);
    EXPECT_DOUBLE_EQ(s.commands[0].seconds, 2.5);
    EXPECT_EQ(s.commands[1].phase, engine::TouchPhase::Began);
    // The points can be compared exactly because 3.5 and the whole numbers have exact float
    // values.
    EXPECT_EQ(s.commands[1].points, (std::vector<engine::Vec2>{{1, 2}, {3.5f, 4}}));
    EXPECT_EQ(s.commands[2].phase, engine::TouchPhase::Moved);
    EXPECT_EQ(s.commands[3].phase, engine::TouchPhase::Ended);
    EXPECT_EQ(s.commands[3].points.size(), 2u);
    EXPECT_EQ(s.commands[4].points, (std::vector<engine::Vec2>{{591, 294}}));
    EXPECT_EQ(s.commands[11].ad, AdResult::Shown);
    EXPECT_EQ(s.commands[12].ad, AdResult::None);
    EXPECT_EQ(s.commands[13].ad, AdResult::Missing);
    EXPECT_EQ(s.commands[14].rating, RatingAnswer::Display);
    EXPECT_EQ(s.commands[15].rating, RatingAnswer::Decline);
    EXPECT_EQ(s.commands[16].rating, RatingAnswer::Rate);
    EXPECT_EQ(s.commands[17].rating, RatingAnswer::Later);
    // A file name runs to the end of the line, so spaces inside it are kept and need no quotes.
    EXPECT_EQ(s.commands[18].file, "out dir/state one.json");
    EXPECT_EQ(s.commands[19].file, "shot.png");
}

// Checks how a '#' is read. Joined to a touch command and followed by a digit it names a finger,
// as in "down#2"; after a space or a number it starts a comment, so "up 1 2#3 4" is an up at (1,
// 2) with no finger named.
TEST(ReplayParse, FingersByNumberAndEndsWithoutPoints) {
    const char* text =
        "down#2 10 20   # finger 2 stays down\n"
        "  move#2 11 21\n"
        "up#2\n"
        "up#0 5 6\n"
        "cancel\n"
        "cancel 1 2 3 4\n"
        "cancel#9\n"
        "cancel#9 7 8#comment\n"
        "up\n"
        "up 1 2#3 4\n"                 // '#' after a number starts a comment, as it always did
        "down 1 2 # cancel#3\n";
    ReplayScript s;
    ReplayParseError e;
    ASSERT_TRUE(parseReplayScript(text, s, e)) << e.text();
    using P = engine::TouchPhase;
    using V = std::vector<engine::Vec2>;
    struct Expected {
        P phase;
        // -1 when the command names no finger.
        int finger;
        V points;
    };
    // One entry for each script line, in the same order. An empty point list is right for up and
    // cancel, where the finger needs no position, but a down or move without points is refused
    // below.
    const Expected expected[] = {
        {P::Began, 2, V{{10, 20}}}, {P::Moved, 2, V{{11, 21}}}, {P::Ended, 2, V{}},          {P::Ended, 0, V{{5, 6}}},
        {P::Cancelled, -1, V{}},    {P::Cancelled, -1, V{{1, 2}, {3, 4}}},                  {P::Cancelled, 9, V{}},
        {P::Cancelled, 9, V{{7, 8}}}, {P::Ended, -1, V{}}, {P::Ended, -1, V{{1, 2}}},      {P::Began, -1, V{{1, 2}}}};
    // This must end the test on a mismatch, since the loop uses the index of a command to read the
    // table.
    ASSERT_EQ(s.commands.size(), std::size(expected));
    for (std::size_t i = 0; i < s.commands.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.commands[i].kind, ReplayCommand::Kind::Touch);
        EXPECT_EQ(s.commands[i].phase, expected[i].phase);
        EXPECT_EQ(s.commands[i].finger, expected[i].finger);
        EXPECT_EQ(s.commands[i].points, expected[i].points);
    }

    // A numbered finger has one position, so "down#2 1 2 3 4" is refused although "down 1 2 3 4"
    // is good. The whole text after '#' must be one digit: 10, -1, x and 1x all fail with the same
    // message.
    const BadLine bad[] = {
        {"down#2", 1, "'down#2' takes one point: down#2 X Y"},
        {"move#2", 1, "'move#2' takes one point"},
        {"down#2 1 2 3 4", 1, "takes one point"},
        {"up#2 1", 1, "'up#2' takes one point: up#2 X Y, or none"},
        {"cancel#1 1 2 3 4", 1, "takes one point"},
        {"down#10 1 2", 1, "fingers are numbered 0 to 9"},
        {"down#-1 1 2", 1, "fingers are numbered 0 to 9"},
        {"up#x", 1, "fingers are numbered 0 to 9"},
        {"cancel#1x 3 4", 1, "fingers are numbered 0 to 9"},
        {"move#1 1 0x2", 1, "'0x2' is not a number"},
        {"cancel 1", 1, "needs X Y pairs"},
        // '#' after a space, or before one, is a comment as before: a down without points.
        {"down #1 1 2", 1, "needs X Y pairs"},
        {"down# 1 2", 1, "needs X Y pairs"},
        {"down\t#1 1 2", 1, "needs X Y pairs"},
        {"tap#1 1 2", 1, "'tap' needs one point"},
    };
    // The error object still comes from the parse above and is used again for every row, so each
    // failed parse has to set both its line and its message. The script object is new each time.
    for (const auto& c : bad) {
        ReplayScript out;
        EXPECT_FALSE(parseReplayScript(c.script, out, e)) << c.script;
        EXPECT_EQ(e.line, c.line) << c.script;
        EXPECT_NE(e.message.find(c.message), std::string::npos) << c.script << " -> " << e.message;
    }
}

// Feeds the parser number forms it must refuse and forms it must accept. The accepted ones are
// tried as tap coordinates and, where the sign allows, as waits.
TEST(ReplayParse, NumbersAreDecimalOnly) {
    // What strtod takes beyond decimal notation: hex integers and floats, infinities, NaNs.
    const char* refused[] = {"tap 0x10 5",   "tap 5 0X10",  "wait 0x1p3",  "wait 0x.8p1", "wait -0x1",
                             "wait inf",     "wait INF",    "wait -Inf",   "wait infinity", "move 1 nan",
                             "move 1 NAN",   "wait nan(1)", "down 1 0x",   "wait 1e",     "wait 1.2.3",
                             "wait --1",     "wait +",      "wait .",      "wait 1e+",    "tap 5 1_000"};
    for (const char* text : refused) {
        ReplayScript s;
        ReplayParseError e;
        EXPECT_FALSE(parseReplayScript(std::string("wait 1\n") + text + "\n", s, e)) << text;
        EXPECT_EQ(e.line, 2) << text;
        EXPECT_NE(e.message.find("not a number"), std::string::npos) << text << " -> " << e.message;
    }
    // Every decimal form keeps its value.
    const std::pair<const char*, double> accepted[] = {
        {"12", 12},   {"3.5", 3.5},   {"-4", -4},   {"1e2", 100}, {"1E2", 100}, {"2.5e-1", 0.25},
        {"+5", 5},    {".5", 0.5},    {"5.", 5},    {"-0", 0},    {"007", 7},   {"1e+2", 100}};
    for (const auto& [number, value] : accepted) {
        ReplayScript s;
        ReplayParseError e;
        ASSERT_TRUE(parseReplayScript(std::string("tap ") + number + " " + number, s, e)) << number << ": " << e.text();
        // The expected value is cast to float before the comparison, as a point's coordinates are
        // floats while the table holds doubles.
        EXPECT_EQ(s.commands[0].points[0], (engine::Vec2{static_cast<float>(value), static_cast<float>(value)}))
            << number;
        // A wait must be 0 or more, so "-4" is tried as a coordinate only. "-0" passes this test,
        // because minus zero compares equal to zero, and is then accepted as a wait of 0.
        if (value >= 0) {
            ASSERT_TRUE(parseReplayScript(std::string("wait ") + number, s, e)) << number << ": " << e.text();
            EXPECT_DOUBLE_EQ(s.commands[0].seconds, value) << number;
        }
    }
}

// ---- running

struct FrameCase {
    const char* script;
    // The number the stage's frame counter must show at the end of the script.
    uint64_t frames;
};

// Frames run at 60 to the second, so "wait 1" is 60. A tap is a down and an up and costs 2.
// Setting the ad answer costs none, as it only changes what the host will report, and in the
// background neither waits nor touches run a frame.
TEST(ReplayRun, EachInputTakesOneFrameAndWaitsRunWholeFrames) {
    // "wait 0.01" is 0.6 of a frame and runs one whole frame, while "wait 0" runs none. The
    // background row would give 303 frames if its wait and tap ran: 300 for five seconds, 2 for
    // the tap and 1 for the foreground.
    const FrameCase cases[] = {
        {"wait 1", 60},
        {"wait 0.01", 1},
        {"wait 0", 0},
        {"tap 1 1", 2},
        {"down 1 1\nmove 2 2\nup 2 2", 3},
        {"key back", 1},
        {"host share-done\nhost banner-on\nhost banner-off", 3},
        {"host ad shown", 0},
        {"rating rate", 1},
        {"background\nwait 5\ntap 1 1\nforeground", 1},   // only the foreground's frame runs
        {"down#1 1 1\nmove#1 2 2\nup#1", 3},
        {"cancel", 1},                                      // nothing to cancel: still a frame
        {"up", 1},
        {"down 1 1\ncancel#1 1 1\ncancel", 3},
    };
    for (const auto& c : cases) {
        // A new harness for each row starts the counter at 0. The launch adds no frame, which the
        // "wait 0" row confirms by expecting 0.
        GameHarness h;
        h.launch();
        ReplayScript s;
        ReplayParseError e;
        ASSERT_TRUE(parseReplayScript(c.script, s, e)) << e.text();
        std::ostringstream err;
        EXPECT_EQ(runReplay(h.session(), s, err), 0) << err.str();
        EXPECT_EQ(engine::stage().frame(), c.frames) << c.script;
    }
}

// Parses and runs a script on the harness's session.
::testing::AssertionResult play(GameHarness& h, const std::string& text) {
    ReplayScript s;
    ReplayParseError e;
    // Failures come back as text, not as a recorded failure, so the caller decides with
    // ASSERT_TRUE or EXPECT_TRUE whether to go on, and the parser's or runner's message appears in
    // its output.
    if (!parseReplayScript(text, s, e)) return ::testing::AssertionFailure() << e.text();
    std::ostringstream err;
    if (runReplay(h.session(), s, err) != 0) return ::testing::AssertionFailure() << err.str();
    return ::testing::AssertionSuccess();
}

// From launch 2.5 s into the first salon step, whose settings panel has the gear button at
// (64, 962): a button that fires when the touch that pressed it ends on it (and folds the panel out,
// showing the level, music and share buttons).
const char* const kIntoStep1 = "wait 5\ntap 591 294\nwait 3\ntap 220 729\nwait 2.5\n";

struct FingerCase {
    const char* script;
    // Whether the level button is visible one second after the script, which is how the test sees
    // that the gear fired.
    bool fires;
    // Rows leave this out unless the script leaves the gear pressed by a touch that no later event
    // can end.
    bool answersAfter = true;   // the gear answers a tap afterwards
};

// Each row starts in the first step with the panel folded in, plays its touches, and reads the
// result from the level button. A second part then checks that no finger is left over to block the
// next tap.
TEST(ReplayRun, AFingerStaysDownFromItsDownToItsUpOrCancel) {
    const FingerCase cases[] = {
        // Finger 0 holds the gear while finger 1 touches the nail and leaves; 0 ends on the gear.
        {"down 64 962\ndown#1 384 600\nup#1 384 600\nup 64 962", true},
        // Without ids each event's touches are fingers 0, 1, ...: the second down is finger 0 again,
        // and the gear stays pressed by a finger that is gone.
        {"down 64 962\ndown 384 600\nup 384 600\nup 64 962", false, false},
        // Without points, up ends every finger that is down where it is.
        {"down 64 962\ndown#4 384 600\nup", true},
        {"down#2 64 962\nmove#2 66 960\nup#2", true},
        {"down#2 64 962\nmove#2 300 500\nup#2", false},
        // Only the finger that pressed the button can fire it.
        {"down#2 64 962\nup 64 962", false},
        {"down#2 64 962\nup 64 962\nup#2", true},
        // A cancelled touch fires nothing, with or without a point, and leaves the other fingers.
        {"down 64 962\ncancel", false},
        {"down 64 962\ncancel 64 962", false},
        {"down 64 962\ndown#1 384 600\ncancel", false},
        {"down#3 64 962\ndown#1 384 600\ncancel#3\nup#1", false},
        {"down#3 64 962\ncancel#3 64 962", false},
        {"down#3 64 962\ndown#1 384 600\ncancel#1\nup#3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        GameHarness h;
        h.launch();
        ASSERT_TRUE(play(h, kIntoStep1));
        ASSERT_EQ(h.sceneName(), "PlayArea_1");
        // The node is looked up once and read again after later scripts, so no row may leave this
        // scene.
        engine::Node* level = h.find("level_button");
        ASSERT_NE(level, nullptr);
        // The panel has to start folded in; otherwise a visible level button after the script
        // would prove nothing about the gear.
        ASSERT_FALSE(level->isVisible());
        // The extra second lets the panel finish unfolding before its button is looked at.
        ASSERT_TRUE(play(h, std::string(c.script) + "\nwait 1"));
        EXPECT_EQ(level->isVisible(), c.fires);
        // Once every finger still down is cancelled, the gear answers a tap (folding the panel in
        // or out).
        ASSERT_TRUE(play(h, "cancel"));
        // A cancel without a number or points ends every finger the session holds, so whatever the
        // row left down is gone before the next tap.
        EXPECT_TRUE(h.session().fingersDown().empty());
        if (!c.answersAfter) continue;
        ASSERT_TRUE(play(h, "tap 64 962\nwait 1"));
        // The tap toggles the panel. After a row that fired, the panel was out and now folds in;
        // after one that did not, it was in and now folds out. Hence the opposite of the first
        // result.
        EXPECT_EQ(level->isVisible(), !c.fires);
    }
}

// Checks the two separate answers of the host's full-screen ad call: the return value says whether
// the method was found, and the reference argument says whether an ad was shown.
TEST(ReplayRun, HostAdAnswersChangeWhatTheHostReports) {
    const std::pair<const char*, AdResult> cases[] = {
        {"host ad shown", AdResult::Shown}, {"host ad none", AdResult::None}, {"host ad missing", AdResult::Missing}};
    for (const auto& [line, result] : cases) {
        GameHarness h;
        // A session that was told nothing reports that the method exists but no ad was shown.
        EXPECT_EQ(h.session().adResult(), AdResult::None);
        ReplayScript s;
        ReplayParseError e;
        ASSERT_TRUE(parseReplayScript(line, s, e));
        std::ostringstream err;
        ASSERT_EQ(runReplay(h.session(), s, err), 0);
        // Starts as true so that the none and missing cases must write false themselves. Starting
        // from false, a call that left the argument alone would pass.
        bool shown = true;
        bool found = Host::showApplovinFullAd(shown);
        EXPECT_EQ(found, result != AdResult::Missing) << line;
        EXPECT_EQ(shown, result == AdResult::Shown) << line;
        // The call is recorded once in every case, the missing method included.
        EXPECT_EQ(h.calls().count("host", "showApplovinFullAd"), 1u);
    }
}

TEST(ReplayRun, UnwritableDumpStopsWithItsLine) {
    GameHarness h;
    h.launch();
    ReplayScript s;
    ReplayParseError e;
    // The parent folder does not exist, so the file cannot be opened. Its name has a space, which
    // works because the rest of the script line is the file name.
    std::string bad = (fs::path(h.dataDir()) / "no such folder" / "x.json").string();
    ASSERT_TRUE(parseReplayScript("wait 1\ndump " + bad + "\nwait 1\n", s, e));
    std::ostringstream err;
    EXPECT_EQ(runReplay(h.session(), s, err), 1);
    EXPECT_EQ(err.str().rfind("line 2: cannot write the dump", 0), 0u) << err.str();
    // 60 frames are the first one-second wait. Had the script gone on after the failed dump, the
    // count would be 120.
    EXPECT_EQ(engine::stage().frame(), 60u);   // the last wait did not run
}

// ---- the scripts in tests/replays

// Runs tests/replays/NAME from launch on the game's assets, with its dumps written to a folder of
// the test's own; returns them by file stem.
std::map<std::string, json> runReplayFile(const std::string& name) {
    ReplayScript script;
    std::string error;
    EXPECT_TRUE(loadReplayFile(std::string(VELTROMA_SOURCE_DIR) + "/tests/replays/" + name, script, error)) << error;
    char pattern[] = "/tmp/veltroma-replays-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern is a writable array and not a
    // pointer to a literal.
    EXPECT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    std::vector<std::string> stems;
    // The dump commands are changed in the parsed script so that the names written in the replay
    // file do not land in the working directory. The folder part of each name is dropped, so two
    // dumps in one script need different file names.
    for (ReplayCommand& c : script.commands) {
        if (c.kind != ReplayCommand::Kind::Dump) continue;
        stems.push_back(fs::path(c.file).stem().string());
        c.file = (dir / fs::path(c.file).filename()).string();
    }
    {
        GameHarness h;
        h.launch();
        std::ostringstream err;
        EXPECT_EQ(runReplay(h.session(), script, err), 0) << err.str();
    }
    std::map<std::string, json> dumps;
    // A dump the script never wrote is reported by readJson and stands in the map as null, so the
    // number of entries still equals the number of different stems.
    for (const std::string& stem : stems) dumps[stem] = readJson(dir / (stem + ".json"));
    fs::remove_all(dir);
    return dumps;
}

// Every node of a dumped tree with this name, depth first.
void collect(const json& node, const std::string& name, std::vector<json>& out) {
    // value() throws on anything that is not an object, so a null left by a missing dump has to be
    // turned away first.
    if (!node.is_object()) return;
    // The node is added before its children are visited, which gives parents ahead of their
    // descendants. The search goes on below a match, so nested nodes of the same name are found as
    // well.
    if (node.value("name", "") == name) out.push_back(node);
    if (node.contains("children"))
        for (const json& c : node["children"]) collect(c, name, out);
}

json only(const json& dump, const std::string& name) {
    std::vector<json> found;
    collect(dump["tree"], name, found);
    // Several matches or none are a failure, but the caller still gets something to index: the
    // first match, or an empty object whose fields read as null.
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? json::object() : found[0];
}

// Counts the entries for one sound file in the dump's effects list. The tests compare the counts
// of two dumps, so sounds played earlier on the way to the scene do not matter.
int effects(const json& dump, const std::string& file) {
    int n = 0;
    for (const json& e : dump["audio"]["effects"]) n += e.value("file", "") == file;
    return n;
}

// Compares three dumps of one run: the gear held down, the touch cancelled, and a full tap
// afterwards. The last one shows that the button still works and was not just dead.
TEST(ReplayFiles, ACancelledTouchOnAButtonFiresNothing) {
    std::map<std::string, json> d = runReplayFile("cancelled_button.txt");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d["pressed"]["scene"], "PlayArea_1");
    // Proves that the touch did reach the gear. Without it, a script that missed the button would
    // also pass the checks for a cancelled touch.
    EXPECT_EQ(only(d["pressed"], "gear_button")["selected"], true);
    const json& cancelled = d["cancelled"];
    EXPECT_EQ(only(cancelled, "gear_button")["selected"], false);
    for (const char* b : {"level_button", "music_button", "share_button"})
        EXPECT_EQ(only(cancelled, b)["visible"], false) << b;
    // An equal count means that the cancel played no tap sound. The tap later adds exactly one.
    EXPECT_EQ(effects(cancelled, "tap button.mp3"), effects(d["pressed"], "tap button.mp3"));
    const json& tapped = d["tapped"];
    for (const char* b : {"level_button", "music_button", "share_button"})
        EXPECT_EQ(only(tapped, b)["visible"], true) << b;
    EXPECT_EQ(effects(tapped, "tap button.mp3"), effects(cancelled, "tap button.mp3") + 1);
}

// The stickers of a dump by their number (tag).
std::map<int, json> stickers(const json& dump) {
    std::vector<json> found;
    collect(dump["tree"], "sticker", found);
    std::map<int, json> out;
    // Two stickers with the same tag would overwrite each other here, so a duplicate shows up as a
    // map that is too small.
    for (const json& s : found) out[s["tag"].get<int>()] = s;
    return out;
}

// One replay covers two rules. A turn started by holding a sticker's button must stop once no
// finger is down, and stickers lying on each other must be moved one at a time.
TEST(ReplayFiles, StickerHoldsEndWithTheLastFingerAndStacksComeApart) {
    std::map<std::string, json> d = runReplayFile("stickers.txt");
    ASSERT_EQ(d.size(), 4u);
    for (auto& [name, dump] : d) {
        ASSERT_EQ(dump["scene"], "PlayArea_4") << name;
        // The size check comes before the tags 1 and 2 are used, because operator[] on the map
        // would quietly make a null entry for a missing one.
        ASSERT_EQ(stickers(dump).size(), 2u) << name;
    }
    // Turned while the button was held, and not since every finger is up.
    std::map<int, json> lifted = stickers(d["lifted"]), still = stickers(d["still"]);
    const double turned = lifted[1]["rotation"].get<double>();
    EXPECT_LT(turned, -20);
    // Compared exactly on purpose: any turning between the two dumps, however small, would mean
    // that the hold had not ended.
    EXPECT_EQ(still[1]["rotation"].get<double>(), turned);
    EXPECT_EQ(still[1]["actions"], 0);
    EXPECT_EQ(lifted[2]["rotation"], 0.0);
    EXPECT_EQ(still[2]["rotation"], 0.0);
    // The stack comes apart: the sticker in front goes with the finger, the one behind stays.
    std::map<int, json> stacked = stickers(d["stacked"]), apart = stickers(d["apart"]);
    // The stack counts as such when both centres agree within one unit on each axis. After the
    // drag, the second sticker must be at exactly the position it had here.
    EXPECT_NEAR(stacked[1]["pos"][0].get<double>(), stacked[2]["pos"][0].get<double>(), 1);
    EXPECT_NEAR(stacked[1]["pos"][1].get<double>(), stacked[2]["pos"][1].get<double>(), 1);
    EXPECT_EQ(apart[1]["pos"], (json{300.0, 600.0}));
    EXPECT_EQ(apart[2]["pos"], stacked[2]["pos"]);
}

// ---- the dump

TEST(StateDump, HasEveryFieldWithTheGamesNames) {
    // Compares whole sections of the dump with literal JSON, so a new, renamed or missing field in
    // them fails as well as a wrong value. Sections whose content varies are checked by single
    // fields.
    GameHarness h;
    h.launch();
    h.wait(2.5);
    json d = h.dump();
    for (const char* key : {"frame", "time", "scene", "transition", "globals", "store", "audio", "calls", "traces",
                            "tree"})
        EXPECT_TRUE(d.contains(key)) << key;
    // 2.5 seconds at 60 frames each are 150 frames. The time is compared with a small tolerance
    // while the frame number is exact.
    EXPECT_EQ(d["frame"], 150);
    EXPECT_NEAR(d["time"].get<double>(), 2.5, 1e-4);
    EXPECT_EQ(d["scene"], "Main_Screen");
    EXPECT_EQ(d["transition"], nullptr);
    // The JSON library reads a braced list as an object when every element is a pair that starts
    // with a string, and as an array otherwise. So this is an object, and {768.0, 1024.0} inside
    // it is an array.
    EXPECT_EQ(d["globals"], (json{{"screenSize", {768.0, 1024.0}},
                                  {"isMusicOn", true},
                                  {"isSoundOn", true},
                                  {"selected_finger", 1},
                                  {"selected_color", 0},
                                  {"selected_texture", 0},
                                  {"isShareRunning", false}}));
    EXPECT_EQ(d["store"], (json{{"AdScaleRatio", 1.0},
                                {"isGameLaunchFirstTime", true},
                                {"isMusicOn", true},
                                {"isReviewCancle", 0},
                                {"isSoundOn", true}}));
    EXPECT_EQ(d["audio"]["music"]["file"], "bg_sound.mp3");
    EXPECT_EQ(d["audio"]["music"]["loop"], true);
    EXPECT_EQ(d["audio"]["music"]["paused"], false);
    EXPECT_NEAR(d["audio"]["music_volume"].get<double>(), 0.1, 1e-6);
    EXPECT_EQ(d["audio"]["effects_volume"], 1.0);
    EXPECT_TRUE(d["audio"]["effects"].is_array());
    EXPECT_TRUE(d["audio"]["looping"].is_array());
    ASSERT_GE(d["calls"].size(), 3u);
    // These calls carry frame 150, the frame in which the main screen has arrived, and not 0, so
    // they are not made at launch. An empty argument list is written json::array(), since empty
    // braces would mean null.
    EXPECT_EQ(d["calls"][0], (json{{"frame", 150}, {"to", "ads"}, {"op", "init"}, {"args", json::array()}}));
    EXPECT_EQ(d["calls"][1], (json{{"frame", 150}, {"to", "rating"}, {"op", "init"}, {"args", {nullptr}}}));
    EXPECT_EQ(d["tree"]["type"], "Scene");
    // There must be exactly one child before its type is read from index 0.
    ASSERT_EQ(d["tree"]["children"].size(), 1u);
    EXPECT_EQ(d["tree"]["children"][0]["type"], "Main_Screen");
    const json& root = d["tree"];
    for (const char* key : {"name", "type", "image", "pos", "anchor", "size", "scale", "rotation", "opacity", "visible",
                            "tint", "tag", "z", "gz", "actions", "box", "children"})
        EXPECT_TRUE(root.contains(key)) << key;
}

// Siblings in the dump are in drawing order: local z never falls from one to the next.
void expectDrawingOrder(const json& node) {
    // Every node visited needs a "children" field, even an empty one: reading an absent key from a
    // constant JSON value is not allowed.
    const json& kids = node["children"];
    // Each child is compared with the one before it, so a node with no children or a single one
    // passes. Equal z values are in order too.
    for (std::size_t i = 1; i < kids.size(); ++i)
        EXPECT_LE(kids[i - 1]["z"].get<int>(), kids[i]["z"].get<int>())
            << kids[i - 1]["name"] << " before " << kids[i]["name"] << " under " << node["name"];
    for (const json& k : kids) expectDrawingOrder(k);
}

std::vector<std::string> childNames(const json& node) {
    std::vector<std::string> out;
    for (const json& k : node["children"]) out.push_back(k["name"]);
    return out;
}

// Checks the order of siblings twice: for a scene at rest, and around picking up a tool, which
// changes z values while the game runs.
TEST(StateDump, ChildrenAreListedInDrawingOrder) {
    GameHarness h;
    h.launch();
    ASSERT_TRUE(play(h, kIntoStep1));
    // This is a copy from one moment and does not follow the game. The checks after each touch
    // therefore take a new dump.
    json layer = h.dump()["tree"]["children"][0];
    ASSERT_EQ(layer["type"], "PlayArea_1");
    expectDrawingOrder(h.dump()["tree"]);
    // The step's effects (z 99) and its settings panel (z 100) come last, as drawn.
    std::vector<std::string> names = childNames(layer);
    // Guards the end() - 4 below, which would step before the start of a shorter list.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
              (std::vector<std::string>{"spray", "sparkle", "clippings", "setting_panel"}));

    // The clipper, picked up, is drawn above the other tools (z 10); put back (z 0 again) it stays
    // above them, having been given its z last.
    auto toolOrder = [&] {
        // Takes a dump at every call, so the same lambda shows the order before, during and after
        // the drag. Names that do not begin with "tools[" are skipped, and the rest keep their
        // order.
        std::vector<std::string> tools;
        for (const std::string& n : childNames(h.dump()["tree"]["children"][0]))
            if (n.rfind("tools[", 0) == 0) tools.push_back(n);
        return tools;
    };
    EXPECT_EQ(toolOrder(), (std::vector<std::string>{"tools[1]", "tools[2]", "tools[3]"}));
    // There is no up, so the finger still holds the clipper when the next dumps are taken.
    ASSERT_TRUE(play(h, "down 155 117\nmove 250 500"));
    EXPECT_EQ(only(h.dump(), "tools[1]")["z"], 10);
    EXPECT_EQ(toolOrder(), (std::vector<std::string>{"tools[2]", "tools[3]", "tools[1]"}));
    expectDrawingOrder(h.dump()["tree"]);
    // The second of waiting gives the tool time to return before its z is read again.
    ASSERT_TRUE(play(h, "up 250 500\nwait 1"));
    EXPECT_EQ(only(h.dump(), "tools[1]")["z"], 0);
    EXPECT_EQ(toolOrder(), (std::vector<std::string>{"tools[2]", "tools[3]", "tools[1]"}));
}

// Plays two sounds, opens one address and reads them back from the dump. No frame has run since
// launch, so each entry carries frame 0.
TEST(StateDump, EffectsCallsTracesAndUrlsAreRecorded) {
    GameHarness h;
    h.launch();
    engine::audio().playEffect("tap button.mp3");
    engine::audio().playEffect("spray.mp3", true);
    engine::platform().openUrl("https://example.org/page");
    h.down(10, 20);   // the splash traces nothing
    json d = h.dump();
    EXPECT_EQ(d["audio"]["effects"],
              (json{{{"file", "tap button.mp3"}, {"loop", false}, {"frame", 0}},
                    {{"file", "spray.mp3"}, {"loop", true}, {"frame", 0}}}));
    // The effects list holds both sounds, while this one holds only the sound that was started
    // with the loop flag.
    EXPECT_EQ(d["audio"]["looping"], (json{{{"file", "spray.mp3"}, {"loop", true}, {"frame", 0}}}));
    EXPECT_EQ(d["calls"], (json{{{"frame", 0}, {"to", "url"}, {"op", "open"}, {"args", {"https://example.org/page"}}}}));
    EXPECT_EQ(h.urls().opened, (std::vector<std::string>{"https://example.org/page"}));
    EXPECT_EQ(d["traces"], json::array());
}

// "\xEF\xBF\xBD" is U+FFFD, the replacement character.
#define REPLACED "\xEF\xBF\xBD"

// Puts ill-formed bytes in by six different ways (a store key, a call's argument, a sound's name,
// a trace line, a node's name, and a good key beside them) because each reaches the dump through
// its own field.
TEST(StateDump, BytesThatAreNotUtf8AreReplacedSoTheDumpAlwaysWrites) {
    GameHarness h;
    h.launch();
    h.store().setBool("\xFF\xFE\x80", true);                      // from a damaged or hostile store file
    h.store().setInt("caf\xC3\xA9 \xF0\x9F\x92\x85", 3);           // well-formed: kept as it is
    Host::sharePhoto("/home/\xE9l\xE8ve/Saved_Image.png");      // a data folder named in Latin-1
    engine::audio().playEffect("\xED\xA0\x80.mp3"); // an encoded surrogate
    engine::logger().write(engine::LogLevel::Debug, "cut \xE2\x82");   // a sequence cut short
    h.layer()->setName("\xC0\xAF");                                // an overlong '/'
    std::string text;
    // The first dump() builds the JSON value and the second turns it into text. That second step
    // throws on bytes that are not UTF-8, so one unmended field anywhere would fail here.
    ASSERT_NO_THROW(text = h.dump().dump());
    const json d = json::parse(text);
    // Adjacent literals join, so this key is three replacement characters: FF, FE and a lone 80
    // cannot belong together and are replaced one by one.
    EXPECT_EQ(d["store"][REPLACED REPLACED REPLACED], true);
    EXPECT_EQ(d["store"]["caf\xC3\xA9 \xF0\x9F\x92\x85"], 3);
    EXPECT_EQ(d["calls"].back()["args"], json::array({"/home/" REPLACED "l" REPLACED "ve/Saved_Image.png"}));
    EXPECT_EQ(d["audio"]["effects"].back()["file"], REPLACED REPLACED REPLACED ".mp3");
    // E2 82 is the proper start of a three-byte character, so the two bytes give one mark. The
    // encoded surrogate above gives three, because A0 may not follow ED and each byte then stands
    // alone.
    EXPECT_EQ(d["traces"].back(), "cut " REPLACED);
    EXPECT_EQ(d["tree"]["children"][0]["name"], REPLACED REPLACED);
    // The game's own state is untouched: only the dump is mended.
    EXPECT_TRUE(h.store().getBool("\xFF\xFE\x80"));
}

TEST(StateDump, WellFormedUtf8IsKeptAndEveryIllFormedPartReplaced) {
    // Pairs of input and expected text. Literals such as "\x80" "a" are split because a hex escape
    // takes in every hex digit after it, and the letter a is one.
    const std::pair<const char*, const char*> cases[] = {
        {"\x7F", "\x7F"},
        {"\xC2\x80", "\xC2\x80"},
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},                    // U+0800
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},                    // U+D7FF, below the surrogates
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},                    // U+FFFF
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},            // U+10000
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},            // U+10FFFF, the last
        {"a\xE2\x82\xAC" "b", "a\xE2\x82\xAC" "b"},
        {"\xC1\xBF", REPLACED REPLACED},                      // overlong
        {"\xE0\x80\x80", REPLACED REPLACED REPLACED},         // overlong
        {"\xF0\x8F\xBF\xBF", REPLACED REPLACED REPLACED REPLACED},
        {"\xED\xA0\x80", REPLACED REPLACED REPLACED},         // a surrogate
        {"\xF4\x90\x80\x80", REPLACED REPLACED REPLACED REPLACED},   // above U+10FFFF
        {"\xF5\x80", REPLACED REPLACED},
        {"\xFF", REPLACED},
        {"\x80" "a", REPLACED "a"},                           // a continuation byte alone
        {"\xE2\x82", REPLACED},                               // cut short: one for the part
        {"\xF0\x9F\x92" "a", REPLACED "a"},
    };
    GameHarness h;
    h.launch();
    // The index in front keeps the keys apart. Without it, inputs that are mended to the same
    // text, such as E0 80 80 and ED A0 80, would collide in the store's JSON object and one would
    // hide the other.
    for (std::size_t i = 0; i < std::size(cases); ++i) h.store().setInt(std::to_string(i) + ":" + cases[i].first, 1);
    std::string text;
    ASSERT_NO_THROW(text = h.dump().dump());   // strict: throws on anything that is not UTF-8
    const json store = json::parse(text)["store"];
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(store.contains(std::to_string(i) + ":" + cases[i].second)) << i;
}

// Host answers may come from another thread, so they are queued and take effect when a frame runs.
// The flag is read on both sides of one frame to show that the callback did not change it at once.
TEST(StateDump, HostCallbacksArriveOnTheNextFrame) {
    GameHarness h;
    h.launch();
    globals().isShareRunning = true;
    saveShareCallback();   // as from another thread: queued
    EXPECT_TRUE(globals().isShareRunning);
    h.frames(1);
    EXPECT_FALSE(globals().isShareRunning);
    h.bannerOn();
    // With the banner on, the stored scale is 0.914, which leaves the scene 1024 * 0.914 = 935.936
    // units of height. Taking the banner away puts back 1.
    EXPECT_FLOAT_EQ(h.store().getFloat(store_keys::kAdScaleRatio), 0.914f);
    h.bannerOff();
    EXPECT_FLOAT_EQ(h.store().getFloat(store_keys::kAdScaleRatio), 1.0f);
}

TEST(StateDump, HostCallsAreRecordedEvenWhenTheMethodIsMissing) {
    GameHarness h;
    Host::install(nullptr);   // every method missing
    // True beforehand, so the check below proves that the call cleared it even though no method
    // answered.
    bool shown = true;
    EXPECT_FALSE(Host::showApplovinFullAd(shown));
    EXPECT_FALSE(shown);
    EXPECT_FALSE(Host::sharePhoto("/tmp/x.png"));
    EXPECT_FALSE(Host::BannerLoad());
    EXPECT_FALSE(Host::showExitPop());
    EXPECT_FALSE(Host::showLoadingBar());
    std::vector<std::string> ops;
    // The names are joined in the order of the calls, which also fixes the position of sharePhoto
    // at index 1 for the check of its argument.
    for (const auto& c : h.calls().calls()) ops.push_back(c.to + "." + c.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"host.showApplovinFullAd", "host.sharePhoto", "host.BannerLoad",
                                             "host.showExitPop", "host.showLoadingBar"}));
    EXPECT_EQ(h.calls().calls()[1].args, json::array({"/tmp/x.png"}));
}

// Calls the plugins on a harness that was never launched. Nothing may crash, and the calls are
// still recorded.
TEST(Plugins, CallsBeforeInitialisationAreHarmless) {
    GameHarness h;
    RatingPlugin::show(true);
    RatingPlugin::setListener(nullptr);
    AnalyticsPlugin::startSession();
    AnalyticsPlugin::logScreen("x");
    AnalyticsPlugin::logEvent("a", "b", "c", 1);
    AnalyticsPlugin::dispatchHits();
    AnalyticsPlugin::stopSession();
    h.rating(RatingAnswer::Rate);   // no listener: nothing happens
    // Two rating calls and five analytics calls make 7. The player's answer adds none, since no
    // listener is set, and logEvent is the fifth call, at index 4.
    EXPECT_EQ(h.calls().calls().size(), 7u);
    EXPECT_EQ(h.calls().calls()[4].args, json::array({"a", "b", "c", 1}));
    EXPECT_EQ(RatingPlugin::listener(), nullptr);
}

// ---- the executable

fs::path exePath() { return fs::path(VELTROMA_BINARY_DIR) / "app" / "veltroma"; }

// Runs veltroma in `dir` with the arguments; returns the exit status, stderr in `err`. `shellSetup`
// runs in the shell first (e.g. "ulimit -f 16").
int runVeltroma(const fs::path& dir, const std::string& args, std::string* err = nullptr,
                const std::string& shellSetup = "") {
    // The program starts in `dir`, so relative names in the arguments and in the scripts land
    // there. stderr.txt and stdout.txt are overwritten by each run, so read them before the next
    // one.
    fs::path errFile = dir / "stderr.txt";
    // The arguments go into the command as shell words, so callers must quote paths themselves.
    // The setup is joined with &&: if it fails, the program does not start and the status is not
    // 0.
    std::string cmd = "cd " + quoted(dir.string()) + " && " + (shellSetup.empty() ? "" : shellSetup + " && ") +
                      quoted(exePath().string()) + " " + args + " >" + quoted((dir / "stdout.txt").string()) +
                      " 2>" + quoted(errFile.string());
    int rc = std::system(cmd.c_str());
    if (err) *err = readFile(errFile);
    // -1 stands for a shell that did not exit normally; otherwise the status is the one the shell
    // passes on.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Gives each test a folder of its own, where scripts, dumps and data folders are made, and removes
// it with everything in it. The tests are skipped when the program has not been built.
class Executable : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(exePath())) GTEST_SKIP() << "veltroma is not built: " << exePath();
        std::string pattern = (fs::temp_directory_path() / "veltroma-replay-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // Runs after a skipped or failed SetUp too, when no folder was made and the path is empty.
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path dir_;
    const fs::path replays_ = fs::path(VELTROMA_SOURCE_DIR) / "tests" / "replays";
};

// Runs two scripts one after the other on one data folder. The first passes through the splash,
// the background, a fade and a declined rating, with a dump at each point; the second shows which
// of the stored values outlive the program.
TEST_F(Executable, AppScriptAndRelaunchOnTheSameDataFolder) {
    fs::path data = dir_ / "data";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay " + quoted((replays_ / "app.txt").string()) + " --data-dir " +
                                    quoted(data.string()),
                          &err),
              0)
        << err;

    json launch = readJson(dir_ / "launch.json");
    EXPECT_EQ(launch["frame"], 0);
    EXPECT_EQ(launch["scene"], "SplashScreen");
    EXPECT_EQ(launch["store"], (json{{"AdScaleRatio", 1.0},
                                     {"isGameLaunchFirstTime", true},
                                     {"isMusicOn", true},
                                     {"isReviewCancle", 0},
                                     {"isSoundOn", true}}));
    EXPECT_EQ(launch["globals"]["screenSize"], (json{768.0, 1024.0}));
    EXPECT_NEAR(launch["audio"]["music_volume"].get<double>(), 0.1, 1e-6);
    EXPECT_EQ(launch["audio"]["effects_volume"], 1.0);
    ASSERT_FALSE(launch["traces"].empty());
    EXPECT_EQ(launch["traces"][0].get<std::string>().rfind("main:", 0), 0u);

    json bg = readJson(dir_ / "background.json");
    EXPECT_EQ(bg["frame"], 63);   // key back 1, tap 2, wait 1 s: 60; none in the background
    EXPECT_EQ(bg["scene"], "SplashScreen");
    EXPECT_EQ(bg["calls"], (json{{{"frame", 63}, {"to", "analytics"}, {"op", "stopSession"}, {"args", json::array()}}}));

    json splashEnd = readJson(dir_ / "splash_end.json");
    // Still the splash two frames before 150, the frame at which the state dump test finds the
    // main screen. The key, the tap and the trip to the background did not cut it short.
    EXPECT_EQ(splashEnd["frame"], 148);
    EXPECT_EQ(splashEnd["scene"], "SplashScreen");

    json home = readJson(dir_ / "home.json");
    EXPECT_EQ(home["scene"], "Main_Screen");
    EXPECT_EQ(home["transition"], nullptr);
    EXPECT_EQ(home["tree"]["scale"], (json{1.0, 1.0}));

    EXPECT_EQ(readJson(dir_ / "home_background.json")["audio"]["music"]["paused"], true);
    json fg = readJson(dir_ / "home_foreground.json");
    EXPECT_EQ(fg["audio"]["music"]["paused"], false);
    EXPECT_EQ(fg["audio"]["music"]["file"], "bg_sound.mp3");

    json fading = readJson(dir_ / "fading.json");
    // While the fade runs, the scene's name is already that of the target. Code that waits for a
    // scene by name must therefore also look at the transition, which is null once the fade is
    // over.
    EXPECT_EQ(fading["scene"], "Level_Screen");
    EXPECT_EQ(fading["transition"], (json{{"to", "Level_Screen"}, {"duration", 1.0}}));
    EXPECT_EQ(fading["tree"]["type"], "TransitionFade");
    // During a fade the root holds the two scenes in fields of their own, so the level screen is
    // reached through "incoming" and not as the first child of the root.
    EXPECT_EQ(fading["tree"]["outgoing"]["children"][0]["type"], "Main_Screen");
    EXPECT_EQ(fading["tree"]["incoming"]["children"][0]["type"], "Level_Screen");
    // The fade scene is squeezed as it comes in; the target scene when the fade ends (level.json).
    EXPECT_NEAR(fading["tree"]["scale"][1].get<double>(), 0.914, 1e-5);

    json level = readJson(dir_ / "level.json");
    EXPECT_EQ(level["scene"], "Level_Screen");
    EXPECT_EQ(level["transition"], nullptr);
    EXPECT_NEAR(level["tree"]["scale"][1].get<double>(), 0.914, 1e-5);
    EXPECT_NEAR(level["tree"]["scale"][0].get<double>(), 1.0, 1e-6);
    const json& box = level["tree"]["children"][0]["box"];
    // The box is x, y, width and height with y going up. The height is 935.936, so y is 88.064 and
    // their sum is the full 1024: the squeeze frees a band at the bottom.
    EXPECT_NEAR(box[1].get<double>() + box[3].get<double>(), 1024, 0.01);   // top edge kept
    EXPECT_NEAR(box[3].get<double>(), 1024 * 0.914, 0.01);
    EXPECT_EQ(level["globals"]["isMusicOn"], false);
    EXPECT_EQ(level["audio"]["music_volume"], 0.0);

    json declined = readJson(dir_ / "declined.json");
    EXPECT_EQ(declined["store"]["isReviewCancle"], 2);
    EXPECT_NEAR(declined["store"]["AdScaleRatio"].get<double>(), 0.914, 1e-5);

    ASSERT_EQ(runVeltroma(dir_, "--headless --replay " + quoted((replays_ / "relaunch.txt").string()) +
                                    " --data-dir " + quoted(data.string()),
                          &err),
              0)
        << err;
    json relaunch = readJson(dir_ / "relaunch.json");
    // The rating state and the banner scale begin afresh at every launch, although the first run
    // stored 2 and 0.914. The music switch, turned off in that run, is kept.
    EXPECT_EQ(relaunch["store"]["isReviewCancle"], 0);
    EXPECT_EQ(relaunch["store"]["AdScaleRatio"], 1.0);
    EXPECT_EQ(relaunch["store"]["isMusicOn"], false);
    EXPECT_EQ(relaunch["globals"]["isMusicOn"], false);
    EXPECT_EQ(relaunch["globals"]["isSoundOn"], true);
    EXPECT_EQ(relaunch["audio"]["music_volume"], 0.0);
    EXPECT_EQ(relaunch["audio"]["effects_volume"], 1.0);
    json relaunchHome = readJson(dir_ / "relaunch_home.json");
    EXPECT_EQ(relaunchHome["scene"], "Main_Screen");
    EXPECT_EQ(relaunchHome["tree"]["scale"], (json{1.0, 1.0}));
    EXPECT_EQ(relaunchHome["audio"]["music"]["file"], "bg_sound.mp3");
}

// The demo finishes a nail; a second run on the same data folder reads it back and shows it on the
// hand's card, and its dump lists it.
TEST_F(Executable, AFinishedNailIsReadBackByTheNextRunOnTheSameDataFolder) {
    const fs::path data = dir_ / "data";
    std::string err;
    // The extra command is put straight after the demo's text, so demo.txt has to end with a
    // newline.
    std::ofstream(dir_ / "first.txt") << readFile(replays_ / "demo.txt") << "dump first.json\n";
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay first.txt --data-dir " + quoted(data.string()), &err), 0) << err;
    const json first = readJson(dir_ / "first.json");
    ASSERT_EQ(first["scene"], "Level_Screen");
    ASSERT_EQ(first["nails"].size(), 1u);
    EXPECT_TRUE(fs::exists(data / "nails.dat"));

    // The first dump comes before any frame, so the nails in it can only come from the data
    // folder. The rest walks to the level screen, where they are drawn.
    std::ofstream(dir_ / "second.txt") << "dump launch.json\nwait 5\ntap 591 294\nwait 3\ndump level.json\n";
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay second.txt --data-dir " + quoted(data.string()), &err), 0) << err;
    const json launch = readJson(dir_ / "launch.json");
    EXPECT_EQ(launch["nails"], first["nails"]) << "read back at launch";
    const json& nail = launch["nails"][0];
    EXPECT_EQ(nail["hand"], 1);
    EXPECT_EQ(nail["stickers"][0]["image"], "main_item_1_10.png");

    const json level = readJson(dir_ / "level.json");
    ASSERT_EQ(level["scene"], "Level_Screen");
    std::vector<json> cards;
    // A lambda that calls itself needs a name it can capture, hence the std::function taken by
    // reference. Only names that start with "card_nails[" are kept, so the test does not depend on
    // where the cards sit in the tree.
    std::function<void(const json&)> walk = [&](const json& n) {
        if (n.value("name", "").rfind("card_nails[", 0) == 0) cards.push_back(n);
        if (n.contains("children"))
            for (const json& c : n["children"]) walk(c);
    };
    walk(level["tree"]);
    // One finished nail must give one card picture. The check also guards the use of cards[0]
    // below.
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]["name"], "card_nails[1]");
    // Drawn from the design: the nail in its colour, and the sticker.
    std::vector<std::string> images;
    std::function<void(const json&)> take = [&](const json& n) {
        // Nodes without a picture have an image that is not a string and are passed over. Parents
        // come before children, so the list also fixes the order in which frame, nail, texture and
        // sticker are nested.
        if (n["image"].is_string()) images.push_back(n["image"]);
        for (const json& c : n["children"]) take(c);
    };
    take(cards[0]);
    EXPECT_EQ(images, (std::vector<std::string>{"LevelScreen_frame.png", "PL2_Nail.png", "PL2_Texture_1.png",
                                                "main_item_1_10.png"}));
}

// A well-formed store (right checksum) whose first key is the bytes ff fe 80.
void writeHostileStore(const fs::path& dataDir) {
    // Opening a file for writing does not create its folder, so that is done first. The file is
    // opened as binary so that the serialized bytes are written as they are.
    fs::create_directories(dataDir);
    std::ofstream(dataDir / "store.dat", std::ios::binary)
        << engine::Store::serialize({{"\xFF\xFE\x80", true}, {"isGameLaunchFirstTime", true}});
}

TEST_F(Executable, AStoreKeyThatIsNotUtf8IsDumped) {
    writeHostileStore(dir_ / "data");
    std::ofstream(dir_ / "s.txt") << "wait 0.5\ndump a.json\n";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay s.txt --data-dir data", &err), 0) << err;
    json a = readJson(dir_ / "a.json");
    // The bad key is mended in the dump, and the good key next to it must have been read as well,
    // which shows that the store was not thrown away as a whole.
    EXPECT_EQ(a["store"][REPLACED REPLACED REPLACED], true);
    EXPECT_EQ(a["store"]["isGameLaunchFirstTime"], true);
}

// The same store in a window (SDL's dummy video driver stands in for the display): SIGUSR1 writes
// the dump to the state file, and the game goes on.
TEST_F(Executable, AStoreKeyThatIsNotUtf8IsDumpedOnSignalAndTheGameGoesOn) {
    // Started with posix_spawn and not through a shell, because the test needs the process id of
    // the game itself to send signals and to see whether it is still alive.
    writeHostileStore(dir_ / "data");
    const std::string exe = exePath().string(), data = (dir_ / "data").string(), state = (dir_ / "state.json").string(),
                      errFile = (dir_ / "stderr.txt").string();
    std::vector<std::string> args = {exe, "--verbose", "--data-dir", data, "--state-file", state};
    std::vector<char*> argv;
    // Taken by reference: the pointers must lead into the strings of the vector, which live until
    // the end of the test. The vector may not be changed once they are taken.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // These settings replace whatever the caller's environment has: the loop copies the other
    // variables but leaves out every SDL_ name and both display names, so no second value competes
    // with them.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "DISPLAY=:veltroma-test"};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("SDL_", 0) != 0 && v.rfind("DISPLAY=", 0) != 0 && v.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(v);
    }
    // Built only once all the strings are in place, since a push_back on env can move them and
    // leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, with 0 for success.
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);

    auto waitFor = [](const std::function<bool()>& done) {
        // Looks up to 1200 times with 50 ms between, which is about 60 seconds, and stops as soon
        // as the condition holds. The condition is asked once more at the end, so a late success
        // still counts.
        for (int i = 0; i < 1200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    };
    // waitpid gives 0 while the child runs. Once it has ended, the first call collects it and
    // later ones return -1, so the answer stays false.
    auto alive = [&] { return ::waitpid(pid, nullptr, WNOHANG) == 0; };
    // The signal is taken once the frame loop runs, which starts by choosing its renderer.
    const bool running = waitFor([&] { return readFile(errFile).find("renderer") != std::string::npos || !alive(); });
    bool dumped = false, stillAlive = false;
    if (running && alive()) {
        ::kill(pid, SIGUSR1);
        dumped = waitFor([&] { return fs::exists(state) || !alive(); }) && fs::exists(state);
        // A short pause, so that a game that writes the dump and then goes down is not taken for
        // one that carries on.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stillAlive = alive();
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The asserts wait until the child has been stopped and collected. A failed one leaves the
    // test at once, and placed earlier it would leave the game running.
    ASSERT_TRUE(running) << readFile(errFile);
    ASSERT_TRUE(dumped) << readFile(errFile);
    EXPECT_TRUE(stillAlive) << readFile(errFile);
    // The state file is parsed only now, when the process that wrote it has ended.
    EXPECT_EQ(readJson(state)["store"][REPLACED REPLACED REPLACED], true);
}

TEST_F(Executable, BadLineStopsBeforeAnythingRuns) {
    std::ofstream(dir_ / "bad.txt") << "dump first.json\nwait 1\ntap 1\n";
    std::string err;
    EXPECT_EQ(runVeltroma(dir_, "--headless --replay bad.txt", &err), 2);
    EXPECT_NE(err.find("line 3: 'tap' needs one point"), std::string::npos) << err;
    // The first line alone is good and would write this file at once. Its absence shows that the
    // whole script is parsed before the first command runs.
    EXPECT_FALSE(fs::exists(dir_ / "first.json"));
}

// Usage errors end with status 2, among them a script that cannot be read, a negative seed and an
// option without its value. Asking for help is no error: it gives 0 and prints to stdout.
TEST_F(Executable, OptionErrors) {
    std::string err;
    EXPECT_EQ(runVeltroma(dir_, "--headless --replay missing.txt", &err), 2);
    EXPECT_NE(err.find("cannot read"), std::string::npos) << err;
    EXPECT_EQ(runVeltroma(dir_, "--bogus", &err), 2);
    EXPECT_NE(err.find("unknown option '--bogus'"), std::string::npos) << err;
    EXPECT_EQ(runVeltroma(dir_, "--seed -3 --demo", &err), 2);
    EXPECT_EQ(runVeltroma(dir_, "--replay", &err), 2);
    EXPECT_EQ(runVeltroma(dir_, "--help", &err), 0);
    EXPECT_NE(readFile(dir_ / "stdout.txt").find("--replay FILE"), std::string::npos);
}

TEST_F(Executable, DefaultDataFolderIsFreshAndRemoved) {
    // Without --data-dir a replay starts from an empty store and leaves nothing behind.
    std::ofstream(dir_ / "s.txt") << "dump a.json\n";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay s.txt", &err), 0) << err;
    json a = readJson(dir_ / "a.json");
    EXPECT_EQ(a["store"]["isGameLaunchFirstTime"], true);
    // The five entries are the defaults written at launch, so no key from an earlier run is
    // present.
    EXPECT_EQ(a["store"].size(), 5u);
}

TEST_F(Executable, SameSeedSameDump) {
    std::ofstream(dir_ / "s.txt") << "wait 3\ntap 591 294\nwait 2\ntap 220 729\nwait 1.3\ndump d.json\n";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay s.txt --seed 7", &err), 0) << err;
    // The second run writes to the same file, so the first dump is kept in memory before it
    // starts. The texts are compared byte by byte.
    std::string first = readFile(dir_ / "d.json");
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay s.txt --seed 7", &err), 0) << err;
    EXPECT_EQ(readFile(dir_ / "d.json"), first);
}

TEST_F(Executable, DemoWritesAPictureOfEveryScene) {
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --demo --out pics", &err), 0) << err;
    const std::vector<std::string> names = {"01_SplashScreen.png", "02_Main_Screen.png", "03_Level_Screen.png",
                                            "04_PlayArea_1.png",   "05_PlayArea_2.png",  "06_PlayArea_3.png",
                                            "07_PlayArea_4.png",   "08_Level_Screen.png"};
    std::istringstream out(readFile(dir_ / "stdout.txt"));
    std::vector<std::string> printed;
    // The program prints one path per line. Only the file names are compared, so the folder may be
    // printed in any form.
    for (std::string line; std::getline(out, line);) printed.push_back(fs::path(line).filename().string());
    EXPECT_EQ(printed, names);
    for (const auto& n : names) {
        std::string png = readFile(dir_ / "pics" / n);
        ASSERT_GT(png.size(), 1000u) << n;
        // A PNG file starts with the byte 89 hex and then the letters PNG, so the text is looked
        // for from the second byte.
        EXPECT_EQ(png.substr(1, 3), "PNG") << n;
        int w = 0, hgt = 0;
        EXPECT_TRUE(engine::ImageCache::readPngSize((dir_ / "pics" / n).string(), w, hgt));
        EXPECT_EQ(w, 768);
        EXPECT_EQ(hgt, 1024);
    }
}

TEST_F(Executable, ScreenshotCommandWritesTheFrame) {
    std::ofstream(dir_ / "s.txt") << "wait 0.1\nscreenshot splash shot.png\n";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay s.txt", &err), 0) << err;
    int w = 0, hgt = 0;
    EXPECT_TRUE(engine::ImageCache::readPngSize((dir_ / "splash shot.png").string(), w, hgt));
    EXPECT_EQ(w, 768);
    EXPECT_EQ(hgt, 1024);
}

// A picture or a dump that cannot be written whole stops the script at its line with status 1.
TEST_F(Executable, AFullDiskStopsTheScriptAtItsLine) {
    for (const std::string command : {"screenshot", "dump"}) {
        // /dev/full is a Linux device that can be opened but refuses every write for lack of
        // space, so the failure comes while writing and not on opening the file.
        std::ofstream(dir_ / "s.txt", std::ios::trunc) << "wait 1\n" << command << " /dev/full\nwait 1\n";
        std::string err;
        EXPECT_EQ(runVeltroma(dir_, "--headless --replay s.txt", &err), 1) << command << ": " << err;
        EXPECT_NE(err.find("line 2: cannot write the " + command + " to '/dev/full'"), std::string::npos) << err;
    }
}

// The demo on a disk that fills up says so and fails; it never prints the path of a picture that
// was not written whole, and leaves none behind.
TEST_F(Executable, DemoOnAFullDiskFailsLoudly) {
    std::string err;
    // Files of this process may not grow beyond 16 blocks of 512 bytes; SIGXFSZ ignored, so a
    // write past the limit fails (EFBIG) as one on a full disk does (ENOSPC).
    EXPECT_EQ(runVeltroma(dir_, "--headless --demo --out pics", &err, "trap '' XFSZ && ulimit -f 16"), 1) << err;
    EXPECT_NE(err.find("could not be written"), std::string::npos) << err;
    // No path may be printed, as a printed path means a finished picture. The message about the
    // failure goes to stderr.
    EXPECT_EQ(readFile(dir_ / "stdout.txt"), "");
    // The folder must exist, since the iterator throws otherwise. Every entry found in it is a
    // failure of its own and is named.
    for (const auto& e : fs::directory_iterator(dir_ / "pics")) ADD_FAILURE() << "left behind: " << e.path();
}

// While a game holds its data folder, another one on the same folder says the game is already
// running and exits 1 before it brings anything up, windowed or headless; a run with a folder of
// its own is not concerned.
TEST_F(Executable, ASecondGameOnTheSameDataFolderSaysItIsAlreadyRunning) {
    const fs::path data = dir_ / "data";
    // This process plays the part of the first game. The lock object stays in scope for the whole
    // test, so every run below meets a folder that is taken.
    engine::FolderLock running;
    // The file name must be the one the game itself locks, or the runs below would find the folder
    // free.
    ASSERT_EQ(running.acquire(data.string(), "veltroma.lock"), engine::FolderLock::Result::Locked);
    std::ofstream(dir_ / "s.txt") << "wait 1\ndump d.json\n";
    std::string err;
    EXPECT_EQ(runVeltroma(dir_, "--headless --replay s.txt --data-dir " + quoted(data.string()), &err), 1);
    EXPECT_NE(err.find("already running"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "d.json"));
    // Windowed: the display is never opened (there is none at this address anyway).
    EXPECT_EQ(runVeltroma(dir_, "--data-dir " + quoted(data.string()), &err,
                          "export DISPLAY=:31999 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy"),
              1);
    EXPECT_NE(err.find("already running"), std::string::npos) << err;
    // A run that had tried to open its window would have to say so in stderr. Together with the
    // absent store.dat this shows that the lock is tried first.
    EXPECT_EQ(err.find("window"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(data / "store.dat"));

    // The same script now succeeds with another folder while the lock is still held, so the
    // refusals came from the shared folder and not from the script.
    EXPECT_EQ(runVeltroma(dir_, "--headless --replay s.txt --data-dir " + quoted((dir_ / "own").string()), &err), 0)
        << err;
    EXPECT_TRUE(fs::exists(dir_ / "d.json"));
}

}  // namespace

namespace {

// Runs the demo in this process on a new session and returns the dump written at its end.
std::string demoDumpInProcess(const fs::path& file) {
    ReplayScript script;
    ReplayParseError error;
    // The dump command is added to the demo's own text, so the state is written inside the replay,
    // at the point where the executable's script writes it too. Failures are returned as text in
    // place of the JSON, and the caller's parse then throws.
    if (!parseReplayScript(demoScript() + "dump " + file.string() + "\n", script, error)) return "bad script";
    SessionOptions o;
    o.assetsDir = VELTROMA_TEST_ASSETS;
    // A local session, so it is gone when the function returns and the next call begins with a new
    // one.
    GameSession session(o);
    session.launch();
    std::ostringstream err;
    if (runReplay(session, script, err) != 0) return err.str();
    return readFile(file);
}

// The dump of the executable without its entry point's line (main writes it before the launch).
json withoutEntryLine(const std::string& dump) {
    json j = json::parse(dump);
    auto& traces = j["traces"];
    // Only an exact match in first place is removed. A session made in this process does not pass
    // through main and lacks that line, which would otherwise be a difference.
    if (!traces.empty() && traces[0] == "main: native entry point, creating the application") traces.erase(0);
    return j;
}

}  // namespace

// Everything a run changes lives in the session's engine and game contexts: a second session in the
// same process starts as a new process does, so both give the dump of two separate processes.
TEST_F(Executable, TwoSessionsInOneProcessGiveTheDumpsOfTwoProcesses) {
    // The two sessions run one after the other, not at the same time. The second is the one that
    // would show anything the first had left behind in the process.
    const std::string first = demoDumpInProcess(dir_ / "in_process_1.json");
    const std::string second = demoDumpInProcess(dir_ / "in_process_2.json");
    std::ofstream(dir_ / "demo.txt") << demoScript() << "dump out.json\n";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay demo.txt", &err), 0) << err;
    // Read before the second run, which writes the same out.json again.
    const std::string process1 = readFile(dir_ / "out.json");
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay demo.txt", &err), 0) << err;
    const std::string process2 = readFile(dir_ / "out.json");
    // Two unreadable files would both give empty text and compare as equal, so that case is ruled
    // out first.
    ASSERT_FALSE(process1.empty());
    EXPECT_EQ(process1, process2);
    const json separate = withoutEntryLine(process1);
    // Makes sure that the demo reached its end; otherwise two runs that broke off at the same
    // point would also agree.
    EXPECT_EQ(separate["scene"], "Level_Screen");
    // Compared as text: any field that differs shows in the first lines that differ.
    EXPECT_EQ(json::parse(first).dump(1), separate.dump(1));
    // Both sides are parsed and written again with the same indent of 1, so only their content can
    // differ and not the layout of the text.
    EXPECT_EQ(json::parse(second).dump(1), separate.dump(1));
}
