// Small shared kit of the 2-D pixel effects. Their float→int truncation goes toward zero,
// and NaN, infinities and anything outside the 32-bit range give INT_MIN, so a clamp that
// follows lands on its lower bound (a far-out span bound clips or skips instead of filling).
// That is exactly what cvttss2si does, so the hardware conversion is used as is.
// The byte and HSV rules are the colour kit's variants that follow the same convention.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "core/ColorKit.h"

namespace Orvanti::Effects::Sources {

inline int32_t TruncOrMin(float v) { return _mm_cvtt_ss2si(_mm_set_ss(v)); }

// Truncated and clamped to lo..hi with the rule above.
inline int32_t TruncClamp(float v, int32_t lo, int32_t hi) {
    const int32_t i = TruncOrMin(v);
    return i < lo ? lo : (i > hi ? hi : i);
}

// Clamp of a record value: NaN passes through (the caller's own rule then applies) and a NaN
// bound is ignored.
inline float ClampF(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Colour channel: x × 255 truncated, clamped to 0..255 (NaN and infinities give 0).
inline int32_t ChannelByte(float x) { return Core::ColorKit::ByteTruncatedOutOfRangeZero(x * 255.0f); }

inline uint32_t PackOpaque(int32_t r, int32_t g, int32_t b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Hue (wrapped into 0..1, any sign), saturation and value to red, green, blue in 0..1; a NaN
// hue takes the last sector.
inline void HsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
    const Core::ColorKit::Rgb c = Core::ColorKit::HsvToRgbWrappedNanLast(h, s, v);
    r = c.R;
    g = c.G;
    b = c.B;
}

} // namespace Orvanti::Effects::Sources
