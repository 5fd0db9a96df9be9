// The integer bilinear read shared by the feedback and warp modifiers: a fractional
// position split into a whole cell and weights out of 256, edge indices folded by the
// caller's rule, four pixels mixed per channel. Positions that are NaN or beyond the
// 32-bit range still give a cell (saturated, NaN → 0) and weights that sum to 256.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/Numeric.h"

namespace Orvanti::Effects::Modifiers::Bilinear {

struct Axis {
    int64_t Cell;    // floor of the position
    uint32_t Weight; // fraction × 256, 0..256
};

inline Axis Split(float position) {
    const float cell = std::floor(position);
    // Just below a whole number the fraction can round to 1.0f: weight 256 is still a valid split.
    const int32_t weight = Core::Num::ToInt((position - cell) * 256.0f);
    return {Core::Num::FloorToInt(position), static_cast<uint32_t>(weight < 0 ? 0 : (weight > 256 ? 256 : weight))};
}

// Remainder with the sign of the divisor: any index into 0..n−1 (n ≥ 1).
inline int WrapIndex(int64_t i, int n) {
    const int64_t r = i % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

inline int ClampIndex(int64_t i, int n) { return static_cast<int>(i < 0 ? 0 : (i >= n ? n - 1 : i)); }

inline int MirrorIndex(int64_t i, int n) {
    const int64_t m = 2 * static_cast<int64_t>(n);
    int64_t r = i % m;
    if (r < 0) r += m;
    return static_cast<int>(r < n ? r : m - r - 1);
}

// (wy0 × (wx0 × c00 + wx1 × c10) + wy1 × (wx0 × c01 + wx1 × c11)) >> 16 for each channel.
inline uint32_t Mix(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t wx0, uint32_t wx1, uint32_t wy0,
                    uint32_t wy1) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t top = wx0 * ((c00 >> shift) & 0xFF) + wx1 * ((c10 >> shift) & 0xFF);
        const uint32_t bottom = wx0 * ((c01 >> shift) & 0xFF) + wx1 * ((c11 >> shift) & 0xFF);
        out |= ((wy0 * top + wy1 * bottom) >> 16) << shift;
    }
    return out;
}

} // namespace Orvanti::Effects::Modifiers::Bilinear
