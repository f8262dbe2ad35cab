// Gles2Renderer.h - the engine's own renderer on OpenGL ES 2 (also desktop GL 2.1 and WebGL 1).
//
// What it draws: the batches of the draw list (engine/core/Batcher.h), one draw call per run, from
// texture pages; one shader pair for everything: a textured quad times its tint and opacity. Solid
// rectangles sample a page's white block (or a white texture of the renderer's own), clips are
// scissor rectangles, particles that ask for it are added. Pixels are premultiplied by alpha when a
// page is uploaded and the tint is premultiplied in the vertex shader, so a faded or tinted
// sprite's filtered edge blends to what it shows, with no dark fringe of the transparent pixels'
// colour. One vertex buffer is streamed every frame; the index buffer (two triangles a quad) is
// made once.
//
// Redrawing only what changed (Options::partialRedraw, the default): the frame is kept in a
// texture of the output's size. Each frame the draw list is compared with the last one
// (DamageTracker); only the damaged rectangles are cleared and redrawn, with the scissor, from the
// commands that meet them; the texture is then copied to the output. A frame in which nothing
// changed draws nothing and render() says so: the caller then does not present either. A new
// output size, a restored context or invalidate() redraw everything; so does damage over half of
// the output (a fade, a new scene).
//
// While a node moves over a pile of others (a dragged sticker), what is drawn under it and what is
// drawn over it are kept as two textures (the one over it with premultiplied alpha, over
// transparent black, and only when a pile lies over it too: a few commands over it are drawn again
// each frame), made on its second moving frame; then each frame its damage is the copy of the
// layer under it, the node itself and the layer over it, whatever is piled up there. Other
// small changes meanwhile (a button pulsing) are drawn into the layers, cut to their damage. The
// layers go when the list changes shape (commands come, go or change order) or the frame is
// redrawn whole.
//
// Presenting copies only what changed when the window system says its back buffer still holds an
// earlier frame (Output::bufferAge); otherwise the whole picture and what is around it.
//
// Pages are decoded (through the PageDecoder) and uploaded when a command first draws from them,
// and freed once no command of the frame has used them for Options::pageIdleFrames frames, or at
// once when a new page comes in, so the pages of a scene left behind make room for the next. A page
// first drawn only from its top half holds only the rows drawn (the quads' coordinates are scaled
// to them in the vertex shader); once anything below them is drawn, it is read again whole.
//
// Losing the context (browsers and Android do this): contextLost() forgets every GL object
// without deleting it; the next render makes the program, the buffers and the frame's textures
// again and decodes the pages again as they are drawn, and draws the whole frame.
//
// All calls on the thread whose GL context is current. No SDL, no desktop-only GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/gles2/GlesApi.h"
#include "engine/core/Batcher.h"
#include "engine/core/DamageTracker.h"
#include "engine/core/DrawList.h"

namespace engine {

struct TexturePage;

// A page's pixels: straight (not premultiplied) RGBA, 8 bits a channel, rows from the top, tightly
// packed (width * height * 4 bytes at `rgba`, which the renderer may change in place). `keep` holds
// whatever owns them (the decoder's own image, or `buffer`) until the renderer has uploaded them.
// A decoder that reads the file a band at a time sets `readRows` instead of `rgba`: the renderer
// asks for the rows from the top, `count` at a time (width * count * 4 bytes into `rows`), and
// uploads each band before reading the next, so the whole decoded page is never in memory beside
// its texture. readRows returns false when the file cannot be read there (the page is then not
// drawn).
struct PagePixels {
    int width = 0;
    int height = 0;
    uint8_t* rgba = nullptr;
    std::shared_ptr<void> keep;
    std::vector<uint8_t> buffer;   // for decoders that have no image of their own to lend
    std::function<bool(uint8_t* rows, int count)> readRows;
};
// Decodes a page's PNG into `out`; false when it cannot be read.
using PageDecoder = std::function<bool(const TexturePage& page, PagePixels& out)>;

class Gles2Renderer {
public:
    struct Options {
        bool partialRedraw = true;   // keep the frame in a texture and redraw only what changed
        bool cacheLayers = true;     // the layers under and over a node that moves alone
        int pageIdleFrames = 90;     // a page no command has drawn from for this long is freed
        // Finish what was drawn into one target before drawing into another (a software GL then
        // keeps no deleted texture alive in its queue of targets; see beginPass).
        bool finishBeforeNewTarget = true;
    };

    // `gl` must stay valid as long as the renderer; its context current whenever it is called.
    Gles2Renderer(const GlesApi& gl, PageDecoder decoder, Options options);
    Gles2Renderer(const GlesApi& gl, PageDecoder decoder) : Gles2Renderer(gl, std::move(decoder), Options{}) {}
    // Deletes its GL objects (unless the context was lost): the context must be current.
    ~Gles2Renderer();
    Gles2Renderer(const Gles2Renderer&) = delete;
    Gles2Renderer& operator=(const Gles2Renderer&) = delete;

    // Where the frame is shown: in the framebuffer bound when the renderer first drew, of `width` x
    // `height` pixels, in the rectangle `picture`, with `around` drawn over the whole output under
    // it (a window's backdrop; its design space is the output's pixels). By default the frame
    // fills the output, on black.
    struct Output {
        int width = 0, height = 0;          // 0 x 0: the frame's own size
        PixelRect picture;                  // empty: the whole output
        const DrawList* around = nullptr;   // nullptr: black around the picture
        // How many presents ago the output's back buffer was last drawn (the window system's
        // buffer age): with 1 it still holds the last frame, and only what changed since is copied
        // into it. 0: unknown, everything is drawn.
        int bufferAge = 0;
        // The output keeps what is drawn into it from one present to the next (it is presented by
        // copying parts of it to the screen, never swapped): the frame is kept in it, with no
        // texture of its own, and only what changed is drawn; lastPresented() says where.
        bool keepsContents = false;
        // False: the frame is drawn whole straight into the output and nothing of it is kept (while
        // a window settles into its size, when the kept frame would only be copied whole); the next
        // frame that is kept is drawn whole.
        bool keepFrame = true;
    };

    // Draws the frame of target.width x target.height pixels and shows it in the output. True when
    // the output now holds a new frame to present; false when nothing changed (nothing was drawn,
    // nothing needs presenting) or the renderer cannot draw (then with one warning).
    bool render(const DrawList& list, const BatchTarget& target, const Output& output);
    bool render(const DrawList& list, const BatchTarget& target) { return render(list, target, Output{}); }
    // The output's pixels were lost (the window was uncovered, or what was presented was thrown
    // away): the next render presents the kept frame again even when nothing changed.
    void presentAgain() { presentAgain_ = true; }
    // With Output::keepsContents: the rectangles of the output (pixels, origin top left) the last
    // render changed, which are all the screen needs of it.
    const std::vector<PixelRect>& lastPresented() const { return presentedRects_; }

    // The GL context and everything in it are gone; nothing is deleted. The next render makes it
    // all again and draws the whole frame.
    void contextLost();
    // The next frame is drawn whole (its pages' pixels or the output were changed elsewhere).
    void invalidate();

    // The last frame's pixels, straight RGBA rows from the top (width * height * 4 bytes). With
    // partial redraw they come from the kept frame; otherwise from the output, before it is
    // presented. False when there is no frame.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);

    enum class Redraw { None, Whole, Damage, Layers, Direct };
    struct Stats {
        Redraw redraw = Redraw::None;
        int drawCalls = 0;        // draw calls for the scene's quads (layer copies and the present not counted)
        int textureSwitches = 0;  // texture changes between those draw calls
        int quads = 0;            // quads drawn (a quad drawn in two damaged rectangles counts twice)
        int runs = 0;             // runs of the batches drawn
        int copies = 0;           // full-output texture copies: layers and the present
        long long damagedPixels = 0;
        bool layersMade = false;  // the layers under and over the moving node were drawn this frame
        bool presented = false;   // render() returned true
    };
    const Stats& lastStats() const { return stats_; }
    bool partialRedraw() const { return partial_; }
    // Pages with a texture now, and their pixel bytes.
    std::size_t residentPages() const;
    std::size_t residentPageBytes() const;
    // Bytes of the offscreen targets held now: the kept frame and the two layers.
    std::size_t residentTargetBytes() const;
    // Times pages were decoded (a page freed and drawn again counts again).
    int pageLoads() const { return pageLoads_; }

    // Rows of a page read and uploaded at once, from decoders that read in bands (about 256 KB a
    // band for the widest pages).
    static constexpr int kUploadBandRows = 32;
    // The most quads one draw call takes (16-bit indices).
    static constexpr int kMaxQuadsPerDraw = 16384;
    // Layers are kept around moving commands only when at least this many commands meet their damage.
    static constexpr int kPileForLayers = 12;

private:
    struct Target {
        GLuint texture = 0;
        GLuint framebuffer = 0;
        int width = 0, height = 0;
    };
    struct PageTexture {
        GLuint texture = 0;
        std::string path;
        std::size_t bytes = 0;
        int rows = 0;             // the page's rows held, from the top
        uint64_t lastUsed = 0;
        bool failed = false;
    };
    // The run of commands [first, last] that moves over a pile (a sticker, or stickers dragged
    // together), known by who drew its first and its last command.
    struct LayerKey {
        int first = -1, last = -1;
        const void* firstOwner = nullptr;
        const void* lastOwner = nullptr;
        uint32_t firstPart = 0, lastPart = 0;
        bool operator==(const LayerKey&) const = default;
        bool none() const { return first < 0; }
        // The same commands are still at the same places.
        bool matches(const std::vector<DrawCommand>& cmds) const;
    };

    bool ensureReady();
    bool makeProgram();
    void forgetObjects();
    void deleteObjects();
    bool makeTarget(Target& t, int w, int h);
    void dropTarget(Target& t);
    void deleteTexture(GLuint& texture);
    // The texture of the run's page, holding at least the rows the run draws from; `vScale` maps the
    // page's coordinates to the texture's (more than 1 when only the top rows are held).
    GLuint pageTexture(const Batches& b, const BatchRun& run, float& vScale);
    void markPagesUsed(const DrawList& list);
    // Before a whole frame that brings a new page is drawn: the pages it does not draw from go
    // (though its commands may name them), and so do pages held whole of which it draws only the
    // top, to be read again with those rows alone.
    void shrinkPages(const Batches& b);
    static int heldRows(const TexturePage* page, int rowsNeeded);
    // White rows under the rows of a page held in part (its solid quads sample them).
    static constexpr int kWhiteRows = 4;
    void evictIdlePages();

    void beginPass(GLuint framebuffer, int w, int h);
    // The pass that draws the kept frame: its texture, or the output itself when it keeps contents.
    void beginFramePass();
    void drawAround(const Output& out);
    // A pass into the output, drawing into `area` (output pixels, origin top left).
    void beginOutputPass(const PixelRect& area);
    // Into the output: the kept frame (fromKept; only what changed when the back buffer's age allows)
    // or the list drawn whole.
    void present(const DrawList& list, const Output& out, const std::vector<PixelRect>* changed, bool fromKept);
    void drawBatches(const Batches& b, const PixelRect* scissor);
    void drawCommands(const DrawCommand* cmds, std::size_t n, const PixelRect* only);
    void drawCommands(const DrawCommand* cmds, std::size_t n, const PixelRect* only, const BatchTarget& target);
    void copyTexture(GLuint texture, const PixelRect* scissor, bool blend);
    void setScissor(const PixelRect* r);
    void setBlend(int mode);   // 0 off, 1 normal, 2 additive
    void setUvScale(float vScale);
    void clearTo(float r, float g, float b, float a, const PixelRect* scissor);
    void bindTexture(GLuint t, bool count);

    bool buildLayers(const DrawList& list, const LayerKey& key);
    void dropLayers();
    LayerKey pickMovers(const DrawList& list, const DamageTracker::Damage& d) const;

    const GlesApi& gl_;
    PageDecoder decoder_;
    Options options_;
    bool partial_;

    bool ready_ = false;
    bool failed_ = false;          // could not make the program or buffers: warned, draws nothing
    bool lost_ = false;
    GLint defaultFramebuffer_ = 0;
    bool defaultFramebufferKnown_ = false;
    GLuint program_ = 0;
    GLint uView_ = -1;
    GLint uUv_ = -1;
    float uvScale_ = 1.0f;
    bool wholeFrame_ = false;      // the batches being drawn are the whole frame's
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
    GLuint white_ = 0;
    Target frame_, below_, above_;
    BatchTarget target_;
    bool frameValid_ = false;      // frame_ holds the last frame
    bool directValid_ = false;     // without partial redraw: the output holds a frame to read
    bool shownDirect_ = false;     // the last frame went straight into the output (Output::keepFrame false)

    std::unordered_map<unsigned, PageTexture> pages_;   // by TexturePage::id
    int pageLoads_ = 0;
    uint64_t frameNo_ = 0;

    DamageTracker damage_;
    Batches batches_;
    LayerKey layerKey_;            // what the layers were made around (none: no layers)
    LayerKey candidate_;           // the commands picked as moving over a pile last frame
    std::vector<PixelRect> scratchRects_;

    Output output_;                // where the last frame was shown
    int outputW_ = 0, outputH_ = 0;
    bool presentAgain_ = false;
    // What each of the last presents changed in the picture (newest last): what a back buffer of
    // some age lacks.
    std::vector<std::vector<PixelRect>> presented_;
    bool inPlace_ = false;                    // the frame is kept in the output (keepsContents)
    std::vector<PixelRect> presentedRects_;   // what the last render changed in the output

    // The pass being drawn: its rectangle in its framebuffer (origin top left) and the
    // framebuffer's height (GL counts rows from the bottom).
    PixelRect pass_;
    int passHeight_ = 0;
    // The framebuffer the last pass drew into.
    GLuint lastTarget_ = 0;
    bool lastTargetKnown_ = false;
    // GL state as last set, so that unchanged state is not set again.
    GLuint boundTexture_ = 0;
    bool textureKnown_ = false;
    int blend_ = -1;
    PixelRect scissor_;           // in GL's terms (rows from the bottom)
    bool scissorOn_ = false;
    bool scissorKnown_ = false;
    Stats stats_;
};

}  // namespace engine
