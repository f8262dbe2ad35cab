// bare_sdl_frame - the bare SDL floor on its own: replays a scene file written by frame_cost
// (--dump DIR) in a window with SDL's OpenGL renderer, and prints the median frame time.
//
//   bare_sdl_frame FILE [--rounds N]    every frame of FILE, N times over (default 5)
//   bare_sdl_frame --first-frame         opens the window, presents one black frame and prints
//                                        "first-frame-ns T" (CLOCK_MONOTONIC), the start-up floor
//
// frame_cost runs the same drawing in its own process, interleaved with the engine's frames; this
// program is for looking at the floor alone (perf, apitrace) without the game in the process.
#include <SDL.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bare/BareSdl.h"

int main(int argc, char** argv) {
    std::string file;
    int rounds = 5;
    bool firstFrame = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--first-frame"))
            firstFrame = true;
        else
            file = argv[i];
    }
    if (!firstFrame && file.empty()) {
        std::fprintf(stderr, "usage: bare_sdl_frame FILE [--rounds N] | --first-frame\n");
        return 2;
    }
    bare::Scene scene;
    if (!firstFrame && !bare::readScene(file, scene)) {
        std::fprintf(stderr, "bare_sdl_frame: cannot read %s\n", file.c_str());
        return 1;
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (!bare::openWindow(scene.width, scene.height, "opengl", window, renderer)) return 1;
    int status = 0;
    if (firstFrame) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        bare::presentAndFinish(renderer);
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::printf("first-frame-ns %lld decoded-bytes 0\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    } else {
        bare::Drawer drawer(renderer);
        if (!drawer.load(scene)) status = 1;
        std::vector<double> ms;
        int calls = 0;
        for (const bare::Frame& f : scene.frames) {   // warm-up: first use of every texture
            drawer.draw(f);
            bare::presentAndFinish(renderer);
        }
        for (int r = 0; r < rounds; ++r)
            for (const bare::Frame& f : scene.frames) {
                auto t0 = std::chrono::steady_clock::now();
                calls = drawer.draw(f);
                bare::presentAndFinish(renderer);
                ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
        std::printf("%s: %zu frames, median %.3f ms a frame, %d draw calls in the last\n", file.c_str(), ms.size(),
                    bare::median(ms), calls);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
