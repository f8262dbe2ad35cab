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
// "PL2_SidePanel_%d.png". Steps 2, 3 and 4 fill their own copies from this table.
inline constexpr engine::Color3B kNailColors[21] = {
    {255, 255, 255}, {251, 147, 194}, {253, 148, 215}, {254, 169, 172}, {254, 192, 129}, {253, 130, 102},
    {250, 184, 121}, {244, 216, 130}, {230, 235, 143}, {220, 239, 167}, {202, 227, 197}, {198, 203, 247},
    {194, 224, 243}, {167, 241, 243}, {146, 241, 250}, {162, 231, 249}, {148, 210, 248}, {182, 174, 244},
    {232, 169, 235}, {230, 111, 255}, {232, 164, 247}};
