// WebGl.h - what the engine's GL ES 2 renderer needs to draw on the page's WebGL 1 context.
#pragma once

#include "engine/backend/gles2/Gles2Renderer.h"
#include "engine/backend/gles2/GlesApi.h"

namespace engine {

// Every function of the table, from emscripten's WebGL binding (nothing to look up at run time).
void fillWebGlApi(GlesApi& api);
// Texture pages read from PNG files (the only kind the browser build reads).
PageDecoder webPageDecoder();

}  // namespace engine
