// sfml_vertexarray - the scenes drawn as an SFML 2.5 user draws many sprites best: each page an
// sf::Texture (smooth), each run of quads one sf::VertexArray of triangles drawn with its texture
// in one call, a clip as an sf::View over the clip's rectangle. Every frame a full redraw; a moving
// frame rewrites the vertices of the quads it changes.
//
//   sfml_vertexarray X Y SCENE...   a window at X, Y; commands on stdin (see bench/render_bench.cpp)
#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/peers/SceneFile.h"

namespace {

// One scene ready to draw. The textures are borrowed from the list in main, which must outlive
// them. The last two vectors are indexed by the quad's number in the scene: with runs of 3 and 2
// quads, quad 4 is in run 1, slot 1.
struct Prepared {
    std::vector<sf::Texture*> textures;     // by page (shared between scenes)
    std::vector<sf::VertexArray> arrays;    // by run
    std::vector<int> runOfQuad, slotOfQuad;
};

// Writes a quad over the six vertices of its slot, slot 2 being vertices 12 to 17, so the array
// must already have its full size. SFML wants texture coordinates in pixels, hence the scaling by
// the texture's size; a null texture means a solid colour.
void put(sf::VertexArray& va, int slot, const scene::Quad& q, const sf::Texture* t) {
    const float tw = t ? float(t->getSize().x) : 1, th = t ? float(t->getSize().y) : 1;
    const sf::Color c(q.r, q.g, q.b, q.a);
    // SFML's triangles take no index list, so corners 0 and 2 are stored twice.
    static const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) {
        const scene::Vertex& v = q.v[order[k]];
        va[std::size_t(slot * 6 + k)] = sf::Vertex({v.x, v.y}, c, t ? sf::Vector2f(v.u * tw, v.v * th) : sf::Vector2f(0, 0));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::vector<scene::Scene> scenes(std::size_t(argc - 3));
    for (int i = 3; i < argc; ++i)
        if (!scene::read(argv[i], scenes[std::size_t(i - 3)])) return 1;
    const unsigned w = unsigned(scenes[0].width), h = unsigned(scenes[0].height);
    sf::RenderWindow window(sf::VideoMode(w, h), "SFML", sf::Style::None);
    window.setPosition({std::atoi(argv[1]), std::atoi(argv[2])});
    window.setVerticalSyncEnabled(false);
    // Textures are held by pointer so their addresses stay the same when the vector grows. The
    // paths in loaded run parallel to it: entry k of one belongs to entry k of the other.
    std::vector<std::unique_ptr<sf::Texture>> owned;
    std::vector<std::string> loaded;
    std::vector<Prepared> prepared(scenes.size());
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const scene::Scene& s = scenes[i];
        Prepared& p = prepared[i];
        for (const scene::Page& page : s.pages) {
            sf::Texture* t = nullptr;
            for (std::size_t k = 0; k < loaded.size(); ++k)
                if (loaded[k] == page.path) t = owned[k].get();
            if (!t) {
                owned.push_back(std::make_unique<sf::Texture>());
                if (!owned.back()->loadFromFile(page.path)) return 1;
                owned.back()->setSmooth(true);
                loaded.push_back(page.path);
                t = owned.back().get();
            }
            p.textures.push_back(t);
        }
        for (std::size_t r = 0; r < s.runs.size(); ++r) {
            const scene::Run& run = s.runs[r];
            sf::VertexArray va(sf::Triangles, std::size_t(run.count) * 6);
            const sf::Texture* t = run.page >= 0 ? p.textures[std::size_t(run.page)] : nullptr;
            for (int q = 0; q < run.count; ++q) {
                put(va, q, s.quads[std::size_t(run.first + q)], t);
                // Filled in run order, which is the order of the quads in the scene file, so a
                // change's quad number can index both vectors directly.
                p.runOfQuad.push_back(int(r));
                p.slotOfQuad.push_back(q);
            }
            p.arrays.push_back(std::move(va));
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const char* names[] = {"straight", "turned", "drag"};
    std::vector<int> lastChanged;
    int frameOf = 0;
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        int k = 0;
        char what[32] = {0};
        if (std::sscanf(line.c_str(), "frames %d %31s", &k, what) != 2) break;
        // The name's position picks the scene given at that place on the command line; an
        // unmatched name falls back to the first.
        std::size_t si = 0;
        for (std::size_t i = 0; i < 3 && i < scenes.size(); ++i)
            if (std::strcmp(names[i], what) == 0) si = i;
        const scene::Scene& s = scenes[si];
        Prepared& p = prepared[si];
        auto texOf = [&](int run) {
            const int page = s.runs[std::size_t(run)].page;
            return page >= 0 ? p.textures[std::size_t(page)] : nullptr;
        };
        std::vector<double> ms;
        int calls = 0, switches = 0;
        auto last = std::chrono::steady_clock::now();
        for (int f = 0; f < k; ++f) {
            sf::Event e;
            while (window.pollEvent(e)) {
            }
            if (!s.frames.empty()) {
                // Puts back the quads of the previous change before the new ones are written; in
                // the other order a quad present in both would lose its new position.
                for (int q : lastChanged) {
                    const int r = p.runOfQuad[std::size_t(q)];
                    put(p.arrays[std::size_t(r)], p.slotOfQuad[std::size_t(q)], s.quads[std::size_t(q)], texOf(r));
                }
                lastChanged.clear();
                // The counter is kept between commands, so a later command goes on through the
                // list where the last one stopped, wrapping at its end.
                for (const scene::Change& c : s.frames[std::size_t(frameOf++ % int(s.frames.size()))]) {
                    const int r = p.runOfQuad[std::size_t(c.quad)];
                    put(p.arrays[std::size_t(r)], p.slotOfQuad[std::size_t(c.quad)], c.q, texOf(r));
                    lastChanged.push_back(c.quad);
                }
            }
            window.clear(sf::Color::Black);
            // Reset each frame, so the reply gives the counts of the last frame and not a sum over
            // all of them.
            calls = 0;
            switches = 0;
            const sf::Texture* bound = nullptr;
            for (std::size_t r = 0; r < s.runs.size(); ++r) {
                const scene::Run& run = s.runs[r];
                if (run.clipped) {
                    // The view shows the clip's rectangle in the same place: what lies outside is cut.
                    sf::View clip(sf::FloatRect(float(run.cx), float(run.cy), float(run.cw), float(run.ch)));
                    // The viewport is a fraction of the window: in a 768-pixel-wide window a clip
                    // at x = 192, 384 wide, gives 0.25 and 0.5. View and viewport cover the same
                    // pixels, so nothing is scaled.
                    clip.setViewport(sf::FloatRect(float(run.cx) / w, float(run.cy) / h, float(run.cw) / w, float(run.ch) / h));
                    window.setView(clip);
                } else {
                    // The view stays set on the window, so without this a run after a clipped one
                    // would be cut as well.
                    window.setView(window.getDefaultView());
                }
                // Counts changes between neighbouring runs, the first run excluded: textures A, A,
                // B, A make 2 switches. A solid run counts as having no texture, which differs
                // from any page.
                if (calls > 0 && texOf(int(r)) != bound) ++switches;
                bound = texOf(int(r));
                sf::RenderStates states(bound);
                states.blendMode = run.additive ? sf::BlendAdd : sf::BlendAlpha;
                window.draw(p.arrays[r], states);
                ++calls;
            }
            window.display();
            // Makes the measured time cover the drawing itself, which the driver may otherwise
            // still have queued after display returns.
            glFinish();
            const auto now = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        std::string out = "ms";
        for (double m : ms) {
            char b[32];
            std::snprintf(b, sizeof b, " %.3f", m);
            out += b;
        }
        // Replies with one time per frame in milliseconds, then draw calls, texture switches and
        // the scene's quads, in the same form as the raw GL program.
        std::printf("%s\nstats %d %d %zu\n", out.c_str(), calls, switches, s.quads.size());
        std::fflush(stdout);
    }
    return 0;
}
