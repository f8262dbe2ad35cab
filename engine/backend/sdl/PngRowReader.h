// PngRowReader.h - a PNG file read a band of rows at a time (libpng), as 8-bit straight RGBA.
//
// A texture page is up to 2048 x 2048 pixels (16 MB decoded): read whole, the decoded picture and
// its texture are both in memory while it is uploaded. Read in bands, only a band is, beside the
// texture. Every colour type and bit depth comes out as RGBA with 8 bits a channel (palettes and
// grey expanded, a transparent colour made alpha, 16 bits cut to 8, no alpha made opaque). An
// interlaced file cannot be read in bands: it is read whole on the first read, then served from that.
//
// Only PNG is read, whatever the file's name says; a picture larger than maxSide on a side is
// refused from its header. A file damaged part way makes read() fail from there on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {

class PngRowReader {
public:
    PngRowReader() = default;
    ~PngRowReader();
    PngRowReader(const PngRowReader&) = delete;
    PngRowReader& operator=(const PngRowReader&) = delete;

    // Opens `path` and reads its header; false (with the reason in error()) when it is missing, not
    // a PNG, damaged in its header or larger than `maxSide` on a side.
    bool open(const std::string& path, int maxSide = 4096);
    int width() const { return width_; }
    int height() const { return height_; }
    // The next `count` rows (from the top) into `rgba`, width() * 4 bytes a row, tightly packed.
    // False when the file is damaged there or fewer rows are left; every later read fails too.
    bool read(uint8_t* rgba, int count);
    const std::string& error() const { return error_; }

private:
    bool fail(const char* why);
    void close();

    std::FILE* file_ = nullptr;
    void* png_ = nullptr;    // png_structp
    void* info_ = nullptr;   // png_infop
    int width_ = 0, height_ = 0;
    int nextRow_ = 0;
    bool interlaced_ = false;
    bool failed_ = false;
    std::vector<uint8_t> whole_;   // an interlaced picture, read whole
    std::string error_;
};

}  // namespace engine
