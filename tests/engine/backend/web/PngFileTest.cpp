// PNG files of the browser build: pixels written and read back unchanged, every kind of PNG read as
// RGBA, and what is not a PNG (or too large a one) refused before anything is decoded.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "engine/backend/web/PngFile.h"
#include "engine/core/Crc32.h"
#include "engine/core/FileWrite.h"

namespace {

using engine::RgbaPixels;

// The same seed gives the same picture on each run, because the standard fixes the sequence of
// std::mt19937. Alpha is random like the colours, so a writer or reader that dropped or
// premultiplied it would be noticed.
RgbaPixels noise(int w, int h, unsigned seed) {
    RgbaPixels p;
    p.width = w;
    p.height = h;
    std::mt19937 rng(seed);
    // The cast comes first so that the whole product is computed as std::size_t and not as int.
    p.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (auto& b : p.rgba) b = static_cast<uint8_t>(rng());
    return p;
}

// A PNG's chunk: length, type, data, CRC.
std::string chunk(const char* type, const std::string& data) {
    std::string out;
    auto put = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s);
    };
    put(static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so the two are joined before it is
    // taken.
    const std::string body = std::string(type, 4) + data;
    out += body;
    put(engine::crc32(body));
    return out;
}

// Most significant byte first, as PNG stores its numbers: 5000 (0x1388) becomes 00 00 13 88.
std::string be32(uint32_t v) {
    std::string s;
    for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>(v >> sh);
    return s;
}

TEST(PngFile, PixelsComeBackAsTheyWereWritten) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::string dir = std::filesystem::temp_directory_path() / ("png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (auto [w, h] : {std::pair{1, 1}, {300, 400}, {3, 250}}) {
        const RgbaPixels p = noise(w, h, static_cast<unsigned>(w * 7 + h));
        // Each pass writes over the file of the one before, so the 3 x 250 picture replaces the
        // much larger 300 x 400 one.
        const std::string path = dir + "/a.png";
        ASSERT_TRUE(engine::writePng(path, p));
        RgbaPixels back;
        std::string why;
        ASSERT_TRUE(engine::readPng(path, back, &why)) << why;
        EXPECT_EQ(back.width, w);
        EXPECT_EQ(back.height, h);
        EXPECT_EQ(back.rgba, p.rgba);
    }
    std::filesystem::remove_all(dir);
}

TEST(PngFile, GreyPaletteAndOpaquePicturesReadAsRgba) {
    // A 2 x 1 picture in each colour type: grey (0), RGB (2), palette (3), grey with alpha (4).
    const std::string sig = "\x89PNG\r\n\x1a\n";
    // Builds a whole PNG around one row of samples at 8 bits each. `plte` is either empty or a
    // complete chunk, and `rows` must begin with the row's filter byte.
    auto picture = [&](char colourType, const std::string& plte, const std::string& rows) {
        const std::string ihdr = be32(2) + be32(1) + std::string(1, 8) + std::string(1, colourType) + std::string(3, '\0');
        // Stored (uncompressed) zlib: header, one final block of the rows, Adler-32.
        std::string z = "\x78\x01";
        z += '\x01';
        // A stored block gives its length low byte first, then the complement of that length: 3
        // bytes of rows give 03 00 FC FF.
        const uint16_t n = static_cast<uint16_t>(rows.size());
        z += static_cast<char>(n & 255);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 255);
        z += static_cast<char>((~n >> 8) & 255);
        z += rows;
        uint32_t a = 1, b = 0;
        // Both sums run over the uncompressed rows. For the grey case (0, 16, 240) a goes 1, 17,
        // 257 and b goes 1, 18, 275, so the checksum is 0x01130101, stored high byte first.
        for (unsigned char c : rows) a = (a + c) % 65521, b = (b + a) % 65521;
        z += be32((b << 16) | a);
        return sig + chunk("IHDR", ihdr) + plte + chunk("IDAT", z) + chunk("IEND", "");
    };
    struct Case {
        const char* name;
        std::string png;
        std::vector<uint8_t> rgba;
    };
    // Each row starts with filter byte 0 (none), and the lengths are spelled out because a plain
    // literal would end at that zero. The palette row holds index 1 and then 0, so the second
    // entry comes out first.
    const Case cases[] = {
        {"grey", picture(0, "", std::string("\0\x10\xf0", 3)), {16, 16, 16, 255, 240, 240, 240, 255}},
        {"rgb", picture(2, "", std::string("\0\x01\x02\x03\x04\x05\x06", 7)), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"palette", picture(3, chunk("PLTE", std::string("\x0a\x0b\x0c\x14\x15\x16", 6)), std::string("\0\x01\x00", 3)),
         {20, 21, 22, 255, 10, 11, 12, 255}},
        {"grey and alpha", picture(4, "", std::string("\0\x20\x80\x30\x40", 5)), {32, 32, 32, 128, 48, 48, 48, 64}},
    };
    for (const Case& c : cases) {
        RgbaPixels p;
        std::string why;
        ASSERT_TRUE(engine::decodePng(c.png, p, &why)) << c.name << ": " << why;
        EXPECT_EQ(p.width, 2) << c.name;
        EXPECT_EQ(p.rgba, c.rgba) << c.name;
    }
}

TEST(PngFile, WhatIsNotAReadablePngIsRefusedAndLeavesThePixelsAlone) {
    // The damaged cases are made from this picture. Its first 33 bytes are the signature (8) and
    // the IHDR chunk (4 + 4 + 13 + 4 = 25), which is what `substr(33)` skips to put another header
    // in front of the same data.
    const std::string good = engine::encodePng(noise(4, 4, 3));
    ASSERT_FALSE(good.empty());
    // A header that says 5000 x 5000: refused from the header, before 100 MB are decoded.
    std::string huge = "\x89PNG\r\n\x1a\n" +
                       chunk("IHDR", be32(5000) + be32(5000) + std::string(1, 8) + std::string(1, 6) + std::string(3, '\0')) +
                       good.substr(33);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"a JPEG", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + std::string(64, 'x')},
        {"a GIF", "GIF89a" + std::string(64, '\0')},
        {"cut short", good.substr(0, good.size() / 2)},
        {"only the signature", good.substr(0, 8)},
        {"too large a picture", huge},
    };
    for (const auto& [name, bytes] : cases) {
        RgbaPixels p;
        // A marker value: if it is still there after the call, the refused decode did not write
        // the width.
        p.width = 77;
        std::string why;
        EXPECT_FALSE(engine::decodePng(bytes, p, &why)) << name;
        EXPECT_EQ(p.width, 77) << name;
        EXPECT_FALSE(why.empty()) << name;
        // The exact reason matters here, since the pixel data does not fit the header either and
        // could be refused on that account.
        if (bytes == huge) {
            EXPECT_EQ(why, "too large a picture");
        }
    }
    RgbaPixels p;
    EXPECT_FALSE(engine::readPng("/nonexistent/x.png", p));
    // A picture without pixels encodes to an empty string, which is also why `good` is checked for
    // being non-empty above.
    EXPECT_EQ(engine::encodePng(RgbaPixels{}), "");
}

}  // namespace
