// Crc32.h - the CRC-32 that PNG chunks and the store file carry (IEEE 802.3: reflected polynomial
// 0xEDB88320, initial value and final xor 0xFFFFFFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

uint32_t crc32(const unsigned char* data, std::size_t size);
inline uint32_t crc32(std::string_view data) {
    return crc32(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

}  // namespace engine
