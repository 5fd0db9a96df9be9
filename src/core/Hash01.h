// The shared 24-bit integer hash to [0, 1): forEach placement, 2-D blob motion and strip
// masks all use this one formula, so the same index and seed land alike everywhere.
#pragma once

#include <cstdint>

namespace Orvanti::Core {

inline float Hash01(int32_t index, int32_t seed) {
    uint32_t h = (static_cast<uint32_t>(index) * 73856093u) ^ (static_cast<uint32_t>(seed) * 19349663u);
    h ^= h >> 13;
    h *= 0x85EBCA6Bu;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

} // namespace Orvanti::Core
