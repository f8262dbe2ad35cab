// DrawList.cpp - the flat list of what a frame draws.
#include "engine/core/DrawList.h"

#include <algorithm>

namespace engine {

void DrawList::sortByGlobalZ() {
    auto less = [](const DrawCommand& a, const DrawCommand& b) { return a.globalZ < b.globalZ; };
    if (std::is_sorted(commands_.begin(), commands_.end(), less)) return;
    std::stable_sort(commands_.begin(), commands_.end(), less);
}

}  // namespace engine
