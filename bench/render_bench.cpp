// render_bench - the decoration step with 1,000 stickers drawn by the game's own window and
// renderer, by SDL's renderer, by a raw GL program and by two peer engines, side by side in one
// run: blocks of frames of each program in turn, the same Xvfb and llvmpipe, the same PNG pages.
//
//   render_bench --rawgl EXE [--sfml EXE] [--love DIR] [--rounds N] [--work DIR]
//   render_bench --game gles2|sdl X Y   a child: the real game's window at X, Y (commands on stdin)
//   render_bench --dump DIR             the scenes for the other programs (headless)
//   render_bench --playthrough          the built-in demo drawn in a window by the engine's
//                                       renderer, presented as the game's window presents: peak
//                                       resident memory and frame times (RENDER_BENCH_TRACE=1:
//                                       where the memory goes, frame by frame)
//
// Moments: "straight" (the 1,000 stickers as the game lays them), "turned" (every sticker turned
// and scaled), "drag" (the sticker in front dragged 3 units a frame, to and fro). The game's
// children are the game itself, driven through runDesktop (its window, letterbox, clear and
// present, frames back to back); "all redrawn" is the engine's renderer without partial redraw,
// "dragged" is the same renderer as the game runs it (only what changed, the layers). The other
// programs draw the scenes dumped from the same game: every frame of theirs is a full redraw, as
// their users would write it best (bench/peers). A frame's time is the time from one presented
// frame to the next, median of every block.
//
// Child protocol, one line each way: "frames K MOMENT" -> "ms T1 ... TK" and "stats CALLS SWITCHES
// QUADS"; "quit". A child says "ready" once its scenes are loaded. Output: "ROW" lines.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/GameSession.h"
#include "app/runner/Identity.h"
#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "core/GameApplication.h"
#include "core/GameContext.h"
#include "core/Globals.h"
#include "engine/backend/gles2/Gles2Renderer.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/backend/sdl/SdlGlContext.h"
#include "engine/core/Audio.h"
#include "engine/core/Batcher.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "engine/core/TexturePage.h"
#include "host/desktop/DesktopHost.h"
#include "playareas/PlayArea_4.h"
#include "playareas/PlayAreas.h"
#include "screens/Screens.h"

#include <SDL.h>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kW = 768, kH = 1024;
constexpr int kStickers = 1000;
const char* const kMoments[] = {"straight", "turned", "drag"};

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void row(const std::string& measure, const std::string& value, const std::string& goal, const std::string& ok) {
    std::printf("ROW\t%s\t%s\t%s\t%s\n", measure.c_str(), value.c_str(), goal.c_str(), ok.c_str());
    std::fflush(stdout);
}

std::string fmt(const char* f, double a, double b = 0, double c = 0, double d = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ---- the moments, in the game itself

// Every sticker turned and scaled (and back), the same way in every process.
struct Turning {
    std::vector<std::pair<float, float>> saved;   // rotation, scale of each sticker
    void turn(PlayArea_4& l) {
        saved.clear();
        int k = 0;
        for (engine::Sprite* s : l.stickers()) {
            saved.push_back({s->getRotation(), s->getScaleX()});
            s->setRotation(float(k * 37 % 360));
            s->setScale(s->getScaleX() * (0.6f + float(k % 7) * 0.15f));
            ++k;
        }
    }
    void restore(PlayArea_4& l) {
        for (std::size_t k = 0; k < saved.size() && k < l.stickers().size(); ++k) {
            l.stickers()[k]->setRotation(saved[k].first);
            l.stickers()[k]->setScale(saved[k].second);
        }
        saved.clear();
    }
};

// The finger that drags the sticker in front: down on it, then 3 units a frame, turning back every
// 40 frames. Points in view coordinates (design units, origin top left), as input arrives.
struct Drag {
    bool down = false;
    engine::Vec2 at;
    int step = 0;
    engine::Vec2 start(PlayArea_4& l) {
        engine::Sprite* top = l.stickers().back();
        const engine::Vec2 world = top->getParent()->convertToWorldSpace(top->getPosition());
        at = {world.x, float(kH) - world.y};
        down = true;
        step = 0;
        return at;
    }
    engine::Vec2 next() {
        const int leg = (step++ / 40) % 2;
        at.x += leg == 0 ? 3.0f : -3.0f;
        return at;
    }
};

PlayArea_4* decoration() {
    engine::Scene* scene = engine::stage().scenes().getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<PlayArea_4*>(scene->getChildren()[0]);
}

void addStickers(PlayArea_4& l) {
    engine::rng().seed(20);   // the same stickers in every process
    for (int k = 0; k < kStickers; ++k) l.addStiker(k % 10 + 1);
}

// ---- the game's own window as a child

class Step4App : public GameApplication {
public:
    bool applicationDidFinishLaunching() override {
        if (!GameApplication::applicationDidFinishLaunching()) return false;
        globals().selected_finger = 1;
        engine::stage().scenes().replaceScene(PlayArea_4::createScene());
        return true;
    }
};

int gameChild(bool gles2, int x, int y) {
    const std::string assets = findAssetsDir();
    engine::Context engineContext(engineDef(1));
    GameContext game;
    registerScreens(game.flow);
    registerPlayAreas(game.flow);
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("veltroma-render-bench-" + std::to_string(::getpid()));
    engine::logger().setQuiet(true);
    engine::store().open(data.string());
    engine::stage().setWritablePath(data.string());
    engine::images().setSearchPaths({assets});
    engine::images().loadPagesIn(assets);
    engine::audio().setSearchPath(assets);
    installDesktopHost({});
    engine::DesktopOptions desk;
    desk.windowWidth = kW;
    desk.windowHeight = kH;
    desk.windowX = x;
    desk.windowY = y;
    desk.audio = false;
    desk.paced = false;
    desk.renderer = gles2 ? engine::DesktopRenderer::Gles2 : engine::DesktopRenderer::Sdl;
    // Two children of the engine's renderer: this one redraws everything (moment "straight" and
    // "turned"); with partial redraw (the game's default) it is asked for "drag" and "idle".
    desk.partialRedraw = std::getenv("RENDER_BENCH_PARTIAL") != nullptr;

    bool ready = false;
    std::string moment;
    Turning turning;
    Drag drag;
    int left = 0;
    std::vector<double> ms;
    double calls = 0, switches = 0, quads = 0;
    Clock::time_point last = Clock::now();
    desk.afterFrame = [&] {
        const Clock::time_point now = Clock::now();
        const double frameMs = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        PlayArea_4* l = decoration();
        if (!ready) {
            // The side bar in, the first category pulsing (three seconds of game time): then the stickers.
            if (!l || engine::stage().time() < 3.5) return true;
            addStickers(*l);
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        if (left > 0) {
            ms.push_back(frameMs);
            const engine::DesktopFrame f = engine::lastDesktopFrame();
            calls += f.drawCalls;
            switches += f.textureSwitches;
            quads += f.quads;
            if (--left == 0) {
                std::string out = "ms";
                for (double m : ms) out += fmt(" %.3f", m);
                const double n = double(ms.size());
                std::printf("%s\nstats %.1f %.1f %.1f\n", out.c_str(), calls / n, switches / n, quads / n);
                std::fflush(stdout);
            }
        }
        if (left == 0) {
            std::string line;
            if (!std::getline(std::cin, line) || line == "quit") return false;
            int k = 0;
            char what[32] = {0};
            if (std::sscanf(line.c_str(), "frames %d %31s", &k, what) != 2) return false;
            if (moment != what && l) {
                if (moment == "turned") turning.restore(*l);
                if (moment == "drag") engine::stage().input().queueTouches(engine::TouchPhase::Ended, {{0, drag.at}});
                moment = what;
                if (moment == "turned") turning.turn(*l);
                if (moment == "drag") engine::stage().input().queueTouches(engine::TouchPhase::Began, {{0, drag.start(*l)}});
            }
            left = k;
            ms.clear();
            calls = switches = quads = 0;
            last = Clock::now();
        }
        if (moment == "drag" && drag.down) engine::stage().input().queueTouches(engine::TouchPhase::Moved, {{0, drag.next()}});
        return true;
    };
    Step4App app;
    const int status = engine::runDesktop(app, desk);
    desktop_host::uninstall();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}

// ---- the scenes for the other programs

SessionOptions sessionOptions() {
    SessionOptions so;
    so.assetsDir = findAssetsDir();
    so.quiet = true;
    so.durableStore = false;
    return so;
}

std::string vertexText(const engine::BatchVertex* v) {
    std::string s;
    for (int k = 0; k < 4; ++k) s += fmt(" %.3f %.3f", v[k].x, v[k].y) + fmt(" %.8f %.8f", v[k].u, v[k].v);
    s += fmt(" %.0f %.0f %.0f %.0f", v[0].r, v[0].g, v[0].b, v[0].a);
    return s;
}

// scene file: "veltroma-scene 1", "size W H", "page I PATH W H" lines, then the runs of the first
// frame ("run PAGE ADDITIVE CLIPPED X Y W H COUNT" and COUNT "q ..." quads: four corners x y u v,
// then r g b a), then for moving scenes "frames N" and per frame "frame K CHANGES" with CHANGES
// "c QUAD ..." lines (the quads that differ from the first frame).
bool writeScene(const std::string& path, const std::vector<engine::Batches>& frames) {
    std::ofstream out(path);
    if (frames.empty()) return false;
    const engine::Batches& base = frames.front();
    std::map<const engine::TexturePage*, int> pages;
    std::vector<const engine::TexturePage*> order;
    for (const engine::BatchRun& r : base.runs)
        if (r.page && !pages.count(r.page)) {
            pages[r.page] = int(order.size());
            order.push_back(r.page);
        }
    out << "veltroma-scene 1\nsize " << kW << " " << kH << "\n";
    for (std::size_t i = 0; i < order.size(); ++i)
        out << "page " << i << " " << order[i]->path << " " << order[i]->width << " " << order[i]->height << "\n";
    for (const engine::BatchRun& r : base.runs) {
        out << "run " << (r.page ? pages[r.page] : -1) << " " << (r.blend == engine::BlendMode::Additive) << " " << r.clipped
            << " " << r.clip.x << " " << r.clip.y << " " << r.clip.w << " " << r.clip.h << " " << r.quadCount << "\n";
        for (uint32_t q = r.firstQuad; q < r.firstQuad + r.quadCount; ++q)
            out << "q" << vertexText(&base.vertices[std::size_t(q) * 4]) << "\n";
    }
    if (frames.size() > 1) {
        out << "frames " << frames.size() - 1 << "\n";
        for (std::size_t f = 1; f < frames.size(); ++f) {
            const engine::Batches& b = frames[f];
            if (b.quadCount() != base.quadCount() || b.runs.size() != base.runs.size()) return false;
            std::vector<std::size_t> changed;
            for (std::size_t q = 0; q < b.quadCount(); ++q)
                if (std::memcmp(&b.vertices[q * 4], &base.vertices[q * 4], 4 * sizeof(engine::BatchVertex)) != 0)
                    changed.push_back(q);
            out << "frame " << f - 1 << " " << changed.size() << "\n";
            for (std::size_t q : changed) out << "c " << q << vertexText(&b.vertices[q * 4]) << "\n";
        }
    }
    return static_cast<bool>(out);
}

int dumpScenes(const std::string& dir) {
    std::filesystem::create_directories(dir);
    GameSession s(sessionOptions());
    s.launch(&PlayArea_4::createScene);
    s.wait(3);
    PlayArea_4* l = dynamic_cast<PlayArea_4*>(s.layer());
    if (!l) return 1;
    addStickers(*l);
    s.frames(2);
    const engine::BatchTarget target{kW, kH, {float(kW), float(kH)}};
    // The quads as the other programs' users draw sprites: whole images (the engine's renderer
    // leaves the images' transparent edges out; that is its own).
    auto batches = [&] {
        engine::Batches b;
        const engine::DrawList& list = engine::stage().drawList();
        engine::buildBatches(list.commands().data(), list.size(), target, b, nullptr, false);
        return b;
    };
    bool ok = writeScene(dir + "/straight.scene", {batches()});
    Turning turning;
    turning.turn(*l);
    s.frames(1);
    ok = writeScene(dir + "/turned.scene", {batches()}) && ok;
    turning.restore(*l);
    s.frames(1);
    // The drag: the finger down, a few frames for the panel to slide in, then 80 frames recorded.
    Drag drag;
    const engine::Vec2 at = drag.start(*l);
    s.touches(engine::TouchPhase::Began, {{at.x, float(kH) - at.y}});
    for (int i = 0; i < 20; ++i) {
        const engine::Vec2 p = drag.next();
        s.touches(engine::TouchPhase::Moved, {{p.x, float(kH) - p.y}});
    }
    std::vector<engine::Batches> frames;
    for (int i = 0; i < 80; ++i) {
        const engine::Vec2 p = drag.next();
        s.touches(engine::TouchPhase::Moved, {{p.x, float(kH) - p.y}});
        frames.push_back(batches());
    }
    ok = writeScene(dir + "/drag.scene", frames) && ok;
    if (!ok) std::fprintf(stderr, "render_bench: the scenes could not be written into %s\n", dir.c_str());
    return ok ? 0 : 1;
}

// ---- children

class ChildProcess {
public:
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[0]);
            ::close(in[1]);
            ::close(out[0]);
            ::close(out[1]);
            if (FILE* devnull = std::fopen("/dev/null", "w")) ::dup2(fileno(devnull), 2);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
        return pid_ > 0 && to_ && from_;
    }
    ~ChildProcess() {
        if (to_) {
            std::fputs("quit\n", to_);
            std::fclose(to_);
        }
        if (from_) std::fclose(from_);
        if (pid_ > 0) {
            int status = 0;
            for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(100000);
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
    }
    void send(const std::string& line) {
        std::fputs((line + "\n").c_str(), to_);
        std::fflush(to_);
    }
    // The next line that starts with `prefix` ("" on end of output).
    std::string expect(const std::string& prefix) {
        char buf[1 << 16];
        std::string line;
        while (std::fgets(buf, sizeof buf, from_)) {
            line += buf;
            if (line.empty() || line.back() != '\n') continue;
            line.pop_back();
            if (line.rfind(prefix, 0) == 0) return line;
            line.clear();
        }
        return "";
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

struct Program {
    std::string name;    // as the table says it
    std::string key;
    std::unique_ptr<ChildProcess> child;
    bool ok = false;
    // By moment: frame times, draw calls, texture switches, quads.
    std::map<std::string, std::vector<double>> ms;
    std::map<std::string, double> calls, switches;
};

bool block(Program& p, const std::string& moment, int frames) {
    if (!p.ok) return false;
    p.child->send("frames " + std::to_string(frames) + " " + moment);
    std::istringstream t(p.child->expect("ms"));
    std::string word;
    t >> word;
    double v;
    int got = 0;
    while (t >> v) {
        p.ms[moment].push_back(v);
        ++got;
    }
    double calls = 0, switches = 0, quads = 0;
    if (std::sscanf(p.child->expect("stats").c_str(), "stats %lf %lf %lf", &calls, &switches, &quads) == 3) {
        p.calls[moment] = calls;
        p.switches[moment] = switches;
    }
    if (got != frames) p.ok = false;
    return p.ok;
}

int compare(const std::string& self, const std::string& rawgl, const std::string& sfml, const std::string& loveDir,
            int rounds, const std::string& work) {
    if (dumpScenes(work) != 0) return 1;
    std::vector<Program> programs;
    auto add = [&](const std::string& name, const std::string& key, std::vector<std::string> argv,
                   std::vector<std::string> env = {}) {
        Program p;
        p.name = name;
        p.key = key;
        p.child = std::make_unique<ChildProcess>();
        p.ok = p.child->start(argv, env) && p.child->expect("ready") == "ready";
        if (!p.ok) std::fprintf(stderr, "render_bench: %s did not start\n", name.c_str());
        programs.push_back(std::move(p));
    };
    // Side by side, none over another (an X server copies only what shows): three a row.
    int slot = 0;
    auto place = [&](std::vector<std::string> argv) {
        argv.push_back(std::to_string((slot % 3) * (kW + 8)));
        argv.push_back(std::to_string((slot / 3) * (kH + 16)));
        ++slot;
        return argv;
    };
    auto withScenes = [&](std::vector<std::string> argv) {
        for (const char* m : kMoments) argv.push_back(work + "/" + m + ".scene");
        return argv;
    };
    add("the game, engine's renderer, all redrawn", "gles2", place({self, "--game", "gles2"}));
    add("the game, engine's renderer, as it runs", "partial", place({self, "--game", "gles2"}), {"RENDER_BENCH_PARTIAL=1"});
    add("the game, SDL's renderer", "sdl", place({self, "--game", "sdl"}));
    add("raw GL, one call, prebuilt buffer", "rawgl", withScenes(place({rawgl})));
    if (!sfml.empty()) add("SFML 2.5, a VertexArray a run", "sfml", withScenes(place({sfml})));
    if (!loveDir.empty()) add("LOVE 11, a SpriteBatch a run", "love", withScenes(place({"love", loveDir})));

    // Interleaved: for every moment, round after round, a block of each program in turn.
    const int frames = 24;
    for (const char* moment : kMoments) {
        for (Program& p : programs) {
            if (p.key == "partial" && std::string(moment) != "drag") continue;
            if (p.key == "gles2" && std::string(moment) == "drag") continue;
            block(p, moment, 12);   // warm-up: first use of every texture and shader
            p.ms[moment].clear();
        }
        for (int r = 0; r < rounds; ++r)
            for (Program& p : programs) {
                if (p.key == "partial" && std::string(moment) != "drag") continue;
                if (p.key == "gles2" && std::string(moment) == "drag") continue;
                block(p, moment, frames);
            }
    }

    auto find = [&](const std::string& key) -> Program* {
        for (Program& p : programs)
            if (p.key == key && p.ok) return &p;
        return nullptr;
    };
    auto ms = [&](Program* p, const std::string& m) { return p ? median(p->ms[m]) : 0.0; };
    Program* gl = find("gles2");
    Program* partial = find("partial");
    Program* floor = find("rawgl");
    const std::vector<std::string> peerKeys = {"love", "sfml"};
    int status = 0;
    for (const std::string moment : {"straight", "turned"}) {
        const std::string label = moment == "straight" ? "1. 1,000 stickers all redrawn" : "1. 1,000 stickers turned and scaled, all redrawn";
        double bestPeer = 0;
        for (const std::string& k : peerKeys)
            if (Program* p = find(k)) bestPeer = bestPeer == 0 ? ms(p, moment) : std::min(bestPeer, ms(p, moment));
        const double ours = ms(gl, moment), floorMs = ms(floor, moment);
        const double ratio = floorMs > 0 ? ours / floorMs : 0;
        const bool ok = gl && floor && gl->calls[moment] <= 4 && ratio <= 1.05 && (bestPeer == 0 || ours < bestPeer);
        if (!ok) status = 1;
        row(label + ": the engine's renderer / raw GL floor",
            fmt("%.3f (%.2f / %.2f ms)", ratio, ours, floorMs) + fmt(", %.0f calls, %.0f switches", gl ? gl->calls[moment] : 0, gl ? gl->switches[moment] : 0),
            "<= 1.05, <= 4 calls, < best peer", ok ? "ok" : "MISSED");
        for (Program& p : programs) {
            if (p.key == "gles2" || p.key == "partial") continue;
            const double m = ms(&p, moment);
            row("   " + p.name, p.ok ? fmt("%.2f ms (%.2f x floor), %.0f calls", m, floorMs > 0 ? m / floorMs : 0, p.calls[moment]) +
                                          (p.key == "sdl" || p.key == "love" ? fmt(", %.0f switches", p.switches[moment]) : "")
                                    : std::string("did not run"),
                "report", "");
        }
    }
    {
        double bestPeerFull = 0;
        for (const std::string& k : peerKeys)
            if (Program* p = find(k)) bestPeerFull = bestPeerFull == 0 ? ms(p, "straight") : std::min(bestPeerFull, ms(p, "straight"));
        const double ours = ms(partial, "drag");
        const double ratio = bestPeerFull > 0 ? ours / bestPeerFull : 0;
        const bool ok = partial && bestPeerFull > 0 && ratio <= 0.3;
        if (!ok) status = 1;
        row("1. one sticker dragged among 1,000: the game as it runs / best peer's full frame",
            fmt("%.3f (%.2f / %.2f ms)", ratio, ours, bestPeerFull) + fmt(", %.0f calls", partial ? partial->calls["drag"] : 0), "<= 0.3",
            ok ? "ok" : "MISSED");
        for (Program& p : programs) {
            if (p.key == "gles2" || p.key == "partial") continue;
            const double m = ms(&p, "drag");
            row("   " + p.name + ", dragging", p.ok ? fmt("%.2f ms, %.0f calls", m, p.calls["drag"]) : std::string("did not run"),
                "report", "");
        }
    }
    for (Program& p : programs)
        if (!p.ok) status = 1;
    return status;
}

// ---- the demo in a window

double residentMb() {
    long pages = 0, rss = 0;
    std::ifstream("/proc/self/statm") >> pages >> rss;
    return rss * 4096.0 / 1048576;
}

// VmRSS and VmHWM (the peak so far) from /proc/self/status, in MB.
struct Resident {
    double rss = 0, peak = 0;
};
Resident resident() {
    Resident r;
    std::ifstream in("/proc/self/status");
    std::string key;
    double kb = 0;
    while (in >> key) {
        if (key == "VmRSS:" && in >> kb) r.rss = kb / 1024;
        else if (key == "VmHWM:" && in >> kb) r.peak = kb / 1024;
    }
    return r;
}

int playthrough() {
    const bool trace = std::getenv("RENDER_BENCH_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "start: %.1f MB\n", residentMb());
    SessionOptions so = sessionOptions();   // quiet: the log belongs to the session's engine context
    GameSession session(so);
    if (trace) std::fprintf(stderr, "session: %.1f MB\n", residentMb());
    ::setenv("SDL_VIDEO_X11_FORCE_EGL", "0", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    engine::SdlGlContext::prepareWindowAttributes();
    SDL_Window* window = SDL_CreateWindow("render_bench", 0, 0, kW, kH, SDL_WINDOW_OPENGL);
    engine::SdlGlContext gl;
    if (!window || !gl.create(window)) {
        std::fprintf(stderr, "render_bench: no GL window: %s\n", gl.error().c_str());
        return 1;
    }
    gl.setSwapInterval(0);
    if (trace) std::fprintf(stderr, "window and context: %.1f MB\n", residentMb());
    int status = 0;
    {
        engine::Gles2Renderer renderer(gl.api(), engine::sdlPageDecoder());
        std::vector<double> ms;
        int presented = 0;
        Clock::time_point resume = Clock::now();
        // The trace: every 60th frame, and every frame that raised the peak by a quarter of a MB
        // or more, whether in the renderer (decoding, uploading, drawing) or in the present.
        double tracedPeak = 0;
        bool ageSeen = false;
        int swappedW = 0, swappedH = 0;
        session.setFrameObserver([&] {
            const Resident before = trace ? resident() : Resident{};
            const int loads = renderer.pageLoads();
            // Presented as the game's window presents: where the window system shows part of the
            // back buffer and says nothing of its age, the frame is kept in the back buffer and
            // only what changed is shown; otherwise swapped.
            engine::Gles2Renderer::Output out;
            out.bufferAge = gl.bufferAge();
            ageSeen = ageSeen || out.bufferAge > 0;
            int realW = 0, realH = 0;
            out.keepsContents = !ageSeen && gl.canCopySubBuffer() && gl.windowSystemSize(realW, realH) && realW == kW &&
                                realH == kH && realW == swappedW && realH == swappedH;
            const bool drawn = renderer.render(engine::stage().drawList(), {kW, kH, {float(kW), float(kH)}}, out);
            const Resident rendered = trace ? resident() : Resident{};
            if (drawn) {
                if (out.keepsContents) {
                    gl.copySubBuffer(renderer.lastPresented(), kH);
                } else {
                    if (gl.canCopySubBuffer()) gl.windowSystemSize(swappedW, swappedH);
                    gl.swap();
                }
                ++presented;
            }
            ms.push_back(msSince(resume));
            if (trace) {
                const Resident after = resident();
                if (ms.size() % 60 == 0 || after.peak >= tracedPeak + 0.25) {
                    std::fprintf(stderr,
                                 "frame %zu %s: rss %.1f MB, peak %.1f MB (+%.1f render, +%.1f present), pages %zu (%.1f MB)%s, targets %.1f MB, %s\n",
                                 ms.size(), session.sceneName().c_str(), after.rss, after.peak, rendered.peak - before.peak,
                                 after.peak - rendered.peak, renderer.residentPages(), renderer.residentPageBytes() / 1048576.0,
                                 renderer.pageLoads() > loads ? ", a page decoded" : "", renderer.residentTargetBytes() / 1048576.0,
                                 drawn ? (renderer.lastStats().redraw == engine::Gles2Renderer::Redraw::Whole ? "whole" : "part")
                                       : "nothing drawn");
                    tracedPeak = std::max(tracedPeak, after.peak);
                }
            }
            resume = Clock::now();
        });
        auto t0 = Clock::now();
        session.launch();
        ReplayScript script;
        ReplayParseError pe;
        const bool ok = parseReplayScript(demoScript(), script, pe) && runReplay(session, script, std::cerr) == 0;
        const double wall = msSince(t0);
        session.setFrameObserver(nullptr);
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        const double peakMb = ru.ru_maxrss / 1024.0;
        std::sort(ms.begin(), ms.end());
        const double p95 = ms.empty() ? 0 : ms[std::size_t(ms.size() * 0.95)];
        row("4. peak RSS, demo drawn in a window (the engine's renderer, Xvfb)", fmt("%.1f MB", peakMb), "< 120 MB",
            ok && peakMb < 120 ? "ok" : "MISSED");
        row("   its frames: median / 95th percentile / worst; presented",
            fmt("%.2f / %.2f / %.2f ms", median(ms), p95, ms.empty() ? 0 : ms.back()) +
                fmt(" (%.0f frames in %.1f s, %.0f presented)", double(ms.size()), wall / 1000, double(presented)),
            "< 16.7 ms", ok && p95 < 1000.0 / 60 ? "ok" : "MISSED");
        status = ok ? 0 : 1;
    }
    gl.destroy();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string rawgl, sfml, love, work = "/tmp/veltroma-render-bench", game, dump;
    int rounds = 6, x = 0, y = 0;
    bool play = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--rawgl") rawgl = value();
        else if (a == "--sfml") sfml = value();
        else if (a == "--love") love = value();
        else if (a == "--rounds") rounds = std::max(1, std::atoi(value().c_str()));
        else if (a == "--work") work = value();
        else if (a == "--game") {
            game = value();
            x = std::atoi(value().c_str());
            y = std::atoi(value().c_str());
        } else if (a == "--dump") dump = value();
        else if (a == "--playthrough") play = true;
        else {
            std::fprintf(stderr, "usage: render_bench --rawgl EXE [--sfml EXE] [--love DIR] [--rounds N] [--work DIR]\n"
                                 "       render_bench --game gles2|sdl X Y | --dump DIR | --playthrough\n");
            return 2;
        }
    }
    if (findAssetsDir().empty()) {
        std::fprintf(stderr, "render_bench: no assets folder (build veltroma_assets or set VELTROMA_ASSETS)\n");
        return 1;
    }
    if (!game.empty()) return gameChild(game == "gles2", x, y);
    if (!dump.empty()) return dumpScenes(dump);
    if (play) return playthrough();
    if (rawgl.empty()) {
        std::fprintf(stderr, "render_bench: --rawgl is needed\n");
        return 2;
    }
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    return compare(self, rawgl, sfml, love, rounds, work);
}
