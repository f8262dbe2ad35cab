// DrawList.cpp - the flat list of what a frame draws.
#include "engine/core/DrawList.h"

#include <algorithm>

namespace engine {

// Stable by global z. A frame has only a handful of distinct global z values (most commands 0), so
// the commands are counted per value and moved once into a scratch list kept from frame to frame:
// no allocation and no merge passes, however many sprites there are. Many distinct values fall back
// to std::stable_sort.
void DrawList::sortByGlobalZ(std::size_t begin) {
    if (!mixedGlobalZ_) return;
    std::vector<DrawCommand>& cmds = commands_;
    std::vector<DrawCommand>& scratch = scratch_;
    auto first = cmds.begin() + static_cast<std::ptrdiff_t>(begin);
    auto less = [](const DrawCommand& a, const DrawCommand& b) { return a.globalZ < b.globalZ; };
    if (std::is_sorted(first, cmds.end(), less)) return;

    constexpr std::size_t kMaxKeys = 16;
    float keys[kMaxKeys];
    std::size_t counts[kMaxKeys] = {};
    std::size_t nkeys = 0;
    for (auto it = first; it != cmds.end(); ++it) {
        std::size_t k = 0;
        while (k < nkeys && keys[k] != it->globalZ) ++k;
        if (k == nkeys) {
            if (nkeys == kMaxKeys || it->globalZ != it->globalZ) {   // too many values, or a NaN
                std::stable_sort(first, cmds.end(), less);
                return;
            }
            keys[nkeys++] = it->globalZ;
        }
        ++counts[k];
    }
    // Offsets in key order (insertion sort of at most kMaxKeys keys).
    std::size_t order[kMaxKeys];
    for (std::size_t k = 0; k < nkeys; ++k) order[k] = k;
    std::sort(order, order + nkeys, [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::size_t offset[kMaxKeys];
    std::size_t at = begin;
    for (std::size_t i = 0; i < nkeys; ++i) {
        offset[order[i]] = at;
        at += counts[order[i]];
    }
    scratch.resize(cmds.size());
    std::copy(cmds.begin(), first, scratch.begin());
    for (auto it = first; it != cmds.end(); ++it) {
        std::size_t k = 0;
        while (keys[k] != it->globalZ) ++k;
        scratch[offset[k]++] = *it;
    }
    cmds.swap(scratch);
}

}  // namespace engine
