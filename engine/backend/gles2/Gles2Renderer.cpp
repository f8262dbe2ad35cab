// Gles2Renderer.cpp - batches to GL ES 2 draw calls, the kept frame and its damage, layers, pages.
//
// Sections: shaders | set-up and loss | pages | passes and state | render | read-back
#include "engine/backend/gles2/Gles2Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/TexturePage.h"

namespace engine {

// ---- shaders

namespace {

// The same text for ES (GLSL ES 1.00) and desktop GL 2.1 (GLSL 1.20); only the first line differs.
const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform vec4 u_view;
uniform vec4 u_uv;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    // Tint and opacity premultiplied, like the pages' pixels.
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    // A page's coordinates to its texture's, which may hold only the page's top rows.
    v_uv = a_uv * u_uv.xy;
    gl_Position = vec4(a_position * u_view.xy + u_view.zw, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(
#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(u_texture, v_uv) * v_color;
}
)";

enum Attribute : GLuint { kPosition = 0, kColor = 1, kUv = 2 };

// GL_CONTEXT_LOST (KHR_robustness): what glGetError says once a robust context is gone.
constexpr GLenum kContextLost = 0x0507;

GLuint compile(const GlesApi& gl, GLenum type, const std::string& text, std::string& log) {
    GLuint s = gl.CreateShader(type);
    if (!s) return 0;
    const char* src = text.c_str();
    gl.ShaderSource(s, 1, &src, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[1024] = {0};
        gl.GetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
        log = buf;
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}

// Straight to premultiplied alpha, rounded: c * a / 255.
void premultiply(uint8_t* px, std::size_t n) {
    for (std::size_t i = 0; i + 3 < n; i += 4) {
        const unsigned a = px[i + 3];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k) {
            const unsigned t = px[i + k] * a + 128;
            px[i + k] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
        }
    }
}

}  // namespace

// ---- set-up and loss

Gles2Renderer::Gles2Renderer(const GlesApi& gl, PageDecoder decoder, Options options)
    : gl_(gl), decoder_(std::move(decoder)), options_(options), partial_(options.partialRedraw) {}

Gles2Renderer::~Gles2Renderer() {
    if (ready_ && !lost_) deleteObjects();
}

bool Gles2Renderer::makeProgram() {
    const std::string head = gl_.es ? "#version 100\n" : "#version 120\n";
    std::string log;
    GLuint vs = compile(gl_, GL_VERTEX_SHADER, head + kVertexShader, log);
    GLuint fs = vs ? compile(gl_, GL_FRAGMENT_SHADER, head + kFragmentShader, log) : 0;
    if (!vs || !fs) {
        ENGINE_WARN("the renderer's shaders do not compile: %s", log.c_str());
        if (vs) gl_.DeleteShader(vs);
        return false;
    }
    program_ = gl_.CreateProgram();
    gl_.AttachShader(program_, vs);
    gl_.AttachShader(program_, fs);
    gl_.BindAttribLocation(program_, kPosition, "a_position");
    gl_.BindAttribLocation(program_, kColor, "a_color");
    gl_.BindAttribLocation(program_, kUv, "a_uv");
    gl_.LinkProgram(program_);
    gl_.DeleteShader(vs);
    gl_.DeleteShader(fs);
    GLint ok = 0;
    gl_.GetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[1024] = {0};
        gl_.GetProgramInfoLog(program_, sizeof buf - 1, nullptr, buf);
        ENGINE_WARN("the renderer's shaders do not link: %s", buf);
        gl_.DeleteProgram(program_);
        program_ = 0;
        return false;
    }
    gl_.UseProgram(program_);
    uView_ = gl_.GetUniformLocation(program_, "u_view");
    uUv_ = gl_.GetUniformLocation(program_, "u_uv");
    gl_.Uniform4f(uUv_, 1.0f, 1.0f, 0.0f, 0.0f);
    uvScale_ = 1.0f;
    gl_.Uniform1i(gl_.GetUniformLocation(program_, "u_texture"), 0);
    return true;
}

bool Gles2Renderer::ensureReady() {
    if (ready_) return true;
    if (failed_) return false;
    if (!defaultFramebufferKnown_) {
        gl_.GetIntegerv(GL_FRAMEBUFFER_BINDING, &defaultFramebuffer_);
        defaultFramebufferKnown_ = true;
    }
    if (!makeProgram()) {
        failed_ = true;
        return false;
    }
    GLuint buffers[2] = {0, 0};
    gl_.GenBuffers(2, buffers);
    vertexBuffer_ = buffers[0];
    indexBuffer_ = buffers[1];
    std::vector<uint16_t> indices(static_cast<std::size_t>(kMaxQuadsPerDraw) * 6);
    for (int q = 0; q < kMaxQuadsPerDraw; ++q) {
        const uint16_t b = static_cast<uint16_t>(q * 4);
        const uint16_t idx[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(idx, idx + 6, indices.begin() + q * 6);
    }
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                   GL_STATIC_DRAW);
    // The white of solid rectangles that have no page to take it from.
    const uint8_t white[4 * 4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    gl_.GenTextures(1, &white_);
    gl_.BindTexture(GL_TEXTURE_2D, white_);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    ready_ = true;
    lost_ = false;
    textureKnown_ = false;
    blend_ = -1;
    scissorKnown_ = false;
    frameValid_ = directValid_ = false;
    damage_.invalidate();
    return true;
}

void Gles2Renderer::forgetObjects() {
    ready_ = false;
    program_ = vertexBuffer_ = indexBuffer_ = white_ = 0;
    frame_ = below_ = above_ = Target{};
    lastTargetKnown_ = false;
    pages_.clear();
    frameValid_ = directValid_ = false;
    layerKey_ = candidate_ = LayerKey{};
    textureKnown_ = false;
    blend_ = -1;
    scissorKnown_ = false;
    damage_.invalidate();
}

void Gles2Renderer::deleteObjects() {
    for (auto& [id, p] : pages_)
        if (p.texture) deleteTexture(p.texture);
    dropTarget(frame_);
    dropTarget(below_);
    dropTarget(above_);
    if (white_) gl_.DeleteTextures(1, &white_);
    GLuint buffers[2] = {vertexBuffer_, indexBuffer_};
    gl_.DeleteBuffers(2, buffers);
    if (program_) gl_.DeleteProgram(program_);
    forgetObjects();
}

void Gles2Renderer::contextLost() {
    lost_ = true;
    failed_ = false;
    defaultFramebufferKnown_ = false;
    forgetObjects();
}

void Gles2Renderer::invalidate() { damage_.invalidate(); }

bool Gles2Renderer::makeTarget(Target& t, int w, int h) {
    gl_.GenTextures(1, &t.texture);
    gl_.BindTexture(GL_TEXTURE_2D, t.texture);
    textureKnown_ = false;
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_.GenFramebuffers(1, &t.framebuffer);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    const bool ok = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(defaultFramebuffer_));
    if (!ok) {
        dropTarget(t);
        return false;
    }
    t.width = w;
    t.height = h;
    return true;
}

void Gles2Renderer::deleteTexture(GLuint& texture) {
    gl_.DeleteTextures(1, &texture);
    texture = 0;
    textureKnown_ = false;
}

void Gles2Renderer::dropTarget(Target& t) {
    if (t.framebuffer) gl_.DeleteFramebuffers(1, &t.framebuffer);
    if (t.texture) deleteTexture(t.texture);
    t = Target{};
}

// ---- pages

namespace {

// The rows of a run's page its quads draw from, from the top, with the border filtering may read.
// Solid quads (all four corners at the white block's middle) do not count: a page held in part has
// white rows of its own under what it holds.
int rowsDrawn(const Batches& b, const BatchRun& run) {
    float maxV = 0;
    const std::size_t end = std::min(b.vertices.size(), (std::size_t(run.firstQuad) + run.quadCount) * 4);
    for (std::size_t i = std::size_t(run.firstQuad) * 4; i + 3 < end; i += 4) {
        const BatchVertex* q = &b.vertices[i];
        const bool solid = q[0].u == q[1].u && q[1].u == q[2].u && q[2].u == q[3].u && q[0].v == q[1].v &&
                           q[1].v == q[2].v && q[2].v == q[3].v;
        if (solid) continue;
        for (int k = 0; k < 4; ++k) maxV = std::max(maxV, q[k].v);
    }
    return std::min(run.page->height, static_cast<int>(std::ceil(maxV * static_cast<float>(run.page->height))) + 2);
}

}  // namespace

GLuint Gles2Renderer::pageTexture(const Batches& b, const BatchRun& run, float& vScale) {
    const TexturePage* page = run.page;
    vScale = 1.0f;
    auto it = pages_.find(page->id);
    // The rows the run draws from matter only for a page not held whole: a frame's quads are not
    // scanned for the pages it already has.
    if (it != pages_.end() && it->second.path == page->path &&
        (it->second.failed || it->second.rows >= page->height || rowsDrawn(b, run) <= it->second.rows)) {
        it->second.lastUsed = frameNo_;
        if (it->second.rows > 0 && it->second.rows < page->height)
            vScale = static_cast<float>(page->height) / static_cast<float>(it->second.rows + kWhiteRows);
        return it->second.failed ? 0 : it->second.texture;
    }
    const bool grow = it != pages_.end() && it->second.path == page->path;
    if (it != pages_.end()) {
        // The same id for another file (the image cache was cleared): not the old pixels. Or the
        // page's top rows were held and a command now draws from below them: read it whole.
        if (it->second.texture) deleteTexture(it->second.texture);
        pages_.erase(it);
    }
    // A new page comes in: the pages this frame does not draw from go first (a scene left behind
    // makes room for the one coming in, rather than both being held at once).
    for (auto old = pages_.begin(); old != pages_.end();) {
        if (old->second.lastUsed < frameNo_) {
            if (old->second.texture) deleteTexture(old->second.texture);
            textureKnown_ = false;
            old = pages_.erase(old);
        } else {
            ++old;
        }
    }
    PageTexture pt;
    pt.path = page->path;
    pt.lastUsed = frameNo_;
    // A frame that draws only from the top of a page (the level screen's nail portraits, from the
    // salon's page) holds only those rows; once anything below them is drawn, the whole page.
    const int rowsNeeded = grow ? page->height : rowsDrawn(b, run);
    const int rows = !grow && rowsNeeded <= page->height / 2 ? heldRows(page, rowsNeeded) : page->height;
    PagePixels px;
    const bool decoded = !page->path.empty() && decoder_ && decoder_(*page, px);
    if (decoded && !px.rgba && !px.buffer.empty()) px.rgba = px.buffer.data();
    const std::size_t bytes = static_cast<std::size_t>(std::max(px.width, 0)) * static_cast<std::size_t>(std::max(px.height, 0)) * 4;
    const std::size_t heldBytes = static_cast<std::size_t>(std::max(px.width, 0)) * static_cast<std::size_t>(rows) * 4;
    const bool banded = decoded && !px.rgba && px.readRows;
    if (!decoded || px.width != page->width || px.height != page->height || (!px.rgba && !banded) ||
        (!px.buffer.empty() && px.buffer.size() != bytes)) {
        ENGINE_WARN("cannot draw the page \"%s\"%s", page->path.c_str(),
                    decoded ? " (its size is not the one listed)" : "");
        pt.failed = true;
    } else {
        gl_.GenTextures(1, &pt.texture);
        gl_.BindTexture(GL_TEXTURE_2D, pt.texture);
        textureKnown_ = false;
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (banded) {
            // The texture first, then band after band into it: only a band of decoded rows at once.
            const int textureRows = rows < px.height ? rows + kWhiteRows : rows;
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, px.width, textureRows, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            const std::size_t rowBytes = static_cast<std::size_t>(px.width) * 4;
            std::vector<uint8_t> band(rowBytes * static_cast<std::size_t>(std::min(kUploadBandRows, rows)));
            for (int y = 0; y < rows && pt.texture; y += kUploadBandRows) {
                const int n = std::min(kUploadBandRows, rows - y);
                if (!px.readRows(band.data(), n)) {
                    ENGINE_WARN("cannot draw the page \"%s\" (its pixels cannot be read past row %d)", page->path.c_str(), y);
                    deleteTexture(pt.texture);
                    pt.failed = true;
                    break;
                }
                premultiply(band.data(), rowBytes * static_cast<std::size_t>(n));
                gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, y, px.width, n, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
            }
        } else {
            premultiply(px.rgba, heldBytes);
            const int textureRows = rows < px.height ? rows + kWhiteRows : rows;
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, px.width, textureRows, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, px.width, rows, GL_RGBA, GL_UNSIGNED_BYTE, px.rgba);
        }
        if (pt.texture && rows < px.height) {
            // Under the rows held, white across the texture: solid quads point at the page's white
            // block, below them, and the texture's edge repeats its last row there.
            const std::vector<uint8_t> white(static_cast<std::size_t>(px.width) * 4 * kWhiteRows, 255);
            gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, rows, px.width, kWhiteRows, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
        }
        if (pt.texture) {
            pt.bytes = heldBytes + (rows < px.height ? static_cast<std::size_t>(px.width) * 4 * kWhiteRows : 0);
            pt.rows = rows;
            if (rows < px.height) vScale = static_cast<float>(page->height) / static_cast<float>(rows + kWhiteRows);
            ++pageLoads_;
        }
    }
    const GLuint t = pt.texture;
    pages_[page->id] = std::move(pt);
    return t;
}

void Gles2Renderer::markPagesUsed(const DrawList& list) {
    const TexturePage* last = nullptr;
    for (const DrawCommand& c : list.commands()) {
        if (!c.image || c.image->page == last) continue;
        last = c.image->page;
        if (!last) continue;
        auto it = pages_.find(last->id);
        if (it != pages_.end()) it->second.lastUsed = frameNo_;
    }
}

void Gles2Renderer::evictIdlePages() {
    if (frameNo_ % 30 != 0) return;
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (it->second.lastUsed + static_cast<uint64_t>(std::max(1, options_.pageIdleFrames)) < frameNo_) {
            if (it->second.texture) deleteTexture(it->second.texture);
            textureKnown_ = false;
            it = pages_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t Gles2Renderer::residentPages() const {
    std::size_t n = 0;
    for (const auto& [id, p] : pages_) n += p.texture != 0;
    return n;
}

std::size_t Gles2Renderer::residentPageBytes() const {
    std::size_t n = 0;
    for (const auto& [id, p] : pages_) n += p.bytes;
    return n;
}

std::size_t Gles2Renderer::residentTargetBytes() const {
    std::size_t n = 0;
    for (const Target* t : {&frame_, &below_, &above_})
        if (t->texture) n += static_cast<std::size_t>(t->width) * static_cast<std::size_t>(t->height) * 4;
    return n;
}

// ---- passes and state

void Gles2Renderer::beginPass(GLuint framebuffer, int w, int h) {
    // Drawing into another target: what was drawn into the last one is finished first. A software
    // GL queues each target's drawing and takes fresh memory for every target queued while one is
    // still drawn; that memory then holds on to the textures it drew from, deleted or not, until the
    // queue is that deep again (here: the layers, and pages of scenes left behind, 6 MB).
    if (options_.finishBeforeNewTarget && lastTargetKnown_ && framebuffer != lastTarget_) gl_.Finish();
    lastTarget_ = framebuffer;
    lastTargetKnown_ = true;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    pass_ = {0, 0, w, h};
    passHeight_ = h;
    gl_.Viewport(0, 0, w, h);
    gl_.UseProgram(program_);
    gl_.Uniform4f(uView_, 2.0f / w, -2.0f / h, -1.0f, 1.0f);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    gl_.EnableVertexAttribArray(kPosition);
    gl_.EnableVertexAttribArray(kColor);
    gl_.EnableVertexAttribArray(kUv);
    gl_.ActiveTexture(GL_TEXTURE0);
}

void Gles2Renderer::beginOutputPass(const PixelRect& area) {
    beginPass(static_cast<GLuint>(defaultFramebuffer_), area.w, area.h);
    pass_ = area;
    passHeight_ = outputH_;
    gl_.Viewport(area.x, outputH_ - area.bottom(), area.w, area.h);
}

void Gles2Renderer::bindTexture(GLuint t, bool) {
    if (textureKnown_ && t == boundTexture_) return;
    gl_.BindTexture(GL_TEXTURE_2D, t);
    boundTexture_ = t;
    textureKnown_ = true;
}

void Gles2Renderer::setUvScale(float vScale) {
    if (vScale == uvScale_) return;
    gl_.Uniform4f(uUv_, 1.0f, vScale, 0.0f, 0.0f);
    uvScale_ = vScale;
}

void Gles2Renderer::setBlend(int mode) {
    if (mode == blend_) return;
    if (mode == 0) {
        gl_.Disable(GL_BLEND);
    } else {
        if (blend_ <= 0) gl_.Enable(GL_BLEND);
        // Premultiplied colour: over is (1, 1 - source alpha); added colour leaves alpha alone.
        if (mode == 1) gl_.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else gl_.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    }
    blend_ = mode;
}

void Gles2Renderer::setScissor(const PixelRect* r) {
    if (!r) {
        if (scissorKnown_ && !scissorOn_) return;
        gl_.Disable(GL_SCISSOR_TEST);
        scissorOn_ = false;
        scissorKnown_ = true;
        return;
    }
    if (!scissorKnown_ || !scissorOn_) gl_.Enable(GL_SCISSOR_TEST);
    // In the pass's framebuffer; GL counts rows from the bottom.
    const PixelRect gl{pass_.x + r->x, passHeight_ - (pass_.y + r->bottom()), r->w, r->h};
    if (!scissorKnown_ || !scissorOn_ || !(scissor_ == gl)) gl_.Scissor(gl.x, gl.y, gl.w, gl.h);
    scissor_ = gl;
    scissorOn_ = true;
    scissorKnown_ = true;
}

void Gles2Renderer::clearTo(float r, float g, float b, float a, const PixelRect* scissor) {
    setScissor(scissor);
    gl_.ClearColor(r, g, b, a);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
}

void Gles2Renderer::shrinkPages(const Batches& b) {
    // The most rows of each page the whole frame draws from.
    std::vector<std::pair<const TexturePage*, int>> drawn;
    bool arriving = false;
    for (const BatchRun& run : b.runs) {
        if (!run.page) continue;
        const int rows = rowsDrawn(b, run);
        auto at = std::find_if(drawn.begin(), drawn.end(), [&](const auto& d) { return d.first == run.page; });
        if (at == drawn.end()) drawn.emplace_back(run.page, rows);
        else at->second = std::max(at->second, rows);
        auto it = pages_.find(run.page->id);
        arriving = arriving || it == pages_.end() || it->second.path != run.page->path || it->second.rows < rows;
    }
    // Only when a page comes in: what this frame does not draw from goes first, though commands
    // may still name it (a card not shown yet), and a page held whole of which it draws only the
    // top (the salon's page behind the level screen's nail portraits) is read again with those rows
    // alone.
    if (!arriving) return;
    for (auto it = pages_.begin(); it != pages_.end();) {
        auto at = std::find_if(drawn.begin(), drawn.end(), [&](const auto& d) { return d.first->id == it->first; });
        const TexturePage* page = at == drawn.end() ? nullptr : at->first;
        const bool drop = !page || (!it->second.failed && it->second.path == page->path && at->second <= page->height / 2 &&
                                    it->second.rows >= 2 * heldRows(page, at->second));
        if (drop) {
            if (it->second.texture) deleteTexture(it->second.texture);
            it = pages_.erase(it);
        } else {
            ++it;
        }
    }
}

int Gles2Renderer::heldRows(const TexturePage* page, int rowsNeeded) {
    return std::min(page->height, (std::max(rowsNeeded, 1) + kUploadBandRows - 1) / kUploadBandRows * kUploadBandRows);
}

void Gles2Renderer::drawBatches(const Batches& b, const PixelRect* scissor) {
    if (b.runs.empty()) return;
    if (wholeFrame_) shrinkPages(b);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertices.size() * sizeof(BatchVertex)), b.vertices.data(),
                   GL_STREAM_DRAW);
    for (const BatchRun& run : b.runs) {
        float vScale = 1.0f;
        GLuint tex = white_;
        if (run.page) tex = pageTexture(b, run, vScale);
        if (!tex) continue;   // a page that cannot be read: warned once, not drawn
        setUvScale(vScale);
        PixelRect cut;
        const PixelRect* s = scissor;
        if (run.clipped) {
            cut = scissor ? run.clip.intersection(*scissor) : run.clip;
            if (cut.empty()) continue;
            s = &cut;
        }
        if (stats_.drawCalls > 0 && tex != boundTexture_) ++stats_.textureSwitches;
        bindTexture(tex, true);
        setBlend(run.blend == BlendMode::Additive ? 2 : 1);
        setScissor(s);
        ++stats_.runs;
        for (uint32_t q = 0; q < run.quadCount; q += kMaxQuadsPerDraw) {
            const uint32_t n = std::min<uint32_t>(run.quadCount - q, kMaxQuadsPerDraw);
            const std::size_t offset = std::size_t(run.firstQuad + q) * 4 * sizeof(BatchVertex);
            const char* base = reinterpret_cast<const char*>(offset);
            gl_.VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), base);
            gl_.VertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex), base + 8);
            gl_.VertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), base + 12);
            gl_.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
            ++stats_.drawCalls;
            stats_.quads += static_cast<int>(n);
        }
    }
}

void Gles2Renderer::drawCommands(const DrawCommand* cmds, std::size_t n, const PixelRect* only) {
    drawCommands(cmds, n, only, target_);
}

void Gles2Renderer::drawCommands(const DrawCommand* cmds, std::size_t n, const PixelRect* only,
                                 const BatchTarget& target) {
    buildBatches(cmds, n, target, batches_, only);
    drawBatches(batches_, only);
}

void Gles2Renderer::copyTexture(GLuint texture, const PixelRect* scissor, bool blend) {
    const float w = static_cast<float>(pass_.w), h = static_cast<float>(pass_.h);
    // Render targets keep GL's rows, bottom first: the top of the picture is v = 1.
    const BatchVertex quad[4] = {{0, 0, 255, 255, 255, 255, 0, 1},
                                 {w, 0, 255, 255, 255, 255, 1, 1},
                                 {w, h, 255, 255, 255, 255, 1, 0},
                                 {0, h, 255, 255, 255, 255, 0, 0}};
    gl_.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    const char* base = nullptr;
    gl_.VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), base);
    gl_.VertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex), base + 8);
    gl_.VertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), base + 12);
    bindTexture(texture, false);
    setUvScale(1.0f);
    setBlend(blend ? 1 : 0);
    setScissor(scissor);
    gl_.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    ++stats_.copies;
}

// ---- layers

bool Gles2Renderer::LayerKey::matches(const std::vector<DrawCommand>& cmds) const {
    if (first < 0 || last < first || std::size_t(last) >= cmds.size()) return false;
    const DrawCommand &f = cmds[std::size_t(first)], &l = cmds[std::size_t(last)];
    return f.owner == firstOwner && f.part == firstPart && l.owner == lastOwner && l.part == lastPart;
}

bool Gles2Renderer::buildLayers(const DrawList& list, const LayerKey& key) {
    const std::vector<DrawCommand>& cmds = list.commands();
    const std::size_t first = std::size_t(key.first), last = std::size_t(key.last);
    // A layer over the movers only for a pile over them: a few commands there (a button) are drawn
    // again each frame, cut to the damage, rather than kept in a texture the frame's size.
    const bool over = cmds.size() - last - 1 >= std::size_t(kPileForLayers);
    if (!over) dropTarget(above_);
    if (!below_.texture && !makeTarget(below_, target_.width, target_.height)) return false;
    if (over && !above_.texture && !makeTarget(above_, target_.width, target_.height)) {
        dropTarget(below_);
        return false;
    }
    beginPass(below_.framebuffer, target_.width, target_.height);
    clearTo(0, 0, 0, 1, nullptr);
    drawCommands(cmds.data(), first, nullptr);
    if (over) {
        // Over transparent black, premultiplied: composited later with (1, 1 - alpha) it gives what
        // drawing the same commands one by one over the picture gives (to the rounding of 8 bits).
        beginPass(above_.framebuffer, target_.width, target_.height);
        clearTo(0, 0, 0, 0, nullptr);
        drawCommands(cmds.data() + last + 1, cmds.size() - last - 1, nullptr);
    }
    layerKey_ = key;
    stats_.layersMade = true;
    return true;
}

void Gles2Renderer::dropLayers() {
    if (below_.texture || above_.texture) {
        dropTarget(below_);
        dropTarget(above_);
    }
    layerKey_ = LayerKey{};
}

// Of the commands that changed, the ones worth keeping layers around: the one whose damage the
// most other commands overlap (a sticker dragged over a pile, not a button pulsing on its own),
// with the changed commands right before and after it in the list (stickers dragged together).
// None when no change has a pile under or over it.
Gles2Renderer::LayerKey Gles2Renderer::pickMovers(const DrawList& list, const DamageTracker::Damage& d) const {
    if (!d.aligned || d.changes.empty()) return {};
    const std::vector<DrawCommand>& cmds = list.commands();
    const std::vector<PixelRect>& boxes = damage_.boxes();
    int best = -1, bestPile = kPileForLayers - 1;
    for (std::size_t c = 0; c < d.changes.size(); ++c) {
        if (!cmds[std::size_t(d.changes[c].index)].owner) continue;
        const PixelRect area = d.changes[c].before.united(d.changes[c].after);
        int pile = 0;
        for (const PixelRect& b : boxes) pile += b.intersects(area);
        if (pile > bestPile) {
            bestPile = pile;
            best = int(c);
        }
    }
    if (best < 0) return {};
    std::size_t lo = std::size_t(best), hi = lo;
    while (lo > 0 && d.changes[lo - 1].index == d.changes[lo].index - 1) --lo;
    while (hi + 1 < d.changes.size() && d.changes[hi + 1].index == d.changes[hi].index + 1) ++hi;
    LayerKey k;
    k.first = d.changes[lo].index;
    k.last = d.changes[hi].index;
    k.firstOwner = cmds[std::size_t(k.first)].owner;
    k.firstPart = cmds[std::size_t(k.first)].part;
    k.lastOwner = cmds[std::size_t(k.last)].owner;
    k.lastPart = cmds[std::size_t(k.last)].part;
    return k;
}

// ---- render

void Gles2Renderer::beginFramePass() {
    if (inPlace_) beginOutputPass(output_.picture.empty() ? PixelRect{0, 0, outputW_, outputH_} : output_.picture);
    else beginPass(frame_.framebuffer, target_.width, target_.height);
}

// The whole output: black, and what is drawn around the picture.
void Gles2Renderer::drawAround(const Output& out) {
    beginOutputPass({0, 0, outputW_, outputH_});
    clearTo(0, 0, 0, 1, nullptr);
    if (out.around) {
        const BatchTarget t{outputW_, outputH_, {float(outputW_), float(outputH_)}};
        drawCommands(out.around->commands().data(), out.around->size(), nullptr, t);
    }
}

// What surrounds the picture, then the picture: into the output. With partial redraw and a back
// buffer that holds a frame of a few presents ago, only what changed since goes into it.
void Gles2Renderer::present(const DrawList& list, const Output& out, const std::vector<PixelRect>* changed, bool fromKept) {
    const PixelRect whole{0, 0, outputW_, outputH_};
    const PixelRect picture = out.picture.empty() ? whole : out.picture;
    const PixelRect all{0, 0, picture.w, picture.h};
    constexpr std::size_t kKept = 8;
    const std::size_t age = out.bufferAge > 0 ? std::size_t(out.bufferAge) : 0;
    if (fromKept && changed && !presentAgain_ && age >= 1 && age - 1 <= presented_.size()) {
        std::vector<PixelRect>& rects = scratchRects_;
        rects = *changed;
        for (std::size_t k = presented_.size() - (age - 1); k < presented_.size(); ++k)
            rects.insert(rects.end(), presented_[k].begin(), presented_[k].end());
        DamageTracker::mergeRects(rects);
        beginOutputPass(picture);
        for (const PixelRect& r : rects) copyTexture(frame_.texture, &r, false);
        presented_.push_back(*changed);
        if (presented_.size() > kKept) presented_.erase(presented_.begin());
        return;
    }
    if (!(picture == whole) || out.around) drawAround(out);
    beginOutputPass(picture);
    if (fromKept) {
        copyTexture(frame_.texture, nullptr, false);
    } else {
        clearTo(0, 0, 0, 1, &all);
        drawCommands(list.commands().data(), list.size(), &all);
    }
    // Everything is in this back buffer; the ones before lack it all.
    presented_.assign(kKept, std::vector<PixelRect>{all});
}

bool Gles2Renderer::render(const DrawList& list, const BatchTarget& target, const Output& output) {
    stats_ = Stats{};
    if (!ensureReady()) return false;
    // Someone else may have used the context since the last frame: state is set anew once a frame.
    textureKnown_ = false;
    blend_ = -1;
    scissorKnown_ = false;
    ++frameNo_;
    markPagesUsed(list);
    const int W = target.width, H = target.height;
    if (W <= 0 || H <= 0) return false;

    presentedRects_.clear();
    const bool direct = !partial_ || !output.keepFrame;
    const bool inPlace = !direct && output.keepsContents;
    if (inPlace != inPlace_) {
        inPlace_ = inPlace;
        frameValid_ = false;
        dropTarget(frame_);
    }
    if (!direct && !inPlace_ && (frame_.width != W || frame_.height != H || !frame_.texture)) {
        dropLayers();
        dropTarget(frame_);
        frameValid_ = false;
        if (!makeTarget(frame_, W, H)) {
            ENGINE_WARN("no offscreen frame of %d x %d (framebuffer incomplete): every frame is drawn whole", W, H);
            partial_ = false;
        }
    }
    if (!(target == target_)) damage_.invalidate();
    target_ = target;
    // A new place or size in the output, or new things around it: shown again.
    const int outW = output.width > 0 ? output.width : W, outH = output.height > 0 ? output.height : H;
    if (outW != outputW_ || outH != outputH_ || !(output.picture == output_.picture) || output.around != output_.around) {
        presentAgain_ = true;
        if (inPlace_) frameValid_ = false;   // the frame kept in the output is gone with its old place
    }
    outputW_ = outW;
    outputH_ = outH;
    output_ = output;
    const PixelRect wholeOutput{0, 0, outW, outH};
    const PixelRect picture = output.picture.empty() ? wholeOutput : output.picture;

    if (direct) {
        present(list, output, nullptr, false);
        frameValid_ = false;   // what a kept frame holds is not what is shown now
        shownDirect_ = true;
        presentAgain_ = false;
        stats_.redraw = Redraw::Direct;
        stats_.damagedPixels = static_cast<long long>(W) * H;
        stats_.presented = directValid_ = true;
        evictIdlePages();
        if (gl_.GetError() == kContextLost) contextLost();
        return true;
    }

    shownDirect_ = false;
    if (!frameValid_) damage_.invalidate();
    const DamageTracker::Damage& d = damage_.update(list, target);
    if (d.nothing()) {
        evictIdlePages();
        if (!presentAgain_) return false;   // nothing drawn, nothing to present
        if (inPlace_) presentedRects_.push_back(wholeOutput);   // the output still holds it all
        else present(list, output, nullptr, true);
        presentAgain_ = false;
        stats_.presented = true;
        return true;
    }
    // Kept in the output: what lies around the picture is drawn before a whole frame.
    if (inPlace_ && d.full && (presentAgain_ || !(picture == wholeOutput) || output.around)) drawAround(output);
    const std::vector<DrawCommand>& cmds = list.commands();
    if (d.full) {
        dropLayers();
        candidate_ = LayerKey{};
        beginFramePass();
        const PixelRect all{0, 0, W, H};
        clearTo(0, 0, 0, 1, &all);
        wholeFrame_ = true;
        drawCommands(cmds.data(), cmds.size(), &all);
        wholeFrame_ = false;
        stats_.redraw = Redraw::Whole;
        stats_.damagedPixels = static_cast<long long>(W) * H;
    } else {
        const LayerKey pick = options_.cacheLayers ? pickMovers(list, d) : LayerKey{};
        // The layers stay while the list keeps its shape and nothing else starts moving over a pile.
        const bool haveLayers = !layerKey_.none() && d.aligned && !d.changes.empty() && layerKey_.matches(cmds);
        bool layered = false, fresh = false;
        if (haveLayers && (pick.none() || (pick.first <= layerKey_.last && pick.last >= layerKey_.first))) {
            layered = true;
        } else if (!pick.none()) {
            dropLayers();
            if (candidate_ == pick) {
                // The second frame in a row these move over a pile: keep what lies under and over them.
                layered = fresh = buildLayers(list, pick);
            } else {
                candidate_ = pick;
            }
        } else {
            dropLayers();
            candidate_ = LayerKey{};
        }
        if (layered) {
            const std::size_t first = std::size_t(layerKey_.first), last = std::size_t(layerKey_.last);
            // Whatever else changed is drawn into the layers first (cut to its own damage)...
            std::vector<PixelRect>& others = scratchRects_;
            others.clear();
            for (const DamageTracker::Damage::Change& c : d.changes) {
                if (c.index >= layerKey_.first && c.index <= layerKey_.last) continue;
                others.push_back(c.before);
                others.push_back(c.after);
            }
            DamageTracker::mergeRects(others);
            if (!fresh) {
                for (const PixelRect& r : others) {
                    beginPass(below_.framebuffer, W, H);
                    clearTo(0, 0, 0, 1, &r);
                    drawCommands(cmds.data(), first, &r);
                    if (!above_.texture) continue;
                    beginPass(above_.framebuffer, W, H);
                    clearTo(0, 0, 0, 0, &r);
                    drawCommands(cmds.data() + last + 1, cmds.size() - last - 1, &r);
                }
            }
            // ... and every damaged rectangle is the layer under, the moving commands, the layer over
            // (or the few commands over them).
            beginFramePass();
            for (const PixelRect& r : d.rects) {
                copyTexture(below_.texture, &r, false);
                if (above_.texture) {
                    drawCommands(&cmds[first], last - first + 1, &r);
                    copyTexture(above_.texture, &r, true);
                } else {
                    drawCommands(&cmds[first], cmds.size() - first, &r);
                }
            }
        } else {
            beginFramePass();
            for (const PixelRect& r : d.rects) {
                clearTo(0, 0, 0, 1, &r);
                drawCommands(cmds.data(), cmds.size(), &r);
            }
        }
        stats_.redraw = layered ? Redraw::Layers : Redraw::Damage;
        stats_.damagedPixels = d.area();
    }
    frameValid_ = true;
    if (inPlace_) {
        // Already in the output: the screen needs only what changed.
        if (presentAgain_ || d.full) {
            presentedRects_.push_back(wholeOutput);   // drawn whole: around the picture too
        } else {
            for (const PixelRect& r : d.rects) presentedRects_.push_back({r.x + picture.x, r.y + picture.y, r.w, r.h});
        }
    } else {
        // Present: the kept frame copied to the output.
        const std::vector<PixelRect> wholeFrame{PixelRect{0, 0, W, H}};
        present(list, output, d.full ? &wholeFrame : &d.rects, true);
    }
    presentAgain_ = false;
    stats_.presented = true;
    evictIdlePages();
    if (gl_.GetError() == kContextLost) contextLost();
    return true;
}

// ---- read-back

bool Gles2Renderer::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!ready_) return false;
    GLuint fb = 0;
    const bool fromOutput = inPlace_ || !partial_ || shownDirect_;
    if (shownDirect_ && directValid_) fb = static_cast<GLuint>(defaultFramebuffer_);
    else if (inPlace_ && frameValid_) fb = static_cast<GLuint>(defaultFramebuffer_);
    else if (partial_ && !inPlace_ && frameValid_) fb = frame_.framebuffer;
    else if (!partial_ && directValid_) fb = static_cast<GLuint>(defaultFramebuffer_);
    else return false;
    width = target_.width;
    height = target_.height;
    rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fb);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
    int x = 0, y = 0;
    if (fromOutput && !output_.picture.empty()) {
        x = output_.picture.x;
        y = outputH_ - output_.picture.bottom();
    }
    gl_.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl_.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(defaultFramebuffer_));
    // GL's rows come bottom first.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<uint8_t> row(stride);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * stride;
        uint8_t* b = rgba.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    return true;
}

}  // namespace engine
