// NailGallery.h - the finished nails: when the decoration step is finished, its design (the hand,
// the colour, the texture and every sticker with its image, place, turn and size) is kept as that
// hand's latest nail, in a file of its own beside the store ("nails.dat" in the data folder), and
// read back at the next launch. Level selection draws each hand's latest nail on its card.
//
// The file is replaced whole at every finished nail (a temp file, fsync, rename): a game killed
// while it writes leaves the old file or the new one. A damaged file (cut short, garbage, a value
// out of range, too large) is one warning and an empty gallery; it is replaced at the next finished
// nail. A file that is there but cannot be read is left as it is (the nails of this run are kept in
// memory only). The store is never touched.
//
//   veltroma-nails 1
//   nail 1 18 4 2                                    hand, colour, texture, number of stickers
//   sticker main_item_1_10.png 347.5 620 12 1.25     image, x, y (design units), turn (degrees,
//   sticker main_item_2_9.png 300 500 0 1             clockwise), size (1 = as first put on)
//   end 1 1a2b3c4d                                   number of nails, CRC-32 of all bytes above
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A sticker as it was left on the finished nail.
struct PlacedSticker {
    // "main_item_%d_%d.png": category 1..8, item 1..10.
    std::string image;
    // Its centre in design units (768 x 1024, origin bottom left).
    float x = 0, y = 0;
    // Degrees, clockwise, in (-360, 360).
    float turn = 0;
    // 1 is the size a new sticker has (the design scale).
    float size = 1;

    bool operator==(const PlacedSticker&) const = default;
};

// One finished nail.
struct NailDesign {
    int hand = 1;      // 1..4, selected_finger
    int color = 0;     // 0..20, selected_color (0: untinted)
    int texture = 1;   // 1..8, selected_texture
    // In drawing order: the one in front last.
    std::vector<PlacedSticker> stickers;

    bool operator==(const NailDesign&) const = default;
};

class NailGallery {
public:
    static constexpr const char* kFileName = "nails.dat";
    // Hands 1..4, colours 0..20, textures 1..8.
    static constexpr int kHands = 4, kColors = 20, kTextures = 8;
    // A nail keeps at most this many stickers (the ones in front); larger files are damaged.
    static constexpr std::size_t kMaxStickers = 200;
    static constexpr std::size_t kMaxFileSize = 128 * 1024;

    // Reads "<dataDir>/nails.dat" (dropping what was in memory); a missing file is an empty gallery
    // without a word. An empty folder keeps the nails in memory only.
    void open(const std::string& dataDir);
    const std::string& dataDir() const { return dir_; }
    std::string filePath() const;

    // Keeps `design` as its hand's latest nail (a hand outside 1..4 is not kept) and writes the
    // file. The turn is brought into (-360, 360), and only the kMaxStickers in front are kept. False
    // when the file was not written (no folder, left alone, or a write that failed: one warning).
    bool keep(NailDesign design);
    // The latest finished nail of a hand, or nullptr.
    const NailDesign* latest(int hand) const;
    // One nail per hand at most, in the order of the hands.
    const std::vector<NailDesign>& designs() const { return designs_; }
    // Whether the file could not be read at open() and is being left as it is.
    bool leavesFileAlone() const { return leftAlone_; }

    // The file format (also used by the tests): nails to text and back.
    static std::string serialize(const std::vector<NailDesign>& designs);
    // False for anything but a complete, well-formed file whose values all lie in their ranges
    // (`out` is then untouched).
    static bool parse(const std::string& text, std::vector<NailDesign>& out);
    // The image of item n of a category, "main_item_%d_%d.png".
    static std::string stickerImage(int category, int item);
    // A sticker the file can hold: one of the game's sticker images, a place within reach, a finite
    // turn within one whole turn, a size a sticker can have.
    static bool validSticker(const PlacedSticker& s);

private:
    std::string dir_;
    std::vector<NailDesign> designs_;
    bool leftAlone_ = false;
    bool warnedUnwritable_ = false;
};

// The current game context's finished nails.
NailGallery& nailGallery();
