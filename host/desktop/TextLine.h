// TextLine.h - one line of words drawn from the glyph sheet (for what only the player's machine
// knows, such as the name of the folder a picture went to).
//
// The sheet, "host_font.png" with its table "host_font.txt", is drawn at build time (font/): white
// glyphs of Latin with its accents, Greek and Cyrillic. A line is a node with one sprite per
// glyph, tinted with the node's colour; a character the sheet does not have shows as a small box.
// A line wider than the width it is given is made smaller (down to kMinScale) and then loses
// characters at its start, shown as "…", so the end of a path (the folder itself) always shows.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Node.h"

class GlyphSheet {
public:
    struct Glyph {
        engine::Rect cell;   // in the sheet, image pixels, origin bottom left (Sprite::setTextureRect)
        float advance = 0;
    };

    // The sheet found through the current engine context's image search paths; empty (no glyphs)
    // when it is missing.
    static std::unique_ptr<GlyphSheet> fromAssets();
    bool load(const std::string& tablePath, int sheetHeight);

    const Glyph* find(char32_t c) const;
    float size() const { return size_; }
    float pad() const { return pad_; }
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    bool empty() const { return glyphs_.empty(); }

private:
    std::unordered_map<char32_t, Glyph> glyphs_;
    float size_ = 0, pad_ = 0, ascent_ = 0, descent_ = 0;
};

// The glyph sheet of the desktop host in place, loaded once for its game context (DesktopHost.cpp);
// an empty sheet when no desktop host is installed.
const GlyphSheet& desktopGlyphs();

class TextLine : public engine::Node {
public:
    static constexpr float kMinScale = 0.6f;

    // `height` is the height of a capital letter's line in the node's units.
    static TextLine* create(float height, engine::Color3B colour);

    // Lays the line out, centred on the node's position, at most `maxWidth` wide.
    void setText(const std::string& utf8, float maxWidth);
    const std::string& text() const { return text_; }
    // What is shown (after any shortening).
    const std::u32string& shown() const { return shown_; }
    // The laid-out width in the node's units.
    float lineWidth() const { return width_; }

private:
    float height_ = 28;
    engine::Color3B colour_;
    std::string text_;
    std::u32string shown_;
    float width_ = 0;
};

// UTF-8 to code points; bytes that are not UTF-8 become U+FFFD.
std::u32string decodeUtf8(const std::string& s);
