// rawgl_floor - the practical limit for drawing a scene with OpenGL ES 2: every page in one
// texture, every quad of the frame in one vertex buffer made before timing (clips cut into the
// quads themselves), one draw call a frame. Only the quads a moving frame changes are sent again.
// SDL for the window and the PNGs, GL ES 2 for everything else; nothing of the engine.
//
//   rawgl_floor X Y SCENE...   a window at X, Y; commands on stdin (see bench/render_bench.cpp)
#include <SDL.h>
#include <SDL_image.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/peers/SceneFile.h"

namespace {

// Interleaved layout of 20 bytes: position at 0, texture coordinates at 8, colour at 16. The three
// glVertexAttribPointer calls in main spell out these offsets, so a field added or moved here must
// be moved there too.
struct GpuVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
};

// The view uniform turns output pixels into clip space as p * xy + zw. With xy = (2/w, -2/h) and
// zw = (-1, 1), pixel (0, 0) lands on (-1, 1), the top left, and (w, h) on (1, -1). The colour is
// multiplied by its alpha here because the atlas is premultiplied as well.
const char* kVs =
    "#version 100\n"
    "attribute vec2 p; attribute vec2 t; attribute vec4 c; uniform vec4 view;\n"
    "varying vec2 vt; varying vec4 vc;\n"
    "void main() { vt = t; vc = vec4(c.rgb * c.a, c.a); gl_Position = vec4(p * view.xy + view.zw, 0.0, 1.0); }\n";
const char* kFs =
    "#version 100\nprecision mediump float;\nuniform sampler2D tex; varying vec2 vt; varying vec4 vc;\n"
    "void main() { gl_FragColor = texture2D(tex, vt) * vc; }\n";

GLuint shader(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

// The pages stacked in one texture (a white block under them for solids), premultiplied.
struct Atlas {
    GLuint texture = 0;
    int width = 0, height = 0;
    std::map<std::string, int> top;   // page path -> its first row
    int whiteY = 0;
};

// Needs a current GL context. Stacks the pages from top to bottom: pages of 512 and 256 rows start
// at rows 0 and 512, the white block at 768, and the atlas is 772 rows high. Returns false at the
// first page that cannot be loaded or converted.
bool buildAtlas(const std::vector<scene::Scene>& scenes, Atlas& a) {
    std::vector<std::pair<std::string, SDL_Surface*>> pages;
    for (const scene::Scene& s : scenes)
        for (const scene::Page& p : s.pages) {
            // Scenes may name the same page; it is loaded and stacked once, and its path finds the
            // row again.
            if (a.top.count(p.path)) continue;
            SDL_Surface* raw = IMG_Load(p.path.c_str());
            // RGBA32 is the byte order R, G, B, A in memory on either endianness, which both the
            // loop below and GL_RGBA rely on.
            SDL_Surface* img = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
            if (raw) SDL_FreeSurface(raw);
            if (!img) return false;
            a.top[p.path] = a.height;
            a.height += img->h;
            a.width = std::max(a.width, img->w);
            pages.push_back({p.path, img});
        }
    a.whiteY = a.height;
    a.height += 4;
    // Zero filled, so the area to the right of a page narrower than the widest one stays
    // transparent.
    std::vector<uint8_t> px(std::size_t(a.width) * a.height * 4, 0);
    for (auto& [path, img] : pages) {
        const int y0 = a.top[path];
        for (int y = 0; y < img->h; ++y) {
            // Source rows step by the surface's pitch, which can be larger than the width times 4;
            // the atlas rows are packed.
            const uint8_t* src = static_cast<const uint8_t*>(img->pixels) + y * img->pitch;
            uint8_t* dst = px.data() + (std::size_t(y0 + y) * a.width) * 4;
            for (int x = 0; x < img->w * 4; x += 4) {
                const unsigned al = src[x + 3];
                // Premultiplies with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
                for (int k = 0; k < 3; ++k) dst[x + k] = uint8_t((src[x + k] * al + 127) / 255);
                dst[x + 3] = uint8_t(al);
            }
        }
        SDL_FreeSurface(img);
    }
    // The last four rows become opaque white over the full width, so a solid quad's texture sample
    // leaves its own colour unchanged.
    std::fill(px.begin() + std::ptrdiff_t(std::size_t(a.whiteY) * a.width * 4), px.end(), 255);
    glGenTextures(1, &a.texture);
    glBindTexture(GL_TEXTURE_2D, a.texture);
    // The default minifying filter wants mipmaps, and this texture has none. Clamping to the edge
    // is likewise required by ES 2 for sizes that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, a.width, a.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return true;
}

// A quad in atlas coordinates, cut to its run's clip when it is axis aligned (the clipped quads of
// these scenes are the items of a scrolled list).
void toGpu(const scene::Scene& s, const scene::Run& run, const scene::Quad& q, const Atlas& a, GpuVertex out[4]) {
    for (int k = 0; k < 4; ++k) {
        float u = q.v[k].u, v = q.v[k].v;
        // Page coordinates 0..1 are scaled by the size the scene file gives for the page, then
        // moved to its rows: v = 0.5 on a 256-row page starting at row 512 of a 1024-row atlas
        // becomes (128 + 512) / 1024 = 0.625.
        if (run.page >= 0) {
            const scene::Page& p = s.pages[std::size_t(run.page)];
            u = u * p.width / a.width;
            v = (v * p.height + float(a.top.at(p.path))) / a.height;
        } else {
            // Solid quads take one point for all four corners, two texels inside the white block,
            // so linear filtering reads only white around it.
            u = 2.0f / a.width;
            v = (a.whiteY + 2.0f) / a.height;
        }
        out[k] = {q.v[k].x, q.v[k].y, u, v, q.r, q.g, q.b, q.a};
    }
    // Exact comparison of the corners: a turned quad fails it and is passed on uncut.
    const bool aligned = out[0].y == out[1].y && out[2].y == out[3].y && out[0].x == out[3].x && out[1].x == out[2].x;
    if (!run.clipped || !aligned) return;
    const float left = out[0].x, right = out[1].x, top = out[3].y, bottom = out[0].y;
    if (left >= right || top >= bottom) return;   // mirrored: none is clipped in these scenes
    // A quad wholly outside the clip has both edges clamped to the same value and ends with no
    // area. It keeps its four vertices, so quad numbers and buffer offsets do not shift. The
    // clip's width and height must not be negative for std::clamp.
    const float nl = std::clamp(left, float(run.cx), float(run.cx + run.cw));
    const float nr = std::clamp(right, float(run.cx), float(run.cx + run.cw));
    const float nt = std::clamp(top, float(run.cy), float(run.cy + run.ch));
    const float nb = std::clamp(bottom, float(run.cy), float(run.cy + run.ch));
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    const float ul = out[0].u, ur = out[1].u, vt = out[3].v, vb = out[0].v;
    // Texture coordinates are cut in the same proportion as the edges: a quad from x = 0 to 100
    // clipped to 25..75 keeps the middle half of its u range, from 0.25 to 0.75.
    const float uL = lerp(ul, ur, (nl - left) / (right - left)), uR = lerp(ul, ur, (nr - left) / (right - left));
    const float vT = lerp(vt, vb, (nt - top) / (bottom - top)), vB = lerp(vt, vb, (nb - top) / (bottom - top));
    out[0].x = out[3].x = nl;
    out[1].x = out[2].x = nr;
    out[3].y = out[2].y = nt;
    out[0].y = out[1].y = nb;
    out[0].u = out[3].u = uL;
    out[1].u = out[2].u = uR;
    out[3].v = out[2].v = vT;
    out[0].v = out[1].v = vB;
}

// One scene made ready for drawing. The vertices in base stay as first built, the source from
// which changed quads are restored in the buffer; runOfQuad finds the run, and so the page and
// clip, for a changed quad.
struct Prepared {
    GLuint buffer = 0;
    std::vector<GpuVertex> base;     // the first frame
    std::vector<int> runOfQuad;
    int quads = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: rawgl_floor X Y SCENE...\n");
        return 2;
    }
    std::vector<scene::Scene> scenes(std::size_t(argc - 3));
    for (int i = 3; i < argc; ++i)
        if (!scene::read(argv[i], scenes[std::size_t(i - 3)])) {
            std::fprintf(stderr, "rawgl_floor: cannot read %s\n", argv[i]);
            return 1;
        }
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    // The first scene sets the window size and the view uniform for all scenes, so they should
    // share one size.
    const int w = scenes[0].width, h = scenes[0].height;
    SDL_Window* window = SDL_CreateWindow("raw GL floor", std::atoi(argv[1]), std::atoi(argv[2]), w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    SDL_GLContext ctx = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!ctx) {
        std::fprintf(stderr, "rawgl_floor: %s\n", SDL_GetError());
        return 1;
    }
    // No waiting for the display's refresh, which would otherwise hide the cost of a frame.
    SDL_GL_SetSwapInterval(0);
    Atlas atlas;
    if (!buildAtlas(scenes, atlas)) {
        std::fprintf(stderr, "rawgl_floor: a page cannot be read\n");
        return 1;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, shader(GL_VERTEX_SHADER, kVs));
    glAttachShader(prog, shader(GL_FRAGMENT_SHADER, kFs));
    // Attribute locations take effect at linking, so they are bound before glLinkProgram.
    glBindAttribLocation(prog, 0, "p");
    glBindAttribLocation(prog, 1, "t");
    glBindAttribLocation(prog, 2, "c");
    glLinkProgram(prog);
    glUseProgram(prog);
    glUniform4f(glGetUniformLocation(prog, "view"), 2.0f / w, -2.0f / h, -1, 1);
    // Texture unit 0 is the default active unit, where buildAtlas left the atlas bound.
    glUniform1i(glGetUniformLocation(prog, "tex"), 0);

    std::vector<Prepared> prepared(scenes.size());
    std::size_t most = 0;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const scene::Scene& s = scenes[i];
        Prepared& p = prepared[i];
        // Runs are laid out in file order with their quads one after another, so a quad's number
        // in the scene is also its number in base and in the buffer.
        for (std::size_t r = 0; r < s.runs.size(); ++r)
            for (int q = 0; q < s.runs[r].count; ++q) {
                GpuVertex v[4];
                toGpu(s, s.runs[r], s.quads[std::size_t(s.runs[r].first + q)], atlas, v);
                p.base.insert(p.base.end(), v, v + 4);
                p.runOfQuad.push_back(int(r));
            }
        p.quads = int(p.base.size() / 4);
        most = std::max(most, std::size_t(p.quads));
        glGenBuffers(1, &p.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, p.buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(p.base.size() * sizeof(GpuVertex)), p.base.data(), GL_STATIC_DRAW);
    }
    // One index buffer serves every scene and is as long as the largest needs. Quad 1 gives 4, 5,
    // 6, 4, 6, 7. Indices are 16-bit, which covers 65536 vertices, or 16384 quads in a scene.
    std::vector<uint16_t> indices;
    for (std::size_t q = 0; q < most; ++q) {
        const uint16_t b = uint16_t(q * 4);
        for (uint16_t k : {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)}) indices.push_back(k);
    }
    GLuint ibo;
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    glEnable(GL_BLEND);
    // Blending for premultiplied colour: the source is added as it is, since the texture and the
    // vertex shader have already applied alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    for (int a = 0; a < 3; ++a) glEnableVertexAttribArray(GLuint(a));

    // Sent once all uploads are done, and flushed because output to a pipe is buffered.
    std::printf("ready\n");
    std::fflush(stdout);
    const char* names[] = {"straight", "turned", "drag"};
    std::vector<int> lastChanged;
    int frameOf = 0;
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        int k = 0;
        char what[32] = {0};
        // A line without both a count and a name ends the loop and the program. The width 31
        // leaves room for the terminating zero in what.
        if (std::sscanf(line.c_str(), "frames %d %31s", &k, what) != 2) break;
        std::size_t si = 0;
        // Scenes are known by their place on the command line; a name that matches none, or whose
        // scene was not given, selects the first.
        for (std::size_t i = 0; i < 3 && i < scenes.size(); ++i)
            if (std::strcmp(names[i], what) == 0) si = i;
        const scene::Scene& s = scenes[si];
        Prepared& p = prepared[si];
        glBindBuffer(GL_ARRAY_BUFFER, p.buffer);
        // An attribute pointer records the array buffer bound at the time of the call, so all
        // three are set again after each change of scene. The index buffer stays bound throughout.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(8));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), reinterpret_cast<void*>(16));
        std::vector<double> ms;
        auto last = std::chrono::steady_clock::now();
        for (int f = 0; f < k; ++f) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            if (!s.frames.empty()) {
                // The quads the last frame changed go back, this frame's changes come in.
                for (int q : lastChanged)
                    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(q * 4 * sizeof(GpuVertex)), 4 * sizeof(GpuVertex), &p.base[std::size_t(q) * 4]);
                lastChanged.clear();
                // The frame counter runs on from one command to the next and wraps at the end of
                // the list. Restoring comes before this loop, so a quad changed in two successive
                // frames ends with the newer corners.
                for (const scene::Change& c : s.frames[std::size_t(frameOf++ % int(s.frames.size()))]) {
                    GpuVertex v[4];
                    toGpu(s, s.runs[std::size_t(p.runOfQuad[std::size_t(c.quad)])], c.q, atlas, v);
                    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(c.quad * 4 * sizeof(GpuVertex)), sizeof v, v);
                    lastChanged.push_back(c.quad);
                }
            }
            glClear(GL_COLOR_BUFFER_BIT);
            glDrawElements(GL_TRIANGLES, p.quads * 6, GL_UNSIGNED_SHORT, nullptr);
            SDL_GL_SwapWindow(window);
            // Waits until GL has finished the frame, so the time below includes the drawing and
            // not just the queuing of commands.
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
        // The stats are draw calls, texture switches and quads; with one atlas and one buffer the
        // first two are fixed at 1 and 0.
        std::printf("%s\nstats 1 0 %d\n", out.c_str(), p.quads);
        std::fflush(stdout);
    }
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
