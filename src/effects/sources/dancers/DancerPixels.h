// The integer pixel blends of the two dancers: colour channels mixed with weights out of 256
// (">> 8" rounds down, so full weight gives the colour minus at most one), alpha summed and
// capped at 255.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/ColorKit.h"

namespace Orvanti::Effects::Sources::DancerPixels {

// 0 below 0 (and NaN), 255 above 255, else truncated toward zero.
inline int ClampByte(float v) { return Core::ColorKit::ByteTruncated(v); }

// Weight a in 0..255 is used as given, 0 included (which still scales the old colour by 255/256).
inline void AlphaOverPixel(uint32_t* pixels, int index, int a, int r, int g, int b) {
    const uint32_t old = pixels[index];
    const int inv = 255 - a;
    const uint32_t nr = static_cast<uint32_t>((a * r + static_cast<int>((old >> 16) & 0xFF) * inv) >> 8);
    const uint32_t ng = static_cast<uint32_t>((a * g + static_cast<int>((old >> 8) & 0xFF) * inv) >> 8);
    const uint32_t nb = static_cast<uint32_t>((a * b + static_cast<int>(old & 0xFF) * inv) >> 8);
    const uint32_t na = static_cast<uint32_t>(std::min(255, a + static_cast<int>(old >> 24)));
    pixels[index] = (na << 24) | (nr << 16) | (ng << 8) | nb;
}

// The weight is not capped (glows above full strength saturate the channels).
inline void AdditivePixel(uint32_t* pixels, int index, int a, int r, int g, int b) {
    const uint32_t old = pixels[index];
    auto add = [a](int source, uint32_t dest) {
        return static_cast<uint32_t>(std::min<int64_t>(255, ((int64_t{a} * source) >> 8) + dest));
    };
    const uint32_t nr = add(r, (old >> 16) & 0xFF), ng = add(g, (old >> 8) & 0xFF), nb = add(b, old & 0xFF);
    const uint32_t na = static_cast<uint32_t>(std::min<int64_t>(255, int64_t{a} + (old >> 24)));
    pixels[index] = (na << 24) | (nr << 16) | (ng << 8) | nb;
}

} // namespace Orvanti::Effects::Sources::DancerPixels
