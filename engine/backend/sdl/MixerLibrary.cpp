// MixerLibrary.cpp - dlopen and dlsym of SDL_mixer's functions.
#include "MixerLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace engine {

bool MixerLibrary::load(const char* file, MixerLibrary& out, std::string& error) {
    // RTLD_NOW makes unresolved functions fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's symbols from resolving those of libraries loaded afterwards.
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error = why ? why : "cannot be loaded";
        return false;
    }
    // Filled as a local copy, so `out` stays untouched when a function is lacking.
    MixerLibrary m;
    bool complete = true;
#define ENGINE_MIXER_LOOKUP(name)                                                        \
    m.name = reinterpret_cast<decltype(m.name)>(dlsym(lib, "Mix_" #name));                  \
    if (!m.name && complete) {                                                              \
        complete = false;                                                                   \
        error = std::string(file) + " has no Mix_" #name;                                   \
    }
    // Every name is looked up even after a miss, but `complete` lets only the first one set
    // `error`.
    ENGINE_MIXER_FUNCTIONS(ENGINE_MIXER_LOOKUP)
#undef ENGINE_MIXER_LOOKUP
    if (!complete) {
        dlclose(lib);
        return false;
    }
    out = m;
    return true;
}

const MixerLibrary* MixerLibrary::shared(std::string* error) {
    static std::once_flag once;
    static MixerLibrary lib;
    static bool ok = false;
    static std::string why;
    // Runs once even when loading fails: the failure is not retried, and `why` keeps the reason
    // for later callers.
    std::call_once(once, [] { ok = load(kFile, lib, why); });
    if (!ok && error) *error = why;
    return ok ? &lib : nullptr;
}

}  // namespace engine
