// libFuzzer target: the finished nails' file reader (NailGallery::parse) on arbitrary bytes. What it
// refuses leaves the nails it was given as they were; what it accepts holds only values in their
// ranges and survives a round trip, and cut short it is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/NailGallery.h"

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    NailDesign mark;
    mark.hand = 3;
    std::vector<NailDesign> nails{mark};
    if (!NailGallery::parse(text, nails)) {
        require(nails.size() == 1 && nails[0] == mark);
        return 0;
    }
    require(text.size() <= NailGallery::kMaxFileSize && nails.size() <= static_cast<std::size_t>(NailGallery::kHands));
    for (const NailDesign& d : nails) {
        require(d.hand >= 1 && d.hand <= NailGallery::kHands && d.color >= 0 && d.color <= NailGallery::kColors &&
                d.texture >= 1 && d.texture <= NailGallery::kTextures && d.stickers.size() <= NailGallery::kMaxStickers);
        for (const PlacedSticker& s : d.stickers) require(NailGallery::validSticker(s));
    }
    const std::string again = NailGallery::serialize(nails);
    std::vector<NailDesign> back;
    require(NailGallery::parse(again, back) && back == nails);
    std::vector<NailDesign> cut;
    require(!NailGallery::parse(again.substr(0, again.size() - 1 - size % again.size()), cut));
    return 0;
}
