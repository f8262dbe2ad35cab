// SdlGlContext.cpp - GL contexts through SDL, and page decoding.
#include "SdlGlContext.h"

#include <SDL.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "PngRowReader.h"
#include "engine/core/TexturePage.h"

namespace engine {

// Makes a GL context for an SDL window, finds what the window system offers for partial redraws,
// and opens PNG pages for the renderer. create() tries ES 2 and then desktop GL 2.1, and each
// attempt must both make a context and load the functions before any of it is stored in the
// object. With that context current, findAgeQuery() picks GLX or EGL functions; bufferAge(),
// windowSystemSize() and copySubBuffer() report nothing or do nothing where these are absent. The
// page decoder is independent of the context: it reads a file's header at once and its rows when
// asked.
std::atomic<unsigned long long>& decodedImageBytesCounter();

// Must be called before the window is made, because SDL chooses the window's pixel format from
// these values.
void SdlGlContext::prepareWindowAttributes() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // No alpha channel: with one the window's visual may be see-through under a compositor.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// One attempt at one kind of context. Failure adds its reason to error_ and leaves the stored
// context as it was; success leaves the new context current.
bool SdlGlContext::tryCreate(Kind kind) {
    if (kind == Kind::Es2) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        // SDL attributes last between calls, so this clears the ES profile that a failed first
        // attempt left set.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    }
    SDL_GLContext c = SDL_GL_CreateContext(window_);
    if (!c) {
        // Reasons are appended, so after two failures error_ reads "ES 2: ...; GL 2.1: ...; ".
        error_ += std::string(kind == Kind::Es2 ? "ES 2: " : "GL 2.1: ") + SDL_GetError() + "; ";
        return false;
    }
    GlesApi api;
    std::string missing;
    // The context must be current before functions are looked up. If that step fails, load() is
    // not called and missing stays empty, which is how the message below tells the two cases
    // apart.
    if (SDL_GL_MakeCurrent(window_, c) != 0 || !api.load(SDL_GL_GetProcAddress, &missing)) {
        error_ += std::string(kind == Kind::Es2 ? "ES 2: " : "GL 2.1: ") +
                  (missing.empty() ? SDL_GetError() : "no " + missing) + "; ";
        SDL_GL_DeleteContext(c);
        return false;
    }
    api.es = kind == Kind::Es2;
    // Stored only now that nothing can fail any more, so api_, context_ and kind_ always describe
    // the same context.
    api_ = api;
    context_ = c;
    kind_ = kind;
    auto str = [&](GLenum name) {
        const GLubyte* s = api_.GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    description_ = str(GL_VERSION) + ", " + str(GL_RENDERER);
    // Needs the new context to be current, since it asks each window system library for its
    // current context.
    findAgeQuery();
    return true;
}

// The window system's functions come from its library as SDL loaded it: GLX's lookup hands out a
// pointer for any name, whether the function exists or not.
void SdlGlContext::findAgeQuery() {
    // Pointers from an earlier context must not survive, as the early returns below leave whatever
    // is not found at null.
    glxDisplay_ = nullptr;
    glxDrawable_ = nullptr;
    glxQuery_ = nullptr;
    glxCopySub_ = nullptr;
    xGeometry_ = nullptr;
    eglDisplay_ = nullptr;
    eglSurface_ = nullptr;
    eglQuery_ = nullptr;
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so looking for GLX
    // does not bring it into a program that runs on EGL, nor the reverse.
    void* glx = dlopen("libGL.so.1", RTLD_NOLOAD | RTLD_LAZY);
    if (!glx) glx = dlopen("libGLX.so.0", RTLD_NOLOAD | RTLD_LAZY);
    void* egl = dlopen("libEGL.so.1", RTLD_NOLOAD | RTLD_LAZY);
    auto sym = [](void* lib, const char* name) { return lib ? dlsym(lib, name) : nullptr; };
    auto glxContext = reinterpret_cast<void* (*)()>(sym(glx, "glXGetCurrentContext"));
    auto eglContext = reinterpret_cast<void* (*)()>(sym(egl, "eglGetCurrentContext"));
    // Both libraries may be loaded at once; the one that reports a current context is the one in
    // use.
    if (glxContext && glxContext()) {
        auto display = reinterpret_cast<void* (*)()>(sym(glx, "glXGetCurrentDisplay"));
        auto drawable = reinterpret_cast<unsigned long (*)()>(sym(glx, "glXGetCurrentDrawable"));
        auto query = reinterpret_cast<void (*)(void*, unsigned long, int, unsigned int*)>(sym(glx, "glXQueryDrawable"));
        auto extensions = reinterpret_cast<const char* (*)(void*, int)>(sym(glx, "glXQueryExtensionsString"));
        if (!display || !drawable || !extensions || !display()) return;
        const char* ext = extensions(display(), 0);
        glxDisplay_ = display;
        glxDrawable_ = drawable;
        // The extension string decides, not the pointer, because the lookup of the query function
        // says nothing about support for the age value.
        if (ext && std::strstr(ext, "GLX_EXT_buffer_age") && query) glxQuery_ = query;
        void* x11 = dlopen("libX11.so.6", RTLD_NOLOAD | RTLD_LAZY);
        xGeometry_ = reinterpret_cast<decltype(xGeometry_)>(sym(x11, "XGetGeometry"));
        // Parts of the back buffer are shown only where the window's real size can be watched.
        if (ext && std::strstr(ext, "GLX_MESA_copy_sub_buffer") && xGeometry_)
            glxCopySub_ = reinterpret_cast<void (*)(void*, unsigned long, int, int, int, int)>(
                sym(glx, "glXCopySubBufferMESA"));
        return;
    }
    if (eglContext && eglContext()) {
        auto display = reinterpret_cast<void* (*)()>(sym(egl, "eglGetCurrentDisplay"));
        auto surface = reinterpret_cast<void* (*)(int)>(sym(egl, "eglGetCurrentSurface"));
        auto query = reinterpret_cast<unsigned (*)(void*, void*, int, int*)>(sym(egl, "eglQuerySurface"));
        auto extensions = reinterpret_cast<const char* (*)(void*, int)>(sym(egl, "eglQueryString"));
        constexpr int kEglExtensions = 0x3055;
        if (!display || !surface || !query || !extensions || !display()) return;
        const char* ext = extensions(display(), kEglExtensions);
        // All three pointers are set together, so a non-null eglQuery_ is enough for bufferAge()
        // to use the other two.
        if (ext && std::strstr(ext, "EGL_EXT_buffer_age")) {
            eglDisplay_ = display;
            eglSurface_ = surface;
            eglQuery_ = query;
        }
    }
}

// Tells how many frames ago the back buffer was drawn: 1 is the previous frame, 0 means its
// content is unknown and everything must be drawn. Failed queries and missing support also give 0.
int SdlGlContext::bufferAge() const {
    if (!context_) return 0;
    constexpr int kGlxBackBufferAge = 0x20F4, kEglBufferAge = 0x313D, kEglDraw = 0x3059;
    if (glxQuery_) {
        unsigned int age = 0;
        glxQuery_(glxDisplay_(), glxDrawable_(), kGlxBackBufferAge, &age);
        // Ages above 16 are treated as unknown, so a caller needs to remember no more than 16
        // frames of changes.
        return age <= 16 ? int(age) : 0;
    }
    if (eglQuery_) {
        int age = 0;
        if (!eglQuery_(eglDisplay_(), eglSurface_(kEglDraw), kEglBufferAge, &age)) return 0;
        return age >= 0 && age <= 16 ? age : 0;
    }
    return 0;
}

bool SdlGlContext::create(SDL_Window* window, bool desktopOnly) {
    // The old context goes first, so calling create() again does not leak it.
    destroy();
    window_ = window;
    error_.clear();
    if (!window_) {
        error_ = "no window";
        return false;
    }
    // ES 2 is preferred; desktopOnly skips it, and GL 2.1 is tried only if ES 2 was skipped or
    // failed.
    if ((!desktopOnly && tryCreate(Kind::Es2)) || tryCreate(Kind::DesktopGl21)) {
        // Removes the ES 2 failure that remains when GL 2.1 then succeeded.
        error_.clear();
        return true;
    }
    window_ = nullptr;
    return false;
}

// Clears the queries with the context, since they work on whatever is current. window_ is kept,
// and a second call does nothing more.
void SdlGlContext::destroy() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    glxQuery_ = nullptr;
    glxCopySub_ = nullptr;
    xGeometry_ = nullptr;
    eglQuery_ = nullptr;
    kind_ = Kind::None;
    api_ = GlesApi{};
}

bool SdlGlContext::recreate() {
    SDL_Window* w = window_;
    // Read before destroy() resets it. The same kind is made again, with no fallback to the other;
    // after a failure kind_ is None, so only create() can start over.
    const Kind k = kind_;
    destroy();
    window_ = w;
    error_.clear();
    return w && k != Kind::None && tryCreate(k);
}

void SdlGlContext::swap() {
    if (context_) SDL_GL_SwapWindow(window_);
}

// Asks the X server for the window's size at this moment, which may be ahead of what SDL has
// learned from its events. Works only under GLX with libX11 loaded; otherwise it returns false
// with both sizes 0.
bool SdlGlContext::windowSystemSize(int& w, int& h) const {
    w = h = 0;
    if (!context_ || !xGeometry_ || !glxDisplay_) return false;
    // XGetGeometry fills in all of these, so each needs a place even though only width and height
    // are used.
    unsigned long root = 0;
    int x = 0, y = 0;
    unsigned uw = 0, uh = 0, border = 0, depth = 0;
    if (!xGeometry_(glxDisplay_(), glxDrawable_(), &root, &x, &y, &uw, &uh, &border, &depth)) return false;
    w = int(uw);
    h = int(uh);
    return true;
}

void SdlGlContext::copySubBuffer(const std::vector<PixelRect>& rects, int height) {
    if (!context_ || !glxCopySub_) return;
    void* display = glxDisplay_();
    const unsigned long drawable = glxDrawable_();
    // Rectangles count from the top but GLX counts from the bottom: with height 600, a rectangle
    // whose bottom() is 30 is copied at y = 570.
    for (const PixelRect& r : rects)
        if (!r.empty()) glxCopySub_(display, drawable, r.x, height - r.bottom(), r.w, r.h);
}


bool SdlGlContext::setSwapInterval(int interval) { return context_ && SDL_GL_SetSwapInterval(interval) == 0; }

void SdlGlContext::drawableSize(int& w, int& h) const {
    w = h = 0;
    // Without a window both sizes stay 0.
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
}

PageDecoder sdlPageDecoder() {
#ifdef __GLIBC__
    // Page textures (a software GL keeps them in the process's heap) are blocks of several
    // megabytes that live as long as a scene: mapped and unmapped each time, rather than kept in
    // the heap after they are freed (glibc raises its threshold for that after the first such
    // block, and the process keeps their memory).
    static const bool once = [] { return mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0; }();
    (void)once;
#endif
    return [](const TexturePage& page, PagePixels& out) {
        // PNG only: the decoder is chosen here, never by what the file's name or content claims.
        // Read a band of rows at a time as the renderer uploads them.
        auto reader = std::make_shared<PngRowReader>();
        // Only the header is read here, so false means the file could not be opened as a PNG;
        // damage in the pixels shows later, from readRows.
        if (!reader->open(page.path)) return false;
        // Counted at opening, before any row is decoded. The sides are widened first so the
        // product is not computed in int: 2048 x 2048 adds 16777216.
        decodedImageBytesCounter() += static_cast<unsigned long long>(reader->width()) * static_cast<unsigned long long>(reader->height()) * 4;
        out.width = reader->width();
        out.height = reader->height();
        // Null because there is no finished picture; the pixels come through readRows, in order
        // from the top.
        out.rgba = nullptr;
        // The lambda shares ownership of the reader, so the open file lives as long as any copy of
        // this function or out.keep does. The reader itself cannot be copied, hence the shared
        // pointer.
        out.readRows = [reader](uint8_t* rows, int count) { return reader->read(rows, count); };
        out.keep = reader;
        return true;
    };
}

}  // namespace engine
