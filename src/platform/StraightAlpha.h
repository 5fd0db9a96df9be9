// Source-over in straight (not premultiplied) alpha on 0xAARRGGBB words, the way the text
// and shape drawing composites: the colour channels keep their exact bytes where the
// destination is transparent (0x80FF0000 over 0x00FFFFFF stays 0x80FF0000).
#pragma once

#include <cstdint>

namespace Orvanti::Platform {

// A solid brush with its alpha as 0..1 and channels as 0..255 floats.
struct StraightBrush {
    float A = 0.0f, R = 0.0f, G = 0.0f, B = 0.0f;
    uint32_t Argb = 0;

    static StraightBrush From(uint32_t argb) {
        return {static_cast<float>(argb >> 24) / 255.0f, static_cast<float>((argb >> 16) & 0xFF),
                static_cast<float>((argb >> 8) & 0xFF), static_cast<float>(argb & 0xFF), argb};
    }
};

// dst under the brush at coverage 0..255.
inline uint32_t BlendStraightOver(uint32_t dst, const StraightBrush& brush, uint8_t coverage) {
    if (coverage == 255 && brush.A >= 1.0f) return brush.Argb;
    const float sa = brush.A * (static_cast<float>(coverage) / 255.0f);
    if (sa <= 0.0f) return dst;
    const uint32_t dstAlpha = dst >> 24;
    // The two common grounds (a cleared layer, an opaque frame) need no division.
    if (dstAlpha == 0) {
        const uint32_t a = static_cast<uint32_t>(sa * 255.0f + 0.5f);
        return a == 0 ? dst : (a << 24) | (brush.Argb & 0xFFFFFFu);
    }
    if (dstAlpha == 255) {
        const auto mix = [&](float src, uint32_t shift) {
            const float d = static_cast<float>((dst >> shift) & 0xFF);
            const float v = d + (src - d) * sa + 0.5f;
            return static_cast<uint32_t>(v >= 255.0f ? 255.0f : v) << shift;
        };
        return 0xFF000000u | mix(brush.R, 16) | mix(brush.G, 8) | mix(brush.B, 0);
    }
    const float da = static_cast<float>(dstAlpha) / 255.0f;
    const float keep = da * (1.0f - sa); // destination's share of the result
    const float oa = sa + keep;
    const float inv = 1.0f / oa;
    const auto channel = [&](float src, uint32_t shift) {
        const float d = static_cast<float>((dst >> shift) & 0xFF);
        const float v = (src * sa + d * keep) * inv + 0.5f;
        return static_cast<uint32_t>(v >= 255.0f ? 255.0f : v) << shift;
    };
    const float a = oa * 255.0f + 0.5f;
    return (static_cast<uint32_t>(a >= 255.0f ? 255.0f : a) << 24) | channel(brush.R, 16) | channel(brush.G, 8) |
           channel(brush.B, 0);
}

} // namespace Orvanti::Platform
