// PNG files in every colour type come out as the RGBA SDL_image made of them; pictures written come
// back as they were; broken, foreign and huge files are refused with a reason, never half decoded.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/PngCodec.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using SurfacePtr = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;
// The deleter travels in the pointer, so a surface is freed on each way out of a test, a failed
// ASSERT included. Null may be wrapped too: unique_ptr runs no deleter for it, and the test can
// then check the pointer itself.
SurfacePtr owned(SDL_Surface* s) { return SurfacePtr(s, SDL_FreeSurface); }

class PngCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs of the tests at the same time out of each other's files.
        // Tests within one process get the same path, which works because TearDown empties it
        // before the next SetUp.
        dir = fs::temp_directory_path() / ("veltroma-png-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes a PNG of `colour` type and `depth` bits with libpng; `sample(x, y, channel)` gives each
    // stored sample (palette images: the index, with a palette of `paletteSize` entries, half of
    // them see-through by tRNS).
    std::string write(const std::string& name, int w, int h, int colour, int depth,
                      const std::function<unsigned(int, int, int)>& sample) {
        const std::string path = (dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colour, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (colour == PNG_COLOR_TYPE_PALETTE) {
            std::vector<png_color> palette(16);
            std::vector<png_byte> alpha(16);
            for (int i = 0; i < 16; ++i) {
                palette[std::size_t(i)] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 7)};
                // Entries 0 to 7 are opaque and 8 to 15 get alpha 80 to 150, so a decoder that
                // ignores tRNS gives wrong pixels for half the indexes.
                alpha[std::size_t(i)] = png_byte(i < 8 ? 255 : i * 10);
            }
            png_set_PLTE(png, info, palette.data(), 16);
            png_set_tRNS(png, info, alpha.data(), 16, nullptr);
        }
        png_write_info(png, info);
        // libpng counts a palette image as one channel, so there `sample` is asked once a pixel,
        // with channel 0, and its answer is the index.
        const int channels = png_get_channels(png, info);
        // Two bytes a sample is the most that is needed here, at depth 16; smaller depths use only
        // the front of the row. For 13 RGBA pixels that is 13 * 4 * 2 + 8 = 112 bytes, of which
        // depth 8 fills 52.
        std::vector<png_byte> row(std::size_t(w * channels * 2 + 8));
        for (int y = 0; y < h; ++y) {
            // The packed depths are OR-ed into the row, so bits of the row before would show
            // through if it were not cleared.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c) {
                    const unsigned v = sample(x, y, c);
                    if (depth == 16) {
                        // PNG stores 16-bit samples with the high byte first, whatever the byte
                        // order of the machine.
                        row[std::size_t((x * channels + c) * 2)] = png_byte(v >> 8);
                        row[std::size_t((x * channels + c) * 2 + 1)] = png_byte(v);
                    } else if (depth == 8) {
                        row[std::size_t(x * channels + c)] = png_byte(v);
                    } else {   // 1, 2 or 4 bits, one channel, packed from the high bits
                        const int bit = x * depth;
                        // At depth 4, x = 2 starts at bit 8: byte 1, shifted by 8 - 4 - 0 = 4 into
                        // the high half. x = 3 starts at bit 12: the same byte, shifted by 0 into
                        // the low half. A value wider than `depth` would spill into its neighbour,
                        // so `sample` must stay within range.
                        row[std::size_t(bit / 8)] |= png_byte(v << (8 - depth - bit % 8));
                    }
                }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        // Closing flushes what stdio still holds; the callers open the path again as soon as they
        // have it.
        std::fclose(f);
        return path;
    }

    static std::vector<uint8_t> rgbaOf(SDL_Surface* s) {
        SurfacePtr rgba = owned(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0));
        std::vector<uint8_t> out;
        for (int y = 0; y < rgba->h; ++y) {
            // Rows are `pitch` bytes apart, which may be more than width * 4. Copying just the
            // pixels leaves the padding out, so surfaces with different pitches can be compared
            // byte by byte.
            const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
            out.insert(out.end(), row, row + rgba->w * 4);
        }
        return out;
    }

    fs::path dir;
};

TEST_F(PngCodecTest, EveryColourTypeDecodesToTheRgbaSdlImageMadeOfIt) {
    struct Case {
        const char* name;
        int colour, depth;
    };
    const Case cases[] = {
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8}, {"rgb8", PNG_COLOR_TYPE_RGB, 8},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16}, {"rgb16", PNG_COLOR_TYPE_RGB, 16},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8}, {"grey2", PNG_COLOR_TYPE_GRAY, 2},
        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {"palette4", PNG_COLOR_TYPE_PALETTE, 4},
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The largest sample a case may store: 3 for 2 bits, 65535 for 16. Palette images stop at
        // 15 even with 8-bit indexes, since write() gives them 16 entries.
        const int top = c.colour == PNG_COLOR_TYPE_PALETTE ? 15 : (1 << c.depth) - 1;
        // An odd width makes the packed rows end inside a byte: 13 pixels of 4 bits take 52 bits,
        // six and a half bytes.
        const std::string path = write(std::string(c.name) + ".png", 13, 7, c.colour, c.depth,
                                       [&](int x, int y, int ch) { return unsigned((x * 37 + y * 11 + ch * 71) % (top + 1)); });
        SurfacePtr ours = owned(loadPngSurface(path));
        ASSERT_TRUE(ours) << SDL_GetError();
        EXPECT_EQ(ours->format->format, SDL_PIXELFORMAT_RGBA32);
        EXPECT_EQ(ours->pitch, ours->w * 4);
        SurfacePtr theirs = owned(IMG_Load(path.c_str()));
        ASSERT_TRUE(theirs) << IMG_GetError();
        // The sizes are checked before the pixels, because rgbaOf returns a flat run of bytes that
        // does not tell its width.
        ASSERT_EQ(ours->w, 13);
        ASSERT_EQ(ours->h, 7);
        // SDL_image picks a surface format to suit the file, so both sides go through rgbaOf to be
        // compared in one layout.
        EXPECT_EQ(rgbaOf(ours.get()), rgbaOf(theirs.get()));
    }
}

TEST_F(PngCodecTest, APictureWrittenComesBackAsItWas) {
    // The software frame's own format, see-through and half see-through pixels among them.
    SurfacePtr frame = owned(SDL_CreateRGBSurfaceWithFormat(0, 31, 17, 32, SDL_PIXELFORMAT_ARGB8888));
    // `pitch` counts bytes and the pixels are Uint32, hence the division by 4. Alpha is 0 all
    // along row 0 and column 0 while the colours there still vary: pixel (1, 0) has red 8 and
    // alpha 0. An encoder that drops the colour of see-through pixels therefore fails the
    // comparison.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 31; ++x)
            static_cast<Uint32*>(frame->pixels)[y * frame->pitch / 4 + x] =
                SDL_MapRGBA(frame->format, Uint8(x * 8), Uint8(y * 15), Uint8(x ^ y), Uint8((x * y * 5) % 256));
    std::string png;
    ASSERT_TRUE(encodePng(frame.get(), png)) << SDL_GetError();
    const std::string path = (dir / "frame.png").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(path, std::ios::binary) << png;
    SurfacePtr back = owned(loadPngSurface(path));
    ASSERT_TRUE(back) << SDL_GetError();
    EXPECT_EQ(rgbaOf(back.get()), rgbaOf(frame.get()));
    SurfacePtr theirs = owned(IMG_Load(path.c_str()));
    ASSERT_TRUE(theirs) << "another reader takes it too: " << IMG_GetError();
    EXPECT_EQ(rgbaOf(theirs.get()), rgbaOf(frame.get()));
}

TEST_F(PngCodecTest, BrokenForeignAndHugeFilesAreRefusedWithAReason) {
    const std::string good = write("good.png", 64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                   [](int x, int y, int c) { return unsigned(x * 3 + y * 5 + c * 7) % 256; });
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream((dir / "cut.png").string(), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream((dir / "text.png").string(), std::ios::binary) << "GIF89a, whatever the name says";
    const std::string huge = write("huge.png", 300, 2, PNG_COLOR_TYPE_GRAY, 8, [](int, int, int) { return 0u; });
    struct Case {
        std::string path;
        int maxSide;
        const char* said;
    };
    // `said` must appear in the error text: the reason for the foreign and the missing file, the
    // file's name for the other two. The huge file breaks the limit by its width alone, 300
    // against 256; its height is 2.
    const Case cases[] = {{(dir / "cut.png").string(), 4096, "cut.png"},
                          {(dir / "text.png").string(), 4096, "not a PNG"},
                          {(dir / "missing.png").string(), 4096, "cannot open"},
                          {huge, 256, "huge.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // SDL keeps the last error until it is replaced, so without this a case that sets none
        // could pass on the text of the case before.
        SDL_ClearError();
        EXPECT_EQ(loadPngSurface(c.path, c.maxSide), nullptr);
        const std::string why = SDL_GetError();
        EXPECT_FALSE(why.empty());
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
    }
    SurfacePtr ok = owned(loadPngSurface(huge, 300));
    EXPECT_TRUE(ok) << "a side of exactly the limit is taken";
}

}  // namespace
}  // namespace engine
