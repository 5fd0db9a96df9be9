// A PNG signature and IHDR chunk (valid CRC) and nothing else: a header that states any
// size without pixel data behind it, for tests of size caps.
#pragma once

#include <cstdint>
#include <vector>

namespace Orvanti::Testing {

inline uint32_t Crc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
    PutBigEndian(chunk, width);
    PutBigEndian(chunk, height);
    for (uint8_t b : {8, 6, 0, 0, 0}) chunk.push_back(b); // 8-bit RGBA
    PutBigEndian(png, 13);
    png.insert(png.end(), chunk.begin(), chunk.end());
    PutBigEndian(png, Crc32(chunk));
    return png;
}

} // namespace Orvanti::Testing
