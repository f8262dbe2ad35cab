// BareSdl.h - the floor the engine's frames are measured against: a plain SDL program that draws
// already prepared quads with SDL_RenderGeometry, one call per run of quads that share a texture,
// blend mode and clip, in drawing order. Nothing of the engine is used here (SDL and SDL_image only).
//
// A BareScene is a table of PNG paths and a sequence of frames; it can be written to a file and read
// back, so the bare_sdl_frame program can replay what the engine drew, on its own.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bare {

// A run of quads drawn by one SDL_RenderGeometry call.
struct Batch {
    int texture = -1;        // index into BareScene::textures; -1 draws solid colour
    bool additive = false;   // SDL_BLENDMODE_ADD, else SDL_BLENDMODE_BLEND
    bool clipped = false;
    SDL_Rect clip{0, 0, 0, 0};
    int firstQuad = 0;       // into Frame::vertices, four vertices a quad
    int quads = 0;
};

struct Frame {
    std::vector<SDL_Vertex> vertices;
    std::vector<Batch> batches;
    int quadCount() const { return static_cast<int>(vertices.size() / 4); }
};

struct Scene {
    int width = 768, height = 1024;   // output size the vertices are in (pixels)
    std::vector<std::string> textures;
    std::vector<Frame> frames;
    // Index of `path` in textures, added when new.
    int textureIndex(const std::string& path);
};

bool writeScene(const Scene& scene, const std::string& path);
bool readScene(const std::string& path, Scene& scene);

// The textures of one scene on one renderer, loaded as the engine loads them (PNG, blended,
// linear filtering).
class Drawer {
public:
    explicit Drawer(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~Drawer();
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    // Loads every texture of the scene not loaded yet. False when one cannot be loaded.
    bool load(const Scene& scene);
    // Clears to black and draws the frame (no present). Returns the SDL_RenderGeometry calls made.
    int draw(const Frame& frame);
    // Bytes of pixels decoded so far.
    uint64_t decodedBytes() const { return decoded_; }

private:
    SDL_Renderer* renderer_;
    std::vector<std::string> paths_;
    std::vector<SDL_Texture*> textures_;
    std::vector<int> indices_;
    uint64_t decoded_ = 0;
};

// The frame is done: present, then wait until the GL pipeline has finished it (glFinish when the
// renderer is OpenGL), so that a timing covers the whole frame.
void presentAndFinish(SDL_Renderer* renderer);

// A window of w x h and an OpenGL renderer (no vsync, SDL's batching on). `driver` "" keeps SDL's
// choice. Prints the reason and returns false when either cannot be made.
bool openWindow(int w, int h, const char* driver, SDL_Window*& window, SDL_Renderer*& renderer);

// Median of the values (0 for none); the vector is reordered.
double median(std::vector<double>& v);

}  // namespace bare
