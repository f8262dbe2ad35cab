// TextLine: the glyph table, UTF-8, and the layout of one line.
#include "TextLine.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Sprite.h"

namespace {

// Turns a UTF-8 string into a row of sprites cut from one glyph image. The sheet is filled from a
// text table that gives each code point its cell and advance. setText then decodes the string,
// swaps characters the sheet lacks, picks a scale, shortens the start if needed and places sprites
// from left to right. Measuring and placing use the same advances and scale, so the stored width
// matches the drawn row. With an empty sheet the text is kept but nothing is shown.
constexpr const char* kSheet = "host_font.png";
constexpr const char* kTable = "host_font.txt";
constexpr char32_t kMissing = 0x25A1;   // a small box
constexpr char32_t kEllipsis = 0x2026;

}  // namespace

std::unique_ptr<GlyphSheet> GlyphSheet::fromAssets() {
    auto s = std::make_unique<GlyphSheet>();
    engine::ImageCache& cache = engine::images();
    const std::string table = cache.resolve(kTable);
    const engine::Image* image = cache.get(kSheet);
    // The image is checked before load runs because the table rows need its height. A failure
    // still returns a sheet, one without glyphs, so callers test empty() rather than null.
    if (table.empty() || !image || !image->valid() || !s->load(table, image->height))
        ENGINE_WARN("no glyph sheet (%s, %s): folder names are not shown", kSheet, kTable);
    return s;
}

bool GlyphSheet::load(const std::string& tablePath, int sheetHeight) {
    std::ifstream in(tablePath);
    std::string header, word;
    if (!std::getline(in, header)) return false;
    std::istringstream h(header);
    // The header holds pairs of a name and a number in any order. An unknown name is skipped, but
    // it must still have its number.
    while (h >> word) {
        float v = 0;
        if (!(h >> v)) return false;
        if (word == "size") size_ = v;
        else if (word == "ascent") ascent_ = v;
        else if (word == "descent") descent_ = v;
        else if (word == "pad") pad_ = v;
    }
    // setText divides by the size, so a table without a positive one is refused before any glyph
    // is stored.
    if (size_ <= 0) return false;
    unsigned long code = 0;
    float x = 0, y = 0, w = 0, ht = 0, advance = 0;
    // Reading stops at the first row that does not parse, and the rows before it stay.
    while (in >> code >> x >> y >> w >> ht >> advance) {
        Glyph g;
        // The table counts y from the top and the cell from the bottom: in a sheet 256 high, a
        // cell at y 10 and 30 high starts at 256 - 10 - 30 = 216.
        g.cell = engine::Rect(x, float(sheetHeight) - y - ht, w, ht);
        g.advance = advance;
        glyphs_[static_cast<char32_t>(code)] = g;
    }
    return !glyphs_.empty();
}

const GlyphSheet::Glyph* GlyphSheet::find(char32_t c) const {
    auto it = glyphs_.find(c);
    return it == glyphs_.end() ? nullptr : &it->second;
}

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length, 0 for a byte that cannot start a character.
        // C3 A9 has length 2: 3 from the lead, then (3 << 6) | 0x29 = E9.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n >> 6) != 2) ok = false;
            c = (c << 6) | (n & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not characters.
        if (ok && ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                   (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // One byte is skipped, not the whole claimed length, so C3 41 gives U+FFFD and then a
            // readable "A".
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

TextLine* TextLine::create(float height, engine::Color3B colour) {
    TextLine* t = engine::makeAutoreleased<TextLine>();
    if (!t) return nullptr;
    t->height_ = height;
    t->colour_ = colour;
    t->setAnchorPoint({0.5f, 0.5f});
    return t;
}

void TextLine::setText(const std::string& utf8, float maxWidth) {
    text_ = utf8;
    removeAllChildren();
    const GlyphSheet& sheet = desktopGlyphs();
    shown_.clear();
    width_ = 0;
    if (sheet.empty()) {
        setContentSize({0, 0});
        return;
    }
    std::u32string chars = decodeUtf8(utf8);
    for (char32_t& c : chars)
        if (!sheet.find(c)) c = kMissing;
    const float baseScale = height_ / sheet.size();
    auto widthOf = [&](const std::u32string& s) {
        float w = 0;
        for (char32_t c : s)
            if (const GlyphSheet::Glyph* g = sheet.find(c)) w += g->advance;
        return w;
    };
    float scale = baseScale;
    const float natural = widthOf(chars) * baseScale;
    // Shrinking stops at kMinScale: a natural width of 250 in 200 scales by 0.8, but 400 would
    // need 0.5 and gets 0.6, leaving 240 for the loop below to shorten. A maxWidth of 0 or less
    // means no limit.
    if (maxWidth > 0 && natural > maxWidth) scale = std::max(baseScale * kMinScale, maxWidth / widthOf(chars));
    // Still too wide: the start goes, the end (the folder itself) stays.
    while (maxWidth > 0 && chars.size() > 1 && widthOf(chars) * scale > maxWidth) {
        // An ellipsis from the last pass goes together with the character after it, so each later
        // pass is one character shorter and the loop ends, at the latest with the ellipsis alone.
        chars.erase(chars.begin(), chars.begin() + (chars[0] == kEllipsis ? 2 : 1));
        if (chars.empty() || chars[0] != kEllipsis) chars.insert(chars.begin(), kEllipsis);
    }
    shown_ = chars;
    width_ = widthOf(chars) * scale;
    const float lineH = (sheet.ascent() + sheet.descent()) * scale;
    setContentSize({width_, lineH});
    float pen = 0;
    for (char32_t c : chars) {
        const GlyphSheet::Glyph* g = sheet.find(c);
        if (!g) continue;
        // Spaces need no sprite, but they still move the pen below.
        if (c != U' ' && c != 0xA0) {
            engine::Sprite* s = engine::Sprite::create(kSheet);
            s->setTextureRect(g->cell);
            s->setAnchorPoint({0, 0});
            s->setScale(scale);
            s->setColor(colour_);
            // The cell's pen point is `pad` in from its left and `pad + descent` up from its bottom.
            s->setPosition(pen - sheet.pad() * scale, -sheet.pad() * scale);
            addChild(s);
        }
        pen += g->advance * scale;
    }
}
