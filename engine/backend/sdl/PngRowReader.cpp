// PngRowReader.cpp - libpng's progressive row reading with its errors turned into false.
//
// libpng reports errors by longjmp: each function that calls into it sets the jump point first and
// holds nothing with a destructor between that and the calls.
#include "PngRowReader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace engine {

namespace {

// Turns a PNG file into rows of 8-bit RGBA, with each libpng fault caught by a setjmp in a small
// helper and returned as false. open() checks the signature, then readHeader() sets the
// conversions, and read() hands out rows from the top, straight from the file or from a copy of
// the whole picture when it is interlaced. Failures after the first checks in read() go through
// fail(), which joins its reason with libpng's message, left in a text kept per thread, and
// releases everything. open() must succeed before read() can.
struct ErrorText {
    char text[160] = {};
};

// Copies at most 159 characters, so the last byte of the zeroed text stays as the terminator, then
// jumps to the setjmp of the helper now running.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
    if (auto* e = static_cast<ErrorText*>(png_get_error_ptr(png))) {
        std::strncpy(e->text, message ? message : "", sizeof e->text - 1);
    }
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}   // a warning is not a failure: the rows still come

// Each thread has its own text, so readers working on different threads do not mix their messages.
ErrorText& errorText() {
    static thread_local ErrorText text;
    return text;
}

// Header and transforms; false on a damaged header. No C++ object lives across the calls.
bool readHeader(png_structp png, png_infop info, std::FILE* file, png_uint_32& w, png_uint_32& h, bool& interlaced,
                std::size_t& rowBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    png_set_expand(png);   // palette to RGB, grey below 8 bits to 8, a transparent colour to alpha
    png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // A file with a transparent colour already got its alpha from png_set_expand, so only those
    // with neither get a filler byte, 255 after the colour.
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // The result is the number of passes: 7 for an interlaced file, 1 otherwise. It must be asked
    // before the update below.
    interlaced = png_set_interlace_handling(png) > 1;
    // Makes the row size count the conversions: 100 pixels of 16-bit RGB are 600 bytes in the file
    // but 400 here.
    png_read_update_info(png, info);
    rowBytes = png_get_rowbytes(png, info);
    return true;
}

// libpng keeps the position in the file, so successive calls go on with the next rows; each call
// sets a new jump point because the old one ended with its frame.
bool readRows(png_structp png, uint8_t* rgba, std::size_t rowBytes, int count) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int i = 0; i < count; ++i) png_read_row(png, rgba + std::size_t(i) * rowBytes, nullptr);
    return true;
}

// The row pointers belong to the caller, whose vector is therefore outside the frame that a
// longjmp lands in.
bool readWhole(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

}  // namespace

PngRowReader::~PngRowReader() { close(); }

// May be called at any stage and more than once: info is null if its creation failed, and the
// pointers are cleared afterwards. Sizes and error text stay readable.
void PngRowReader::close() {
    if (png_) {
        auto* png = static_cast<png_structp>(png_);
        auto* info = static_cast<png_infop>(info_);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    png_ = info_ = nullptr;
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool PngRowReader::fail(const char* why) {
    error_ = why;
    // libpng's message is added only if there is one, giving "damaged header: " and its text.
    if (errorText().text[0]) error_ += std::string(": ") + errorText().text;
    failed_ = true;
    close();
    whole_.clear();
    whole_.shrink_to_fit();
    return false;
}

bool PngRowReader::open(const std::string& path, int maxSide) {
    close();
    width_ = height_ = nextRow_ = 0;
    interlaced_ = failed_ = false;
    whole_.clear();
    error_.clear();
    // Otherwise a message left by an earlier file on this thread would be added to this one's
    // error.
    errorText() = ErrorText{};
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return fail("cannot open the file");
    png_byte signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file_) != sizeof signature || png_sig_cmp(signature, 0, sizeof signature))
        return fail("not a PNG file");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errorText(), onError, onWarning);
    if (!png) return fail("out of memory");
    // Stored before the info struct is made, so that fail() can free it through close().
    png_ = png;
    png_infop info = png_create_info_struct(png);
    if (!info) return fail("out of memory");
    info_ = info;
    // The 8 signature bytes are already read from the file; without this libpng would look for
    // them again.
    png_set_sig_bytes(png, sizeof signature);
    // Must come before readHeader(), as libpng checks the limits while it reads the header.
    png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
    png_uint_32 w = 0, h = 0;
    std::size_t rowBytes = 0;
    if (!readHeader(png, info, file_, w, h, interlaced_, rowBytes)) return fail("damaged header");
    if (w == 0 || h == 0 || w > png_uint_32(maxSide) || h > png_uint_32(maxSide)) return fail("too large");
    // read() computes every offset from width * 4, so any other layout would overrun or misplace
    // rows.
    if (rowBytes != std::size_t(w) * 4) return fail("unexpected row layout");
    width_ = int(w);
    height_ = int(h);
    return true;
}

bool PngRowReader::read(uint8_t* rgba, int count) {
    // With 10 rows and 8 already read, a count of 3 is refused before a byte is written. After the
    // last row png_ is null, so later reads are refused too.
    if (failed_ || !png_ || count < 0 || count > height_ - nextRow_) return false;
    auto* png = static_cast<png_structp>(png_);
    const std::size_t rowBytes = std::size_t(width_) * 4;
    if (interlaced_) {
        if (whole_.empty()) {
            // Filled once, by the first read; later reads only copy from it, starting at nextRow_.
            whole_.resize(rowBytes * std::size_t(height_));
            std::vector<png_bytep> rows(static_cast<std::size_t>(height_));
            for (int y = 0; y < height_; ++y) rows[std::size_t(y)] = whole_.data() + std::size_t(y) * rowBytes;
            if (!readWhole(png, rows.data())) return fail("damaged pixels");
        }
        std::memcpy(rgba, whole_.data() + std::size_t(nextRow_) * rowBytes, std::size_t(count) * rowBytes);
    } else if (!readRows(png, rgba, rowBytes, count)) {
        return fail("damaged pixels");
    }
    nextRow_ += count;
    if (nextRow_ == height_) close();   // the file is done with (what follows the pixels is not read)
    return true;
}

}  // namespace engine
