// PNG files read a band of rows at a time: every colour type and depth comes out as 8-bit RGBA,
// rows in order across bands of any height, interlaced files too; damaged, foreign and oversized
// files are refused, a file damaged part way fails from there on.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/sdl/PngRowReader.h"

using engine::PngRowReader;

namespace {

// The fields stand in the byte order PngRowReader puts out, so they are compared with bytes 0 to 3
// of a pixel.
struct Rgba {
    uint8_t r, g, b, a;
};

// A varied picture: every row and column differs, alpha too.
Rgba pixel(int x, int y) {
    // The casts wrap modulo 256: pixel(10, 2) has red 376 - 256 = 120, green 27, blue 8 * 7 = 56
    // and alpha 40 + 76 = 116. Alpha stays within 40 to 255, so it is never zero.
    return {uint8_t(x * 37 + y * 3), uint8_t(y * 11 + 5), uint8_t((x ^ y) * 7), uint8_t(40 + (x * 5 + y * 13) % 216)};
}

// Writes `w` x `h` of pixel() as a PNG of `colour` type and `depth` bits (libpng itself).
void writePng(const std::string& path, int w, int h, int colour, int depth, bool interlaced) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this helper, not the test that called it; it also needs the
    // function to return void.
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colour, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 16; ++i) {
            palette.push_back({png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 5)});
            // Alpha climbs from 0 at entry 0 to 255 at entry 15, so the palette covers
            // see-through, partly see-through and opaque.
            alphas.push_back(png_byte(i * 17));
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    png_write_info(png, info);
    const int channels = colour == PNG_COLOR_TYPE_RGBA ? 4 : colour == PNG_COLOR_TYPE_RGB ? 3 : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    // One byte at depth 8, two at depth 16. Depths below 8 would give 0 and leave the rows empty,
    // so this writer takes only these two.
    const int bytes = depth / 8;
    // The whole picture is kept in memory, because writing it interlaced goes over the rows
    // several times.
    std::vector<std::vector<png_byte>> rows(std::size_t(h), std::vector<png_byte>(std::size_t(w * channels * bytes)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba p = pixel(x, y);
            const uint8_t all[4] = {p.r, p.g, p.b, p.a};
            // Grey pictures take the green of pixel() as their brightness; expected() relies on
            // the same choice. Without alpha only the first of the two bytes is used.
            const uint8_t grey[2] = {p.g, p.a};
            const uint8_t index[1] = {uint8_t((x + y) % 16)};
            const uint8_t* src = channels >= 3 ? all : colour == PNG_COLOR_TYPE_PALETTE ? index : grey;
            for (int c = 0; c < channels; ++c)
                for (int b = 0; b < bytes; ++b)   // 16 bits: the value in the high byte, noise in the low one
                    rows[std::size_t(y)][std::size_t((x * channels + c) * bytes + b)] = b == 0 ? src[c] : png_byte(x * 31 + c);
        }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    // png_write_image runs the interlacing passes itself: seven for Adam7, one otherwise. Row by
    // row calls would have to repeat them by hand.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// What an RGBA reader must give for pixel (x, y) of a file written by writePng.
Rgba expected(int colour, int x, int y) {
    const Rgba p = pixel(x, y);
    // This mirrors what writePng stores, so the two must change together. The default is the
    // palette: pixel (10, 9) has index 19 % 16 = 3, which is {48, 207, 15, 51}.
    switch (colour) {
    case PNG_COLOR_TYPE_RGBA: return p;
    case PNG_COLOR_TYPE_RGB: return {p.r, p.g, p.b, 255};
    case PNG_COLOR_TYPE_GRAY: return {p.g, p.g, p.g, 255};
    case PNG_COLOR_TYPE_GRAY_ALPHA: return {p.g, p.g, p.g, p.a};
    default: {
        const int i = (x + y) % 16;
        return {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 5), uint8_t(i * 17)};
    }
    }
}

class PngRowReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests run side by side in separate processes do
        // not remove each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("png-rows-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

}  // namespace

TEST_F(PngRowReaderTest, EveryKindOfPngComesOutAsRgbaRowsInBands) {
    struct Case {
        const char* what;
        int colour, depth;
        bool interlaced;
    };
    const Case cases[] = {
        {"RGBA", PNG_COLOR_TYPE_RGBA, 8, false},
        {"RGB: opaque", PNG_COLOR_TYPE_RGB, 8, false},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"a palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, false},
        {"16 bits a channel", PNG_COLOR_TYPE_RGBA, 16, false},
        {"interlaced", PNG_COLOR_TYPE_RGBA, 8, true},
    };
    const int w = 29, h = 45;   // bands of 7 rows: the last one short
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // All the cases write to one path; each picture replaces the one before.
        const std::string path = file("p.png");
        writePng(path, w, h, k.colour, k.depth, k.interlaced);
        PngRowReader r;
        ASSERT_TRUE(r.open(path)) << r.error();
        ASSERT_EQ(r.width(), w);
        ASSERT_EQ(r.height(), h);
        // The band has no padding between rows: width * 4 bytes each, seven rows at most.
        std::vector<uint8_t> band(std::size_t(w) * 4 * 7);
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y0 = 0; y0 < h; y0 += 7) {
            // 45 rows are six bands of 7 and a last one of 3, at y0 = 42. The reader is asked for
            // exactly what is left.
            const int rows = std::min(7, h - y0);
            ASSERT_TRUE(r.read(band.data(), rows)) << "rows from " << y0 << ": " << r.error();
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = &band[std::size_t((y * w + x) * 4)];
                    const Rgba e = expected(k.colour, x, y0 + y);
                    if (p[0] != e.r || p[1] != e.g || p[2] != e.b || p[3] != e.a) {
                        // Wrong pixels are counted and only the first is kept, so a bad decode
                        // gives one message instead of one for each of 1305 pixels. The band's
                        // start is added to get the row in the picture.
                        if (!wrong++) firstX = x, firstY = y0 + y;
                    }
                }
        }
        EXPECT_EQ(wrong, 0) << "the first at " << firstX << "," << firstY;
        EXPECT_FALSE(r.read(band.data(), 1)) << "no rows past the last";
    }
}

TEST_F(PngRowReaderTest, RefusesWhatIsNotAReadablePng) {
    const std::string big = file("big.png"), text = file("text.png"), cut = file("cut.png");
    writePng(big, 40, 30, PNG_COLOR_TYPE_RGBA, 8, false);
    std::ofstream(text) << "GIF89a, whatever the name says";
    {
        std::ifstream in(big, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Twenty bytes hold the 8-byte signature, the length and type of the header chunk, and 4
        // of its 13 data bytes: the width and nothing after it. The file looks like a PNG but its
        // size cannot be read.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, 20);   // the header cut short
    }
    struct Case {
        const char* what;
        std::string path;
        int maxSide;
    };
    // The last file is 40 x 30 with a limit of 32, so one side over the limit is enough to be
    // refused.
    const Case cases[] = {
        {"missing", file("none.png"), 4096},
        {"not a PNG", text, 4096},
        {"its header cut short", cut, 4096},
        {"larger than allowed", big, 32},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PngRowReader r;
        EXPECT_FALSE(r.open(k.path, k.maxSide));
        EXPECT_FALSE(r.error().empty());
        uint8_t row[40 * 4];
        // A reader that failed to open must also refuse to read. The buffer holds a full row of
        // the widest file here, 40 pixels.
        EXPECT_FALSE(r.read(row, 1));
    }
}

TEST_F(PngRowReaderTest, AFileDamagedPartWayFailsFromThereOn) {
    // Noise does not compress: the pixels take many IDAT chunks, and one in the middle is damaged.
    const int w = 200, h = 300;
    const std::string path = file("damaged.png");
    writePng(path, w, h, PNG_COLOR_TYPE_RGBA, 8, false);
    // Opening for both reading and writing keeps the contents, so the bytes are changed in place;
    // opening for output alone would empty the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    for (std::streamoff at = size / 2; at < size / 2 + 64; ++at) {
        f.seekp(at);
        f.put(char(0x5a));
    }
    // The changed bytes may still sit in the stream's buffer; closing puts them in the file before
    // the reader opens it.
    f.close();

    PngRowReader r;
    // Opening must still work: the header is at the start of the file, far from the damaged
    // middle.
    ASSERT_TRUE(r.open(path)) << r.error();
    std::vector<uint8_t> band(std::size_t(w) * 4 * 10);
    ASSERT_TRUE(r.read(band.data(), 10)) << "the rows before the damage are read";
    // The count starts at the band already read. 300 is a multiple of 10, so the loop never asks
    // past the last row, and a stop before 300 can only mean that a read failed.
    int read = 10;
    while (read < h && r.read(band.data(), 10)) read += 10;
    EXPECT_LT(read, h) << "the damage is found";
    // More than the first band must come out, which shows that reading goes on up to the damage
    // and is not given up early.
    EXPECT_GT(read, 10);
    EXPECT_FALSE(r.error().empty());
    EXPECT_FALSE(r.read(band.data(), 10)) << "and nothing is read after it";
}
