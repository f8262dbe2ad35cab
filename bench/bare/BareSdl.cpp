// BareSdl.cpp - a window, a present that waits, a median.
#include "bench/bare/BareSdl.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace bare {

void presentAndFinish(SDL_Renderer* renderer) {
    SDL_RenderPresent(renderer);
    using FinishFn = void (*)(void);
    static FinishFn finish = nullptr;
    static bool looked = false;
    // The lookup runs on the first call only, and its result, null included, serves every later
    // call whatever renderer is passed.
    if (!looked) {
        looked = true;
        SDL_RendererInfo info;
        // A match at position 0 makes this a prefix test, so "opengl" and "opengles2" both pass;
        // with other renderers finish stays null and the function only presents.
        if (SDL_GetRendererInfo(renderer, &info) == 0 && std::string(info.name).rfind("opengl", 0) == 0)
            finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
    }
    if (finish) finish();
}

bool openWindow(int w, int h, const char* driver, SDL_Window*& window, SDL_Renderer*& renderer) {
    // SDL reads the batching and driver hints while creating a renderer, so they must be set
    // before SDL_CreateRenderer.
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
    // A different output size is only reported; the call still succeeds.
    if (ow != w || oh != h) std::fprintf(stderr, "bare: note: output is %d x %d, not %d x %d\n", ow, oh, w, h);
    return true;
}

double median(std::vector<double>& v) {
    if (v.empty()) return 0;
    const std::size_t mid = v.size() / 2;
    // Afterwards nothing before mid is greater than v[mid], so for an even count the front part's
    // maximum is the lower middle value: {4, 1, 3, 2} gives 3 and 2, hence 2.5.
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    double m = v[mid];
    if (v.size() % 2 == 0) {
        double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
        m = (m + lower) / 2;
    }
    return m;
}

}  // namespace bare
