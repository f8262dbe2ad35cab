// Crc32.cpp - CRC-32 by a table of the 256 byte remainders.
#include "engine/core/Crc32.h"

namespace engine {

namespace {

// Computes the reflected CRC-32 one byte at a time from a remainder table built at compile time.
struct Table {
    uint32_t v[256];
};

constexpr Table makeTable() {
    Table t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t.v[i] = c;
    }
    return t;
}

constexpr Table kTable = makeTable();

}  // namespace

uint32_t crc32(const unsigned char* data, std::size_t size) {
    // Starting from all ones makes leading zero bytes count; size 0 gives 0.
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = kTable.v[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

}  // namespace engine
