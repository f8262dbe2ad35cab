// Globals.h - the process-wide variables through which scenes hand state to one another, and the
// keys of the persisted store. Nothing else is shared between scenes. The variables live in the game
// context (globals() is the current one's), so a new context starts from their first values.
#pragma once

#include <cstdint>

#include "engine/core/Geometry.h"

struct Globals {
    // The design size (768 x 1024), set at launch; POSX/POSY are computed from it.
    engine::Size screenSize{0, 0};
    // Background music switch (also persisted as "isMusicOn").
    bool isMusicOn = true;
    // Sound-effects switch (also persisted as "isSoundOn").
    bool isSoundOn = true;
    // The chosen hand design, 1..4; written by level selection.
    int32_t selected_finger = 1;
    // The chosen nail colour, 0 (none) or 1..20, an index into nail_colors; written by step 2.
    int32_t selected_color = 0;
    // The chosen nail texture, 1..8 ("PL2_Texture_%d.png"); written by step 2.
    int32_t selected_texture = 0;
    // A share is under way: set when the settings panel starts a capture, cleared by the bridge.
    bool isShareRunning = false;
};

// The current game context's variables.
Globals& globals();

// JNI class path of the host activity, used for every host call on Android.
inline constexpr const char* AppActivityClassName = "org/veltroma/nailsalon/AppActivity";

// The design size of the game's portrait space.
inline constexpr engine::Size kDesignSize{768, 1024};

namespace store_keys {
inline constexpr const char* kIsGameLaunchFirstTime = "isGameLaunchFirstTime";
inline constexpr const char* kIsMusicOn = "isMusicOn";
inline constexpr const char* kIsSoundOn = "isSoundOn";
inline constexpr const char* kIsReviewCancle = "isReviewCancle";
inline constexpr const char* kAdScaleRatio = "AdScaleRatio";
}  // namespace store_keys

// The 21 nail colours: index 0 is white (an untinted nail), 1..20 belong to the swatches
// "PL2_SidePanel_%d.png". Steps 2, 3 and 4 fill their own copies from this table. Twenty polishes a
// child tells apart at a glance, the classics among them; the list shows them from the top (20)
// down: red, hot pink, baby pink, coral, orange, gold, lemon, lime, green, mint, turquoise, sky,
// blue, navy, lavender, purple, burgundy, nude, white, black. The art scripts and the end-to-end
// run keep copies; a test holds the swatch pictures to this table.
inline constexpr engine::Color3B kNailColors[21] = {
    {255, 255, 255}, {36, 32, 40}, {255, 255, 255}, {224, 172, 140}, {128, 20, 56}, {136, 56, 200},
    {196, 168, 255}, {28, 36, 100}, {44, 92, 220}, {120, 196, 255}, {0, 184, 190}, {150, 232, 200},
    {40, 160, 80}, {160, 216, 56}, {255, 226, 64}, {200, 154, 40}, {255, 150, 30}, {255, 122, 96},
    {255, 176, 208}, {255, 64, 150}, {214, 32, 52}};
