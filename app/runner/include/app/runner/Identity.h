// Identity.h - what the engine is told about the game: its title, design size, and the names of its
// folders and environment variables. The engine itself knows none of them.
#pragma once

#include <cstdint>

#include "core/Globals.h"
#include "engine/core/Context.h"

inline constexpr const char* kGameTitle = "Veltroma";
// The folder of the game's data ($XDG_DATA_HOME/veltroma) and of its installed assets
// (<prefix>/share/veltroma).
inline constexpr const char* kGameFolder = "veltroma";
// Environment variables that point the game elsewhere: its data folder, its assets folder.
inline constexpr const char* kDataDirVariable = "VELTROMA_DATA_DIR";
inline constexpr const char* kAssetsVariable = "VELTROMA_ASSETS";

// The engine context of the game, with the random generator seeded as given.
inline engine::ContextDef engineDef(uint64_t seed) {
    engine::ContextDef def;
    def.designSize = kDesignSize;
    def.title = kGameTitle;
    def.seed = seed;
    return def;
}
