// MixerLibrary.h - SDL_mixer's functions, from the library loaded when sound is first opened.
//
// The game does not link SDL_mixer: its codecs and theirs (a MIDI synthesiser, sound servers'
// clients, a GObject stack) would otherwise be loaded and relocated before the first frame, and the
// sound device is only opened once that frame is on screen.
#pragma once

#include <SDL_mixer.h>

#include <string>

namespace engine {

struct MixerLibrary {
#define ENGINE_MIXER_FUNCTIONS(X)                                                                          \
    X(Init) X(Quit) X(OpenAudio) X(CloseAudio) X(AllocateChannels) X(LoadMUS) X(FreeMusic) X(PlayMusic)        \
    X(HaltMusic) X(PauseMusic) X(ResumeMusic) X(VolumeMusic) X(LoadWAV) X(FreeChunk) X(PlayChannel) X(Playing) \
    X(HaltChannel) X(Pause) X(Resume) X(Paused) X(Volume) X(SetPanning)
#define ENGINE_MIXER_POINTER(name) decltype(&::Mix_##name) name = nullptr;
    ENGINE_MIXER_FUNCTIONS(ENGINE_MIXER_POINTER)
#undef ENGINE_MIXER_POINTER

    // The library's file name on this system (its soname).
    static constexpr const char* kFile = "libSDL2_mixer-2.0.so.0";
    // The process's one copy, loaded on the first call (kept for the life of the process); null when
    // it cannot be loaded or lacks a function, with the reason in `error`.
    static const MixerLibrary* shared(std::string* error = nullptr);
    // Loads `file` into `out`; false (and why in `error`) when it cannot be loaded or lacks a function.
    static bool load(const char* file, MixerLibrary& out, std::string& error);
};

}  // namespace engine
