// SceneFile.h - reads the scenes render_bench writes for the programs it compares the game with:
// pages (PNG paths), runs of quads (page, blend, clip) and, for a moving scene, the quads each
// frame changes. Standard library only, so a peer program needs nothing of the engine.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace scene {

struct Vertex {
    float x, y, u, v;   // output pixels (origin top left); page coordinates 0..1 (origin top left)
};
struct Quad {
    Vertex v[4];        // own (0, 0), (w, 0), (w, h), (0, h): triangles 0-1-2 and 0-2-3
    uint8_t r, g, b, a;
};
struct Run {
    int page = -1;      // index into pages; -1: a solid colour
    bool additive = false;
    bool clipped = false;
    int cx = 0, cy = 0, cw = 0, ch = 0;   // the clip in output pixels (origin top left)
    int first = 0, count = 0;             // into quads
};
struct Page {
    std::string path;
    int width = 0, height = 0;
};
struct Change {
    int quad;
    Quad q;
};
struct Scene {
    int width = 0, height = 0;
    std::vector<Page> pages;
    std::vector<Run> runs;
    std::vector<Quad> quads;
    std::vector<std::vector<Change>> frames;   // empty for a still scene
};

inline bool readQuad(std::istringstream& in, Quad& q) {
    for (Vertex& v : q.v) in >> v.x >> v.y >> v.u >> v.v;
    int r, g, b, a;
    in >> r >> g >> b >> a;
    q.r = uint8_t(r), q.g = uint8_t(g), q.b = uint8_t(b), q.a = uint8_t(a);
    return !in.fail();
}

inline bool read(const std::string& path, Scene& s) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line) || line != "veltroma-scene 1") return false;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "size") {
            in >> s.width >> s.height;
        } else if (kind == "page") {
            int i;
            Page p;
            in >> i >> p.path >> p.width >> p.height;
            s.pages.push_back(p);
        } else if (kind == "run") {
            Run r;
            int add, clip;
            in >> r.page >> add >> clip >> r.cx >> r.cy >> r.cw >> r.ch >> r.count;
            r.additive = add != 0;
            r.clipped = clip != 0;
            r.first = int(s.quads.size());
            s.runs.push_back(r);
        } else if (kind == "q") {
            Quad q;
            if (!readQuad(in, q)) return false;
            s.quads.push_back(q);
        } else if (kind == "frame") {
            s.frames.emplace_back();
        } else if (kind == "c") {
            Change c;
            in >> c.quad;
            if (s.frames.empty() || !readQuad(in, c.q) || c.quad < 0 || c.quad >= int(s.quads.size())) return false;
            s.frames.back().push_back(c);
        }
        if (in.fail()) return false;
    }
    return s.width > 0 && !s.runs.empty();
}

}  // namespace scene
