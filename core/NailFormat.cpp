// NailFormat.cpp - the file format of the finished nails: serialize() and parse() (NailGallery.h
// shows the format). Kept apart from NailGallery.cpp so that the fuzz target can build it alone (no
// log, no store, no disk).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "core/NailGallery.h"
#include "engine/core/Crc32.h"
#include "engine/core/DecimalText.h"

namespace {

// The newline is part of the header, so parse() matches the complete first line and a version such
// as "10" does not pass as "1".
constexpr std::string_view kHeader = "veltroma-nails 1\n";
constexpr int kCategories = 8, kItems = 10;
// Places far outside the play area, and sizes no sticker can take, are damage.
constexpr float kFarthest = 10000, kSmallest = 0.05f, kLargest = 20;

// ---- writing

void appendFloat(std::string& out, float v) {
    out += engine::shortestDecimal(v);   // the shortest text that reads back the same
}

// ---- reading

// The fields of one line (split at single spaces; an empty field is damage).
bool fields(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t space = line.find(' ', start);
        const std::string_view f = line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
        if (f.empty()) return false;
        out.push_back(f);
        if (space == std::string_view::npos) return true;
        start = space + 1;
    }
}

bool readInt(std::string_view s, int lo, int hi, int& out) {
    if (s.size() > 1 && s[0] == '0') return false;   // one way to write each number
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end pointer must reach the end of the field, or "3x" would be read as 3. out is written
    // only on success.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool readFloat(std::string_view s, float lo, float hi, float& out) {
    float v = 0;
    // The finite check is needed beside the range: NaN compares false with both limits and would
    // slip through.
    if (!engine::parseDecimal(s, v) || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Accepts just the 80 names that stickerImage() makes from 8 categories and 10 items. None of them
// holds a space, so an accepted name always stays one field in the file.
bool validStickerImage(std::string_view image) {
    for (int c = 1; c <= kCategories; ++c)
        for (int n = 1; n <= kItems; ++n)
            if (image == NailGallery::stickerImage(c, n)) return true;
    return false;
}

}  // namespace

// A full turn is excluded here although readFloat() lets -360 and 360 through, which is why
// parse() calls this after reading the numbers. size needs no finite check: NaN fails the lower
// comparison and infinity the upper one.
bool NailGallery::validSticker(const PlacedSticker& s) {
    return validStickerImage(s.image) && std::isfinite(s.x) && std::fabs(s.x) <= kFarthest && std::isfinite(s.y) &&
           std::fabs(s.y) <= kFarthest && std::isfinite(s.turn) && std::fabs(s.turn) < 360 && s.size >= kSmallest &&
           s.size <= kLargest;
}

// ---- format

std::string NailGallery::stickerImage(int category, int item) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "main_item_%d_%d.png", category, item);
    return buf;
}

// Writes the designs in the order given and checks nothing: a hand used twice or a value out of
// range still produces text, but parse() refuses it.
std::string NailGallery::serialize(const std::vector<NailDesign>& designs) {
    std::string out(kHeader);
    for (const NailDesign& d : designs) {
        out += "nail " + std::to_string(d.hand) + " " + std::to_string(d.color) + " " + std::to_string(d.texture) +
               " " + std::to_string(d.stickers.size()) + "\n";
        for (const PlacedSticker& s : d.stickers) {
            out += "sticker " + s.image + " ";
            appendFloat(out, s.x);
            out += ' ';
            appendFloat(out, s.y);
            out += ' ';
            appendFloat(out, s.turn);
            out += ' ';
            appendFloat(out, s.size);
            out += '\n';
        }
    }
    char end[48];
    // The checksum covers everything before the end line, header included; parse() takes it over
    // the same bytes. The zero padding gives the eight digits that parse() insists on.
    std::snprintf(end, sizeof end, "end %zu %08x\n", designs.size(), static_cast<unsigned>(engine::crc32(out)));
    return out + end;
}

// All or nothing: the designs gather in a local vector and reach out only after the end line has
// been verified, so a false return leaves the caller's list as it was.
bool NailGallery::parse(const std::string& text, std::vector<NailDesign>& out) {
    if (text.size() > kMaxFileSize || text.compare(0, kHeader.size(), kHeader) != 0) return false;
    std::vector<NailDesign> designs;
    std::vector<std::string_view> f;
    std::size_t pos = kHeader.size();
    // Sticker lines still owed to the latest nail. "nail 1 4 2 2" sets it to 2, two sticker lines
    // bring it to 0, and only then may another nail or the end line follow.
    std::size_t stickersDue = 0;
    // Indexed by the hand number itself, which starts at 1, hence the extra element. readInt() has
    // bounded the hand before it is used as an index.
    bool handSeen[kHands + 1] = {};
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) return false;   // cut short
        const std::string_view line(text.data() + pos, nl - pos);
        const std::size_t lineStart = pos;
        pos = nl + 1;
        if (!fields(line, f)) return false;
        if (f[0] == "nail") {
            if (stickersDue != 0 || f.size() != 5) return false;
            NailDesign d;
            int count = 0;
            // Colour may be 0 but texture starts at 1.
            if (!readInt(f[1], 1, kHands, d.hand) || !readInt(f[2], 0, kColors, d.color) ||
                !readInt(f[3], 1, kTextures, d.texture) || !readInt(f[4], 0, static_cast<int>(kMaxStickers), count))
                return false;
            if (handSeen[d.hand]) return false;   // one nail a hand
            handSeen[d.hand] = true;
            stickersDue = static_cast<std::size_t>(count);
            designs.push_back(std::move(d));
        } else if (f[0] == "sticker") {
            // A nonzero count also proves that a nail came first, so designs.back() below is
            // valid.
            if (stickersDue == 0 || f.size() != 6) return false;
            PlacedSticker s;
            s.image = std::string(f[1]);
            if (!readFloat(f[2], -kFarthest, kFarthest, s.x) || !readFloat(f[3], -kFarthest, kFarthest, s.y) ||
                !readFloat(f[4], -360, 360, s.turn) || !readFloat(f[5], kSmallest, kLargest, s.size) ||
                !NailGallery::validSticker(s))
                return false;
            // Stickers keep their order in the file; only the nails are sorted.
            designs.back().stickers.push_back(std::move(s));
            --stickersDue;
        } else if (f[0] == "end") {
            int count = 0;
            // pos is already past this line's newline, so anything after the end line makes the
            // file invalid.
            if (stickersDue != 0 || f.size() != 3 || pos != text.size()) return false;
            if (!readInt(f[1], 0, kHands, count) || static_cast<std::size_t>(count) != designs.size()) return false;
            if (f[2].size() != 8) return false;
            unsigned crc = 0;
            auto r = std::from_chars(f[2].data(), f[2].data() + 8, crc, 16);
            if (r.ec != std::errc() || r.ptr != f[2].data() + 8) return false;
            for (char c : f[2])
                if (c >= 'A' && c <= 'F') return false;   // written in lower case
            // lineStart is the length of the text before the end line, the same stretch that
            // serialize() had in out when it took the checksum.
            if (crc != engine::crc32(std::string_view(text.data(), lineStart))) return false;
            // Nails may stand in any order in the file; since no hand repeats, sorting by hand
            // gives one definite order.
            std::sort(designs.begin(), designs.end(), [](const NailDesign& a, const NailDesign& b) { return a.hand < b.hand; });
            out = std::move(designs);
            return true;
        } else {
            return false;
        }
    }
    return false;   // no end line
}

