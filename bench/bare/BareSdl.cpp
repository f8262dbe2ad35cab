// BareSdl.cpp - prepared quads to SDL_RenderGeometry, and the scene file.
//
// Scene file (little endian, as written by this machine): "VBSC1\n", width, height, texture count,
// each path as length + bytes, frame count, and per frame its vertex count and vertices (SDL_Vertex
// as stored in memory), then its batch count and batches (field by field).
#include "bench/bare/BareSdl.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace bare {

int Scene::textureIndex(const std::string& path) {
    auto it = std::find(textures.begin(), textures.end(), path);
    if (it != textures.end()) return static_cast<int>(it - textures.begin());
    textures.push_back(path);
    return static_cast<int>(textures.size()) - 1;
}

namespace {

const char kMagic[] = "VBSC1\n";

template <class T>
void put(std::ofstream& out, const T& v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
bool get(std::ifstream& in, T& v) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v));
}

}  // namespace

bool writeScene(const Scene& scene, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(kMagic, sizeof kMagic - 1);
    put(out, int32_t(scene.width));
    put(out, int32_t(scene.height));
    put(out, uint32_t(scene.textures.size()));
    for (const std::string& t : scene.textures) {
        put(out, uint32_t(t.size()));
        out.write(t.data(), static_cast<std::streamsize>(t.size()));
    }
    put(out, uint32_t(scene.frames.size()));
    for (const Frame& f : scene.frames) {
        put(out, uint32_t(f.vertices.size()));
        out.write(reinterpret_cast<const char*>(f.vertices.data()),
                  static_cast<std::streamsize>(f.vertices.size() * sizeof(SDL_Vertex)));
        put(out, uint32_t(f.batches.size()));
        for (const Batch& b : f.batches) {
            put(out, int32_t(b.texture));
            put(out, uint8_t(b.additive));
            put(out, uint8_t(b.clipped));
            put(out, b.clip);
            put(out, int32_t(b.firstQuad));
            put(out, int32_t(b.quads));
        }
    }
    return static_cast<bool>(out);
}

bool readScene(const std::string& path, Scene& scene) {
    std::ifstream in(path, std::ios::binary);
    char magic[sizeof kMagic - 1];
    if (!in.read(magic, sizeof magic) || !std::equal(magic, magic + sizeof magic, kMagic)) return false;
    int32_t w = 0, h = 0;
    uint32_t n = 0;
    if (!get(in, w) || !get(in, h) || !get(in, n) || n > 100000) return false;
    scene = {};
    scene.width = w;
    scene.height = h;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t len = 0;
        if (!get(in, len) || len > 4096) return false;
        std::string s(len, '\0');
        if (!in.read(s.data(), len)) return false;
        scene.textures.push_back(std::move(s));
    }
    uint32_t frames = 0;
    if (!get(in, frames) || frames > 1000000) return false;
    scene.frames.resize(frames);
    for (Frame& f : scene.frames) {
        uint32_t verts = 0, batches = 0;
        if (!get(in, verts) || verts % 4 != 0 || verts > (1u << 24)) return false;
        f.vertices.resize(verts);
        if (!in.read(reinterpret_cast<char*>(f.vertices.data()), static_cast<std::streamsize>(verts * sizeof(SDL_Vertex))))
            return false;
        if (!get(in, batches) || batches > verts) return false;
        f.batches.resize(batches);
        for (Batch& b : f.batches) {
            int32_t t = 0, first = 0, quads = 0;
            uint8_t add = 0, clipped = 0;
            if (!get(in, t) || !get(in, add) || !get(in, clipped) || !get(in, b.clip) || !get(in, first) || !get(in, quads))
                return false;
            if (t < -1 || t >= int32_t(scene.textures.size()) || first < 0 || quads < 0 ||
                uint64_t(first) + uint64_t(quads) > verts / 4)
                return false;
            b.texture = t;
            b.additive = add != 0;
            b.clipped = clipped != 0;
            b.firstQuad = first;
            b.quads = quads;
        }
    }
    return true;
}

Drawer::~Drawer() {
    for (SDL_Texture* t : textures_)
        if (t) SDL_DestroyTexture(t);
}

bool Drawer::load(const Scene& scene) {
    bool ok = true;
    for (std::size_t i = textures_.size(); i < scene.textures.size(); ++i) {
        SDL_Texture* tex = nullptr;
        if (SDL_Surface* s = IMG_Load(scene.textures[i].c_str())) {
            decoded_ += uint64_t(s->pitch) * uint64_t(s->h);
            tex = SDL_CreateTextureFromSurface(renderer_, s);
            SDL_FreeSurface(s);
        }
        if (tex) {
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        } else {
            std::fprintf(stderr, "bare: cannot load %s: %s\n", scene.textures[i].c_str(), SDL_GetError());
            ok = false;
        }
        textures_.push_back(tex);
    }
    return ok;
}

int Drawer::draw(const Frame& frame) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const std::size_t needed = frame.vertices.size() / 4 * 6;
    if (indices_.size() < needed) {
        std::size_t quads = needed / 6;
        indices_.resize(needed);
        for (std::size_t q = 0; q < quads; ++q) {
            const int b = static_cast<int>(q * 4);
            const int idx[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(idx, idx + 6, indices_.begin() + static_cast<std::ptrdiff_t>(q * 6));
        }
    }
    bool clipOn = false;
    SDL_Rect clip{0, 0, 0, 0};
    int calls = 0;
    for (const Batch& b : frame.batches) {
        if (b.clipped != clipOn || (b.clipped && (b.clip.x != clip.x || b.clip.y != clip.y || b.clip.w != clip.w ||
                                                  b.clip.h != clip.h))) {
            SDL_RenderSetClipRect(renderer_, b.clipped ? &b.clip : nullptr);
            clipOn = b.clipped;
            clip = b.clip;
        }
        SDL_Texture* tex = b.texture >= 0 && b.texture < int(textures_.size()) ? textures_[b.texture] : nullptr;
        if (b.texture >= 0 && !tex) continue;
        const SDL_BlendMode mode = b.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        if (tex)
            SDL_SetTextureBlendMode(tex, mode);
        else
            SDL_SetRenderDrawBlendMode(renderer_, mode);
        // Indices are relative to the vertex pointer, so one shared index table serves every batch.
        SDL_RenderGeometry(renderer_, tex, frame.vertices.data() + b.firstQuad * 4, b.quads * 4, indices_.data(),
                           b.quads * 6);
        ++calls;
    }
    if (clipOn) SDL_RenderSetClipRect(renderer_, nullptr);
    return calls;
}

void presentAndFinish(SDL_Renderer* renderer) {
    SDL_RenderPresent(renderer);
    using FinishFn = void (*)(void);
    static FinishFn finish = nullptr;
    static bool looked = false;
    if (!looked) {
        looked = true;
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) == 0 && std::string(info.name).rfind("opengl", 0) == 0)
            finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
    }
    if (finish) finish();
}

bool openWindow(int w, int h, const char* driver, SDL_Window*& window, SDL_Renderer*& renderer) {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (driver && *driver) SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare: SDL video: %s\n", SDL_GetError());
        return false;
    }
    window = SDL_CreateWindow("veltroma bench", 0, 0, w, h, SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "bare: window: %s\n", SDL_GetError());
        return false;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) {
        std::fprintf(stderr, "bare: renderer: %s\n", SDL_GetError());
        return false;
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    if (ow != w || oh != h) std::fprintf(stderr, "bare: note: output is %d x %d, not %d x %d\n", ow, oh, w, h);
    return true;
}

double median(std::vector<double>& v) {
    if (v.empty()) return 0;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    double m = v[mid];
    if (v.size() % 2 == 0) {
        double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
        m = (m + lower) / 2;
    }
    return m;
}

}  // namespace bare
