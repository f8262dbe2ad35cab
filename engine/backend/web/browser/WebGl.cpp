// WebGl.cpp - the renderer's GL functions on a WebGL 1 context: emscripten's own ES 2 functions
// (each one a call into the page's WebGL context that is current), and the pages' pixels from PNG.
#include <GLES2/gl2.h>

#include "WebGl.h"
#include "PngFile.h"
#include "engine/core/TexturePage.h"

namespace engine {

void fillWebGlApi(GlesApi& api) {
#define ENGINE_WEBGL_FUNCTION(name, type) api.name = gl##name;
    ENGINE_GLES_FUNCTIONS(ENGINE_WEBGL_FUNCTION)
#undef ENGINE_WEBGL_FUNCTION
    api.es = true;
}

PageDecoder webPageDecoder() {
    return [](const TexturePage& page, PagePixels& out) {
        RgbaPixels png;
        if (!readPng(page.path, png)) return false;
        out.width = png.width;
        out.height = png.height;
        out.buffer = std::move(png.rgba);
        out.rgba = out.buffer.data();
        return true;
    };
}

}  // namespace engine
