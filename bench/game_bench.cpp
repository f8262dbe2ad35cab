// game_bench - headless figures of the game itself (Release build, built assets):
//   game_bench stickers     one step of the decoration step with 10, 100, 1,000, 10,000 stickers
//   game_bench growth [N]   N play-throughs of the built-in demo in one process (default 100):
//                           resident and heap growth, and the median time of one play-through
//   game_bench shares [N]   N shares from the settings panel in one process (default 100), with the
//                           desktop host's "Saved" card and a software frame for the window:
//                           resident and heap growth after the first
// Output: one tab-separated "ROW" line per figure (bench/run prints them as a table).
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/runner/GameSession.h"
#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "bench/bare/BareSdl.h"
#include "engine/backend/sdl/Desktop.h"
#include "core/CallLog.h"
#include "core/CommanBridge.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "host/desktop/DesktopHost.h"
#include "playareas/PlayArea_1.h"
#include "playareas/PlayArea_4.h"

using Clock = std::chrono::steady_clock;

namespace {

void row(const std::string& measure, const std::string& value, const std::string& goal, const std::string& ok) {
    std::printf("ROW\t%s\t%s\t%s\t%s\n", measure.c_str(), value.c_str(), goal.c_str(), ok.c_str());
    std::fflush(stdout);
}

std::string fmt(const char* f, double a, double b = 0, double c = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

SessionOptions options() {
    SessionOptions so;
    so.assetsDir = findAssetsDir();
    so.quiet = true;
    so.durableStore = false;
    return so;
}

// Median time of one Stage::step(1/60) in the decoration step with n stickers, in microseconds.
double stickerStep(int n, int steps) {
    GameSession session(options());
    session.launch(&PlayArea_4::createScene);
    session.wait(3);   // the side bar is in, the first category button pulses
    auto* layer = dynamic_cast<PlayArea_4*>(session.layer());
    if (!layer) return -1;
    for (int k = 0; k < n; ++k) layer->addStiker(k % 10 + 1);
    session.frames(3);
    if (layer->sticker_count != n) return -1;
    std::vector<double> us;
    us.reserve(std::size_t(steps));
    for (int i = 0; i < steps; ++i) {
        auto t0 = Clock::now();
        session.frames(1);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return bare::median(us);
}

int stickers() {
    const int counts[] = {10, 100, 1000, 10000};
    double us[4];
    for (int i = 0; i < 4; ++i) {
        us[i] = stickerStep(counts[i], counts[i] >= 10000 ? 300 : 1000);
        if (us[i] < 0) {
            row("2. step 4 logic", "the decoration step did not build", "", "MISSED");
            return 1;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const double perSticker = i == 0 ? 0 : (us[i] - us[0]) * 1000 / (counts[i] - counts[0]);
        const std::string goal = counts[i] == 10000 ? "< 1 ms" : "report";
        const std::string ok = counts[i] == 10000 ? (us[i] < 1000 ? "ok" : "MISSED") : "";
        row("2. one headless step of step 4, " + std::to_string(counts[i]) + " stickers",
            i == 0 ? fmt("%.1f us (the base)", us[i]) : fmt("%.1f us (%.0f ns a sticker over the base)", us[i], perSticker),
            goal, ok);
    }
    // Linear: the cost of a sticker from 1,000 to 10,000 against the cost of one from 10 to 1,000.
    const double low = (us[2] - us[0]) / (counts[2] - counts[0]);
    const double high = (us[3] - us[2]) / (counts[3] - counts[2]);
    const double ratio = low > 0 ? high / low : 0;
    row("2. linearity: cost a sticker 1,000..10,000 / 10..1,000", fmt("%.2f", ratio), "0.67 .. 1.5",
        ratio >= 0.67 && ratio <= 1.5 ? "ok" : "MISSED");
    return 0;
}

// What the process holds: memory it freed is handed back first (malloc_trim), so a block freed and
// kept by the allocator for the next one of its size (glibc moves its mmap threshold up after the
// first large free, and later blocks of that size come from the heap and stay resident) is not
// taken for growth.
long residentKb() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A player going round the game again and again: the demo once from launch, then its part from
// the level selection on (design 1 to the end of step 4, which comes back to level selection), in
// the same process and the same session, as in the game itself.
int growth(int runs) {
    const std::string& demo = demoScript();
    const std::size_t from = demo.find("tap 220 729");
    ReplayScript first, again;
    ReplayParseError pe;
    if (from == std::string::npos || !parseReplayScript(demo, first, pe) || !parseReplayScript(demo.substr(from), again, pe)) {
        std::cerr << "game_bench: the demo does not parse: " << pe.text() << "\n";
        return 1;
    }
    SessionOptions so = options();
    so.durableStore = true;
    GameSession session(so);
    session.launch();
    long rss1 = 0;
    size_t heap1 = 0;
    std::vector<double> ms;
    for (int i = 1; i <= runs; ++i) {
        auto t0 = Clock::now();
        if (runReplay(session, i == 1 ? first : again, std::cerr) != 0) return 1;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (session.sceneName() != "Level_Screen") {
            row("4. growth over play-throughs", "play-through " + std::to_string(i) + " ended in " + session.sceneName(), "",
                "MISSED");
            return 1;
        }
        if (i == 1) {
            rss1 = residentKb();
            heap1 = mallinfo2().uordblks;
        }
    }
    const long rssGrowth = residentKb() - rss1;
    const double heapGrowth = (double(mallinfo2().uordblks) - double(heap1)) / 1024;
    row("4. growth over " + std::to_string(runs) + " play-throughs in one process (after the 1st)",
        fmt("resident %+.0f KB, heap in use %+.1f KB", double(rssGrowth), heapGrowth), "< 1 MB",
        rssGrowth < 1024 && heapGrowth < 1024 ? "ok" : "MISSED");
    // The same again with the inspection records emptied after every play-through (the effects
    // started, the host call log, the trace ring: capped lists kept for tests and the state dump).
    auto emptyRecords = [] {
        engine::audio().resetRecords();
        callLog().clear();
        engine::logger().clear();   // quiet and verbose stay as they are
    };
    emptyRecords();
    const long rss2 = residentKb();
    const size_t heap2 = mallinfo2().uordblks;
    for (int i = 1; i <= runs; ++i) {
        if (runReplay(session, again, std::cerr) != 0) return 1;
        emptyRecords();
    }
    row("   the same, inspection records emptied after each",
        fmt("resident %+.0f KB, heap in use %+.1f KB", double(residentKb() - rss2),
            (double(mallinfo2().uordblks) - double(heap2)) / 1024),
        "< 1 MB", "");
    ms.erase(ms.begin());   // the first includes the splash and the title screen
    row("5. play-through in-process from level selection (median)", fmt("%.1f ms (%.0f samples)", bare::median(ms), double(ms.size())),
        "< 1000 ms", bare::median(ms) < 1000 ? "ok" : "MISSED");
    return 0;
}

// Taps the middle of the named node of the running scene; false when there is none.
bool tapNamed(GameSession& session, const std::string& name) {
    engine::Node* n = session.find(name);
    if (!n) return false;
    const engine::Size size = n->getContentSize();
    const engine::Rect box = n->getNodeToWorldTransform().applyToRect({0, 0, size.width, size.height});
    session.tap({box.midX(), box.midY()});
    return true;
}

// One share after another from the settings panel of step 1, as a player who shares again and
// again: each picture is captured, copied to the pictures folder and shown on the "Saved" card,
// which a software frame draws as the window would (every frame while the card comes up).
int shares(int n) {
    std::string pictures = (std::filesystem::temp_directory_path() / "veltroma-bench-pictures-XXXXXX").string();
    if (!mkdtemp(pictures.data())) return 1;
    int status = 0;
    {
        GameSession session(options());
        std::time_t clock = 1700000000;
        DesktopHostOptions host;
        host.picturesDir = pictures;
        host.analyticsDir = pictures;
        host.clock = [&clock] { return clock; };
        installDesktopHost(host);
        engine::SoftwareFrame window;
        int frame = 0;
        bool cardComing = false;
        session.setFrameObserver([&] {
            if (cardComing || ++frame % 10 == 0) window.render(engine::stage().drawList());
        });
        session.launch(&PlayArea_1::createScene);
        CommanBridge::getInstance()->loadPlugins();
        session.wait(1.5);
        if (!tapNamed(session, "gear_button")) status = 1;
        session.wait(0.7);
        long rss1 = 0;
        size_t heap1 = 0;
        for (int i = 1; i <= n && status == 0; ++i) {
            ++clock;   // a picture name of its own
            cardComing = true;
            if (!tapNamed(session, "share_button")) status = 1;
            session.wait(0.5);
            cardComing = false;
            const bool saved = desktop_host::openDialog() == "saved";
            session.wait(2.0);
            if (!saved || !desktop_host::openDialog().empty()) {
                row("4. growth over shares", "share " + std::to_string(i) + " did not show its card", "", "MISSED");
                status = 1;
            }
            callLog().clear();   // the records kept for tests, as in the play-through figure
            engine::audio().resetRecords();
            engine::logger().clear();
            if (i == 1) {
                rss1 = residentKb();
                heap1 = mallinfo2().uordblks;
            }
        }
        if (status == 0) {
            const long rssGrowth = residentKb() - rss1;
            const double heapGrowth = (double(mallinfo2().uordblks) - double(heap1)) / 1024;
            row("4. growth over " + std::to_string(n) + " shares in one process (after the 1st)",
                fmt("resident %+.0f KB, heap in use %+.1f KB", double(rssGrowth), heapGrowth), "< 1 MB",
                rssGrowth < 1024 && heapGrowth < 1024 ? "ok" : "MISSED");
        }
        session.setFrameObserver(nullptr);
        desktop_host::uninstall();
    }
    std::error_code ec;
    std::filesystem::remove_all(pictures, ec);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    if (findAssetsDir().empty()) {
        std::fprintf(stderr, "game_bench: no assets folder (build veltroma_assets or set VELTROMA_ASSETS)\n");
        return 1;
    }
    if (what == "stickers") return stickers();
    if (what == "growth") return growth(argc > 2 ? std::max(2, std::atoi(argv[2])) : 100);
    if (what == "shares") return shares(argc > 2 ? std::max(2, std::atoi(argv[2])) : 100);
    std::fprintf(stderr, "usage: game_bench stickers | growth [N] | shares [N]\n");
    return 2;
}
