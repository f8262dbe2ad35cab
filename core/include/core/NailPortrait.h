// NailPortrait.h - a finished nail drawn again from its design: the nail tinted with its colour, its
// texture over it, and its stickers at their place, turn and size, in their drawing order. The
// decoration step shows it larger when it is finished; level selection puts it, small, on the
// hand's card.
#pragma once

#include "core/NailGallery.h"
#include "engine/core/Geometry.h"

namespace engine {
class Node;
}

// Where the salon steps put the nail's bottom centre (its anchor (0.5, 0)), in design units.
inline constexpr engine::Vec2 kNailPlace{347, 406};

// A new node (autoreleased, named "nail_portrait") holding the design's nail. Its own units are
// design units at the design scale 1; its content size is the nail's and its anchor the nail's
// centre, so a portrait placed at the centre of a salon step's nail, with the design scale, covers
// that nail and its stickers exactly (and turns and grows about the nail's centre).
engine::Node* makeNailPortrait(const NailDesign& design);
