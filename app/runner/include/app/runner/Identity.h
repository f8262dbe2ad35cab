// Identity.h - what the engine is told about the game: its title, design size, and the names of its
// folders and environment variables. The engine itself knows none of them.
#pragma once

#include <cstdint>
#include <string>

#include "core/Globals.h"
#include "engine/core/Backdrop.h"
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

// What fills a window or a page around the game's picture when their shapes differ: pale pink (the
// art's palette) with the host's soft pattern from `assets`, and a shadow that lifts the picture.
inline engine::Backdrop gameBackdrop(const std::string& assets) {
    engine::Backdrop b;
    b.colour = {253, 232, 241, 255};
    b.image = assets + "/host_backdrop.png";
    b.shadow = {120, 40, 80, 90};
    return b;
}
