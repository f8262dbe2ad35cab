// BareSdl.h - the least an SDL program does to show a frame, the reference of the start-up figure:
// a window with SDL's OpenGL renderer and a present that waits for the GL pipeline. Nothing of the
// engine is used here (SDL only). Also the median the benchmarks report.
#pragma once

#include <SDL.h>

#include <vector>

namespace bare {

// The frame is done: present, then wait until the GL pipeline has finished it (glFinish when the
// renderer is OpenGL), so that a timing covers the whole frame.
void presentAndFinish(SDL_Renderer* renderer);

// A window of w x h and an OpenGL renderer (no vsync, SDL's batching on). `driver` "" keeps SDL's
// choice. Prints the reason and returns false when either cannot be made.
bool openWindow(int w, int h, const char* driver, SDL_Window*& window, SDL_Renderer*& renderer);

// Median of the values (0 for none); the vector is reordered.
double median(std::vector<double>& v);

}  // namespace bare
