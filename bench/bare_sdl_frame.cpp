// bare_sdl_frame - the start-up floor: opens a window with SDL's OpenGL renderer, presents one
// black frame and prints "first-frame-ns T decoded-bytes 0" (T on CLOCK_MONOTONIC), the moment
// proc_bench compares the game's first frame with.
//
//   bare_sdl_frame --first-frame
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "bench/bare/BareSdl.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--first-frame") != 0) {
        std::fprintf(stderr, "usage: bare_sdl_frame --first-frame\n");
        return 2;
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (!bare::openWindow(768, 1024, "opengl", window, renderer)) return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    bare::presentAndFinish(renderer);
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::printf("first-frame-ns %lld decoded-bytes 0\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
