// frame_cost - the cost of one frame (update and draw) in a real window with SDL's OpenGL renderer,
// against the bare SDL floor drawing the same quads, interleaved in the same process.
//
//   frame_cost [--moment NAME] [--rounds N] [--block K] [--dump DIR]
//   frame_cost --playthrough        the built-in demo drawn in the window: peak memory, frame times
//
// Moments (all by default): step1-spray (the spray held over the nail, its mist running),
// step2-wipe (colour wipes one after the other, each with its sparkle), step4-100 and step4-1000
// (the decoration step with that many stickers, ten items mixed).
//
// For every moment: a warm-up block, then N rounds of K engine frames followed by the same K frames
// drawn by the bare floor (bench/bare). An engine frame is: input delivery, Stage::step(1/60), the
// draw list drawn by engine::SdlRenderer, present, glFinish. A bare frame is: clear, one
// SDL_RenderGeometry per run of quads with one texture, blend and clip (the quads prepared before
// timing), present, glFinish. Medians of each. Output: one tab-separated "ROW" line per figure.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/runner/GameSession.h"
#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "bench/bare/BareSdl.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/core/DrawList.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Stage.h"
#include "playareas/PlayArea_1.h"
#include "playareas/PlayArea_2.h"
#include "playareas/PlayArea_4.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kW = 768, kH = 1024;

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

// ---- the engine's draw list as the bare floor's prepared quads (same vertices as SdlRenderer)

void appendFrame(const engine::DrawList& list, bare::Scene& scene, std::map<unsigned, int>& texIndex) {
    bare::Frame f;
    const float sx = float(scene.width) / kW, sy = float(scene.height) / kH;
    for (const engine::DrawCommand& c : list.commands()) {
        const float sw = c.source.size.width, sh = c.source.size.height;
        if (c.color.a == 0 || sw <= 0 || sh <= 0) continue;
        int tex = -1;
        float tw = 1, th = 1;
        if (c.image) {
            if (!c.image->valid() || c.image->path.empty()) continue;
            auto it = texIndex.find(c.image->id);
            if (it == texIndex.end()) it = texIndex.emplace(c.image->id, scene.textureIndex(c.image->path)).first;
            tex = it->second;
            tw = float(c.image->width);
            th = float(c.image->height);
        }
        bare::Batch b;
        b.texture = tex;
        b.additive = c.additive;
        if (c.clipped) {
            int left = std::max(0, int(std::lround(c.clip.minX() * sx)));
            int right = std::min(scene.width, int(std::lround(c.clip.maxX() * sx)));
            int top = std::max(0, int(std::lround((kH - c.clip.maxY()) * sy)));
            int bottom = std::min(scene.height, int(std::lround((kH - c.clip.minY()) * sy)));
            if (right <= left || bottom <= top) continue;
            b.clipped = true;
            b.clip = {left, top, right - left, bottom - top};
        }
        const engine::Vec2 local[4] = {{0, 0}, {sw, 0}, {sw, sh}, {0, sh}};
        SDL_Vertex v[4];
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (int k = 0; k < 4; ++k) {
            engine::Vec2 d = c.transform.apply(local[k]);
            v[k].position = {d.x * sx, (kH - d.y) * sy};
            v[k].color = {c.color.r, c.color.g, c.color.b, c.color.a};
            v[k].tex_coord = {(c.source.origin.x + local[k].x) / tw, 1.0f - (c.source.origin.y + local[k].y) / th};
            x0 = std::min(x0, v[k].position.x);
            x1 = std::max(x1, v[k].position.x);
            y0 = std::min(y0, v[k].position.y);
            y1 = std::max(y1, v[k].position.y);
        }
        if (x1 <= 0 || y1 <= 0 || x0 >= scene.width || y0 >= scene.height) continue;   // off the output
        const int quad = f.quadCount();
        f.vertices.insert(f.vertices.end(), v, v + 4);
        if (!f.batches.empty()) {
            bare::Batch& last = f.batches.back();
            const bool sameClip = last.clipped == b.clipped &&
                                  (!b.clipped || (last.clip.x == b.clip.x && last.clip.y == b.clip.y &&
                                                  last.clip.w == b.clip.w && last.clip.h == b.clip.h));
            if (last.texture == b.texture && last.additive == b.additive && sameClip) {
                ++last.quads;
                continue;
            }
        }
        b.firstQuad = quad;
        b.quads = 1;
        f.batches.push_back(b);
    }
    scene.frames.push_back(std::move(f));
}

// ---- moments

bool runScript(GameSession& session, const std::string& text) {
    ReplayScript script;
    ReplayParseError pe;
    if (!parseReplayScript(text, script, pe)) {
        std::cerr << "frame_cost: script: " << pe.text() << "\n";
        return false;
    }
    return runReplay(session, script, std::cerr) == 0;
}

struct Moment {
    std::string name;
    std::string label;
    // Brings the session to the moment; false when the game did not get there.
    std::function<bool(GameSession&)> setup;
    // One frame of the moment (with whatever input keeps it going).
    std::function<void(GameSession&)> frame;
};

const char* kStep1ToSpray = R"(wait 1.7
down 155 117
move 349 979
wait 1.1
move 352 941
wait 1.1
move 352 907
wait 1.1
move 350 865
up 350 865
wait 1.6
down 406 207
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
)";

std::vector<Moment> moments() {
    std::vector<Moment> m;
    m.push_back({"step1-spray", "step 1 spraying",
                 [](GameSession& s) {
                     s.launch(&PlayArea_1::createScene);
                     if (!runScript(s, kStep1ToSpray)) return false;
                     auto* l = dynamic_cast<PlayArea_1*>(s.layer());
                     return l && l->dragged_tool_no == 2;
                 },
                 [](GameSession& s) { s.frames(1); }});
    m.push_back({"step2-wipe", "step 2 colour wipe + sparkle",
                 [](GameSession& s) {
                     s.launch(&PlayArea_2::createScene);
                     if (!runScript(s, "wait 3\ntap 710 754\n")) return false;
                     auto* l = dynamic_cast<PlayArea_2*>(s.layer());
                     return l && l->wipeRunning();
                 },
                 [down = false](GameSession& s) mutable {
                     // A new tap as soon as a wipe ends; the colour is applied when the touch ends.
                     auto* l = dynamic_cast<PlayArea_2*>(s.layer());
                     if (down) {
                         s.touches(engine::TouchPhase::Ended, {{710, 754}});
                         down = false;
                     } else if (l && !l->wipeRunning()) {
                         s.touches(engine::TouchPhase::Began, {{710, 754}});
                         down = true;
                     } else {
                         s.frames(1);
                     }
                 }});
    for (int n : {100, 1000}) {
        m.push_back({"step4-" + std::to_string(n), "step 4, " + std::to_string(n) + " stickers",
                     [n](GameSession& s) {
                         s.launch(&PlayArea_4::createScene);
                         s.wait(3);
                         auto* l = dynamic_cast<PlayArea_4*>(s.layer());
                         if (!l) return false;
                         for (int k = 0; k < n; ++k) l->addStiker(k % 10 + 1);
                         s.frames(2);
                         return l->sticker_count == n;
                     },
                     [](GameSession& s) { s.frames(1); }});
    }
    return m;
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

struct Result {
    double engineMs = 0, bareMs = 0;
    double calls = 0, switches = 0, quads = 0, bareCalls = 0;
};

// Engine time a block aims at (the bare block takes about as long again).
constexpr double blockMs = 300;

bool measure(const Moment& m, Window& w, int rounds, int block, const std::string& dumpDir, Result& out) {
    SessionOptions so;
    so.assetsDir = findAssetsDir();
    so.quiet = true;
    so.durableStore = false;
    GameSession session(so);
    if (!m.setup(session)) {
        std::cerr << "frame_cost: " << m.name << ": the game did not reach the moment\n";
        return false;
    }
    engine::SdlRenderer renderer(w.renderer, {float(kW), float(kH)});
    bare::Drawer drawer(w.renderer);
    bare::Scene scene;
    scene.width = kW;
    scene.height = kH;
    std::map<unsigned, int> texIndex;
    std::vector<double> engineMs, bareMs, calls, switches, quads, bareCalls, warmMs;
    bool timing = false;
    Clock::time_point resume = Clock::now();
    session.setFrameObserver([&] {
        renderer.draw(engine::stage().drawList());
        bare::presentAndFinish(w.renderer);
        const double ms = msSince(resume);
        if (!timing) warmMs.push_back(ms);
        if (timing) {
            engineMs.push_back(ms);
            const auto& st = renderer.lastStats();
            calls.push_back(st.geometryCalls + st.copies);
            switches.push_back(st.textureSwitches);
            quads.push_back(st.drawn);
        }
        appendFrame(engine::stage().drawList(), scene, texIndex);
        resume = Clock::now();
    });
    // Round 0 is the warm-up (textures are loaded, caches filled); its frame time sets the block
    // length, so that a slow moment takes no longer than a fast one.
    int blockNow = 6;
    for (int r = 0; r <= rounds; ++r) {
        timing = r > 0;
        if (r == 1) blockNow = std::clamp(int(blockMs / std::max(0.1, bare::median(warmMs))), 4, block);
        const std::size_t first = scene.frames.size();
        resume = Clock::now();
        while (scene.frames.size() < first + std::size_t(blockNow)) m.frame(session);
        drawer.load(scene);
        for (std::size_t i = first; i < scene.frames.size(); ++i) {
            auto t0 = Clock::now();
            const int c = drawer.draw(scene.frames[i]);
            bare::presentAndFinish(w.renderer);
            const double ms = msSince(t0);
            if (timing) {
                bareMs.push_back(ms);
                bareCalls.push_back(c);
            }
        }
        if (dumpDir.empty() && r > 0) scene.frames.clear();   // keep only what a dump needs
    }
    session.setFrameObserver(nullptr);
    if (!dumpDir.empty()) bare::writeScene(scene, dumpDir + "/" + m.name + ".bare");
    out.engineMs = bare::median(engineMs);
    out.bareMs = bare::median(bareMs);
    out.calls = bare::median(calls);
    out.switches = bare::median(switches);
    out.quads = bare::median(quads);
    out.bareCalls = bare::median(bareCalls);
    return true;
}

// The demo drawn frame by frame in the window: peak resident memory of the process and frame times.
int playthrough(Window& w) {
    SessionOptions so;
    so.assetsDir = findAssetsDir();
    so.quiet = true;
    GameSession session(so);
    engine::SdlRenderer renderer(w.renderer, {float(kW), float(kH)});
    std::vector<double> ms;
    Clock::time_point resume = Clock::now();
    session.setFrameObserver([&] {
        renderer.draw(engine::stage().drawList());
        bare::presentAndFinish(w.renderer);
        ms.push_back(msSince(resume));
        resume = Clock::now();
    });
    auto t0 = Clock::now();
    session.launch();
    const bool ok = runScript(session, demoScript());
    const double wall = msSince(t0);
    session.setFrameObserver(nullptr);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double peakMb = ru.ru_maxrss / 1024.0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted.empty() ? 0 : sorted[std::size_t(sorted.size() * 0.95)];
    row("4. peak RSS, demo drawn in a window (OpenGL, Xvfb)", fmt("%.1f MB", peakMb), "< 150 MB",
        ok && peakMb < 150 ? "ok" : "MISSED");
    row("   its frames: median / 95th percentile / worst",
        fmt("%.2f / %.2f / %.2f ms", bare::median(ms), p95, sorted.empty() ? 0 : sorted.back()) +
            fmt(" (%.0f frames in %.1f s)", double(ms.size()), wall / 1000),
        "< 16.7 ms", ok && p95 < 1000.0 / 60 ? "ok" : "MISSED");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string only, dumpDir;
    int rounds = 8, block = 30;
    bool play = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--moment" && i + 1 < argc) only = argv[++i];
        else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--block" && i + 1 < argc) block = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dump" && i + 1 < argc) dumpDir = argv[++i];
        else if (a == "--playthrough") play = true;
        else {
            std::fprintf(stderr, "usage: frame_cost [--moment NAME] [--rounds N] [--block K] [--dump DIR] | --playthrough\n");
            return 2;
        }
    }
    if (findAssetsDir().empty()) {
        std::fprintf(stderr, "frame_cost: no assets folder (build veltroma_assets or set VELTROMA_ASSETS)\n");
        return 1;
    }
    Window w;
    if (!bare::openWindow(kW, kH, "opengl", w.window, w.renderer)) return 1;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(w.renderer, &info);
    std::fprintf(stderr, "frame_cost: renderer %s\n", info.name);
    int status = 0;
    if (play) {
        status = playthrough(w);
    } else {
        double worstMs = 0;
        std::string worstName;
        for (const Moment& m : moments()) {
            if (!only.empty() && m.name != only) continue;
            Result r;
            if (!measure(m, w, rounds, block, dumpDir, r)) {
                row("1. frame, " + m.label, "did not reach the moment", "", "MISSED");
                status = 1;
                continue;
            }
            const double ratio = r.bareMs > 0 ? r.engineMs / r.bareMs : 0;
            row("1. frame, " + m.label + ": engine / bare",
                fmt("%.3f (%.2f / %.2f ms)", ratio, r.engineMs, r.bareMs), "<= 1.15", ratio <= 1.15 ? "ok" : "MISSED");
            row("   draw calls, texture switches, quads", fmt("%.0f calls, %.0f switches, %.0f quads", r.calls, r.switches, r.quads) +
                    fmt(" (bare: %.0f calls)", r.bareCalls), "report", "");
            if (r.engineMs > worstMs) {
                worstMs = r.engineMs;
                worstName = m.label;
            }
        }
        if (worstMs > 0)
            row("1. busiest scene at 768 x 1024 (" + worstName + ")", fmt("%.0f frames/s (%.2f ms)", 1000 / worstMs, worstMs),
                ">= 60 frames/s", 1000 / worstMs >= 60 ? "ok" : "MISSED");
    }
    SDL_DestroyRenderer(w.renderer);
    SDL_DestroyWindow(w.window);
    SDL_Quit();
    return status;
}
