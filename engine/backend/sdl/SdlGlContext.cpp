// SdlGlContext.cpp - GL contexts through SDL, and page decoding.
#include "engine/backend/sdl/SdlGlContext.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/core/TexturePage.h"

namespace engine {

unsigned long long& decodedImageBytesCounter();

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

bool SdlGlContext::tryCreate(Kind kind) {
    if (kind == Kind::Es2) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    }
    SDL_GLContext c = SDL_GL_CreateContext(window_);
    if (!c) {
        error_ += std::string(kind == Kind::Es2 ? "ES 2: " : "GL 2.1: ") + SDL_GetError() + "; ";
        return false;
    }
    GlesApi api;
    std::string missing;
    if (SDL_GL_MakeCurrent(window_, c) != 0 || !api.load(SDL_GL_GetProcAddress, &missing)) {
        error_ += std::string(kind == Kind::Es2 ? "ES 2: " : "GL 2.1: ") +
                  (missing.empty() ? SDL_GetError() : "no " + missing) + "; ";
        SDL_GL_DeleteContext(c);
        return false;
    }
    api.es = kind == Kind::Es2;
    api_ = api;
    context_ = c;
    kind_ = kind;
    auto str = [&](GLenum name) {
        const GLubyte* s = api_.GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    description_ = str(GL_VERSION) + ", " + str(GL_RENDERER);
    return true;
}

bool SdlGlContext::create(SDL_Window* window, bool desktopOnly) {
    destroy();
    window_ = window;
    error_.clear();
    if (!window_) {
        error_ = "no window";
        return false;
    }
    if ((!desktopOnly && tryCreate(Kind::Es2)) || tryCreate(Kind::DesktopGl21)) {
        error_.clear();
        return true;
    }
    window_ = nullptr;
    return false;
}

void SdlGlContext::destroy() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    kind_ = Kind::None;
    api_ = GlesApi{};
}

bool SdlGlContext::recreate() {
    SDL_Window* w = window_;
    const Kind k = kind_;
    destroy();
    window_ = w;
    error_.clear();
    return w && k != Kind::None && tryCreate(k);
}

void SdlGlContext::swap() {
    if (context_) SDL_GL_SwapWindow(window_);
}

bool SdlGlContext::setSwapInterval(int interval) { return context_ && SDL_GL_SetSwapInterval(interval) == 0; }

void SdlGlContext::drawableSize(int& w, int& h) const {
    w = h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
}

PageDecoder sdlPageDecoder() {
    return [](const TexturePage& page, PagePixels& out) {
        SDL_RWops* rw = SDL_RWFromFile(page.path.c_str(), "rb");
        // PNG only: the decoder is chosen here, never by what the file's name or content claims.
        SDL_Surface* s = rw ? IMG_LoadPNG_RW(rw) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!s) return false;
        out.width = s->w;
        out.height = s->h;
        out.rgba.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 4);
        const int ok = SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32,
                                         out.rgba.data(), s->w * 4);
        decodedImageBytesCounter() += static_cast<unsigned long long>(s->pitch) * static_cast<unsigned long long>(s->h);
        SDL_FreeSurface(s);
        return ok == 0;
    };
}

}  // namespace engine
