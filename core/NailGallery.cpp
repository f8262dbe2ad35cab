// NailGallery.cpp - the finished nails in memory, reading and replacing their file (the format is in
// NailFormat.cpp).
//
//   open        read, check, or say why the gallery starts empty
//   keep        the hand's latest nail, then the whole file replaced
#include "core/NailGallery.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FileRead.h"
#include "engine/core/FileWrite.h"
#include "engine/core/Log.h"
#include "engine/core/Store.h"

// ---- the file

std::string NailGallery::filePath() const { return dir_.empty() ? std::string() : dir_ + "/" + kFileName; }

void NailGallery::open(const std::string& dataDir) {
    dir_ = dataDir;
    designs_.clear();
    leftAlone_ = false;
    warnedUnwritable_ = false;
    if (dir_.empty()) return;
    engine::removeStaleTempFiles(filePath());
    std::string text, why;
    switch (engine::readSmallFile(filePath(), kMaxFileSize, text, why)) {
        case engine::ReadResult::Missing:
            return;   // no nail finished yet
        case engine::ReadResult::Unreadable:
            leftAlone_ = true;
            ENGINE_WARN("nails: %s cannot be read (%s); the hand cards show no nails, and the file is left as it is",
                        filePath().c_str(), why.c_str());
            return;
        case engine::ReadResult::Damaged:
            break;
        case engine::ReadResult::Good:
            if (parse(text, designs_)) return;
            why = text.empty() ? "empty" : "damaged or incomplete";
            break;
    }
    ENGINE_WARN("nails: %s is %s; the hand cards start without nails (the settings are not concerned)",
                filePath().c_str(), why.c_str());
}

bool NailGallery::keep(NailDesign design) {
    if (design.hand < 1 || design.hand > kHands) return false;
    for (PlacedSticker& s : design.stickers) {
        s.turn = std::fmod(s.turn, 360.0f);
        if (!std::isfinite(s.turn)) s.turn = 0;
    }
    // The stickers in front are the ones seen.
    if (design.stickers.size() > kMaxStickers)
        design.stickers.erase(design.stickers.begin(),
                              design.stickers.end() - static_cast<std::ptrdiff_t>(kMaxStickers));
    // Nothing unreadable goes into the file; a sticker that could not be drawn again is left out.
    design.stickers.erase(std::remove_if(design.stickers.begin(), design.stickers.end(),
                                         [](const PlacedSticker& s) { return !NailGallery::validSticker(s); }),
                          design.stickers.end());
    design.color = std::clamp(design.color, 0, kColors);
    design.texture = std::clamp(design.texture, 1, kTextures);

    auto at = std::find_if(designs_.begin(), designs_.end(), [&](const NailDesign& d) { return d.hand >= design.hand; });
    if (at != designs_.end() && at->hand == design.hand) *at = std::move(design);
    else designs_.insert(at, std::move(design));

    if (dir_.empty() || leftAlone_) return false;
    std::string why;
    if (!engine::makeFolders(dir_)) {
        why = "the folder cannot be made";
    } else if (engine::replaceFile(filePath(), serialize(designs_), engine::store().isDurable(), &why)) {
        warnedUnwritable_ = false;
        return true;
    }
    if (!warnedUnwritable_) {
        warnedUnwritable_ = true;
        ENGINE_WARN("nails: cannot write %s (%s); the finished nails are kept until the game ends", filePath().c_str(),
                    why.c_str());
    }
    return false;
}

const NailDesign* NailGallery::latest(int hand) const {
    for (const NailDesign& d : designs_)
        if (d.hand == hand) return &d;
    return nullptr;
}
